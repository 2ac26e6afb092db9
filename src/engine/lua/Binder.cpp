// Class tables and instance metatables: the shared instance metamethods (__gc, __eq, __tostring), the Lua
// closures that give fast __index/__newindex with properties and bases, and member registration.
#include "engine/lua/Binder.h"

#include "engine/lua/ScriptCall.h"

#include <new>

namespace skiff::engine::lua {

void RegisterValueTypes(StateCore& core); // ValueTypes.cpp

namespace {

// The closures made in this file carry the state's core as a light userdata upvalue, which spares
// a registry look-up on each call.
StateCore& CoreAt(lua_State* L, int upvalue) {
    return *static_cast<StateCore*>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

// ---- Shared instance metamethods (upvalue: the core) ----

int InstanceGc(lua_State* L) {
    StackView stack{L, CoreAt(L, 1)};
    if (Box* box = ToBox(stack, 1)) {
        // The core remembers a last box; it is cleared here so that it does not go on pointing at
        // a collected userdata.
        if (stack.core.lastBox == box) stack.core.lastBox = nullptr;
        const ClassInfo* cls = box->cls;
        box->~Box();
        // Left as a box that reads as destroyed, in case anything still reaches the userdata.
        new (box) Box{BOX_COOKIE, cls, nullptr, nullptr, {}, {}, true};
    }
    return 0;
}

// Two boxes are equal when they share an identity address and, if both are watched, the same
// ownership. The owner_before test in both directions compares control blocks, so a new object
// placed at a dead object's old address does not equal the box of the dead one.
bool SameTarget(const Box& a, const Box& b) {
    if (a.identity != b.identity) return false;
    if (a.watched && b.watched) return !a.watch.owner_before(b.watch) && !b.watch.owner_before(a.watch);
    return true;
}

int InstanceEq(lua_State* L) {
    StackView stack{L, CoreAt(L, 1)};
    Box* a = ToBox(stack, 1);
    Box* b = ToBox(stack, 2);
    lua_pushboolean(L, a != nullptr && b != nullptr && SameTarget(*a, *b) ? 1 : 0);
    return 1;
}

// Walks from the box's own class towards its bases and uses the first toString or describe it
// finds, with toString preferred within a class. The text still begins with the box's own class
// name: if only a base can describe the object, the result is the derived name followed by the
// base's text.
std::string DescribeBox(const Box& box) {
    if (!box.Alive()) return box.cls->name + ": (destroyed)";
    void* pointer = box.pointer;
    for (const ClassInfo* at = box.cls; at != nullptr; at = at->base) {
        if (at->toString) {
            try {
                return box.cls->name + ": " + at->toString(pointer);
            } catch (const std::exception& error) {
                return box.cls->name + ": (" + error.what() + ")";
            }
        }
        if (at->describe != nullptr) return box.cls->name + ": " + at->describe(pointer);
        // Each describing function expects a pointer to its own class, so the pointer is converted
        // along with every step up; under multiple inheritance the address can change.
        if (at->base != nullptr) pointer = at->toBase(pointer);
    }
    char address[32];
    std::snprintf(address, sizeof address, "%p", box.identity);
    return box.cls->name + ": " + address;
}

void PushDescription(lua_State* L, const Box* box) {
    if (box == nullptr) {
        lua_pushliteral(L, "(not a host object)");
        return;
    }
    std::string text = DescribeBox(*box);
    lua_pushlstring(L, text.data(), text.size());
}

int InstanceToString(lua_State* L) {
    StackView stack{L, CoreAt(L, 1)};
    PushDescription(L, ToBox(stack, 1));
    return 1;
}

// Returns a registry reference to a closure that DefineClass puts into the metatable of each
// class, so the classes share one closure per metamethod.
int PushSharedMetamethod(StateCore& core, lua_CFunction function) {
    lua_pushlightuserdata(core.L, &core);
    lua_pushcclosure(core.L, function, 1);
    return luaL_ref(core.L, LUA_REGISTRYINDEX);
}

// ---- Per-class closures, compiled once per state ----

// Called with the class's tables; returns the instance __index and __newindex and the class table's
// __index and __newindex. Written in Lua so that LuaJIT runs method look-ups without entering C.
constexpr const char* META_FACTORY = R"LUA(
local methods, getters, setters, sgetters, ssetters, links, className = ...
local error, tostring, rawset = error, tostring, rawset
local function index(self, key)
    local m = methods[key]
    if m ~= nil then return m end
    local g = getters[key]
    if g ~= nil then return g(self) end
    return nil
end
local function newindex(self, key, value)
    local s = setters[key]
    if s ~= nil then s(self, value) return end
    if getters[key] ~= nil then
        error("property " .. className .. "." .. tostring(key) .. " is read-only", 2)
    end
    error("cannot assign " .. className .. "." .. tostring(key) .. ": no such property", 2)
end
local function classindex(t, key)
    local g = sgetters[key]
    if g ~= nil then return g() end
    local m = methods[key]
    if m ~= nil then return m end
    local base = links.base
    if base ~= nil then return base[key] end
    return nil
end
local function classnewindex(t, key, value)
    local s = ssetters[key]
    if s ~= nil then s(value) return end
    if sgetters[key] ~= nil then
        error("property " .. className .. "." .. tostring(key) .. " is read-only", 2)
    end
    rawset(t, key, value)
end
return index, newindex, classindex, classnewindex
)LUA";

// The registry reference keeps the table from being collected and lets C++ name it by an integer.
int NewTableRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void PushRef(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

// The table must be given as an absolute stack index, because the push moves the top and a
// negative index would then point at another slot.
void SetField(lua_State* L, int table, const char* key, int ref) {
    PushRef(L, ref);
    lua_setfield(L, table, key);
}

// Makes `table` look keys up in `base` when it lacks them.
void ChainTable(lua_State* L, int tableRef, int baseRef) {
    // The look-up goes through a metatable at access time rather than by copying, so members added
    // to the base later are found as well, and a member of the same name in the derived table
    // wins.
    PushRef(L, tableRef);
    lua_createtable(L, 0, 1);
    PushRef(L, baseRef);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

// Statics and constructors go straight into the class table, where Lua finds them without calling
// classindex. Methods have a table of their own, which both the instance and the class look-up
// consult.
int TableRefFor(const ClassInfo& cls, MemberKind kind) {
    switch (kind) {
    case MemberKind::Method: return cls.methodsRef;
    case MemberKind::Static:
    case MemberKind::Constructor: return cls.classTableRef;
    case MemberKind::Getter: return cls.gettersRef;
    case MemberKind::Setter: return cls.settersRef;
    case MemberKind::StaticGetter: return cls.staticGettersRef;
    case MemberKind::StaticSetter: return cls.staticSettersRef;
    }
    return cls.methodsRef;
}

std::string NoMatchText(const ClassInfo& cls, MemberKind kind, std::string_view name) {
    switch (kind) {
    // sic: the text scripts see
    case MemberKind::Constructor: return "invalid arguments to ctor method: " + cls.name + ".New";
    case MemberKind::Setter:
    case MemberKind::StaticSetter: return "invalid value for property: " + cls.name + "." + std::string(name);
    default: return "invalid arguments to method: " + cls.name + "." + std::string(name); // sic: the text scripts see
    }
}

// Takes the value on top of the stack and pops it. The raw write matters for the class table,
// whose __newindex would otherwise treat the name as a script's assignment and could call a static
// setter or raise the read-only error.
void StoreTop(lua_State* L, int tableRef, std::string_view name) {
    PushRef(L, tableRef);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

} // namespace

namespace {
void RequireOpen(const StateCore& core) {
    if (!core.open || core.L == nullptr) throw std::logic_error("cannot bind classes into a closed Lua state");
}
} // namespace

void PrepareBinder(StateCore& core) {
    RequireOpen(core);
    // The factory reference doubles as the mark that this state is prepared, so repeated calls do
    // nothing.
    if (core.metaFactoryRef != LUA_NOREF) return;
    lua_State* L = core.L;
    core.instanceGcRef = PushSharedMetamethod(core, InstanceGc);
    core.instanceEqRef = PushSharedMetamethod(core, InstanceEq);
    core.instanceToStringRef = PushSharedMetamethod(core, InstanceToString);
    // This compiles the chunk without running it. DefineClass calls the kept function once per
    // class, and each call yields closures bound to that class's own tables.
    if (luaL_loadbuffer(L, META_FACTORY, std::char_traits<char>::length(META_FACTORY), BinderChunkName()) != 0)
        throw std::logic_error(std::string("binder closures do not compile: ") + lua_tostring(L, -1));
    core.metaFactoryRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // Comes last so that the shared metamethods and the factory are in place for classes defined
    // during this call.
    RegisterValueTypes(core);
}

ClassInfo& DefineClass(StateCore& core, std::string_view name, int typeId, const std::type_info& type,
                       std::string (*describe)(void*)) {
    RequireOpen(core);
    // A type id that is already defined returns its existing class unchanged, and the name and
    // describe function passed this time are ignored.
    if (const ClassInfo* existing = core.FindClass(typeId)) return const_cast<ClassInfo&>(*existing);
    lua_State* L = core.L;
    detail::StackTop top(L);
    auto cls = std::make_unique<ClassInfo>();
    cls->name = std::string(name);
    cls->type = &type;
    cls->describe = describe;
    cls->methodsRef = NewTableRef(L);
    cls->gettersRef = NewTableRef(L);
    cls->settersRef = NewTableRef(L);
    cls->staticGettersRef = NewTableRef(L);
    cls->staticSettersRef = NewTableRef(L);
    cls->linksRef = NewTableRef(L);
    cls->classTableRef = NewTableRef(L);
    cls->metatableRef = NewTableRef(L);

    PushRef(L, core.metaFactoryRef);
    // The order must match the parameter list at the head of META_FACTORY, with the class name
    // following as the seventh argument; swapping two tables would raise no error here.
    for (int ref : {cls->methodsRef, cls->gettersRef, cls->settersRef, cls->staticGettersRef, cls->staticSettersRef,
                    cls->linksRef})
        PushRef(L, ref);
    lua_pushlstring(L, name.data(), name.size());
    if (lua_pcall(L, 7, 4, 0) != 0)
        throw std::logic_error("cannot build the class " + cls->name + ": " + detail::ErrorValueText(L, -1));
    // The four results are the topmost slots. If the stack was empty before the factory was
    // pushed, the top is now 4 and closures is 1, so index is at 1, newindex at 2, classindex at 3
    // and classnewindex at 4.
    int closures = lua_gettop(L) - 3; // index, newindex, classindex, classnewindex

    PushRef(L, cls->metatableRef);
    int metatable = lua_gettop(L);
    lua_pushvalue(L, closures);
    lua_setfield(L, metatable, "__index");
    lua_pushvalue(L, closures + 1);
    lua_setfield(L, metatable, "__newindex");
    SetField(L, metatable, "__eq", core.instanceEqRef);
    SetField(L, metatable, "__tostring", core.instanceToStringRef);
    SetField(L, metatable, "__gc", core.instanceGcRef);
    // getmetatable(instance) gives the class table and keeps the real metatable out of scripts' reach.
    SetField(L, metatable, "__metatable", cls->classTableRef);

    // The class table gets a small metatable of its own, so static properties, methods and base
    // members are reached through classindex when the table lacks the key.
    PushRef(L, cls->classTableRef);
    int classTable = lua_gettop(L);
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, closures + 2);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, closures + 3);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, classTable);

