#pragma once
// CallStatus: how a call into a script went (called, no such function, or failed with the Lua error text
// and its traceback), and ScriptError, the exception a host caller may turn a failure into.

#include <stdexcept>
#include <string>
#include <utility>

namespace skiff::engine::lua {

// what() is the Lua error message; Traceback() the script stack where it was raised (may be empty).
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message, std::string traceback = {})
        : std::runtime_error(message), mTraceback(std::move(traceback)) {}
    const std::string& Traceback() const { return mTraceback; }

private:
    std::string mTraceback;
};

class [[nodiscard]] CallStatus {
public:
    enum class Outcome { Called, Missing, Failed };

    explicit CallStatus(Outcome outcome, std::string message = {}, std::string traceback = {})
        : mOutcome(outcome), mMessage(std::move(message)), mTraceback(std::move(traceback)) {}

    Outcome GetOutcome() const { return mOutcome; }
    bool Called() const { return mOutcome == Outcome::Called; }
    bool Missing() const { return mOutcome == Outcome::Missing; }
    bool Failed() const { return mOutcome == Outcome::Failed; }
    // A missing function is not a failure: the call simply did nothing.
    bool Ok() const { return mOutcome != Outcome::Failed; }
    explicit operator bool() const { return Ok(); }
    // The Lua error message ("main.lua:3: attempt to index a nil value"); empty unless Failed.
    const std::string& Message() const { return mMessage; }
    // "stack traceback:" and the script frames where the error was raised; may be empty.
    const std::string& Traceback() const { return mTraceback; }
    // The message, then the traceback on the following lines: what a log line should show.
    std::string ErrorText() const { return mTraceback.empty() ? mMessage : mMessage + "\n" + mTraceback; }

    // Throws ScriptError when the call failed. It carries the message alone (the traceback stays
    // beside it), so an error passed up through nested calls does not grow a traceback per level.
    void ThrowIfFailed() const {
        if (Failed()) throw ScriptError(mMessage, mTraceback);
    }

private:
    Outcome mOutcome;
    std::string mMessage;
    std::string mTraceback;
};

} // namespace skiff::engine::lua
