// Types, fields and the type database of the pb module.
#include "luamods/pb/PbSchema.h"

#include "luamods/pb/PbWire.h"

namespace skiff::luamods::pb {

// Answers questions about protobuf field types and keeps a type's name and number indexes in step.
// Within a Type, byNumber and aliases own the Field objects while byName only points at them, so
// code that destroys a field must also drop its name entry. Database maps dotted full names to
// heap-allocated Types: Obtain creates undefined placeholders, Find hides them until they are
// marked defined, and Delete turns a type back into a placeholder without freeing it.
const char* FieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::Double: return "double";
    case FieldType::Float: return "float";
    case FieldType::Int64: return "int64";
    case FieldType::Uint64: return "uint64";
    case FieldType::Int32: return "int32";
    case FieldType::Fixed64: return "fixed64";
    case FieldType::Fixed32: return "fixed32";
    case FieldType::Bool: return "bool";
    case FieldType::String: return "string";
    case FieldType::Group: return "group";
    case FieldType::Message: return "message";
    case FieldType::Bytes: return "bytes";
    case FieldType::Uint32: return "uint32";
    case FieldType::Enum: return "enum";
    case FieldType::Sfixed32: return "sfixed32";
    case FieldType::Sfixed64: return "sfixed64";
    case FieldType::Sint32: return "sint32";
    case FieldType::Sint64: return "sint64";
    case FieldType::None: break;
    }
    return "unknown";
}

// Varint is the fallback, so bools, enums, the plain and zigzag integers and even None end up
// there; a type with another encoding needs its own case.
int WireTypeOf(FieldType type) {
    switch (type) {
    case FieldType::Double:
    case FieldType::Fixed64:
    case FieldType::Sfixed64: return WIRE_64BIT;
    case FieldType::Float:
    case FieldType::Fixed32:
    case FieldType::Sfixed32: return WIRE_32BIT;
    case FieldType::String:
    case FieldType::Bytes:
    case FieldType::Message: return WIRE_BYTES;
    case FieldType::Group: return WIRE_GSTART;
    default: return WIRE_VARINT;
    }
}

bool IsPackable(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::Bytes:
    case FieldType::Message:
    case FieldType::Group:
    case FieldType::None: return false;
    default: return true;
    }
}

// The 32-bit unsigned types are left out because a zero-extended 32-bit value reads the same as a
// signed 64-bit one.
bool IsUnsigned64(FieldType type) { return type == FieldType::Uint64 || type == FieldType::Fixed64; }

// ---- Type ----

const Field* Type::FindField(std::string_view fieldName) const {
    auto it = byName.find(std::string(fieldName));
    return it == byName.end() ? nullptr : it->second;
}

const Field* Type::FindField(int32_t fieldNumber) const {
    auto it = byNumber.find(fieldNumber);
    return it == byNumber.end() ? nullptr : it->second.get();
}

void Type::AddField(std::unique_ptr<Field> field) {
    RemoveField(field->name);
    auto same = byNumber.find(field->number);
    if (same != byNumber.end()) {
        // A field of another name may still hold the number: with a=1 and b=2, adding a=2 drops
        // a=1 above and b=2 here. The name entry goes first because erasing the slot frees the
        // Field that holds the name.
        byName.erase(same->second->name);
        byNumber.erase(same);
    }
    // Must precede the move below, which leaves the local pointer null.
    byName[field->name] = field.get();
    byNumber[field->number] = std::move(field);
}

void Type::AddEnumValue(const std::string& valueName, int32_t value) {
    auto it = byName.find(valueName);
    // Giving the same name and number again changes nothing, so no duplicate alias piles up.
    if (it != byName.end() && it->second->number == value) return;
    auto field = std::make_unique<Field>();
    field->name = valueName;
    field->number = value;
    // Aliases share a number; the first name keeps it, the others are found by name only.
    auto [slot, inserted] = byNumber.try_emplace(value, nullptr);
    if (inserted) {
        slot->second = std::move(field);
        byName[valueName] = slot->second.get();
    } else {
        aliases.push_back(std::move(field));
        byName[valueName] = aliases.back().get();
    }
}

void Type::RemoveField(std::string_view fieldName) {
    auto it = byName.find(std::string(fieldName));
    if (it == byName.end()) return;
    int32_t number = it->second->number;
    Field* field = it->second;
    byName.erase(it);
    auto slot = byNumber.find(number);
    // An alias shares its number with the field in byNumber, so the slot is erased only when it
    // owns this very field; removing an alias leaves the first name in place.
    if (slot != byNumber.end() && slot->second.get() == field) byNumber.erase(slot);
}

// Keeps the object and its names, so a typeRef to it still points at a live, now undefined, type.
void Type::Reset() {
    byName.clear();
    byNumber.clear();
    aliases.clear();
    defined = isEnum = isMap = isProto3 = false;
}

// ---- Database ----

std::string Database::FullName(std::string_view name) {
    if (!name.empty() && name.front() == '.') return std::string(name);
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string at -O3.
    std::string full;
    full.reserve(name.size() + 1);
    full.push_back('.');
    full.append(name);
    return full;
}

const Type* Database::Find(std::string_view name) const {
    auto it = mTypes.find(FullName(name));
    return it != mTypes.end() && it->second->defined ? it->second.get() : nullptr;
}

Type& Database::Obtain(std::string_view name) {
    std::string full = FullName(name);
    auto& slot = mTypes[full];
    if (!slot) {
        slot = std::make_unique<Type>();
        slot->name = full;
        // FullName guarantees a leading dot, so the search succeeds: ".game.Item" gives 5 and the
        // basename "Item".
        size_t dot = full.rfind('.');
        slot->basename = full.substr(dot + 1);
    }
    return *slot;
}

void Database::Delete(std::string_view name) {
    auto it = mTypes.find(FullName(name));
    if (it != mTypes.end()) it->second->Reset();
}

} // namespace skiff::luamods::pb
