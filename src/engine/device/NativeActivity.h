#pragma once
// NativeActivity: the application's native side as the host sees it (on a phone, the Java methods of
// the running activity): methods called by name with text and integer arguments that may return text or
// bytes, and messages the native side sends back, later, to a named screen object. The desktop has a
// stand-in (DesktopNativeActivity); NativeActivityHost delivers the messages in the frame loop.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skiff::engine {

using NativeArgument = std::variant<std::string, int32_t>;
using NativeArguments = std::vector<NativeArgument>;

// A method's return value: none, or its bytes (a text is its UTF-8 bytes).
using NativeResult = std::optional<std::string>;

// What a failing or missing native method raises.
class NativeCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A message from the native side: sent to the screen object named `objectName`, whose receiving
// component runs `operation` with the text, `delaySeconds` (unscaled game time) after it was sent.
struct NativeMessage {
    std::string objectName;
    std::string operation;
    std::string text;
    double delaySeconds = 0;
};

class NativeActivity {
public:
    virtual ~NativeActivity() = default;

    // Runs the method; throws NativeCallError when it does not exist or fails.
    virtual NativeResult Call(std::string_view method, const NativeArguments& arguments) = 0;

    // The messages sent since the last call, oldest first.
    virtual std::vector<NativeMessage> TakeMessages() = 0;
};

// A component that takes native messages addressed to its screen object.
class NativeMessageReceiver {
public:
    virtual ~NativeMessageReceiver() = default;
    virtual void OnNativeMessage(std::string_view operation, const std::string& text) = 0;
};

// "gamelogin(1, \"x\")": a call as log lines show it.
std::string DescribeNativeCall(std::string_view method, const NativeArguments& arguments);

} // namespace skiff::engine
