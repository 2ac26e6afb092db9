#pragma once
// The asset configuration: which top-level or two-level folders of the asset paths are grouped into
// bundles, and how (the mode). Parsed from the "AssetConfig" text, lines of "<key>|<mode>" separated by
// line feeds. Keys are compared case-sensitively.

#include "engine/base/Result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class AssetConfig {
public:
    static constexpr int32_t MIN_MODE = 1;
    static constexpr int32_t MAX_MODE = 4;

    // The content tool's reading: any line that is not "<key>|<mode>" with a key of one or two non-empty
    // segments, a decimal mode from 1 to 4 and a key not seen before fails the whole text, naming the
    // line. The text must not end with an empty line.
    [[nodiscard]] static engine::Result<AssetConfig> Parse(std::string_view text);

    // The runtime's reading: the same rules, but a bad line is skipped (its problem added to `problems`
    // when given) and the other lines still count, so one broken line does not stop every bundle. A
    // repeated key takes the later line's mode.
    static AssetConfig ParseLenient(std::string_view text, std::vector<std::string>* problems = nullptr);

    // The mode of a key, compared exactly; none when the key is not configured.
    std::optional<int32_t> Find(std::string_view key) const {
        auto found = mModes.find(key);
        if (found == mModes.end()) return std::nullopt;
        return found->second;
    }
    bool Empty() const { return mModes.empty(); }
    const std::map<std::string, int32_t, std::less<>>& Entries() const { return mModes; }

private:
    std::map<std::string, int32_t, std::less<>> mModes;
};

} // namespace skiff::host
