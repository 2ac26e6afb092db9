// The `pb.io` module: whole-file binary reads and writes for scripts that handle descriptor sets and
// encoded messages as files.
#include "luamods/LuaModules.h"
#include "luamods/pb/PbState.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace skiff::luamods::pb {
namespace {

// Lets a std::unique_ptr own a C stream, so Read and Dump close the file they opened on each
// return path.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int Failure(lua_State* L, const char* name) {
    // errno is copied before any Lua call, since pushing strings can allocate and overwrite it.
    // The three results are nil, "name: reason" and the error number.
    int error = errno;
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", name, std::strerror(error));
    lua_pushinteger(L, error);
    return 3;
}

bool WriteArguments(lua_State* L, std::FILE* file, int from) {
    for (int i = from, top = lua_gettop(L); i <= top; ++i) {
        std::string_view data = CheckData(L, i);
        if (std::fwrite(data.data(), 1, data.size(), file) != data.size()) return false;
    }
    // fwrite may only fill the stream's buffer, so the flush brings a late error such as a full
    // disk into this result. With no data arguments the loop does nothing and the flush alone
    // decides.
    return std::fflush(file) == 0;
}

// read([file]): the whole file, or all of standard input.
int Read(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    File owned;
    // Standard input stays outside `owned`, so it is not closed when the function returns.
    std::FILE* file = stdin;
    if (name) {
        owned.reset(std::fopen(name, "rb"));
        if (!owned) return Failure(L, name);
        file = owned.get();
    }
    std::string bytes;
    char chunk[8192];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, count);
    // fread returns 0 both at end of file and on error; ferror tells them apart.
    if (std::ferror(file)) return Failure(L, name ? name : "stdin");
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int Write(lua_State* L) {
    if (!WriteArguments(L, stdout, 1)) return Failure(L, "stdout");
    lua_pushboolean(L, true);
    return 1;
}

// dump(file, ...): writes the data arguments to the file, replacing it.
int Dump(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    File file(std::fopen(name, "wb"));
    // Data starts at argument 2, after the file name. Failure runs while `file` is still open, so
    // closing it cannot disturb errno first.
    if (!file || !WriteArguments(L, file.get(), 2)) return Failure(L, name);
    lua_pushboolean(L, true);
    return 1;
}

constexpr luaL_Reg FUNCTIONS[] = {
    {"read", Read},
    {"write", Write},
    {"dump", Dump},
    {nullptr, nullptr},
};

} // namespace
} // namespace skiff::luamods::pb

extern "C" int luaopen_pb_io(lua_State* L) {
    lua_newtable(L);
    luaL_register(L, nullptr, skiff::luamods::pb::FUNCTIONS);
    return 1;
}
