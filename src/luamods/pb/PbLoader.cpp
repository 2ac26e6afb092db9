// Reads serialized FileDescriptorSets (the parts of descriptor.proto that shape encoding) and merges
// them into the type database. The whole set is read before anything is applied, so malformed bytes
// leave the database as it was.
#include "luamods/pb/PbSchema.h"

#include "luamods/pb/PbWire.h"

#include <functional>
#include <optional>

namespace skiff::luamods::pb {
namespace {

// Limits the recursion of ParseMessage, so deeply nested input fails cleanly instead of exhausting
// the stack. Top-level messages are depth 0 and the test is `>`, so depth 100 is still accepted.
constexpr int MAX_NESTING = 100;

// A field as read from the descriptor, before any type name is resolved. The initial values are
// what a field gets when the descriptor leaves that entry out.
struct FieldProto {
    std::string name;
    std::string extendee;
    std::string typeName;
    // Optional, so that an explicit empty default can be told from no default at all.
    std::optional<std::string> defaultValue;
    int32_t number = 0;
    int label = 1;
    // 0 means the descriptor gave no kind. AddField turns it into FieldType::None and
    // Database::Load settles it at the end.
    int type = 0;
    // Has three states: when absent, AddField lets the file's syntax decide.
    std::optional<bool> packed;
    // An index into the `oneofs` list of the enclosing message, unchecked until AddField.
    std::optional<int> oneofIndex;
};

struct EnumProto {
    std::string name;
    std::vector<std::pair<std::string, int32_t>> values;
};

// Mirrors the nesting of the descriptor. Names are relative here; the Applier adds the package and
// the enclosing messages.
struct MessageProto {
    std::string name;
    std::vector<FieldProto> fields;
    std::vector<FieldProto> extensions;
    std::vector<MessageProto> nested;
    std::vector<EnumProto> enums;
    std::vector<std::string> oneofs;
    bool mapEntry = false;
};

struct FileProto {
    std::string package;
    std::vector<MessageProto> messages;
    std::vector<EnumProto> enums;
    std::vector<FieldProto> extensions;
    bool proto3 = false;
};

// One field of a descriptor message as the parser hands it to a handler.
struct Item {
    uint32_t number;
    int wireType;
    // Set for varint items; it stays 0 for byte items.
    uint64_t varint;
    // Set for byte items. It points into the input, so handlers copy whatever has to outlast the
    // load.
    std::string_view bytes;
};

// Walks the fields of one message, calling `handle(item)`; unknown fields are for the handler to
// ignore. A cut-off key ends the message without error, as the descriptor reader has always done; any
// other truncation or a wire type the handler refuses is a failure.
bool ParseFields(WireReader& reader, const std::function<bool(const Item&)>& handle) {
    while (!reader.AtEnd()) {
        uint64_t key;
        if (!reader.ReadVarint(key)) return true;
        // The low three bits are the wire type and the rest is the field number: a key of 0x0A
        // gives number 1 and wire type 2.
        Item item{static_cast<uint32_t>(key >> 3), static_cast<int>(key & 7), 0, {}};
        switch (item.wireType) {
        case WIRE_VARINT:
            if (!reader.ReadVarint(item.varint)) return false;
            break;
        case WIRE_BYTES: {
            uint64_t length;
            // The length is compared as a 64-bit value before the cast, so an oversized one cannot
            // shrink to a plausible size where size_t is narrower.
            if (!reader.ReadVarint(length) || length > reader.Remaining() ||
                !reader.ReadRaw(static_cast<size_t>(length), item.bytes))
                return false;
            break;
        }
        default:
            // Other wire types are stepped over here and the `continue` bypasses the handler, so
            // handlers only ever see varint and byte items.
            if (!reader.Skip(item.wireType, item.number)) return false;
            continue;
        }
        if (!handle(item)) return false;
    }
    return true;
}

// For embedded messages, which need no position afterwards. Database::Load uses the other overload
// because it reports the reader's offset.
bool ParseFields(std::string_view bytes, const std::function<bool(const Item&)>& handle) {
    WireReader reader(bytes);
    return ParseFields(reader, handle);
}

// Handlers accept the listed fields only with their proper wire type and ignore the rest.
bool IsBytes(const Item& item) { return item.wireType == WIRE_BYTES; }
bool IsVarint(const Item& item) { return item.wireType == WIRE_VARINT; }

bool ParseEnum(std::string_view bytes, EnumProto& out) {
    return ParseFields(bytes, [&](const Item& item) {
        if (item.number == 1) {
            // A known field that arrives as the wrong one of the two kinds makes the handler
            // return false, which fails the entire load instead of skipping the field.
            if (!IsBytes(item)) return false;
            out.name.assign(item.bytes);
        } else if (item.number == 2) {
            if (!IsBytes(item)) return false;
            // The pair starts out as an empty name and 0, so a value whose number is omitted
            // becomes 0.
            std::pair<std::string, int32_t> value;
            bool ok = ParseFields(item.bytes, [&](const Item& inner) {
                if (inner.number == 1) {
                    if (!IsBytes(inner)) return false;
                    value.first.assign(inner.bytes);
                } else if (inner.number == 2) {
                    if (!IsVarint(inner)) return false;
                    // Negative values are sent as 64-bit varints. Keeping the low 32 bits restores
                    // them: 2^64 - 1 becomes -1.
                    value.second = static_cast<int32_t>(inner.varint);
                }
                return true;
            });
            if (!ok) return false;
            out.values.push_back(std::move(value));
        }
        return true;
    });
}

// Each entry overwrites what was stored before, so if one is repeated the last occurrence wins.
// Unknown numbers are accepted and ignored.
bool ParseField(std::string_view bytes, FieldProto& out) {
    return ParseFields(bytes, [&](const Item& item) {
        switch (item.number) {
        case 1:
            if (!IsBytes(item)) return false;
            out.name.assign(item.bytes);
            return true;
        case 2:
            if (!IsBytes(item)) return false;
            out.extendee.assign(item.bytes);
            return true;
        case 3:
            if (!IsVarint(item)) return false;
            out.number = static_cast<int32_t>(item.varint);
            return true;
        case 4:
            if (!IsVarint(item)) return false;
            out.label = static_cast<int>(item.varint);
            return true;
        case 5:
            if (!IsVarint(item)) return false;
            out.type = static_cast<int>(item.varint);
            return true;
        case 6:
            if (!IsBytes(item)) return false;
            out.typeName.assign(item.bytes);
            return true;
        case 7:
            if (!IsBytes(item)) return false;
            out.defaultValue.emplace(item.bytes);
            return true;
        case 8:
            if (!IsBytes(item)) return false;
            return ParseFields(item.bytes, [&](const Item& option) {
                if (option.number == 2) {
                    if (!IsVarint(option)) return false;
                    // Records an explicit false as well, which lets a proto3 field opt out of
                    // packing.
                    out.packed = option.varint != 0;
                }
                return true;
            });
        case 9:
            if (!IsVarint(item)) return false;
            out.oneofIndex = static_cast<int>(item.varint);
            return true;
        default: return true;
        }
    });
}

// `depth` counts the enclosing messages and grows by one with each nested call.
bool ParseMessage(std::string_view bytes, MessageProto& out, int depth) {
    if (depth > MAX_NESTING) return false;
    return ParseFields(bytes, [&](const Item& item) {
        switch (item.number) {
        case 1:
            if (!IsBytes(item)) return false;
            out.name.assign(item.bytes);
            return true;
        case 2:
        // Fields (2) and extensions (6) have the same layout, so they share the parsing and differ
        // just in the list they join.
        case 6: {
            if (!IsBytes(item)) return false;
            FieldProto field;
            if (!ParseField(item.bytes, field)) return false;
            (item.number == 2 ? out.fields : out.extensions).push_back(std::move(field));
            return true;
        }
        case 3:
            if (!IsBytes(item)) return false;
            // The child is parsed in place. The recursive call appends to the child's own lists,
            // so the reference to the last element stays valid throughout.
            out.nested.emplace_back();
            return ParseMessage(item.bytes, out.nested.back(), depth + 1);
        case 4:
            if (!IsBytes(item)) return false;
            out.enums.emplace_back();
            return ParseEnum(item.bytes, out.enums.back());
        case 7:
            if (!IsBytes(item)) return false;
            return ParseFields(item.bytes, [&](const Item& option) {
                if (option.number == 7) {
                    if (!IsVarint(option)) return false;
                    // Marks the entry type generated for a map field; Applier::Message copies it
                    // to Type::isMap.
                    out.mapEntry = option.varint != 0;
                }
                return true;
            });
        case 8: {
            if (!IsBytes(item)) return false;
            std::string name;
            bool ok = ParseFields(item.bytes, [&](const Item& inner) {
                if (inner.number == 1) {
                    if (!IsBytes(inner)) return false;
                    name.assign(inner.bytes);
                }
                return true;
            });
            // The name is added even when it is empty, because fields refer to oneofs by position
            // and a gap would shift the later ones.
            out.oneofs.push_back(std::move(name));
            return ok;
        }
        default: return true;
        }
    });
}

bool ParseFile(std::string_view bytes, FileProto& out) {
    return ParseFields(bytes, [&](const Item& item) {
        switch (item.number) {
        case 2:
            if (!IsBytes(item)) return false;
            out.package.assign(item.bytes);
            return true;
        case 4:
            if (!IsBytes(item)) return false;
            out.messages.emplace_back();
            return ParseMessage(item.bytes, out.messages.back(), 0);
        case 5:
            if (!IsBytes(item)) return false;
            out.enums.emplace_back();
            return ParseEnum(item.bytes, out.enums.back());
        case 7: {
            if (!IsBytes(item)) return false;
            FieldProto field;
            if (!ParseField(item.bytes, field)) return false;
            out.extensions.push_back(std::move(field));
            return true;
        }
        case 12:
            if (!IsBytes(item)) return false;
            // Any other syntax string, or none, leaves the file with proto2 rules, where repeated
            // fields are unpacked unless they say otherwise.
            out.proto3 = item.bytes == "proto3";
            return true;
        default: return true;
        }
    });
}

// ---- Applying a parsed file to the database ----

class Applier {
public:
    explicit Applier(Database& database) : mDatabase(database) {}

