// The application's two folders, configured at launch and put back by the run's context when it ends.
#include "engine/io/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace skiff::engine {

namespace {

struct PathState {
    std::mutex mutex;
    std::string streamingAssets = ".";
    std::string persistentData = ".";
};

PathState& State() {
    static PathState state;
    return state;
}

// A lone "/" is kept, as it is the root: "/data//" becomes "/data", and "/" stays.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

void Paths::Configure(const std::string& streamingAssetsDir, const std::string& persistentDataDir,
                      const std::string& applicationIdentifier) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.streamingAssets = WithoutTrailingSlash(streamingAssetsDir.empty() ? "." : streamingAssetsDir);
    state.persistentData = WithoutTrailingSlash(
        persistentDataDir.empty() ? DefaultPersistentDataPath(applicationIdentifier) : persistentDataDir);
    // A folder that cannot be created raises no exception here, and the configured path is kept
    // all the same.
    std::error_code ignored;
    std::filesystem::create_directories(state.persistentData, ignored);
}

const std::string& Paths::StreamingAssetsPath() { return State().streamingAssets; }
const std::string& Paths::PersistentDataPath() { return State().persistentData; }

// Both strings are copied under one lock, so the pair comes from the same Configure or Restore.
PathValues Paths::Values() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return PathValues{state.streamingAssets, state.persistentData};
}

// The values are stored as given, with no slash trimmed; those recorded by Values were trimmed by
// Configure.
void Paths::Restore(const PathValues& values) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.streamingAssets = values.streamingAssets;
    state.persistentData = values.persistentData;
}

// Configure calls this while it holds the state's mutex, which is not recursive, so nothing here
// may lock it. A variable set to an empty string counts as unset. With only HOME=/home/me and
// "skiff.game", the result is /home/me/.local/share/skiff/skiff.game.
std::string Paths::DefaultPersistentDataPath(const std::string& applicationIdentifier) {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::string(home) + "/.local/share";
    } else {
        base = "/tmp";
    }
    return WithoutTrailingSlash(base) + "/skiff/" + applicationIdentifier;
}

} // namespace skiff::engine
