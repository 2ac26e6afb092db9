#pragma once
// The Lua runtime's file loader: what the state asks for the bytes of every script it runs or requires. It
// holds the bundle-mode switch, the search folders of file mode (scripts read from plain files, for
// development and `skiff script`) and the open script bundles by name; the host's loader (LuaLoader)
// derives from it and reads from bundles.

#include "engine/assets/AssetBundle.h"
#include "engine/object/Object.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class ScriptFileLoader {
public:
    ScriptFileLoader() = default;
    virtual ~ScriptFileLoader() = default;
    ScriptFileLoader(const ScriptFileLoader&) = delete;
    ScriptFileLoader& operator=(const ScriptFileLoader&) = delete;

    // On: scripts come from the bundle map; off: from the search folders.
    bool bundleMode = false;

    // ---- File mode ----
    // Appends a folder to search, after the ones already added.
    void AddSearchPath(std::string folder);
    const std::vector<std::string>& SearchPaths() const { return mSearchPaths; }
    // The first existing regular file for `fileName` in the search folders, trying the name as given and,
    // when it does not end in ".lua", the name with ".lua" appended (a module "network/socket" is the file
    // network/socket.lua). None for a name that is not a plain relative path ("..", absolute, empty).
    std::optional<std::string> FindFile(std::string_view fileName) const;

    // ---- Bundle mode ----
    void AddBundle(const std::string& name, engine::AssetBundle* bundle);
    // The bundle registered under `name`; nullptr when there is none or it has been closed since.
    engine::AssetBundle* FindBundle(std::string_view name) const;
    std::vector<std::string> BundleNames() const;

    // The bytes of a script, or none when there is no such script. This base reads file mode only (a
    // file that exists but cannot be read throws std::runtime_error, which the state reports as the
    // load's error); the host's loader adds bundle mode.
    virtual std::optional<std::vector<uint8_t>> ReadFile(std::string_view fileName);

protected:
    std::optional<std::vector<uint8_t>> ReadFromSearchPaths(std::string_view fileName) const;

private:
    std::vector<std::string> mSearchPaths;
    std::map<std::string, engine::Ref<engine::AssetBundle>, std::less<>> mBundles;
};

// All bytes of a file; throws std::runtime_error naming the file and the cause when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

} // namespace skiff::host
