// Classifying and checking the files of a content tree for `skiff pack`.
#include "tools/PackPlan.h"

#include "engine/assets/AssetNames.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BundleDescription.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/assets/Texture.h"
#include "engine/assets/VideoClip.h"
#include "engine/skeleton/SkeletonDataAsset.h"
#include "engine/skeleton/SkeletonJson.h"
#include "host/resources/AssetBundleNaming.h"
#include "host/resources/TemplateAsset.h"
#include "tools/FileTree.h"
#include "tools/Progress.h"

#include <deque>
#include <optional>

namespace skiff::tools {

namespace fs = std::filesystem;
namespace names = host::bundle_names;

namespace {

// ---- Types and names ----

std::optional<std::string_view> TypeOfExtension(std::string_view path) {
    // Only the file name is searched, so a dot in a folder name is not taken for an extension:
    // "v1.2/readme" has none.
    std::string_view file = engine::AssetFileName(path);
    size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    // The last dot counts and case does not: "Hero.PNG" is looked up as "png", "notes.lua.txt" as
    // "txt".
    std::string extension = engine::LowerAssetName(file.substr(dot + 1));
    static const std::map<std::string, std::string_view, std::less<>> TYPES = {
        {"png", engine::Texture::TYPE_NAME},
        {"jpg", engine::Texture::TYPE_NAME},
        {"jpeg", engine::Texture::TYPE_NAME},
        {"txt", "text"},
        {"bytes", "text"},
        {"json", "text"},
        {"lua", "text"},
        {"mat", engine::Material::TYPE_NAME},
        {"shader", engine::Shader::TYPE_NAME},
        {"wav", engine::AudioClip::TYPE_NAME},
        {"ogg", engine::AudioClip::TYPE_NAME},
        {"mp3", engine::AudioClip::TYPE_NAME},
        {"mp4", engine::VideoClip::TYPE_NAME},
        {"mov", engine::VideoClip::TYPE_NAME},
        {"ttf", engine::Font::TYPE_NAME},
        {"otf", engine::Font::TYPE_NAME},
        {"prefab", host::TemplateAsset::TYPE_NAME},
        {"skeleton", engine::skeleton::SkeletonDataAsset::TYPE_NAME},
    };
    // An extension missing from the table makes `ClassifyAsset` refuse the file. Its message
    // spells out the same list, so the two have to change together.
    auto found = TYPES.find(extension);
    if (found == TYPES.end()) return std::nullopt;
    return found->second;
}

// The segments are views into `path`, whose text must outlive them. Empty segments are kept
// ("a//b" gives "a", "" and "b"), and an empty path gives one empty segment, so element 0 exists
// for every input.
std::vector<std::string_view> Segments(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        segments.push_back(
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return segments;
        start = slash + 1;
    }
}

bool IsHidden(std::string_view path) {
    for (std::string_view segment : Segments(path)) {
        // One segment with a leading dot hides the whole path, so "art/.cache/x.png" is hidden
        // too. The test for an empty segment comes first because `front()` needs a character.
        if (!segment.empty() && segment.front() == '.') return true;
    }
    return false;
}

// `Pack` writes these three files itself, after the content bundles, so a content bundle of the
// same name would be replaced by them.
bool IsReservedBundle(std::string_view file) {
    return file == names::MANIFEST_BUNDLE || file == names::ASSET_CONFIG_BUNDLE || file == names::LUA_CONFIG_BUNDLE;
}

std::string Replace(std::string text, char from, char to) {
    for (char& c : text) {
        if (c == from) c = to;
    }
    return text;
}

// ---- Classification ----

class Planner {
public:
    // `mExtension` is a view and `mPlan` a reference, so the caller's string and plan must outlive
    // the planner.
    Planner(PackPlan& plan, std::string_view extension) : mPlan(plan), mExtension(extension) {}

    // Each file ends as an asset, a loose file, an error or a silent skip. An error does not stop
    // the caller's loop, so one run reports the problems of the whole tree.
    void Classify(const TreeFile& file) {
        const std::string& path = file.path;
        // The configuration file is skipped because `PlanPack` has read it already and `Pack`
        // writes its text into a bundle of its own.
        if (path == CONFIG_FILE || IsHidden(path)) return;
        // ':' is refused as well: it cannot appear in file names on every system the content is made
        // on, and a sprite named "a:b" would read as a drive.
        if (!engine::IsSafeRelativePath(path) || path.find_first_of("|:") != std::string::npos) {
            Fail("'" + path + "': not a usable asset path (no '|', '\\', ':' or control characters)");
            return;
        }
        // The first segment picks the kind, compared with case. A .lua file outside "Lua32" and
        // "Lua64" falls through to `ClassifyAsset` and becomes a plain text asset.
        auto segments = Segments(path);
        if (segments[0] == FONT_SETS_FOLDER) {
            ClassifyFontSet(file, segments);
        } else if ((segments[0] == "Lua32" || segments[0] == "Lua64") && segments.size() >= 2 &&
                   (path.ends_with(".lua") || path.ends_with(names::SCRIPT_EXTENSION))) {
            ClassifyScript(file, segments[0]);
        } else {
            ClassifyAsset(file, path, "", false);
        }
    }