    // The order of messages, enums and extensions does not matter for references, since Obtain
    // supplies a placeholder for a type that has not been defined yet.
    void File(const FileProto& file) {
        // Full names start with a dot: package "a.b" with message "M" gives ".a.b.M", and without
        // a package the name is ".M".
        std::string prefix = file.package.empty() ? "" : "." + file.package;
        for (const MessageProto& message : file.messages) Message(prefix, message, file.proto3);
        for (const EnumProto& enumeration : file.enums) Enum(prefix, enumeration);
        for (const FieldProto& extension : file.extensions)
            AddField(mDatabase.Obtain(extension.extendee), extension, file.proto3, nullptr);
    }

private:
    void Message(const std::string& prefix, const MessageProto& message, bool proto3) {
        std::string name = prefix + "." + message.name;
        // This reference stays in use while AddField obtains further types, and Field::typeRef
        // stores such addresses for good. Obtain must therefore never move existing types when it
        // adds one.
        Type& type = mDatabase.Obtain(name);
        // The type may already exist as a placeholder made by an earlier reference or extension;
        // this marks it as really defined.
        type.defined = true;
        type.isEnum = false;
        type.isMap = message.mapEntry;
        type.isProto3 = proto3;
        for (const FieldProto& field : message.fields) AddField(type, field, proto3, &message.oneofs);
        // The message's full name is the prefix for what it contains, so "N" inside ".a.M" becomes
        // ".a.M.N".
        for (const MessageProto& nested : message.nested) Message(name, nested, proto3);
        for (const EnumProto& enumeration : message.enums) Enum(name, enumeration);
        for (const FieldProto& extension : message.extensions)
            AddField(mDatabase.Obtain(extension.extendee), extension, proto3, nullptr);
    }

