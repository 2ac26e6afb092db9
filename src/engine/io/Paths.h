#pragma once
// Where the application keeps its files: the persistent data directory (writable, survives launches) and
// the streaming-assets directory (the package's read-only files). Set from the command line at launch;
// class-wide, as the platform's own application paths are, and put back by the run's EngineContext.

#include <string>

namespace skiff::engine {

// Both folders at once, as a run's context records and restores them.
struct PathValues {
    std::string streamingAssets;
    std::string persistentData;
};

class Paths {
public:
    // Both paths are stored without a trailing slash. An empty data directory picks the default one
    // for the application identifier (under $XDG_DATA_HOME or ~/.local/share).
    static void Configure(const std::string& streamingAssetsDir, const std::string& persistentDataDir,
                          const std::string& applicationIdentifier = "skiff.game");

    static const std::string& StreamingAssetsPath();
    static const std::string& PersistentDataPath();

    // Both folders as they stand, and putting recorded ones back (creating nothing), for a run's context.
    static PathValues Values();
    static void Restore(const PathValues& values);

    // The default data directory for an application identifier.
    static std::string DefaultPersistentDataPath(const std::string& applicationIdentifier);
};

} // namespace skiff::engine
