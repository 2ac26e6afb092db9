// Reads a binary sproto schema (itself a sproto message of the fixed meta-schema `group`) and checks it,
// so that the encoder and decoder can trust every type index, tag and kind they meet.
#include "luamods/sproto/SprotoSchema.h"

#include "luamods/sproto/SprotoWire.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace skiff::luamods::sproto {

// ---- Lookups ----

const Field* Type::FindTag(int tag) const {
    // Binary search works because ReadType refuses a type whose field tags are not strictly
    // ascending.
    auto it = std::lower_bound(fields.begin(), fields.end(), tag,
                               [](const Field& field, int value) { return field.tag < value; });
    return it != fields.end() && it->tag == tag ? &*it : nullptr;
}

// Linear search; if two types share a name, the one earlier in the schema wins. The pointer refers
// into `mTypes`, so it is valid only as long as the schema lives.
const Type* Schema::FindType(std::string_view name) const {
    for (const Type& type : mTypes) {
        if (type.name == name) return &type;
    }
    return nullptr;
}

// Relies on the sort at the end of SchemaReader::Read. That sort is stable, so among protocols
// with equal tags this finds the one that came first in the schema.
const Protocol* Schema::FindProtocol(int tag) const {
    auto it = std::lower_bound(mProtocols.begin(), mProtocols.end(), tag,
                               [](const Protocol& protocol, int value) { return protocol.tag < value; });
    return it != mProtocols.end() && it->tag == tag ? &*it : nullptr;
}

const Protocol* Schema::FindProtocol(std::string_view name) const {
    for (const Protocol& protocol : mProtocols) {
        if (protocol.name == name) return &protocol;
    }
    return nullptr;
}

// ---- Reading ----

namespace {

constexpr int MAX_DECIMAL_DIGITS = 18;

// Calls `visit(std::string_view)` for each u32-length-prefixed item of an array data item; false when
// the items do not fill the array exactly or `visit` fails.
template <typename Visit>
bool ForEachItem(std::string_view bytes, Visit&& visit) {
    // An empty view counts as zero items and succeeds, which is how an absent types, fields or
    // protocols slot is accepted.
    while (!bytes.empty()) {
        if (bytes.size() < 4) return false;
        uint32_t length = ReadU32(bytes.data());
        // The size test above makes the subtraction safe from wrapping, and comparing this way
        // round avoids adding 4 to an untrusted length. For example, 9 bytes with a length of 6
        // fail because only 5 remain.
        if (bytes.size() - 4 < length) return false;
        if (!visit(bytes.substr(4, length))) return false;
        bytes.remove_prefix(4 + length);
    }
    return true;
}

// Counts the slots of a record and rejects records whose slot count is outside 1..`maxSlots`.
bool SlotCountWithin(std::string_view bytes, size_t maxSlots) {
    // Looks only at the leading count; the slots themselves are left to ReadMessage.
    if (bytes.size() < 2) return false;
    size_t count = ReadU16(bytes.data());
    return count >= 1 && count <= maxSlots;
}

// The raw slots of one field before they are checked. The optionals keep an absent slot apart from
// a zero one, since 0 is a usable tag, type index and key.
struct FieldRecord {
    std::optional<std::string> name;
    std::optional<uint32_t> buildin;
    std::optional<uint32_t> typeIndex;
    std::optional<uint32_t> tag;
    bool array = false;
    std::optional<uint32_t> key;
    bool map = false;
};

} // namespace

// Fills a Schema in place, types first and protocols after them. A failed read leaves the schema
// partly filled, so the caller must discard it, as Schema::Parse does.
class SchemaReader {
public:
    explicit SchemaReader(Schema& schema) : mSchema(schema) {}

