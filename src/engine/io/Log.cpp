// The process's log stream: every layer and thread writes to it; its sinks are held by their subscriptions.
#include "engine/io/Log.h"

#include <cstdio>

namespace skiff::engine {

namespace {

// The mutex guards every field here. It is recursive because a subscriber may write to the log
// from inside its call, which enters Write again on the same thread.
struct LogState {
    std::recursive_mutex mutex;
    std::vector<std::pair<int, Log::Subscriber>> subscribers;
    // Tokens start at 1 because LogSubscription takes 0 to mean that it holds nothing.
    int nextToken = 1;
    bool standardError = true;
};

// Built on the first call, so code that logs during static initialisation finds it ready.
LogState& State() {
    static LogState state;
    return state;
}

} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Exception: return "exception";
    }
    return "info";
}

// The lock is held until the last subscriber returns, so lines from two threads do not mix, and a
// slow subscriber holds up every other writer.
void Log::Write(LogLevel level, std::string_view message) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.standardError) {
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
    }
    // This walks the live list, which is why a subscriber must not add or remove entries during
    // its call.
    for (auto& [token, subscriber] : state.subscribers) subscriber(level, message);
}

LogSubscription Log::Subscribe(Subscriber subscriber) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    int token = state.nextToken++;
    state.subscribers.emplace_back(token, std::move(subscriber));
    return LogSubscription(token);
}

// Waits for a Write on another thread to finish, so once this returns the subscriber is not called
// again.
void Log::Unsubscribe(int token) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.subscribers, [token](const auto& entry) { return entry.first == token; });
}

void Log::SetStandardErrorEnabled(bool enabled) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.standardError = enabled;
}

bool Log::StandardErrorEnabled() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.standardError;
}

LogCapture::LogCapture()
    : mSubscription(Log::Subscribe([this](LogLevel level, std::string_view message) {
          // Lines and Count read without the log's own lock, so the list needs this second one.
          std::lock_guard lock(mMutex);
          mLines.push_back({level, std::string(message)});
      })) {}

// The subscription goes first (it is the last member), so no line arrives while the lines are destroyed.
LogCapture::~LogCapture() = default;

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(mMutex);
    return mLines;
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

// Counts lines, not occurrences: "ab ab" counts once for "ab".
size_t LogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(mMutex);
    size_t count = 0;
    for (const auto& line : mLines)
        if (line.message.find(fragment) != std::string::npos) ++count;
    return count;
}

} // namespace skiff::engine