    // Publishes the class table as a global under its name; the raw write bypasses any metatable
    // set on the globals table.
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, classTable);
    lua_rawset(L, LUA_GLOBALSINDEX);

    // The type id is used directly as an index. With three slots and type id 5 the vector grows to
    // six, and the slots between stay null until their classes are defined.
    if (static_cast<int>(core.classesByTypeId.size()) <= typeId) core.classesByTypeId.resize(typeId + 1, nullptr);
    core.classesByTypeId[typeId] = cls.get();
    // Entries that map a type to no class are dropped, so none of them outlives the definition of
    // a new class.
    std::erase_if(core.classesByType, [](const auto& entry) { return entry.second == nullptr; });
    core.classesByType[&type] = cls.get();
    // The look-up tables hold plain pointers while this vector owns the class. Moving the unique
    // pointer leaves the ClassInfo where it is, so those pointers and the returned reference
    // remain good.
    core.classes.push_back(std::move(cls));
    return *core.classes.back();
}

// Links a class to its base for both kinds of look-up. Instance members and static properties are
// found through the chained tables, while other class-table members go through links.base. The
// base is kept by address, so it must live as long as the derived class.
void SetBaseClass(StateCore& core, ClassInfo& cls, const ClassInfo& base, void* (*toBase)(void*)) {
    lua_State* L = core.L;
    cls.base = &base;
    cls.toBase = toBase;
    ChainTable(L, cls.methodsRef, base.methodsRef);
    ChainTable(L, cls.gettersRef, base.gettersRef);
    ChainTable(L, cls.settersRef, base.settersRef);
    ChainTable(L, cls.staticGettersRef, base.staticGettersRef);
    ChainTable(L, cls.staticSettersRef, base.staticSettersRef);
    // The classindex closure already holds this links table and reads its base field on each miss,
    // so the base can be set after the closures were made.
    PushRef(L, cls.linksRef);
    PushRef(L, base.classTableRef);
    lua_setfield(L, -2, "base");
    lua_pop(L, 1);
}

