// The dependency lists of the manifest bundle and their transitive closure.
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/JsonLimits.h"

#include <deque>
#include <set>

namespace skiff::engine {

// Reads the manifest JSON into a map sorted by bundle name, writes the same form back and answers
// dependency queries from the map. Parse collects into a local map and builds the object last, so
// any bad entry gives an error and no partial manifest. A dependency need not be listed as a
// bundle itself, and longer cycles are let through; the queries cope with both, since an unknown
// name has an empty list and the closure takes each name once.
Result<std::shared_ptr<AssetBundleManifest>> AssetBundleManifest::Parse(std::span<const uint8_t> bytes,
                                                                        std::string name) {
    auto parsed = SKIFF_TRY(ParseBoundedJson(bytes, "manifest '" + name + "'", 64u * 1024 * 1024));
    auto fail = [&](const std::string& what) { return MakeError("manifest '" + name + "': " + what); };
    const nlohmann::json& json = parsed;
    if (!json.is_object()) return fail("not a JSON object");
    auto bundles = json.find("bundles");
    if (bundles == json.end() || !bundles->is_array()) return fail("'bundles' must be an array");
    std::map<std::string, std::vector<std::string>> dependencies;
    for (const auto& bundle : *bundles) {
        if (!bundle.is_object()) return fail("a bundle entry is not an object");
        auto bundleName = bundle.find("name");
        if (bundleName == bundle.end() || !bundleName->is_string() ||
            bundleName->get_ref<const std::string&>().empty()) {
            return fail("a bundle entry has no 'name'");
        }
        // A reference into the parsed document, which outlives the loop; emplace makes the map's
        // own copy.
        const std::string& key = bundleName->get_ref<const std::string&>();
        if (dependencies.contains(key)) return fail("bundle '" + key + "' is listed twice");
        std::vector<std::string> list;
        // A missing 'dependencies' means the same as an empty array.
        if (auto listed = bundle.find("dependencies"); listed != bundle.end()) {
            if (!listed->is_array()) return fail("dependencies of '" + key + "' must be an array");
            for (const auto& dependency : *listed) {
                if (!dependency.is_string() || dependency.get_ref<const std::string&>().empty()) {
                    return fail("a dependency of '" + key + "' is not a bundle name");
                }
                // Only a direct loop is refused here: "a" listing "a" fails, but "a" needing "b"
                // and "b" needing "a" parses.
                if (dependency == key) return fail("bundle '" + key + "' depends on itself");
                list.push_back(dependency.get<std::string>());
            }
        }
        dependencies.emplace(key, std::move(list));
    }
    return std::make_shared<AssetBundleManifest>(std::move(dependencies), std::move(name));
}

std::string AssetBundleManifest::ToJson(const std::map<std::string, std::vector<std::string>>& dependencies) {
    nlohmann::json bundles = nlohmann::json::array();
    // The JSON library turns a braced list into an object when each element is a pair starting
    // with a string, so these braces give {"name": ..., "dependencies": [...]} and not nested
    // arrays.
    for (const auto& [bundle, list] : dependencies) bundles.push_back({{"name", bundle}, {"dependencies", list}});
    return nlohmann::json{{"bundles", bundles}}.dump();
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (const auto& [bundle, list] : mDependencies) names.push_back(bundle);
    return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& bundleName) const {
    auto found = mDependencies.find(bundleName);
    return found == mDependencies.end() ? std::vector<std::string>{} : found->second;
}

// With a: [b, c], b: [d] and c: [d, a], the walk from a takes b and c, then d through b; c adds
// nothing, as d and a are already seen. The result is b, c, d.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundleName) const {
    std::vector<std::string> result;
    // Seeding the set with the starting bundle keeps it out of its own result when a cycle leads
    // back to it.
    std::set<std::string> seen{bundleName};
    std::deque<std::string> pending{bundleName};
    while (!pending.empty()) {
        auto found = mDependencies.find(pending.front());
        pending.pop_front();
        if (found == mDependencies.end()) continue;
        for (const std::string& dependency : found->second) {
            // insert reports true only for a new name, which both ends cycles and drops repeats
            // within a list.
            if (seen.insert(dependency).second) {
                result.push_back(dependency);
                pending.push_back(dependency);
            }
        }
    }
    return result;
}

} // namespace skiff::engine
