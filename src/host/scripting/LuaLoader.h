#pragma once
// LuaLoader: the host's script loader. In bundle mode a script `a/b/c` is the text asset "c.lua.bytes" of
// the bundle that the asset path "Lua64/a/b/c" (or "Lua32/..." in a 32-bit process) names, among the
// script bundles listed in "luaconfig.u3dres"; configuration tables ("configtable...") are loose files of
// the resource directory ("lua64_configtable_items.lua.bytes"). File mode reads plain files from the
// search folders.

#include "host/resources/AssetGameMgr.h"
#include "host/scripting/ScriptFileLoader.h"

#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class KOLTAGAMESDK;

class LuaLoader : public ScriptFileLoader {
public:
    enum class PointerSize { Bits32, Bits64 };
    static constexpr std::string_view EXT = ".lua.bytes"; // sic: the file name the content uses
    // Bound on the script list: it names bundles, one a line.
    static constexpr uint64_t MAX_SCRIPT_LIST_BYTES = 1024 * 1024;

    // Bundle mode on, the prefix of this process's pointer size, the asset-bundle manager of the facade.
    LuaLoader();
    // The same for a given pointer size (the content of both architectures can be checked on one).
    explicit LuaLoader(PointerSize pointerSize);

    // "Lua32" or "Lua64": the folder of the scripts for this architecture.
    std::string Prefix;
    // The asset-bundle manager, taken from the facade at construction.
    engine::Ref<AssetGameMgr> Asset;
    // The SDK bridge, fetched (and so created) at construction when an application runs; not used otherwise.
    engine::Ref<KOLTAGAMESDK> Adapter;
    // Why the last InitBundles registered no bundle from the list (the list did not open, was missing or
    // too large); empty when the list was read.
    std::string ListProblem;

    // Bundle mode: reads the list "LuaConfig" of "luaconfig.u3dres" (opened, read and closed again) and
    // opens every listed bundle whose name begins with the lower-cased prefix, keeping the ones that open.
    // Nothing in file mode.
    void InitBundles();

    // The script's bytes, or none when it is not found. A configuration table whose loose file is missing
    // throws std::runtime_error with the file system's message, which fails the require.
    std::optional<std::vector<uint8_t>> ReadFile(std::string_view fileName) override;

    // The resource directory joined with `name`: the packaged resources when GameConst::GameState is on,
    // else the cache folder.
    static std::string GetAssetPath(std::string_view name);

    // The bundle names of a "LuaConfig" list (one per line) that begin with `prefix` lower-cased, in order.
    static std::vector<std::string> ListedBundles(std::string_view list, std::string_view prefix);

    static std::string PrefixFor(PointerSize pointerSize) {
        return pointerSize == PointerSize::Bits32 ? "Lua32" : "Lua64"; // sic: a fixed name
    }

private:
    std::optional<std::vector<uint8_t>> ReadFromBundles(std::string_view fileName);
    std::optional<std::vector<uint8_t>> ReadConfigTable(std::string_view fileName) const;
};

} // namespace skiff::host
