// Reading a plain bundle.json in one pass, without a JSON tree; every doubt goes to the full reader.
#include "engine/assets/BundleDescriptionQuickParse.h"

#include "engine/assets/AssetNames.h"
#include "engine/assets/JsonLimits.h"
#include "engine/io/SafePath.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

namespace {

// Stricter than the full reader's bound: deeper unknown values are simply left to it.
constexpr int QUICK_MAX_DEPTH = 16;

// A reader of the JSON subset the quick path takes. Every method returns false on anything outside it,
// and the whole parse then gives up.
class QuickReader {
public:
    // The reader copies nothing: the strings and numbers it returns are views into these bytes,
    // which must outlive them. With an empty span both pointers are equal, and the methods test
    // for that before reading a character.
    explicit QuickReader(std::span<const uint8_t> bytes)
        : mAt(reinterpret_cast<const char*>(bytes.data())), mEnd(mAt + bytes.size()) {}

    void SkipSpace() {
        while (mAt < mEnd && (*mAt == ' ' || *mAt == '\t' || *mAt == '\n' || *mAt == '\r')) ++mAt;
    }
    // Used after the closing brace of the root, so that trailing text makes the quick path give
    // up.
    bool AtEnd() {
        SkipSpace();
        return mAt == mEnd;
    }
    // Consumes `c` (after white space) when it is next.
    bool Take(char c) {
        SkipSpace();
        // On a mismatch the white space stays consumed but the character does not, so a caller can
        // try Take(']') first and go on to read an element when it fails.
        if (mAt == mEnd || *mAt != c) return false;
        ++mAt;
        return true;
    }
    // Looks without consuming, so callers can step around a do-while loop that expects at least
    // one key.
    bool Peek(char c) {
        SkipSpace();
        return mAt < mEnd && *mAt == c;
    }
    // A string of printable ASCII without escapes, as a view into the text.
    bool String(std::string_view& out) {
        if (!Take('"')) return false;
        const char* start = mAt;
        while (mAt < mEnd && *mAt != '"') {
            const auto byte = static_cast<unsigned char>(*mAt);
            // A backslash would need decoding, which a view into the text cannot show, so "a\/b"
            // goes to the full reader, and so does every non-ASCII name.
            if (byte < 0x20 || byte >= 0x80 || byte == '\\') return false;
            ++mAt;
        }
        // The text ended before the closing quote.
        if (mAt == mEnd) return false;
        out = std::string_view(start, static_cast<size_t>(mAt - start));
        ++mAt;
        return true;
    }
    // A number in JSON's grammar, as its text; `integral` says whether it has neither fraction nor exponent.
    bool Number(std::string_view& out, bool& integral) {
        SkipSpace();
        const char* start = mAt;
        if (mAt < mEnd && *mAt == '-') ++mAt;
        if (mAt == mEnd) return false;
        // A leading zero stands alone, as JSON demands: of "012" only "0" is taken, and the caller
        // then fails on the "1" where it wants a comma or a bracket.
        if (*mAt == '0') {
            ++mAt;
        } else if (*mAt >= '1' && *mAt <= '9') {
            while (mAt < mEnd && IsDigit(*mAt)) ++mAt;
        } else {
            return false;
        }
        // This is about the spelling, not the value: "1e2" is a hundred but not integral, so it
        // cannot serve as a size or a version.
        integral = true;
        if (mAt < mEnd && *mAt == '.') {
            integral = false;
            ++mAt;
            // At least one digit must follow the point, so "1." is refused.
            if (!Digits()) return false;
        }
        if (mAt < mEnd && (*mAt == 'e' || *mAt == 'E')) {
            integral = false;
            ++mAt;
            if (mAt < mEnd && (*mAt == '+' || *mAt == '-')) ++mAt;
            if (!Digits()) return false;
        }
        out = std::string_view(start, static_cast<size_t>(mAt - start));
        return true;
    }
    // Any value in the subset, skipped (unknown fields are ignored, as the full reader ignores them).
    bool SkipValue(int depth) {
        // Bounds the recursion. Callers pass the level at which the value sits, so an unknown
        // field of the root starts at 2 and can hold fourteen nested arrays with a number inside,
        // the number being at level 16.
        if (depth > QUICK_MAX_DEPTH) return false;
        SkipSpace();
        if (mAt == mEnd) return false;
        std::string_view text;
        bool integral = false;
        switch (*mAt) {
        case '"': return String(text);
        case '{': {
            ++mAt;
            if (Take('}')) return true;
            // A trailing comma fails by itself: after it the loop wants another key, and String
            // refuses the closing brace. In arrays, the closing bracket ends up in Number, which
            // refuses it.
            do {
                if (!String(text) || !Take(':') || !SkipValue(depth + 1)) return false;
            } while (Take(','));
            return Take('}');
        }
        case '[': {
            ++mAt;
            if (Take(']')) return true;
            do {
                if (!SkipValue(depth + 1)) return false;
            } while (Take(','));
            return Take(']');
        }
        case 't': return Word("true");
        case 'f': return Word("false");
        case 'n': return Word("null");
        // Any other character goes to Number, which accepts only a digit or a minus sign as the
        // start.
        default: return Number(text, integral);
        }
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    bool Digits() {
        const char* start = mAt;
        while (mAt < mEnd && IsDigit(*mAt)) ++mAt;
        return mAt != start;
    }
    bool Word(std::string_view word) {
        // The length is compared first, so the view never reaches past the end of the text.
        if (static_cast<size_t>(mEnd - mAt) < word.size() || std::string_view(mAt, word.size()) != word) return false;
        mAt += word.size();
        return true;
    }

    const char* mAt;
    const char* mEnd;
};

// A JSON number read as the full reader's get<float>() gives it: integers through their 64-bit value,
// others through the nearest double.
bool ToFloat(std::string_view text, bool integral, float& out) {
    // The text must come from a successful Number call: it is then not empty, and front() below is
    // valid.
    const char* end = text.data() + text.size();
    // Large integers are not sent through double, because that could round twice and give a
    // different float than the full reader. An integer outside 64 bits fails in from_chars and is
    // left to that reader.
    if (integral) {
        if (text.front() == '-') {
            int64_t value = 0;
            auto [at, error] = std::from_chars(text.data(), end, value);
            if (error != std::errc() || at != end) return false;
            out = static_cast<float>(value);
        } else {
            uint64_t value = 0;
            auto [at, error] = std::from_chars(text.data(), end, value);
            if (error != std::errc() || at != end) return false;
            out = static_cast<float>(value);
        }
    } else {
        double value = 0;
        auto [at, error] = std::from_chars(text.data(), end, value);
        if (error != std::errc() || at != end) return false;
        out = static_cast<float>(value);
    }
    // A value such as 1e39 fits a double but is infinite as a float, so it is turned down.
    return std::isfinite(out);
}

bool ReadFloats(QuickReader& reader, float* out, size_t count) {
    if (!reader.Take('[')) return false;
    // Exactly `count` numbers are taken: a missing one fails on the comma, an extra one on the
    // closing bracket. On failure `out` may be partly filled, which is harmless because the whole
    // parse is dropped.
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && !reader.Take(',')) return false;
        std::string_view text;
        bool integral = false;
        if (!reader.Number(text, integral) || !ToFloat(text, integral, out[i])) return false;
    }
    return reader.Take(']');
}

