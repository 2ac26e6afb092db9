#pragma once
// CallStatus: how a call into a script went (called, no such function, or failed with the Lua error text
// and its traceback), and ScriptError, the exception a host caller may turn a failure into.

#include <stdexcept>
#include <string>
#include <utility>

namespace skiff::engine::lua {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class [[nodiscard]] CallStatus {
public:
    enum class Outcome { Called, Missing, Failed };

    explicit CallStatus(Outcome outcome, std::string errorText = {})
        : mOutcome(outcome), mErrorText(std::move(errorText)) {}

    Outcome GetOutcome() const { return mOutcome; }
    bool Called() const { return mOutcome == Outcome::Called; }
    bool Missing() const { return mOutcome == Outcome::Missing; }
    bool Failed() const { return mOutcome == Outcome::Failed; }
    // A missing function is not a failure: the call simply did nothing.
    bool Ok() const { return mOutcome != Outcome::Failed; }
    explicit operator bool() const { return Ok(); }
    // The Lua error text with its traceback; empty unless Failed.
    const std::string& ErrorText() const { return mErrorText; }

    // Throws ScriptError with the error text when the call failed.
    void ThrowIfFailed() const {
        if (Failed()) throw ScriptError(mErrorText);
    }

private:
    Outcome mOutcome;
    std::string mErrorText;
};

} // namespace skiff::engine::lua
