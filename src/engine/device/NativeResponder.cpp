// Loading the desktop stand-in's scripted replies from JSON or Lua files, checked whole at load time.
#include "engine/device/NativeResponder.h"

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>

namespace skiff::engine {

// Turns a JSON or Lua file into a NativeResponder that answers native calls by method name.
// LoadNativeResponder picks the parser by file extension; a JSON file becomes a TableResponder
// holding finished replies, while a Lua file becomes a LuaResponder that keeps its Lua state and
// reads the reply anew on each call. Both formats go through parallel readers, one for a reply and
// one for a message, which reject unknown or mistyped members with an error that says where they
// are. The Lua readers leave the stack as they found it, on success and on error, and their
// callers depend on that. DescribeNativeCall stands apart and only formats a call as text.
std::string DescribeNativeCall(std::string_view method, const NativeArguments& arguments) {
    std::string text(method);
    text += '(';
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += ", ";
        // Texts are dumped as JSON strings, which quotes and escapes them: the arguments 7 and a"b
        // come out as 7, "a\"b". Bytes that are not UTF-8 are replaced, since the default handler
        // would throw.
        if (const auto* number = std::get_if<int32_t>(&arguments[i]))
            text += std::to_string(*number);
        else
            text += nlohmann::json(std::get<std::string>(arguments[i]))
                        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    text += ')';
    return text;
}

namespace {

NativeMessage DefaultMessage(std::string text) {
    return {std::string(NativeResponder::DEFAULT_OBJECT), std::string(NativeResponder::DEFAULT_OPERATION),
            std::move(text), 0};
}

// ---- JSON ----

Result<NativeMessage> JsonMessage(const nlohmann::json& entry, const std::string& where) {
    // A bare text is the short form of a message: default object and operation, no delay.
    if (entry.is_string()) return DefaultMessage(entry.get<std::string>());
    if (!entry.is_object()) return Error{where + ": a message must be a text or an object"};
    NativeMessage message = DefaultMessage({});
    // Tracked apart from the text itself, so that an explicit empty "text" is accepted while a
    // missing one is an error.
    bool hasText = false;
    // Each branch tests name and type together, so a known member with the wrong type, or a
    // negative "after", falls through to the same error as an unknown one.
    for (const auto& [key, value] : entry.items()) {
        if (key == "text" && value.is_string()) {
            message.text = value.get<std::string>();
            hasText = true;
        } else if (key == "after" && value.is_number() && value.get<double>() >= 0) {
            message.delaySeconds = value.get<double>();
        } else if (key == "object" && value.is_string()) {
            message.objectName = value.get<std::string>();
        } else if (key == "operation" && value.is_string()) {
            message.operation = value.get<std::string>();
        } else {
            return Error{where + ": member '" + key + "' is unknown or has the wrong type"};
        }
    }
    if (!hasText) return Error{where + ": a message needs a \"text\""};
    return message;
}

Result<NativeReply> JsonReply(const nlohmann::json& value, const std::string& where) {
    if (!value.is_object()) return Error{where + ": a reply must be an object"};
    // Starts empty, so {} is a valid reply: no return value, no messages, no failure.
    NativeReply reply;
    for (const auto& [key, member] : value.items()) {
        if (key == "returns" && member.is_string()) {
            reply.returns = member.get<std::string>();
        } else if (key == "returns" && member.is_null()) {
            // An explicit null means the same as leaving "returns" out.
            reply.returns.reset();
        } else if (key == "fails" && member.is_string()) {
            reply.fails = member.get<std::string>();
        } else if (key == "messages" && member.is_array()) {
            for (size_t i = 0; i < member.size(); ++i) {
                // Messages are numbered from 1 in errors, as in the Lua reader, where the index
                // itself starts at 1.
                NativeMessage message = SKIFF_TRY(JsonMessage(member[i], where + " message " + std::to_string(i + 1)));
                reply.messages.push_back(std::move(message));
            }
        } else {
            return Error{where + ": member '" + key + "' is unknown or has the wrong type"};
        }
    }
    return reply;
}

class TableResponder final : public NativeResponder {
public:
    explicit TableResponder(std::map<std::string, NativeReply, std::less<>> replies) : mReplies(std::move(replies)) {}

