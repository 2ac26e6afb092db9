#pragma once
// The log stream: info, warning, error and exception lines, written to standard error by default and handed to every
// subscriber (the host's log file and on-screen overlay hang off it).

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skiff::engine {

// Exception: an exception that escaped code the engine called back (a routine, a repeating call); the
// line carries its message.
enum class LogLevel { Info, Warning, Error, Exception };

const char* LogLevelName(LogLevel level);

class LogSubscription;

class Log {
public:
    using Subscriber = std::function<void(LogLevel, std::string_view message)>;

    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Exception(std::string_view message) { Write(LogLevel::Exception, message); }
    static void Write(LogLevel level, std::string_view message);

    // The subscriber gets every line until the returned subscription is destroyed, so no sink outlives its
    // owner. Subscribers are called on the thread that wrote the line, in the order they subscribed. A
    // subscriber may write to the log itself, but may not subscribe or unsubscribe from inside its call.
    [[nodiscard]] static LogSubscription Subscribe(Subscriber subscriber);

    // Standard error is on unless a caller (a quiet test, a tool) turns it off; a run's context puts the
    // switch back as it found it.
    static void SetStandardErrorEnabled(bool enabled);
    static bool StandardErrorEnabled();

private:
    friend class LogSubscription;
    static void Unsubscribe(int token);
};

// One subscriber's hold on the log stream: the subscriber is removed when this is destroyed or reset.
class LogSubscription {
public:
    LogSubscription() = default;
    ~LogSubscription() { Reset(); }
    LogSubscription(LogSubscription&& other) noexcept : mToken(std::exchange(other.mToken, 0)) {}
    LogSubscription& operator=(LogSubscription&& other) noexcept {
        if (this != &other) {
            Reset();
            mToken = std::exchange(other.mToken, 0);
        }
        return *this;
    }
    LogSubscription(const LogSubscription&) = delete;
    LogSubscription& operator=(const LogSubscription&) = delete;

    void Reset() {
        if (mToken != 0) Log::Unsubscribe(std::exchange(mToken, 0));
    }

private:
    friend class Log;
    explicit LogSubscription(int token) : mToken(token) {}
    int mToken = 0;
};

// Turns standard error off while it lives, then puts the switch back as it was (quiet tools and benchmarks).
class QuietStandardError {
public:
    QuietStandardError() : mWasEnabled(Log::StandardErrorEnabled()) { Log::SetStandardErrorEnabled(false); }
    ~QuietStandardError() { Log::SetStandardErrorEnabled(mWasEnabled); }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    bool mWasEnabled;
};

// Collects the lines written while it lives; for tests and tools that check what was logged.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string message;
    };
    std::vector<Line> Lines() const;
    bool Contains(std::string_view fragment) const;
    size_t Count(std::string_view fragment) const;

private:
    mutable std::mutex mMutex;
    std::vector<Line> mLines;
    LogSubscription mSubscription;
};

} // namespace skiff::engine
