#pragma once
// The per-Lua-state context of the pb modules: the current type database with its options, the tables
// of defaults and hooks that belong to it, and the conversions between Lua values and wire integers.

#include "luamods/pb/PbSchema.h"

#include <lua.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace skiff::luamods::pb {

enum class DefaultMode { Auto, None, Use, Metatable };
enum class Int64Mode { Number, String, HexString };

struct Options {
    bool enumAsValue = false;
    Int64Mode int64 = Int64Mode::Number;
    DefaultMode defaults = DefaultMode::Auto;
    bool decodeDefaultArray = false;
    bool decodeDefaultMessage = false;
    bool encodeDefaultValues = false;
    bool encodeOrder = false;
    bool useHooks = false;
    bool useEncodeHooks = false;
};

struct State {
    Database database;
    Options options;
    // Encodes and decodes in progress; the types must not change under them (a hook could try).
    int busy = 0;
};

// Marks a state busy for as long as it lives; safe to unwind through.
class BusyScope {
public:
    explicit BusyScope(State& state) : mState(state) { ++mState.busy; }
    ~BusyScope() { --mState.busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    State& mState;
};

// Raises a Lua error when the current state is busy encoding or decoding.
void CheckNotBusy(lua_State* L);

// Slots of the state's environment table, where its Lua-side tables live.
inline constexpr const char* ENV_DEFAULTS = "defaults"; // installed with pb.defaults(type, t), "*array", "*map"
inline constexpr const char* ENV_CACHE = "cache";       // defaults built on demand
inline constexpr const char* ENV_HOOKS = "hooks";       // decode hooks by full type name
inline constexpr const char* ENV_ENCODE_HOOKS = "enchooks";

// The current state of `L`, created on first use. Its userdata is left on the stack when `push` is set.
State& CurrentState(lua_State* L, bool push = false);
// Replaces the current state with the state userdata at `index`, or with a fresh one when it is nil;
// leaves the previous state's userdata on the stack.
void SwapState(lua_State* L, int index);
// Pushes the named table of the current state's environment.
void PushStateTable(lua_State* L, const char* slot);
// Drops the defaults built on demand (after loads, clears and option changes).
void ClearDefaultsCache(lua_State* L);

// Pushes the defaults table of a message type: built on first use, or the one installed by the script.
void PushDefaults(lua_State* L, const Type& type);

// ---- Lua values and wire integers ----

// The integer value of a Lua value: a number truncated toward zero (outside the 64-bit range raises
// "number has no integer representation"), a numeric string, or a string of '#', '+' and '-' signs
// followed by decimal or 0x-hex digits. Returns nullopt for anything else.
std::optional<uint64_t> ToInteger(lua_State* L, int index);
// Parses the signed/hex integer text described above; nullopt when the text is not one.
std::optional<uint64_t> ParseIntegerText(std::string_view text);

// Pushes a decoded 64-bit integer as the int64 option says; `isUnsigned` tells how to read the bits.
void PushInteger(lua_State* L, const Options& options, uint64_t bits, bool isUnsigned);

// Pushes an enum value: its name when known (unless enums are read as values), else the number.
void PushEnum(lua_State* L, const Options& options, const Type* enumType, int64_t value);

// The bytes of a data argument: a string, a pb.Buffer or a pb.Slice (its unread part). Raises an argument
// error for anything else.
std::string_view CheckData(lua_State* L, int index);
std::optional<std::string_view> ToData(lua_State* L, int index);

// A relative position pair (i, j) of the Lua string functions, clamped to [1, length], as 0-based bounds.
void RangeArguments(lua_State* L, int index, size_t length, size_t& begin, size_t& end);

} // namespace skiff::luamods::pb