// Each field of an object at most once: a repeated one is left to the full reader.
bool FirstTime(bool& seen) {
    // Callers put this first in an && chain, so a repeated key stops the parse before its value
    // overwrites the earlier one.
    if (seen) return false;
    seen = true;
    return true;
}

bool ReadSubAsset(QuickReader& reader, SubAssetDescription& sub) {
    if (!reader.Take('{')) return false;
    bool seenName = false, seenType = false, seenRect = false, seenPivot = false, seenBorder = false, seenPpu = false;
    std::string_view name, type;
    // Left uninitialized on purpose of the flags: each array is read further down only when its
    // seen flag is set, which requires that all its numbers were parsed.
    float rect[4], pivot[2], border[4];
    if (!reader.Peek('}')) {
        do {
            std::string_view key;
            if (!reader.String(key) || !reader.Take(':')) return false;
            bool read = true;
            if (key == "name") {
                read = FirstTime(seenName) && reader.String(name);
            } else if (key == "type") {
                read = FirstTime(seenType) && reader.String(type);
            } else if (key == "rect") {
                read = FirstTime(seenRect) && ReadFloats(reader, rect, 4);
            } else if (key == "pivot") {
                read = FirstTime(seenPivot) && ReadFloats(reader, pivot, 2);
            } else if (key == "border") {
                read = FirstTime(seenBorder) && ReadFloats(reader, border, 4);
            } else if (key == "pixelsPerUnit") {
                std::string_view text;
                bool integral = false;
                // ToFloat has to run before the comparison, since it is what stores the new value.
                // Zero and negative values fail here.
                read = FirstTime(seenPpu) && reader.Number(text, integral) &&
                       ToFloat(text, integral, sub.shape.pixelsPerUnit) && sub.shape.pixelsPerUnit > 0;
            } else {
                // The level counts the containers around the value: root 1, assets array 2, asset
                // 3, subAssets array 4, this object 5, its field 6.
                read = reader.SkipValue(6);
            }
            if (!read) return false;
        } while (reader.Take(','));
    }
    // Fields may come in any order, so required ones can be checked only once the object is
    // closed. Pivot, border and pixelsPerUnit are not required.
    if (!reader.Take('}') || !seenName || !seenType || !seenRect || type != Sprite::TYPE_NAME) return false;
    sub.name = LowerAssetName(name);
    // The same name rule as in the full reader. Returning false here carries no message; the full
    // reader finds the fault again and words the error.
    if (!IsSafeRelativePath(sub.name) || sub.name.find('/') != std::string::npos) return false;
    sub.type = std::string(type);
    sub.shape.rect = Rect{rect[0], rect[1], rect[2], rect[3]};
    if (seenPivot) sub.shape.pivot = Vector2{pivot[0], pivot[1]};
    if (seenBorder) sub.shape.border = Vector4{border[0], border[1], border[2], border[3]};
    return true;
}

