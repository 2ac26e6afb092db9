// File mode of the script loader and its bundle map.
#include "host/scripting/ScriptFileLoader.h"

#include "engine/io/SafePath.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace skiff::host {

namespace fs = std::filesystem;

// Finds scripts as plain files under the search folders and keeps open bundles in a map by name.
// In file mode ReadFile asks FindFile for a path and ReadWholeFile for its bytes: an unknown name
// gives none, while a file that was found but does not open throws. Folders must be added before
// the reads that rely on them.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error("Could not find file '" + path + "' (" + std::strerror(errno) + ")");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) throw std::runtime_error("Could not read file '" + path + "'");
    return bytes;
}

void ScriptFileLoader::AddSearchPath(std::string folder) {
    if (!folder.empty()) mSearchPaths.push_back(std::move(folder));
}

std::optional<std::string> ScriptFileLoader::FindFile(std::string_view fileName) const {
    // Checked before the join, because an absolute name would replace the folder in the path and
    // ".." could climb out of it.
    if (!engine::IsSafeRelativePath(fileName)) return std::nullopt;
    std::vector<std::string> candidates{std::string(fileName)};
    if (!fileName.ends_with(".lua")) candidates.push_back(std::string(fileName) + ".lua");
    // Folder order outranks the suffix: with folders A and B, "network/socket" tries
    // A/network/socket, A/network/socket.lua, then the same two in B.
    for (const std::string& folder : mSearchPaths) {
        for (const std::string& candidate : candidates) {
            fs::path path = fs::path(folder) / candidate;
            // With an error code, a path that cannot be examined counts as no match instead of
            // throwing, and the search goes on.
            std::error_code error;
            if (fs::is_regular_file(path, error)) return path.string();
        }
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> ScriptFileLoader::ReadFromSearchPaths(std::string_view fileName) const {
    std::optional<std::string> path = FindFile(fileName);
    if (!path) return std::nullopt;
    return ReadWholeFile(*path);
}

std::optional<std::vector<uint8_t>> ScriptFileLoader::ReadFile(std::string_view fileName) {
    if (bundleMode) return std::nullopt;
    return ReadFromSearchPaths(fileName);
}

void ScriptFileLoader::AddBundle(const std::string& name, engine::AssetBundle* bundle) {
    // A second bundle under the same name replaces the first.
    mBundles[name] = engine::Ref<engine::AssetBundle>(bundle);
}

engine::AssetBundle* ScriptFileLoader::FindBundle(std::string_view name) const {
    auto found = mBundles.find(name);
    return found != mBundles.end() ? found->second.Get() : nullptr;
}

std::vector<std::string> ScriptFileLoader::BundleNames() const {
    std::vector<std::string> names;
    // Names come in sorted order and include bundles closed since they were added.
    for (const auto& [name, bundle] : mBundles) names.push_back(name);
    return names;
}

} // namespace skiff::host