    void Enum(const std::string& prefix, const EnumProto& enumeration) {
        Type& type = mDatabase.Obtain(prefix + "." + enumeration.name);
        type.defined = true;
        type.isEnum = true;
        for (const auto& [valueName, value] : enumeration.values) type.AddEnumValue(valueName, value);
    }

    // Turns a parsed field into a Field and hands its ownership to the type. Extensions pass null
    // for `oneofs`, so they are not put in a oneof.
    void AddField(Type& type, const FieldProto& proto, bool proto3, const std::vector<std::string>* oneofs) {
        auto field = std::make_unique<Field>();
        field->name = proto.name;
        field->number = proto.number;
        // Kinds outside 1 to 18 become None instead of an invalid enum value.
        field->type = proto.type >= 1 && proto.type <= 18 ? static_cast<FieldType>(proto.type) : FieldType::None;
        if (!proto.typeName.empty()) field->typeRef = &mDatabase.Obtain(proto.typeName);
        field->defaultValue = proto.defaultValue;
        field->repeated = proto.label == 3;
        // An explicit option wins; without one, proto3 packs and proto2 does not. A repeated int32
        // with no option is thus packed in a proto3 file, while a field that is not repeated is
        // never packed.
        field->packed = field->repeated && IsPackable(field->type) && proto.packed.value_or(proto3);
        // An index that is negative or past the end of the list is ignored, and the field is
        // treated as standing outside any oneof.
        if (proto.oneofIndex && oneofs && *proto.oneofIndex >= 0 &&
            static_cast<size_t>(*proto.oneofIndex) < oneofs->size()) {
            field->oneofIndex = *proto.oneofIndex;
            field->oneofName = (*oneofs)[static_cast<size_t>(*proto.oneofIndex)];
        }
        type.AddField(std::move(field));
    }