    // The order of steps matters: `mTypes` gets its final size, then the types are filled, then
    // maps are checked against finished element types, and last come the protocols, whose type
    // indexes are checked against that size.
    bool Read(std::string_view bytes) {
        // A group always holds at least its slot count and one slot; an empty schema is refused.
        if (bytes.size() < 4 || !SlotCountWithin(bytes, 2)) return false;
        std::string_view types;
        std::string_view protocols;
        size_t consumed = ReadMessage(bytes, [&](const Slot& slot) {
            if (slot.isInline) return false;
            if (slot.tag == 0)
                types = slot.data;
            else if (slot.tag == 1)
                protocols = slot.data;
            else
                return false;
            return true;
        });
        if (consumed == 0) return false;
        // The records are collected first because the number of types must be known before any of
        // them is parsed. The views point into `bytes`, which has to stay alive until this method
        // returns.
        std::vector<std::string_view> typeRecords;
        if (!ForEachItem(types, [&](std::string_view record) {
                typeRecords.push_back(record);
                return true;
            }))
            return false;
        // Sized once, before any field points into it.
        mSchema.mTypes.resize(typeRecords.size());
        for (size_t i = 0; i < typeRecords.size(); ++i) {
            if (!ReadType(typeRecords[i], mSchema.mTypes[i])) return false;
        }
        if (!CheckIndexedArrays()) return false;
        if (!ForEachItem(protocols, [&](std::string_view record) { return ReadProtocol(record); })) return false;
        // Protocols may be listed in any order, but FindProtocol by tag does a binary search.
        // Sorting moves only the protocols; the types they point to stay where they are.
        std::stable_sort(mSchema.mProtocols.begin(), mSchema.mProtocols.end(),
                         [](const Protocol& a, const Protocol& b) { return a.tag < b.tag; });
        return true;
    }

private:
    // The name is required but the fields slot is not: a type without it simply has no fields.
    // Name and fields are copied into `type`, so nothing keeps pointing at the input bytes.
    bool ReadType(std::string_view bytes, Type& type) {
        if (!SlotCountWithin(bytes, 2)) return false;
        bool named = false;
        std::string_view fields;
        size_t consumed = ReadMessage(bytes, [&](const Slot& slot) {
            if (slot.isInline) return false;
            if (slot.tag == 0) {
                type.name.assign(slot.data);
                named = true;
            } else if (slot.tag == 1) {
                fields = slot.data;
            } else {
                return false;
            }
            return true;
        });
        if (consumed == 0 || !named) return false;
        return ForEachItem(fields, [&](std::string_view record) {
            Field field;
            if (!ReadField(record, field)) return false;
            // Equal or descending tags are refused. Type::FindTag needs the order, and so does the
            // encoder, which derives its skip slots from the distance to the previous tag: after
            // tag 0, tag 3 leaves a gap of 2 and gives the skip slot 2 * 2 - 1 = 3.
            if (!type.fields.empty() && type.fields.back().tag >= field.tag) return false;
            type.fields.push_back(std::move(field));
            return true;
        });
    }

    // Collects the slots into a FieldRecord and only then interprets them, because the meaning of
    // `typeIndex` depends on whether `buildin` is also present. The name must be a data item and
    // all other slots inline; an unknown tag fails the whole schema.
    bool ReadField(std::string_view bytes, Field& field) {
        FieldRecord record;
        size_t consumed = ReadMessage(bytes, [&](const Slot& slot) {
            if (slot.tag == 0) {
                if (slot.isInline) return false;
                record.name.emplace(slot.data);
                return true;
            }
            if (!slot.isInline) return false;
            switch (slot.tag) {
            case 1: record.buildin = slot.value; return true;
            case 2: record.typeIndex = slot.value; return true;
            case 3: record.tag = slot.value; return true;
            case 4: record.array = slot.value != 0; return true;
            case 5: record.key = slot.value; return true;
            case 6: record.map = slot.value != 0; return true;
            default: return false;
            }
        });
        if (consumed == 0 || !record.name || !record.tag || (!record.buildin && !record.typeIndex)) return false;
        field.name = std::move(*record.name);
        field.tag = static_cast<int>(*record.tag);
        field.array = record.array;
        field.map = record.map;
        // -1 marks a field without a key, since 0 is a valid key tag.
        field.key = record.key ? static_cast<int>(*record.key) : -1;
        if (record.buildin) {
            if (*record.buildin >= 4) return false;
            field.type = static_cast<FieldType>(*record.buildin);
            // Next to a `buildin`, this slot is no index into the types but a modifier: the number
            // of decimal digits for an integer, or a subtype for a string. Other builtin kinds may
            // not carry it.
            if (record.typeIndex) {
                if (field.type != FieldType::Integer && field.type != FieldType::String) return false;
                field.extra = static_cast<int>(*record.typeIndex);
                // A scale past 10^18 cannot be held by the 64-bit integers on the wire.
                if (field.type == FieldType::Integer && field.extra > MAX_DECIMAL_DIGITS) return false;
                // With 2 digits the scale is 100, so the encoder writes 1.25 as the integer 125.
                if (field.type == FieldType::Integer) field.scale = std::pow(10.0, field.extra);
            }
        } else {
            // The list already has its final size, so a field may refer to its own type or to a
            // later one that is still empty; the address stays valid while that type is filled in.
            if (*record.typeIndex >= mSchema.mTypes.size()) return false;
            field.type = FieldType::Struct;
            field.structType = &mSchema.mTypes[*record.typeIndex];
        }
        // An index key or a map only makes sense on an array of structs.
        if ((field.key >= 0 || field.map) && !(field.array && field.type == FieldType::Struct)) return false;
        return true;
    }

