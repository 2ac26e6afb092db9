// The `sproto.core` module: schemas and type handles as light userdata, encode/decode, 0-pack, protocol
// look-up and the process-wide slots that let several Lua states share one schema.
#include "luamods/LuaModules.h"
#include "luamods/sproto/SprotoCodec.h"
#include "luamods/sproto/SprotoPack.h"

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace skiff::luamods::sproto {
namespace {

constexpr int GLOBAL_SLOTS = 16;

// Every live schema, its types and the shared slots. Handles reach scripts as bare pointers, so each
// one is checked here before use: a deleted schema or a stray pointer gives an error instead of a crash.
// Process-wide because saved schemas are shared between Lua states.
class Handles {
public:
    // Never destroyed, so that Lua states closed during static destruction can still delete schemas.
    static Handles& Instance() {
        alignas(Handles) static unsigned char storage[sizeof(Handles)];
        static Handles* handles = new (storage) Handles();
        return *handles;
    }

    void Add(const Schema* schema) {
        std::lock_guard lock(mMutex);
        mSchemas[schema] = 0;
        for (const Type& type : schema->Types()) mTypes[&type] = schema;
    }

    enum class Removal { Removed, Unknown, InUse };

    // Forgets the schema, its types and any slot that held it, unless it is unknown or in use.
    Removal Remove(const Schema* schema) {
        std::lock_guard lock(mMutex);
        auto it = mSchemas.find(schema);
        if (it == mSchemas.end()) return Removal::Unknown;
        if (it->second > 0) return Removal::InUse;
        mSchemas.erase(it);
        for (const Type& type : schema->Types()) mTypes.erase(&type);
        for (const Schema*& slot : mSlots) {
            if (slot == schema) slot = nullptr;
        }
        return Removal::Removed;
    }

    // Marks the schema of a type in use by an encode or decode (whose metamethods run script code).
    void Use(const Type* type, int delta) {
        std::lock_guard lock(mMutex);
        auto it = mTypes.find(type);
        if (it != mTypes.end()) mSchemas[it->second] += delta;
    }

    bool IsSchema(const void* pointer) const {
        std::lock_guard lock(mMutex);
        return mSchemas.count(static_cast<const Schema*>(pointer)) != 0;
    }

    bool IsType(const void* pointer) const {
        std::lock_guard lock(mMutex);
        return mTypes.count(static_cast<const Type*>(pointer)) != 0;
    }

    void Save(int slot, const Schema* schema) {
        std::lock_guard lock(mMutex);
        mSlots[slot] = schema;
    }

    const Schema* Load(int slot) const {
        std::lock_guard lock(mMutex);
        return mSlots[slot];
    }

private:
    mutable std::mutex mMutex;
    // Live schemas with the count of encodes and decodes using them, and the schema of every type.
    std::unordered_map<const Schema*, int> mSchemas;
    std::unordered_map<const Type*, const Schema*> mTypes;
    std::array<const Schema*, GLOBAL_SLOTS> mSlots{};
};

// Keeps a type's schema from being deleted while it lives; safe to unwind through.
class InUse {
public:
    explicit InUse(const Type* type) : mType(type) { Handles::Instance().Use(mType, 1); }
    ~InUse() { Handles::Instance().Use(mType, -1); }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    const Type* mType;
};

const Schema& CheckSchema(lua_State* L, int index, const char* message) {
    if (!lua_isuserdata(L, index) || !Handles::Instance().IsSchema(lua_touserdata(L, index)))
        luaL_argerror(L, index, message);
    return *static_cast<const Schema*>(lua_touserdata(L, index));
}

// A type handle, or nullptr for the NULL handle of `response nil`.
const Type* CheckTypeOrNull(lua_State* L, int index) {
    if (!lua_isuserdata(L, index)) luaL_argerror(L, index, "Need a sproto_type object");
    void* pointer = lua_touserdata(L, index);
    if (pointer != nullptr && !Handles::Instance().IsType(pointer))
        luaL_argerror(L, index, "Need a sproto_type object");
    return static_cast<const Type*>(pointer);
}

// Bytes given as a string, or as a (light) userdata followed by its size. `next` receives the index of
// the argument after them.
std::string_view CheckBytes(lua_State* L, int index, int* next = nullptr) {
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* data = lua_tolstring(L, index, &length);
        if (next) *next = index + 1;
        return {data, length};
    }
    if (lua_isuserdata(L, index)) {
        lua_Integer size = luaL_checkinteger(L, index + 1);
        luaL_argcheck(L, size >= 0, index + 1, "size must not be negative");
        if (next) *next = index + 2;
        return {static_cast<const char*>(lua_touserdata(L, index)), static_cast<size_t>(size)};
    }
    luaL_argerror(L, index, "Need a string or userdata");
    return {};
}

int CheckSlot(lua_State* L, int index) {
    lua_Integer slot = luaL_optinteger(L, index, 0);
    if (slot < 0 || slot >= GLOBAL_SLOTS) luaL_error(L, "Invalid global slot index %d", static_cast<int>(slot));
    return static_cast<int>(slot);
}

void PushType(lua_State* L, const Type* type) {
    if (type)
        lua_pushlightuserdata(L, const_cast<Type*>(type));
    else
        lua_pushnil(L);
}

// ---- Functions of the module ----

int NewProto(lua_State* L) {
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 1, &length);
    std::unique_ptr<Schema> schema = Schema::Parse({bytes, length});
    if (!schema) return 0;
    Handles::Instance().Add(schema.get());
    // Owned by the script from here on, until deleteproto: light userdata has no finalizer.
    lua_pushlightuserdata(L, schema.release());
    return 1;
}