    // No value means the method is not scripted, which differs from a scripted but empty reply.
    // The reply is copied out, so the table answers the same way on every call.
    std::optional<NativeReply> Answer(std::string_view method, const NativeArguments&) override {
        auto found = mReplies.find(method);
        if (found == mReplies.end()) return std::nullopt;
        return found->second;
    }

private:
    // std::less<> lets find take the string_view directly, without building a std::string for each
    // lookup.
    std::map<std::string, NativeReply, std::less<>> mReplies;
};

// ---- Lua ----

struct LuaCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};
using LuaHandle = std::unique_ptr<lua_State, LuaCloser>;

std::string LuaTypeAt(lua_State* L, int index) { return lua_typename(L, lua_type(L, index)); }

// The message at the top of the stack (left there).
Result<NativeMessage> LuaMessage(lua_State* L, const std::string& where) {
    // The type is compared exactly, because lua_isstring would also accept a number.
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        // Read with its length, so that a text with zero bytes inside is not cut short.
        const char* text = lua_tolstring(L, -1, &length);
        return DefaultMessage(std::string(text, length));
    }
    if (!lua_istable(L, -1)) return Error{where + ": a message must be a string or a table"};
    NativeMessage message = DefaultMessage({});
    bool hasText = false;
    // A nil key starts the traversal. lua_next replaces the key on top with the next key and
    // value, which is why the table is at -2 when it is called.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // lua_tostring would turn a number key into a string in place and confuse the next
        // lua_next, so it is called on string keys only; other keys appear as "?" in the error.
        const std::string key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "?";
        const int type = lua_type(L, -1);
        size_t length = 0;
        if (key == "text" && type == LUA_TSTRING) {
            const char* text = lua_tolstring(L, -1, &length);
            message.text.assign(text, length);
            hasText = true;
        } else if (key == "after" && type == LUA_TNUMBER && lua_tonumber(L, -1) >= 0) {
            message.delaySeconds = lua_tonumber(L, -1);
        } else if (key == "object" && type == LUA_TSTRING) {
            message.objectName = lua_tostring(L, -1);
        } else if (key == "operation" && type == LUA_TSTRING) {
            message.operation = lua_tostring(L, -1);
        } else {
            // Leaving in the middle of the loop drops both value and key, so the message is on top
            // again as the caller expects.
            lua_pop(L, 2);
            return Error{where + ": member '" + key + "' is unknown or has the wrong type"};
        }
        // Drops the value only; the key must stay for lua_next to go on from.
        lua_pop(L, 1);
    }
    if (!hasText) return Error{where + ": a message needs a \"text\""};
    return message;
}

// The reply table at the top of the stack (left there).
Result<NativeReply> LuaReply(lua_State* L, const std::string& where) {
    if (!lua_istable(L, -1)) return Error{where + ": a reply must be a table, not " + LuaTypeAt(L, -1)};
    NativeReply reply;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        const std::string key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "?";
        const int type = lua_type(L, -1);
        // Unlike the JSON reader there is no null case, since a Lua table cannot hold a nil
        // member.
        if (key == "returns" && type == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            reply.returns = std::string(text, length);
        } else if (key == "fails" && type == LUA_TSTRING) {
            reply.fails = lua_tostring(L, -1);
        } else if (key == "messages" && type == LUA_TTABLE) {
            const int count = static_cast<int>(lua_objlen(L, -1));
            for (int i = 1; i <= count; ++i) {
                lua_rawgeti(L, -1, i);
                Result<NativeMessage> message = LuaMessage(L, where + " message " + std::to_string(i));
                // Popped before the result is checked, so that the "messages" array is on top
                // again on both paths.
                lua_pop(L, 1);
                if (!message) {
                    // The array and its key, which leaves the reply table on top.
                    lua_pop(L, 2);
                    return Error{message.ErrorText()};
                }
                reply.messages.push_back(std::move(message).Value());
            }
        } else {
            lua_pop(L, 2);
            return Error{where + ": member '" + key + "' is unknown or has the wrong type"};
        }
        lua_pop(L, 1);
    }
    return reply;
}

// Answers from the table the file returned, kept in the registry of its own Lua state (never the game's).
class LuaResponder final : public NativeResponder {
public:
    LuaResponder(LuaHandle state, std::string name) : mState(std::move(state)), mName(std::move(name)) {}