bool ReadAsset(QuickReader& reader, AssetDescription& asset) {
    if (!reader.Take('{')) return false;
    bool seenName = false, seenType = false, seenEntry = false, seenSize = false, seenSubs = false;
    std::string_view name, type, entry, size;
    if (!reader.Peek('}')) {
        do {
            std::string_view key;
            if (!reader.String(key) || !reader.Take(':')) return false;
            bool read = true;
            if (key == "name") {
                read = FirstTime(seenName) && reader.String(name);
            } else if (key == "type") {
                read = FirstTime(seenType) && reader.String(type);
            } else if (key == "entry") {
                read = FirstTime(seenEntry) && reader.String(entry);
            } else if (key == "size") {
                bool integral = false;
                // Only the text is kept for now; it is converted after the loop. "2e4" and "-0"
                // are refused, just as the full reader refuses them.
                read = FirstTime(seenSize) && reader.Number(size, integral) && integral && size.front() != '-';
            } else if (key == "subAssets") {
                read = FirstTime(seenSubs) && reader.Take('[');
                // An empty array is consumed right here and leaves the list empty, which is
                // allowed for any asset type.
                if (read && !reader.Take(']')) {
                    std::set<std::string> names;
                    do {
                        // The element is filled in place. The reference is used only within this
                        // round, since the next emplace_back may move the list's storage.
                        SubAssetDescription& sub = asset.subAssets.emplace_back();
                        read = ReadSubAsset(reader, sub) && names.insert(sub.name).second;
                    } while (read && reader.Take(','));
                    read = read && reader.Take(']');
                }
            } else {
                // Level 4: the value sits inside the root, the assets array and the asset object.
                read = reader.SkipValue(4);
            }
            if (!read) return false;
        } while (reader.Take(','));
    }
    if (!reader.Take('}') || !seenName || !seenType || !seenEntry || !seenSize) return false;
    asset.name = LowerAssetName(name);
    if (!IsSafeRelativePath(asset.name)) return false;
    if (!IsValidTypeName(type) || type == Sprite::TYPE_NAME) return false;
    asset.type = std::string(type);
    if (!IsSafeRelativePath(entry) || entry == BUNDLE_DESCRIPTION_ENTRY) return false;
    asset.entry = std::string(entry);
    // The whole text must be used up. A number too large for 64 bits sets the error, and one that
    // fits still has to be within the payload bound.
    auto [at, error] = std::from_chars(size.data(), size.data() + size.size(), asset.size);
    if (error != std::errc() || at != size.data() + size.size() || asset.size > MAX_BUNDLE_ENTRY_BYTES) return false;
    // This waits until the end because "type" may follow "subAssets" in the text, as it does in
    // what SerializeBundleDescription writes with its sorted keys.
    if (!asset.subAssets.empty() && asset.type != "texture") return false;
    return true;
}

} // namespace