    Database& mDatabase;
};

} // namespace

// Parses every file entry into `files` first and applies them in order afterwards. A parse failure
// returns before the Applier exists, which is what keeps a bad set from being half applied.
LoadResult Database::Load(std::string_view bytes) {
    std::vector<FileProto> files;
    WireReader reader(bytes);
    bool ok = ParseFields(reader, [&](const Item& item) {
        // Entry 1 holds a file descriptor; other numbers are ignored.
        if (item.number != 1) return true;
        if (!IsBytes(item)) return false;
        files.emplace_back();
        return ParseFile(item.bytes, files.back());
    });
    // The offset comes from the outermost reader, so a fault deep inside a file entry is not
    // pinpointed within that entry.
    if (!ok) return {false, reader.Offset()};
    Applier applier(*this);
    for (const FileProto& file : files) applier.File(file);
    // Fields whose descriptor names a type but no kind become enum or message fields once every type of
    // the set is known.
    for (auto& [name, type] : mTypes) {
        for (auto& [number, field] : type->byNumber) {
            // Entries of enum types are skipped, since they are values rather than fields and have
            // no kind to settle.
            if (field->type == FieldType::None && !type->isEnum) {
                // A field without a reference, or whose type is not an enum so far, becomes a
                // message field. It is then no longer None, so a later load does not decide again.
                field->type = field->typeRef && field->typeRef->isEnum ? FieldType::Enum : FieldType::Message;
                field->packed = false;
            }
        }
    }
    return {true, reader.Offset()};
}

} // namespace skiff::luamods::pb
