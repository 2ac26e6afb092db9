#pragma once
// The plan of `skiff pack`: which file of a content tree becomes which asset of which bundle file, made
// with the runtime's own naming rules, then checked by reading every file (pictures, sounds, films,
// fonts, materials and templates are decoded as the runtime would) and by following the templates'
// asset references, which give the bundles' dependencies.
//
// A content tree holds, under its root:
//   AssetConfig.txt             the asset configuration ("<key>|<mode>" lines);
//   <asset path>                every asset under the path the game asks for, e.g. UI/Main/bg.png;
//   Lua32/..., Lua64/...        scripts (".lua" or ".lua.bytes"), stored as "<name>.lua.bytes" text
//                               assets; those whose module path begins with "configtable" become loose
//                               files ("lua64_configtable_items.lua.bytes");
//   FontSets/<suffix>/<path>    the language font sets: assets of the bundle "fonts_text.u3dres" for
//                               the font-set suffix <suffix>, written to "fonts_text<suffix>.u3dres".
// Files and folders whose names begin with "." are ignored. Asset types follow the extension (letter
// case ignored): png jpg jpeg -> texture (with a sprite of the whole picture), txt bytes json lua ->
// text, mat -> material, wav ogg mp3 -> audio, mp4 mov -> video, ttf otf -> font, prefab -> template.

#include "host/resources/AssetConfig.h"
#include "host/resources/AssetReference.h"
#include "tools/TemplateCheck.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::tools {

inline constexpr std::string_view CONFIG_FILE = "AssetConfig.txt";
inline constexpr std::string_view FONT_SETS_FOLDER = "FontSets";

struct PlannedAsset {
    std::string sourcePath; // in the content tree
    std::filesystem::path fullPath;
    std::string assetPath; // the path the game asks for (a font set's folder prefix dropped)
    std::string name;      // the asset's name in its bundle (lower case)
    std::string type;
    std::string bundle; // the bundle name the runtime knows
    std::string file;   // the bundle file it is written to (differs for font sets)
    bool script = false;
    // Learnt by CheckAssets:
    int width = 0; // textures
    int height = 0;
    std::vector<host::AssetReference> references; // templates
};

struct PlannedLooseFile {
    std::string sourcePath;
    std::filesystem::path fullPath;
    std::string file;
};

struct PackPlan {
    host::AssetConfig config;
    std::string configText;           // as stored in "assetconfig.u3dres"
    std::vector<PlannedAsset> assets; // in tree order
    std::vector<PlannedLooseFile> looseFiles;
    std::vector<std::string> errors; // every problem found; the plan is good only when empty
};

// Reads the configuration and classifies every file of the tree. Problems go to plan.errors.
PackPlan PlanPack(const std::filesystem::path& contentDir, std::string_view bundleExtension);

// Reads and decodes every planned file (progress on long runs to `out`), filling in what writing needs;
// templates are also built through `templates`.
void CheckAssets(PackPlan& plan, std::ostream& out, TemplateCheck& templates);

// Every bundle's full dependency list (direct and indirect, itself excluded, sorted), from the
// templates' references to assets of other bundles. A reference that leads to no asset of the tree is
// a problem added to plan.errors.
std::map<std::string, std::vector<std::string>> BundleDependencies(PackPlan& plan, std::string_view bundleExtension);

// The script bundles, as "luaconfig.u3dres" lists them.
std::set<std::string> ScriptBundles(const PackPlan& plan);

} // namespace skiff::tools