std::optional<BundleDescription> QuickParseBundleDescription(std::span<const uint8_t> json) {
    // Larger input is not judged here, only passed on to the full reader.
    if (json.size() > MAX_ASSET_JSON_BYTES) return std::nullopt;
    QuickReader reader(json);
    BundleDescription description;
    bool seenFormat = false, seenVersion = false, seenAssets = false;
    std::set<std::string> names;
    // An empty root could not hold the required fields anyway, and leaving now lets the loop below
    // start with a key.
    if (!reader.Take('{') || reader.Peek('}')) return std::nullopt;
    do {
        std::string_view key;
        if (!reader.String(key) || !reader.Take(':')) return std::nullopt;
        bool read = true;
        if (key == "format") {
            std::string_view format;
            read = FirstTime(seenFormat) && reader.String(format) && format == BUNDLE_FORMAT_NAME;
        } else if (key == "version") {
            std::string_view version;
            bool integral = false;
            int value = 0;
            // The error code needs no test: on overflow from_chars leaves `value` at 0, which
            // differs from the supported version. That version is also the default in the
            // description, so it is not stored.
            read = FirstTime(seenVersion) && reader.Number(version, integral) && integral &&
                   std::from_chars(version.data(), version.data() + version.size(), value).ptr ==
                       version.data() + version.size() &&
                   value == BUNDLE_FORMAT_VERSION;
        } else if (key == "assets") {
            read = FirstTime(seenAssets) && reader.Take('[');
            if (read && !reader.Take(']')) {
                do {
                    AssetDescription& asset = description.assets.emplace_back();
                    // The new element is already counted, so the 100000th asset is still read and
                    // the next one makes the parse give up before ReadAsset runs.
                    read = description.assets.size() <= MAX_BUNDLE_ASSETS && ReadAsset(reader, asset) &&
                           names.insert(asset.name).second;
                } while (read && reader.Take(','));
                read = read && reader.Take(']');
            }
        } else {
            read = reader.SkipValue(2);
        }
        if (!read) return std::nullopt;
    } while (reader.Take(','));
    // All three root fields are required, and nothing but white space may follow the closing
    // brace.
    if (!reader.Take('}') || !reader.AtEnd() || !seenFormat || !seenVersion || !seenAssets) return std::nullopt;
    return description;
}

} // namespace skiff::engine
