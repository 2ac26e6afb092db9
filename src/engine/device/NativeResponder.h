#pragma once
// NativeResponder: scripted answers of the desktop's native stand-in, so that a game team can play the
// phone's part (a login that succeeds, a payment that fails, a message that arrives later) while testing
// their scripts. Loaded from a JSON file or a Lua file; both map a method name to a reply:
//
//   { "gamelogin":    { "messages": [ { "text": "LOGIN|{\"uid\":1}", "after": 0.5 } ] },
//     "gamepurchase": { "messages": [ "PAY_FAILED|cancelled" ] },
//     "getdeviceId":  { "returns": "02:00:00:00:00:01" },
//     "gameupload":   { "fails": "no network" } }
//
// A reply has any of: "returns" (the method's text or bytes), "messages" (texts, or tables with "text",
// optional "after" seconds, "object" (default "KOLTAGAMESDK") and "operation" (default "OnMessage")),
// "fails" (the method raises with that text). In a Lua file (which returns such a table) a reply may also
// be a function, called with the method's arguments, that returns a reply table or nil. A method the file
// does not script gets no reply (DesktopNativeActivity then answers "loadAsset" from the package).

#include "engine/base/Result.h"
#include "engine/device/NativeActivity.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

struct NativeReply {
    NativeResult returns;
    std::vector<NativeMessage> messages;
    std::optional<std::string> fails;
};

class NativeResponder {
public:
    static constexpr std::string_view DEFAULT_OBJECT = "KOLTAGAMESDK"; // sic: a fixed name
    static constexpr std::string_view DEFAULT_OPERATION = "OnMessage";

    virtual ~NativeResponder() = default;
    // The reply to a call, or none when the file scripts nothing for the method. Throws NativeCallError
    // when a scripted function fails or returns something that is not a reply.
    virtual std::optional<NativeReply> Answer(std::string_view method, const NativeArguments& arguments) = 0;
};

// A ".lua" file is run as Lua; anything else is read as JSON. Fails with the file's name and what is
// wrong (unreadable, not JSON or not Lua, not a table of replies, a reply with an unknown or mistyped
// member), so a bad file is reported at start-up rather than at the first call.
[[nodiscard]] Result<std::unique_ptr<NativeResponder>> LoadNativeResponder(const std::string& path);
[[nodiscard]] Result<std::unique_ptr<NativeResponder>> ParseJsonResponder(std::string_view json,
                                                                          const std::string& name);
[[nodiscard]] Result<std::unique_ptr<NativeResponder>> ParseLuaResponder(std::string_view source,
                                                                         const std::string& name);

} // namespace skiff::engine