    // Must run after the last `Classify` call, because a clash shows only once all the files are
    // known.
    void CheckNames() {
        // Inside one bundle file an asset is found by its name without extension, so two of one name
        // would make one of them unreachable.
        std::map<std::string, std::map<std::string, const PlannedAsset*>> byFile;
        for (const PlannedAsset& asset : mPlan.assets) {
            // The key drops case and extension, so "ui/hero.png" and "ui/Hero.jpg" clash when they
            // land in the same bundle file.
            std::string key = engine::LowerAssetName(host::AssetNameOf(asset.name));
            // On a duplicate, `emplace` keeps the first entry, so `slot` still leads to the
            // earlier file and the message can name both. The pointers stay valid because this
            // method adds errors, not assets.
            auto [slot, added] = byFile[asset.file].emplace(key, &asset);
            if (!added) {
                Fail("two assets named '" + key + "' in the bundle '" + asset.file + "': '" + slot->second->sourcePath +
                     "' and '" + asset.sourcePath + "'");
            }
        }
        // Every output file has one origin: a bundle (with its font set) or a loose file.
        std::map<std::string, std::string> origins;
        // Claiming a file again with the same origin is fine, since the assets of one bundle all
        // do so; only a different origin is a problem.
        auto claim = [&](const std::string& file, const std::string& origin) {
            auto [slot, added] = origins.emplace(file, origin);
            if (!added && slot->second != origin)
                Fail("'" + file + "' would be written for both " + slot->second + " and " + origin);
        };
        // The origin names the bundle and not the asset. A file name that differs from the bundle
        // name marks a font set.
        for (const PlannedAsset& asset : mPlan.assets) {
            claim(asset.file, asset.file == asset.bundle ? "the bundle '" + asset.bundle + "'"
                                                         : "a font set of '" + asset.bundle + "'");
        }
        // Loose scripts claim by source path, so two scripts whose names become equal once
        // lower-cased and joined with "_" are reported.
        for (const PlannedLooseFile& loose : mPlan.looseFiles)
            claim(loose.file, "the script '" + loose.sourcePath + "'");
    }

private:
    void Fail(std::string problem) { mPlan.errors.push_back(std::move(problem)); }

    void ClassifyFontSet(const TreeFile& file, const std::vector<std::string_view>& segments) {
        // The folder, the suffix and at least one segment of asset path make three.
        if (segments.size() < 3) {
            Fail("'" + file.path + "': a font set file lies under " + std::string(FONT_SETS_FOLDER) +
                 "/<suffix>/<asset path>");
            return;
        }
        std::string suffix(segments[1]);
        // Cuts off the folder, a slash, the suffix and a slash. For the suffix "jp" that is the
        // folder's length plus 4.
        std::string assetPath = file.path.substr(FONT_SETS_FOLDER.size() + 1 + suffix.size() + 1);
        // The rest is classified as if it lay at the root, so a font set's file gets the same
        // asset name as its counterpart in the main tree and differs only in its output file.
        ClassifyAsset(file, assetPath, suffix, true);
    }

