// Reading and writing bundle.json. Every field is checked for presence and type before it is used, so a
// description that lies fails here with the asset and field named, not later with a surprise.
#include "engine/assets/BundleDescription.h"
#include "engine/assets/AssetNames.h"
#include "engine/assets/BundleDescriptionQuickParse.h"
#include "engine/assets/JsonLimits.h"

#include <cmath>
#include <set>

namespace skiff::engine {

namespace {

using nlohmann::json;

// Where a field sits ("bundle 'ui.u3dres': asset 'ui/bg.png'"), put into words only when a check fails:
// a bundle opens on the common path without building one text per asset. `where` is a callable giving
// the text.
template <typename Where>
Result<std::vector<float>> ReadNumbers(const json& object, const char* key, size_t count, const Where& where) {
    auto found = object.find(key);
    // The length must match exactly, so callers can index the result without checks: ReadSubAsset
    // reads rect[0] to rect[3] straight away. An explicit null or a three-number rect is refused
    // here.
    if (found == object.end() || !found->is_array() || found->size() != count) {
        return MakeError(where() + ": '" + key + "' must be an array of " + std::to_string(count) + " numbers");
    }
    std::vector<float> numbers;
    // For example, 1e39 is a finite double, but as a float it is infinite, so it ends the read
    // with an error.
    for (const json& value : *found) {
        // Checked as the float it is kept as: a double beyond the float range would become infinite.
        if (!value.is_number() || !std::isfinite(value.get<float>())) {
            return MakeError(where() + ": '" + key + "' holds something that is not a finite number");
        }
        numbers.push_back(value.get<float>());
    }
    return numbers;
}

template <typename Where>
Result<std::string> ReadString(const json& object, const char* key, const Where& where) {
    // The result is a copy, so it stays valid after the JSON tree is gone.
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return MakeError(where() + ": '" + key + "' must be a string");
    return found->get<std::string>();
}

template <typename Where>
Result<SubAssetDescription> ReadSubAsset(const json& item, const Where& where) {
    if (!item.is_object()) return MakeError(where() + ": a sub-asset is not an object");
    // The optional fields below overwrite the shape only when they are present; otherwise the
    // values it was constructed with stay.
    SubAssetDescription sub;
    // The name is read first because later errors quote it through subWhere. Until it is known, an
    // error can only say ", sub-asset".
    auto name = SKIFF_TRY(ReadString(item, "name", [&] { return where() + ", sub-asset"; }));
    sub.name = LowerAssetName(name);
    auto subWhere = [&] { return where() + ", sub-asset '" + sub.name + "'"; };
    // A slash is refused even where the path as a whole would be acceptable: "icons/bg" passes as
    // a relative path but is two segments.
    if (!IsSafeRelativePath(sub.name) || sub.name.find('/') != std::string::npos) {
        return MakeError(subWhere() + ": a sub-asset name is one plain segment");
    }
    auto type = SKIFF_TRY(ReadString(item, "type", subWhere));
    if (type != Sprite::TYPE_NAME)
        return MakeError(subWhere() + ": sub-assets must be of type 'sprite', not '" + type + "'");
    sub.type = type;

    // The rect is the one required part of the shape. Pivot, border and pixelsPerUnit may be
    // absent, but when present they must be well formed.
    auto rect = SKIFF_TRY(ReadNumbers(item, "rect", 4, subWhere));
    sub.shape.rect = Rect{rect[0], rect[1], rect[2], rect[3]};
    if (item.contains("pivot")) {
        auto pivot = SKIFF_TRY(ReadNumbers(item, "pivot", 2, subWhere));
        sub.shape.pivot = Vector2{pivot[0], pivot[1]};
    }
    if (item.contains("border")) {
        auto border = SKIFF_TRY(ReadNumbers(item, "border", 4, subWhere));
        sub.shape.border = Vector4{border[0], border[1], border[2], border[3]};
    }
    if (auto ppu = item.find("pixelsPerUnit"); ppu != item.end()) {
        // The sign is tested on the float, not on the double: 1e-50 is positive as a double but
        // becomes 0 as a float, so it is refused like a plain 0.
        if (!ppu->is_number() || !std::isfinite(ppu->get<float>()) || ppu->get<float>() <= 0) {
            return MakeError(subWhere() + ": 'pixelsPerUnit' must be a positive number");
        }
        sub.shape.pixelsPerUnit = ppu->get<float>();
    }
    return sub;
}

Result<AssetDescription> ReadAsset(const json& item, const std::string& what) {
    if (!item.is_object()) return MakeError(what + ": an asset entry is not an object");
    AssetDescription asset;
    auto name = SKIFF_TRY(ReadString(item, "name", [&] { return what + ": asset"; }));
    asset.name = LowerAssetName(name);
    // This captures the asset by reference, so the text is built from the name as it stands when a
    // check fails. It is also handed to ReadSubAsset, whose messages extend it.
    auto where = [&] { return what + ": asset '" + asset.name + "'"; };
    if (!IsSafeRelativePath(asset.name)) return MakeError(where() + ": the name is not a relative path");

    auto type = SKIFF_TRY(ReadString(item, "type", where));
    if (!IsValidTypeName(type)) return MakeError(where() + ": bad type name '" + type + "'");
    if (type == Sprite::TYPE_NAME) return MakeError(where() + ": sprites exist only as sub-assets of a texture");
    asset.type = type;

    auto entry = SKIFF_TRY(ReadString(item, "entry", where));
    // The entry keeps its spelling, unlike the name, which goes through LowerAssetName. The
    // description's own entry is refused, so no asset can claim bundle.json as its payload.
    if (!IsSafeRelativePath(entry) || entry == BUNDLE_DESCRIPTION_ENTRY) {
        return MakeError(where() + ": entry name '" + entry +
                         "' is refused (it must be a relative path inside the bundle)");
    }
    asset.entry = entry;

    auto size = item.find("size");
    // The parser marks only plain non-negative integers that fit 64 bits as unsigned, so -1, 1.0,
    // "5" in quotes and 18446744073709551616 all fail here, and the get below cannot wrap.
    if (size == item.end() || !size->is_number_unsigned()) return MakeError(where() + ": 'size' must be a byte count");
    asset.size = size->get<uint64_t>();
    // The bound is inclusive: 536870912 bytes pass, one more is refused.
    if (asset.size > MAX_BUNDLE_ENTRY_BYTES) {
        return MakeError(where() + ": declares " + std::to_string(asset.size) + " bytes, more than the limit of " +
                         std::to_string(MAX_BUNDLE_ENTRY_BYTES));
    }

    if (auto subs = item.find("subAssets"); subs != item.end()) {
        if (!subs->is_array()) return MakeError(where() + ": 'subAssets' must be an array");
        // An empty array is accepted on every asset type; the texture rule applies once there is
        // at least one sub-asset.
        if (!subs->empty() && asset.type != "texture") return MakeError(where() + ": only textures have sub-assets");
        std::set<std::string> names;
        for (const json& sub : *subs) {
            auto parsed = SKIFF_TRY(ReadSubAsset(sub, where));
            // Names are compared after LowerAssetName, so two spellings that it maps to one name
            // count as a repeat. The set is local, so different assets may reuse a sub-asset name.
            if (!names.insert(parsed.name).second)
                return MakeError(where() + ": sub-asset '" + parsed.name + "' appears twice");
            asset.subAssets.push_back(std::move(parsed));
        }
    }
    return asset;
}

} // namespace

Result<BundleDescription> ParseBundleDescription(std::span<const uint8_t> bytes, const std::string& what) {
    // Descriptions as the writer makes them take the quick path; the full reader below decides the rest.
    if (auto quick = QuickParseBundleDescription(bytes)) return std::move(*quick);
    return ParseBundleDescriptionFully(bytes, what);
}

Result<BundleDescription> ParseBundleDescriptionFully(std::span<const uint8_t> bytes, const std::string& what) {
    const std::string where = what + ": " + BUNDLE_DESCRIPTION_ENTRY;
    auto parsed = SKIFF_TRY(ParseBoundedJson(bytes, where));
    // This refers into `parsed`, which has to stay alive while the loops below walk the tree.
    const json& root = parsed;
    if (!root.is_object()) return MakeError(where + ": not a JSON object");
    auto format = root.find("format");
    // No type check is needed first: a JSON value that is not a string compares unequal to the
    // name.
    if (format == root.end() || *format != BUNDLE_FORMAT_NAME) return MakeError(where + ": not a bundle description");
    auto version = root.find("version");
    // The integer check matters because the JSON library compares 1.0 equal to 1; without it, a
    // version of 1.0 would pass the comparison below.
    if (version == root.end() || !version->is_number_integer()) return MakeError(where + ": no format version");
    if (*version != BUNDLE_FORMAT_VERSION) {
        return MakeError(where + ": format version " + version->dump() + " is not supported (this build reads " +
                         std::to_string(BUNDLE_FORMAT_VERSION) + ")");
    }
    auto assets = root.find("assets");
    if (assets == root.end() || !assets->is_array()) return MakeError(where + ": 'assets' must be an array");
    // Tested before the loop, so an oversized list is refused before any of its entries is
    // converted.
    if (assets->size() > MAX_BUNDLE_ASSETS) return MakeError(where + ": too many assets");

    BundleDescription description;
    std::set<std::string> names;
    for (const json& item : *assets) {
        auto asset = SKIFF_TRY(ReadAsset(item, what));
        // The set keeps its own copy of the name, so the asset can be moved into the list
        // afterwards. The list keeps the order of the file.
        if (!names.insert(asset.name).second) return MakeError(what + ": asset '" + asset.name + "' appears twice");
        description.assets.push_back(std::move(asset));
    }
    return description;
}

// Nothing is validated here; the caller supplies a description that obeys the reader's rules. The
// library keeps object keys sorted, so the output does not depend on the order in which fields are
// listed below, and "subAssets" is written before "type".
std::string SerializeBundleDescription(const BundleDescription& description) {
    json assets = json::array();
    for (const AssetDescription& asset : description.assets) {
        json item{{"name", asset.name}, {"type", asset.type}, {"entry", asset.entry}, {"size", asset.size}};
        // Leaving the key out loses nothing, since the reader treats a missing list and an empty
        // one alike.
        if (!asset.subAssets.empty()) {
            json subs = json::array();
            for (const SubAssetDescription& sub : asset.subAssets) {
                const SpriteShape& s = sub.shape;
                // Braced lists of pairs that start with a string become objects, while lists of
                // numbers become arrays. Floats are widened to double, so 0.1f is written as
                // 0.10000000149011612 and reads back as the same float.
                subs.push_back({{"name", sub.name},
                                {"type", sub.type},
                                {"rect", {s.rect.x, s.rect.y, s.rect.width, s.rect.height}},
                                {"pivot", {s.pivot.x, s.pivot.y}},
                                {"pixelsPerUnit", s.pixelsPerUnit},
                                {"border", {s.border.x, s.border.y, s.border.z, s.border.w}}});
            }
            item["subAssets"] = std::move(subs);
        }
        assets.push_back(std::move(item));
    }
    json root{{"format", BUNDLE_FORMAT_NAME}, {"version", description.version}, {"assets", std::move(assets)}};
    // One tab per nesting level. The library throws when a string is not valid UTF-8.
    return root.dump(1, '\t');
}

} // namespace skiff::engine