    // Maps need a two-field element whose first field is the key; checked once every type is read,
    // because an element type may come later in the list.
    bool CheckIndexedArrays() const {
        // `structType` is set wherever `map` is, because ReadField accepts a map only on an array
        // of structs. The encoder's MapElements and Dump index `fields[0]` and `fields[1]` without
        // checking, and depend on this test.
        for (const Type& type : mSchema.mTypes) {
            for (const Field& field : type.fields) {
                if (field.map && field.structType->fields.size() != 2) return false;
            }
        }
        return true;
    }

    // Must run after the types are sized, as it turns type indexes into pointers into `mTypes`.
    // Request and response are both optional and stay unset when their slot is absent.
    bool ReadProtocol(std::string_view bytes) {
        Protocol protocol;
        bool named = false;
        std::optional<uint32_t> request;
        std::optional<uint32_t> response;
        size_t consumed = ReadMessage(bytes, [&](const Slot& slot) {
            if (slot.tag == 0) {
                if (slot.isInline) return false;
                protocol.name.assign(slot.data);
                named = true;
                return true;
            }
            if (!slot.isInline) return false;
            switch (slot.tag) {
            case 1: protocol.tag = static_cast<int>(slot.value); return true;
            case 2: request = slot.value; return true;
            case 3: response = slot.value; return true;
            case 4: protocol.confirm = slot.value != 0; return true;
            default: return false;
            }
        });
        if (consumed == 0 || !named || protocol.tag < 0) return false;
        const size_t typeCount = mSchema.mTypes.size();
        // Both indexes are checked before either pointer is taken; with 3 types, index 2 is the
        // last one accepted.
        if ((request && *request >= typeCount) || (response && *response >= typeCount)) return false;
        if (request) protocol.request = &mSchema.mTypes[*request];
        if (response) protocol.response = &mSchema.mTypes[*response];
        mSchema.mProtocols.push_back(std::move(protocol));
        return true;
    }

    Schema& mSchema;
};

// Returns nullptr for any malformed input, and the partly filled schema is destroyed with the
// local pointer. On success the caller owns the schema, and with it every type and protocol found
// through it.
std::unique_ptr<Schema> Schema::Parse(std::string_view bytes) {
    auto schema = std::make_unique<Schema>();
    if (!SchemaReader(*schema).Read(bytes)) return nullptr;
    return schema;
}

// ---- Debug listing ----

void Schema::Dump(std::FILE* out) const {
    std::fprintf(out, "=== %d types ===\n", static_cast<int>(mTypes.size()));
    for (const Type& type : mTypes) {
        std::fprintf(out, "%s\n", type.name.c_str());
        for (const Field& field : type.fields) {
            std::string typeName;
            switch (field.type) {
            case FieldType::Integer:
                // The cast drops the fraction part from the listing, so two digits print as
                // "decimal(100)".
                typeName = field.IsDecimal() ? "decimal(" + std::to_string(static_cast<long long>(field.scale)) + ")"
                                             : "integer";
                break;
            case FieldType::Boolean: typeName = "boolean"; break;
            // A string field whose modifier is 1 is listed as binary; any other value is shown as
            // a plain string.
            case FieldType::String: typeName = field.extra == 1 ? "binary" : "string"; break;
            case FieldType::Double: typeName = "double"; break;
            case FieldType::Struct: typeName = field.structType->name; break;
            }
            std::fprintf(out, "\t%s (%d) %s%s", field.name.c_str(), field.tag, field.array ? "*" : "",
                         typeName.c_str());
            if (field.array && field.key >= 0) {
                std::fprintf(out, " key[%d]", field.key);
                // Reading the second field is in range because CheckIndexedArrays gave every map
                // element exactly two.
                if (field.map) std::fprintf(out, " value[%d]", field.structType->fields[1].tag);
            }
            std::fprintf(out, "\n");
        }
    }
    std::fprintf(out, "=== %d protocol ===\n", static_cast<int>(mProtocols.size()));
    for (const Protocol& protocol : mProtocols) {
        std::fprintf(out, "\t%s (%d) request:%s", protocol.name.c_str(), protocol.tag,
                     protocol.request ? protocol.request->name.c_str() : "(null)");
        // A response type takes precedence over `confirm`, the same order in which the module's
        // ProtocolOf picks its third result.
        if (protocol.response)
            std::fprintf(out, " response:%s", protocol.response->name.c_str());
        else if (protocol.confirm)
            std::fprintf(out, " response nil");
        std::fprintf(out, "\n");
    }
}

} // namespace skiff::luamods::sproto