    void ClassifyScript(const TreeFile& file, std::string_view prefix) {
        std::string module = file.path.substr(prefix.size() + 1);
        // 4 is the length of ".lua". "Lua32/ui/main.lua" was cut to "ui/main.lua" above, 11
        // characters, and becomes "ui/main", 7 characters.
        module.resize(module.size() - (module.ends_with(names::SCRIPT_EXTENSION) ? names::SCRIPT_EXTENSION.size() : 4));
        if (module.empty() || module.ends_with("/")) {
            Fail("'" + file.path + "': a script needs a name");
            return;
        }
        // Matches the start of the module path, with case, not a whole folder name. These scripts
        // return before `Resolve`, so they need no configuration key. "Lua64/configtable/Item.lua"
        // becomes "lua64_configtable_item" plus the script extension.
        if (module.starts_with("configtable")) {
            // The loader reads configuration tables as loose files of the resource directory.
            std::string loose = engine::LowerAssetName(Replace(std::string(prefix) + "/" + module, '/', '_')) +
                                std::string(names::SCRIPT_EXTENSION);
            mPlan.looseFiles.push_back({file.path, file.fullPath, std::move(loose)});
            return;
        }
        // The configuration is asked with the full path, including the "Lua32" or "Lua64" folder,
        // so the two variants can go to different bundles.
        auto bundle = Resolve(file.path);
        if (!bundle) return;
        PlannedAsset asset;
        asset.sourcePath = file.path;
        asset.fullPath = file.fullPath;
        asset.assetPath = file.path;
        // Both accepted endings become the one script extension, so a module present with each of
        // them gets the same name twice and `CheckNames` reports it.
        asset.name = engine::LowerAssetName(std::string(prefix) + "/" + module) + std::string(names::SCRIPT_EXTENSION);
        asset.type = "text";
        asset.bundle = *bundle;
        // Scripts have no font sets, so file and bundle are equal, which `CheckNames` reads as a
        // plain bundle.
        asset.file = *bundle;
        asset.script = true;
        mPlan.assets.push_back(std::move(asset));
    }

    void ClassifyAsset(const TreeFile& file, const std::string& assetPath, const std::string& fontSuffix,
                       bool fontSet) {
        auto type = TypeOfExtension(assetPath);
        if (!type) {
            Fail("'" + file.path +
                 "': no asset type for this extension (png jpg jpeg txt bytes json lua mat shader wav ogg mp3 "
                 "mp4 mov ttf otf prefab skeleton)");
            return;
        }
        // For a font set, `assetPath` is only the inner part, so the real path is passed along for
        // the error message.
        auto bundle = Resolve(assetPath, file.path);
        if (!bundle) return;
        if (fontSet && *bundle != names::FONTS_BUNDLE) {
            Fail("'" + file.path + "': only the bundle '" + std::string(names::FONTS_BUNDLE) +
                 "' has font sets, but '" + assetPath + "' belongs to '" + *bundle + "'");
            return;
        }
        // The suffix changes the file name but not `bundle`, so the font sets remain alternatives
        // of one bundle, and references are checked against each of them.
        std::string outputFile = host::BundleFileName(*bundle, fontSuffix);
        // `Pack` joins this name directly onto its staging folder and moves files by name from
        // there, so it must not contain folders.
        if (!host::IsPlainBundleName(outputFile)) {
            Fail("'" + file.path + "': the bundle file name '" + outputFile + "' is not a plain file name");
            return;
        }
        if (IsReservedBundle(outputFile)) {
            Fail("'" + file.path + "': the bundle name '" + outputFile + "' is reserved for the tool's own bundles");
            return;
        }
        PlannedAsset asset;
        asset.sourcePath = file.path;
        asset.fullPath = file.fullPath;
        asset.assetPath = assetPath;
        // The name is lower-case here and in the lookups of `BundleDependencies`; `assetPath`
        // keeps the spelling of the tree.
        asset.name = engine::LowerAssetName(assetPath);
        asset.type = std::string(*type);
        asset.bundle = *bundle;
        asset.file = std::move(outputFile);
        mPlan.assets.push_back(std::move(asset));
    }

    // An empty `sourcePath` means that `assetPath` is already the path to show. The error is
    // recorded here, so callers just return when there is no value.
    std::optional<std::string> Resolve(const std::string& assetPath, const std::string& sourcePath = {}) {
        auto bundle = host::ResolveBundleName(mPlan.config, assetPath, mExtension);
        if (!bundle) {
            Fail("'" + (sourcePath.empty() ? assetPath : sourcePath) + "': no key of " + std::string(CONFIG_FILE) +
                 " covers '" + assetPath + "'");
        }
        return bundle;
    }