// The first overload of a name creates the member and stores its dispatcher in the Lua table;
// later ones just join that member, and the Lua side is left as it is.
void AddOverload(StateCore& core, ClassInfo& cls, MemberKind kind, std::string_view name,
                 std::unique_ptr<Overload> overload) {
    // The kind is part of the key, so a getter and a setter of the same name become separate
    // members, each with its own overloads and error text.
    std::string key = std::to_string(static_cast<int>(kind)) + ":" + std::string(name);
    if (auto found = cls.membersByKey.find(key); found != cls.membersByKey.end()) {
        found->second->Add(std::move(overload));
        return;
    }
    auto member = std::make_unique<Member>(core, NoMatchText(cls, kind, name));
    member->Add(std::move(overload));
    // The dispatcher is left on top of the stack, where StoreTop picks it up and pops it.
    PushDispatcher(core, *member);
    StoreTop(core.L, TableRefFor(cls, kind), name);
    cls.membersByKey.emplace(std::move(key), member.get());
    // The core owns the member; the class keeps a plain pointer, which stays good because the
    // object does not move.
    core.members.push_back(std::move(member));
}

// Stores a C function without overload matching. It is not entered in membersByKey, so it replaces
// whatever its table held under that name.
void AddRawFunction(StateCore& core, ClassInfo& cls, MemberKind kind, std::string_view name, lua_CFunction function) {
    lua_pushlightuserdata(core.L, &core);
    lua_pushcclosure(core.L, function, 1);
    StoreTop(core.L, TableRefFor(cls, kind), name);
}

// The caller pushes the value first, and it is popped here. Since it sits in the class table
// itself, Lua finds it before classindex is asked, so it hides a method or static property of the
// same name.
void AddConstantFromTop(StateCore& core, ClassInfo& cls, std::string_view name) {
    StoreTop(core.L, cls.classTableRef, name);
}

// Valid only inside a closure whose first upvalue is the core, as AddRawFunction arranges.
StackView RawStackView(lua_State* L) { return StackView{L, CoreAt(L, 1)}; }

} // namespace skiff::engine::lua
