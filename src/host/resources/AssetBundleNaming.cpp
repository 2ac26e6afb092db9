// Bundle names of asset paths, and the fixed file names around them.
#include "host/resources/AssetBundleNaming.h"

#include "engine/assets/AssetNames.h"
#include "host/core/HostLog.h"

namespace skiff::host {

namespace {

void LowerInPlace(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

std::string MakeName(std::string_view stem, std::string_view extension) {
    std::string name;
    name.reserve(stem.size() + extension.size());
    for (char c : stem) name.push_back(c == '/' ? '_' : c);
    LowerInPlace(name);
    name.append(extension);
    return name;
}

// Mode 2: one bundle per file, the path cut at its first "." (also when that dot is in a folder name).
std::string_view UpToFirstDot(std::string_view path) { return path.substr(0, path.find('.')); }

} // namespace

std::string BundleFileName(std::string_view bundleName, std::string_view fontSuffix) {
    if (bundleName != bundle_names::FONTS_BUNDLE) return std::string(bundleName);
    return "fonts_text" + std::string(fontSuffix) + ".u3dres";
}

std::string_view AssetNameOf(std::string_view assetPath) { return engine::AssetStem(assetPath); }

bool IsPlainBundleName(std::string_view bundleName) {
    return engine::IsSafeRelativePath(bundleName) && bundleName.find('/') == std::string_view::npos;
}

std::optional<std::string> ResolveBundleName(const AssetConfig& config, std::string_view assetPath,
                                             std::string_view extension) {
    // The keys are prefixes of the path, so they are cut out of it rather than joined from segments.
    size_t firstSlash = assetPath.find('/');
    size_t secondSlash =
        firstSlash == std::string_view::npos ? std::string_view::npos : assetPath.find('/', firstSlash + 1);
    bool threeOrMore = secondSlash != std::string_view::npos;

    if (threeOrMore) {
        std::string_view key = assetPath.substr(0, secondSlash);
        if (auto mode = config.Find(key)) {
            switch (*mode) {
            case 1:
            case 4: return MakeName(key, extension);
            case 2: return MakeName(UpToFirstDot(assetPath), extension);
            case 3: {
                size_t thirdSlash = assetPath.find('/', secondSlash + 1);
                if (thirdSlash == std::string_view::npos) return MakeName(key, extension);
                return MakeName(assetPath.substr(0, thirdSlash), extension);
            }
            default: return std::nullopt;
            }
        }
    }

    std::string_view top = assetPath.substr(0, firstSlash);
    auto mode = config.Find(top);
    if (!mode) return std::nullopt;
    switch (*mode) {
    case 1:
    case 4: return MakeName(top, extension);
    case 2: return MakeName(UpToFirstDot(assetPath), extension);
    case 3:
        // Segment 0 and segment 1 joined; a path of one segment has no second one to join.
        if (firstSlash == std::string_view::npos) return std::nullopt;
        return MakeName(assetPath.substr(0, secondSlash), extension);
    default: return std::nullopt;
    }
}

std::optional<std::string> AssetBundleNaming::GetAssetBundleName(std::string_view assetPath) {
    mLowered.assign(assetPath);
    LowerInPlace(mLowered);
    if (auto found = mAssetIndex.find(mLowered); found != mAssetIndex.end()) return found->second;

    auto name = ResolveBundleName(mAssetConfig, assetPath, mExtension);
    if (!name) {
        LogInfo("Failed to get AssetBundle name: ", assetPath);
        return std::nullopt;
    }
    mAssetIndex.emplace(mLowered, *name);
    return name;
}

} // namespace skiff::host