    PackPlan& mPlan;
    std::string_view mExtension;
};

// ---- Checking one file ----

// Decodes the payload as the runtime's loader would; fills in the facts writing needs.
std::optional<std::string> Inspect(PlannedAsset& asset, std::vector<uint8_t> bytes, TemplateCheck& templates) {
    std::string objectName(host::AssetNameOf(asset.name));
    auto problem = [](const std::string& text) { return std::optional<std::string>(text); };
    if (asset.type == engine::Texture::TYPE_NAME) {
        auto texture = engine::Texture::Decode(bytes, objectName);
        if (!texture) return problem(texture.ErrorText());
        // `Pack` takes the sprite's rectangle from these two values, so a texture must pass
        // through here before it is written.
        asset.width = texture.Value()->Width();
        asset.height = texture.Value()->Height();
    } else if (asset.type == host::TemplateAsset::TYPE_NAME) {
        auto parsed = host::TemplateAsset::ParseBytes(bytes, objectName);
        if (!parsed) return problem(parsed.ErrorText());
        // A template that parses can still be refused here, when it cannot be built with the
        // registered component types.
        if (auto refused = templates.Check(*parsed.Value())) return problem(*refused);
        // These references are the only source of the dependencies in the manifest; a template's
        // are gathered only after it has passed both checks.
        host::ForEachAssetReference(parsed.Value()->Json(), [&](const host::AssetReference& reference) {
            asset.references.push_back(reference);
        });
    } else if (asset.type == engine::Material::TYPE_NAME) {
        auto material = engine::Material::Parse(bytes, objectName);
        if (!material) return problem(material.ErrorText());
    } else if (asset.type == engine::Shader::TYPE_NAME) {
        auto shader = engine::Shader::Parse(bytes, objectName);
        if (!shader) return problem(shader.ErrorText());
    } else if (asset.type == engine::AudioClip::TYPE_NAME) {
        // The loader takes over the bytes, so nothing after it in this branch may read them.
        auto clip = engine::AudioClip::Load(std::move(bytes), objectName);
        if (!clip) return problem(clip.ErrorText());
    } else if (asset.type == engine::VideoClip::TYPE_NAME) {
        auto clip = engine::VideoClip::Load(std::move(bytes), objectName);
        if (!clip) return problem(clip.ErrorText());
    } else if (asset.type == engine::Font::TYPE_NAME) {
        auto font = engine::Font::Load(std::move(bytes), objectName);
        if (!font) return problem(font.ErrorText());
    } else if (asset.type == engine::skeleton::SkeletonDataAsset::TYPE_NAME) {
        auto skeleton = engine::skeleton::ReadSkeletonJson(bytes, objectName);
        if (!skeleton) return problem(skeleton.ErrorText());
    }
    // Reached by each type that passed, and by "text", for which no branch exists: such a file
    // only has to be readable.
    return std::nullopt;
}

} // namespace

PackPlan PlanPack(const fs::path& contentDir, std::string_view bundleExtension) {
    PackPlan plan;
    std::vector<uint8_t> configBytes;
    std::string readError;
    // Comes first because every later path is resolved through the configuration. Without it the
    // plan returns with this one error instead of one for each file. The limit is 1 MiB.
    if (!ReadWholeFile(contentDir / CONFIG_FILE, 1024 * 1024, configBytes, readError)) {
        plan.errors.push_back(std::string(CONFIG_FILE) + ": " + readError);
        return plan;
    }
    plan.configText.assign(configBytes.begin(), configBytes.end());
    // Editors end a text file with a line feed; the configuration must not end with an empty line.
    if (plan.configText.ends_with('\n')) plan.configText.pop_back();
    auto config = host::AssetConfig::Parse(plan.configText);
    if (!config) {
        plan.errors.push_back(std::string(CONFIG_FILE) + ": " + config.ErrorText());
        return plan;
    }
    plan.config = std::move(config).Value();

    TreeListing listing = ListFileTree(contentDir);
    // A folder that could not be read counts as a problem of the plan, so `Pack` stops instead of
    // building bundles with assets left out.
    for (std::string& error : listing.errors) plan.errors.push_back(std::move(error));
    Planner planner(plan, bundleExtension);
    for (const TreeFile& file : listing.files) planner.Classify(file);
    planner.CheckNames();
    return plan;
}

// Expects a plan from `PlanPack` and completes its assets with picture sizes and references.
// Problems are added to `plan.errors`, and the caller has to look there because nothing is
// returned.
void CheckAssets(PackPlan& plan, std::ostream& out, TemplateCheck& templates) {
    size_t total = plan.assets.size() + plan.looseFiles.size();
    Progress progress(out, "pack: checked", total);
    size_t done = 0;
    for (PlannedAsset& asset : plan.assets) {
        progress.Report(done++);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadWholeFile(asset.fullPath, engine::MAX_BUNDLE_ENTRY_BYTES, bytes, error)) {
            plan.errors.push_back("'" + asset.sourcePath + "': " + error);
            // Goes on with the next asset, so one run reports every bad file.
            continue;
        }
        // The payload is moved in and dropped afterwards, so memory holds one file at a time and
        // not the whole tree.
        if (auto problem = Inspect(asset, std::move(bytes), templates))
            plan.errors.push_back("'" + asset.sourcePath + "': " + *problem);
    }
    for (const PlannedLooseFile& loose : plan.looseFiles) {
        progress.Report(done++);
        std::vector<uint8_t> bytes;
        std::string error;
        // A loose script is read only to find out whether it can be read and fits the limit; its
        // content is not examined.
        if (!ReadWholeFile(loose.fullPath, engine::MAX_BUNDLE_ENTRY_BYTES, bytes, error)) {
            plan.errors.push_back("'" + loose.sourcePath + "': " + error);
        }
    }
}

