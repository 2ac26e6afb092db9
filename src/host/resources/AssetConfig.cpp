// Reading the asset configuration text, strictly for the content tool and leniently for the runtime.
#include "host/resources/AssetConfig.h"

#include <charconv>

namespace skiff::host {

namespace {

// "'text'", built by appending (GCC 12 misreads a literal joined to a temporary string at -O3).
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('\'');
    quoted.append(text);
    quoted.push_back('\'');
    return quoted;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// One or two non-empty segments without '|'.
std::optional<std::string> KeyProblem(std::string_view key) {
    if (key.empty()) return "the key is empty";
    size_t slash = key.find('/');
    if (slash != std::string_view::npos) {
        if (key.find('/', slash + 1) != std::string_view::npos)
            return "the key " + Quoted(key) + " has more than two segments";
        if (slash == 0 || slash + 1 == key.size()) return "the key " + Quoted(key) + " has an empty segment";
    }
    return std::nullopt;
}

struct Line {
    std::string key;
    int32_t mode = 0;
};

// A decimal integer, white space around it allowed (a line written with CR LF ends in "\r").
std::optional<int32_t> ParseMode(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

engine::Result<Line> ParseLine(std::string_view line) {
    if (line.empty()) return engine::MakeError("empty line");
    size_t bar = line.find('|');
    if (bar == std::string_view::npos) return engine::MakeError(Quoted(line) + " is not <key>|<mode>");
    std::string_view key = line.substr(0, bar);
    std::string_view modeText = line.substr(bar + 1);
    if (modeText.find('|') != std::string_view::npos) {
        return engine::MakeError(Quoted(line) + " has more than one '|'");
    }
    if (auto problem = KeyProblem(key)) return engine::MakeError(*problem);
    auto mode = ParseMode(modeText);
    if (!mode) return engine::MakeError("the mode " + Quoted(modeText) + " of " + Quoted(key) + " is not a number");
    if (*mode < AssetConfig::MIN_MODE || *mode > AssetConfig::MAX_MODE) {
        return engine::MakeError("the mode " + std::to_string(*mode) + " of " + Quoted(key) + " is not 1 to 4");
    }
    return Line{std::string(key), *mode};
}

// Calls visit(line number from 1, line text) for every line feed separated line.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    size_t start = 0;
    size_t number = 1;
    while (true) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        visit(number, line);
        if (end == std::string_view::npos) return;
        start = end + 1;
        ++number;
    }
}

} // namespace

engine::Result<AssetConfig> AssetConfig::Parse(std::string_view text) {
    AssetConfig config;
    std::optional<std::string> failure;
    ForEachLine(text, [&](size_t number, std::string_view lineText) {
        if (failure) return;
        auto where = "asset configuration line " + std::to_string(number) + ": ";
        auto line = ParseLine(lineText);
        if (!line) {
            failure = where + line.ErrorText();
            return;
        }
        if (config.mModes.contains(line->key)) {
            failure = where + "the key '" + line->key + "' is configured twice";
            return;
        }
        config.mModes.emplace(std::move(line->key), line->mode);
    });
    if (failure) return engine::MakeError(*failure);
    return config;
}

AssetConfig AssetConfig::ParseLenient(std::string_view text, std::vector<std::string>* problems) {
    AssetConfig config;
    ForEachLine(text, [&](size_t number, std::string_view lineText) {
        auto line = ParseLine(lineText);
        if (!line) {
            // The empty "line" after a final line feed carries nothing to lose; it is not worth a warning.
            bool afterFinalLineFeed = number > 1 && lineText.empty() && lineText.data() == text.data() + text.size();
            if (problems != nullptr && !afterFinalLineFeed) {
                problems->push_back("asset configuration line " + std::to_string(number) + ": " + line.ErrorText());
            }
            return;
        }
        config.mModes[std::move(line->key)] = line->mode;
    });
    return config;
}

} // namespace skiff::host
