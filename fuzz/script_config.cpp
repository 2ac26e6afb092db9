// Fuzz target: the script configuration ("LuaConfig" of "luaconfig.u3dres", one bundle name a line). The
// names it picks begin with the architecture's prefix, hold no line feed, and come in the list's order.
#include "host/scripting/LuaLoader.h"

#include <cstdint>
#include <string_view>

using skiff::host::LuaLoader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view list(reinterpret_cast<const char*>(data), size);
    size_t searchFrom = 0;
    for (const auto& name : LuaLoader::ListedBundles(list, "Lua64")) {
        if (!name.starts_with("lua64") || name.find('\n') != std::string::npos) __builtin_trap();
        size_t at = list.find(name, searchFrom);
        if (at == std::string_view::npos) __builtin_trap();
        searchFrom = at + name.size();
    }
    return 0;
}