std::map<std::string, std::vector<std::string>> BundleDependencies(PackPlan& plan, std::string_view bundleExtension) {
    // Every spelling an asset answers to in its bundle file (its name, file name and name without
    // extension; a texture's sprite has the last), by bundle and file.
    std::map<std::string, std::map<std::string, std::set<std::string>>> spellings;
    for (const PlannedAsset& asset : plan.assets) {
        auto& known = spellings[asset.bundle][asset.file];
        known.insert(asset.name);
        known.insert(std::string(engine::AssetFileName(asset.name)));
        known.insert(std::string(host::AssetNameOf(asset.name)));
    }

    std::map<std::string, std::set<std::string>> direct;
    // Gives every bundle an entry, so one without dependencies still appears in the result, with
    // an empty list.
    for (const auto& [bundle, files] : spellings) direct[bundle];
    for (const PlannedAsset& asset : plan.assets) {
        for (const host::AssetReference& reference : asset.references) {
            std::string where = "'" + asset.sourcePath + "': the asset reference '" + reference.asset + "'";
            std::string target;
            std::string wanted;
            // A reference that names its bundle may use any of the three spellings. One without a
            // bundle is resolved through the configuration, as the assets were, and compared by
            // its name without extension.
            if (reference.bundle) {
                target = *reference.bundle;
                wanted = engine::LowerAssetName(reference.asset);
            } else {
                auto resolved = host::ResolveBundleName(plan.config, reference.asset, bundleExtension);
                if (!resolved) {
                    plan.errors.push_back(where + ": no key of " + std::string(CONFIG_FILE) + " covers it");
                    continue;
                }
                target = *resolved;
                wanted = engine::LowerAssetName(host::AssetNameOf(reference.asset));
            }
            auto files = spellings.find(target);
            // Checked before the names, so a missing bundle gives one error and not one for each
            // file.
            if (files == spellings.end()) {
                plan.errors.push_back(where + ": the tree makes no bundle '" + target + "'");
                continue;
            }
            // A font set must hold every asset the others hold, whichever language runs.
            for (const auto& [file, known] : files->second) {
                if (!known.contains(wanted))
                    plan.errors.push_back(where + ": no asset '" + wanted + "' in '" + file + "'");
            }
            // A reference within the same bundle is no dependency. The set merges repeated
            // references to one target.
            if (target != asset.bundle) direct[asset.bundle].insert(target);
        }
    }

    std::map<std::string, std::vector<std::string>> all;
    // Follows the direct needs until nothing new turns up. If a needs b, b needs c and c needs a,
    // then a's walk collects b, then c, then meets a and skips it, so the list for a is b and c.
    for (const auto& [bundle, needs] : direct) {
        std::set<std::string> closure;
        std::deque<std::string> pending(needs.begin(), needs.end());
        while (!pending.empty()) {
            std::string next = std::move(pending.front());
            pending.pop_front();
            // Skipping the bundle itself and those already collected is what ends the walk when
            // bundles need each other in a circle.
            if (next == bundle || !closure.insert(next).second) continue;
            if (auto further = direct.find(next); further != direct.end())
                pending.insert(pending.end(), further->second.begin(), further->second.end());
        }
        // Copied from a set, so the list is sorted and has no duplicates, which keeps the manifest
        // the same from run to run.
        all[bundle] = std::vector<std::string>(closure.begin(), closure.end());
    }
    return all;
}

std::set<std::string> ScriptBundles(const PackPlan& plan) {
    std::set<std::string> bundles;
    // Configuration-table scripts are in `looseFiles` and so add no bundle here. The set names a
    // bundle once however many scripts it holds, in the sorted order in which `Pack` writes the
    // list.
    for (const PlannedAsset& asset : plan.assets) {
        if (asset.script) bundles.insert(asset.bundle);
    }
    return bundles;
}

} // namespace skiff::tools