    std::optional<NativeReply> Answer(std::string_view method, const NativeArguments& arguments) override {
        lua_State* L = mState.get();
        // Remembered so that each way out can restore the stack with one lua_settop, however much
        // was pushed. Otherwise leftovers would pile up from call to call.
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_REGISTRYINDEX, REPLIES_KEY);
        lua_pushlstring(L, method.data(), method.size());
        // A raw read, so a metatable on the replies table has no say in which methods are
        // scripted.
        lua_rawget(L, -2);
        const std::string where = mName + ": " + std::string(method);
        std::optional<NativeReply> answer;
        // Calling the function replaces it and its arguments with one result, so from here on the
        // top of the stack is the reply, whether it was static or computed.
        if (lua_isfunction(L, -1)) {
            for (const NativeArgument& argument : arguments) {
                if (const auto* number = std::get_if<int32_t>(&argument))
                    lua_pushinteger(L, *number);
                else
                    lua_pushlstring(L, std::get<std::string>(argument).data(), std::get<std::string>(argument).size());
            }
            if (lua_pcall(L, static_cast<int>(arguments.size()), 1, 0) != 0) {
                // lua_tostring gives null for an error value that is neither string nor number,
                // such as a table. The text is copied before the stack is reset, because Lua may
                // free it afterwards.
                std::string error = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "error";
                lua_settop(L, top);
                throw NativeCallError(where + ": " + error);
            }
        }
        // Nil covers both a method the file does not script and a function that chose not to
        // answer; either way no reply is returned.
        if (!lua_isnil(L, -1)) {
            Result<NativeReply> reply = LuaReply(L, where);
            if (!reply) {
                lua_settop(L, top);
                throw NativeCallError(reply.ErrorText());
            }
            answer = std::move(reply).Value();
        }
        lua_settop(L, top);
        return answer;
    }

    // ParseLuaResponder stores the table under this key before it builds the responder, so Answer
    // can count on finding it.
    static constexpr const char* REPLIES_KEY = "skiff.native.replies";

private:
    LuaHandle mState;
    std::string mName;
};

} // namespace

Result<std::unique_ptr<NativeResponder>> ParseJsonResponder(std::string_view json, const std::string& name) {
    // The last argument turns exceptions off; a syntax error gives a discarded value instead,
    // tested next.
    nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded()) return Error{name + ": not a JSON document"};
    if (!document.is_object()) return Error{name + ": must be an object from method names to replies"};
    std::map<std::string, NativeReply, std::less<>> replies;
    for (const auto& [method, value] : document.items()) {
        NativeReply reply = SKIFF_TRY(JsonReply(value, name + ": " + method));
        replies.emplace(method, std::move(reply));
    }
    return std::unique_ptr<NativeResponder>(std::make_unique<TableResponder>(std::move(replies)));
}

Result<std::unique_ptr<NativeResponder>> ParseLuaResponder(std::string_view source, const std::string& name) {
    // Owned from the start, so the early returns below close the state and need not tidy its
    // stack.
    LuaHandle state(luaL_newstate());
    if (state == nullptr) return Error{name + ": cannot create a Lua state"};
    lua_State* L = state.get();
    luaL_openlibs(L);
    // The "@" tells Lua that the chunk name is a file name, so its errors begin with the name and
    // line.
    const std::string chunkName = "@" + name;
    // If loading fails, the chunk is not run. In both failures the error value is on top of the
    // stack, so one return serves both.
    if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        return Error{std::string(lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : name + ": error")};
    if (!lua_istable(L, -1))
        return Error{name + ": must return a table from method names to replies, not " + LuaTypeAt(L, -1)};
    // Static replies are checked now; functions can only be checked when they answer.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // Also rejects list entries: return { "x" } has the number 1 as its key.
        if (lua_type(L, -2) != LUA_TSTRING) return Error{name + ": every key must be a method name"};
        const std::string method = lua_tostring(L, -2);
        if (!lua_isfunction(L, -1)) {
            SKIFF_TRY(LuaReply(L, name + ": " + method));
        }
        lua_pop(L, 1);
    }
    // Takes the table off the stack and keeps it referenced from the registry, so the garbage
    // collector does not free it between calls.
    lua_setfield(L, LUA_REGISTRYINDEX, LuaResponder::REPLIES_KEY);
    return std::unique_ptr<NativeResponder>(std::make_unique<LuaResponder>(std::move(state), name));
}

Result<std::unique_ptr<NativeResponder>> LoadNativeResponder(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Error{path + ": cannot be read"};
    std::stringstream content;
    content << file.rdbuf();
    // The size test comes first because size() - 4 would wrap around for a shorter path and make
    // compare throw. The match is case-sensitive: "replies.LUA" is read as JSON.
    const bool isLua = path.size() >= 4 && path.compare(path.size() - 4, 4, ".lua") == 0;
    return isLua ? ParseLuaResponder(content.str(), path) : ParseJsonResponder(content.str(), path);
}

} // namespace skiff::engine
