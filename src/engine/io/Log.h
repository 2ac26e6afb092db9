#pragma once
// The log stream: info, warning, error and exception lines, written to standard error by default and handed to every
// subscriber (the host's log file and on-screen overlay hang off it).

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

// Exception: an exception that escaped code the engine called back (a routine, a repeating call); the
// line carries its message.
enum class LogLevel { Info, Warning, Error, Exception };

const char* LogLevelName(LogLevel level);

class Log {
public:
    using Subscriber = std::function<void(LogLevel, std::string_view message)>;

    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Exception(std::string_view message) { Write(LogLevel::Exception, message); }
    static void Write(LogLevel level, std::string_view message);

    // Returns a token for Unsubscribe. Subscribers are called on the thread that wrote the line, in the
    // order they subscribed. A subscriber may write to the log itself, but may not subscribe or unsubscribe
    // from inside its call.
    static int Subscribe(Subscriber subscriber);
    static void Unsubscribe(int token);

    // Standard error is on unless a caller (a quiet test, a tool) turns it off.
    static void SetStandardErrorEnabled(bool enabled);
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
    int mToken;
};

} // namespace skiff::engine