int DeleteProto(lua_State* L) {
    const Schema& schema = CheckSchema(L, 1, "Need a sproto object");
    Handles::Removal removal = Handles::Instance().Remove(&schema);
    if (removal == Handles::Removal::InUse)
        return luaL_error(L, "a sproto object cannot be deleted while it encodes or decodes");
    if (removal == Handles::Removal::Removed) {
        std::unique_ptr<const Schema> owned(&schema);
    }
    return 0;
}

int DumpProto(lua_State* L) {
    CheckSchema(L, 1, "Need a sproto_type object").Dump(stdout);
    std::fflush(stdout);
    return 0;
}

int QueryType(lua_State* L) {
    const Schema& schema = CheckSchema(L, 1, "Need a sproto object");
    const char* name = luaL_checkstring(L, 2);
    const Type* type = schema.FindType(name);
    if (!type) return 0;
    PushType(L, type);
    return 1;
}

int Encode(lua_State* L) {
    const Type* type = CheckTypeOrNull(L, 1);
    if (!type) {
        luaL_checktype(L, 2, LUA_TNIL);
        lua_pushliteral(L, "");
        return 1;
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    InUse inUse(type);
    std::string bytes = EncodeTable(L, *type, 2);
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int Decode(lua_State* L) {
    const Type* type = CheckTypeOrNull(L, 1);
    if (!type) return 0;
    int next = 0;
    std::string_view bytes = CheckBytes(L, 2, &next);
    // Decoding into a given table lets a dispatcher reuse one header table for every message.
    if (lua_gettop(L) >= next && lua_istable(L, lua_gettop(L))) {
        lua_pushvalue(L, lua_gettop(L));
    } else {
        lua_newtable(L);
    }
    InUse inUse(type);
    size_t consumed = DecodeTable(L, *type, bytes, -1);
    lua_pushinteger(L, static_cast<lua_Integer>(consumed));
    return 2;
}

int PackBytes(lua_State* L) {
    std::string packed = Pack(CheckBytes(L, 1));
    lua_pushlstring(L, packed.data(), packed.size());
    return 1;
}

int UnpackBytes(lua_State* L) {
    std::optional<std::string> unpacked = Unpack(CheckBytes(L, 1));
    if (!unpacked) luaL_error(L, "Invalid unpack stream");
    lua_pushlstring(L, unpacked->data(), unpacked->size());
    return 1;
}

int ProtocolOf(lua_State* L) {
    const Schema& schema = CheckSchema(L, 1, "Need a sproto object");
    const Protocol* protocol = nullptr;
    int kind = lua_type(L, 2);
    if (kind == LUA_TNUMBER) {
        protocol = schema.FindProtocol(static_cast<int>(lua_tointeger(L, 2)));
        if (!protocol) return 0;
        lua_pushstring(L, protocol->name.c_str());
    } else if (kind == LUA_TSTRING) {
        protocol = schema.FindProtocol(std::string_view(lua_tostring(L, 2)));
        if (!protocol) return 0;
        lua_pushinteger(L, protocol->tag);
    } else {
        return luaL_argerror(L, 2, "Should be number or string");
    }
    PushType(L, protocol->request);
    if (protocol->response)
        PushType(L, protocol->response);
    else if (protocol->confirm)
        lua_pushlightuserdata(L, nullptr);
    else
        lua_pushnil(L);
    return 3;
}

int SaveProto(lua_State* L) {
    const Schema& schema = CheckSchema(L, 1, "Need a sproto object");
    Handles::Instance().Save(CheckSlot(L, 2), &schema);
    return 0;
}

int LoadProto(lua_State* L) {
    int slot = CheckSlot(L, 1);
    const Schema* schema = Handles::Instance().Load(slot);
    if (!schema) return luaL_error(L, "nil sproto at index %d", slot);
    lua_pushlightuserdata(L, const_cast<Schema*>(schema));
    return 1;
}

int Default(lua_State* L) {
    const Type* type = CheckTypeOrNull(L, 1);
    if (!type) return luaL_argerror(L, 1, "Need a sproto_type object");
    PushDefaults(L, *type);
    return 1;
}

constexpr luaL_Reg FUNCTIONS[] = {
    {"newproto", NewProto},   {"deleteproto", DeleteProto}, {"dumpproto", DumpProto}, {"querytype", QueryType},
    {"encode", Encode},       {"decode", Decode},           {"pack", PackBytes},      {"unpack", UnpackBytes},
    {"protocol", ProtocolOf}, {"saveproto", SaveProto},     {"loadproto", LoadProto}, {"default", Default},
    {nullptr, nullptr},
};

} // namespace
} // namespace skiff::luamods::sproto

extern "C" int luaopen_sproto_core(lua_State* L) {
    lua_newtable(L);
    luaL_register(L, nullptr, skiff::luamods::sproto::FUNCTIONS);
    return 1;
}
