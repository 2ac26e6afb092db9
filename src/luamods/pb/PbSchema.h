#pragma once
// The protobuf type database: message, enum and map-entry types by full name, with their fields, filled
// from serialized FileDescriptorSets. Types referred to before they are defined exist as placeholders, so
// field links stay valid across loads; only Clear frees types.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skiff::luamods::pb {

// Numbered as FieldDescriptorProto numbers them; None means "not given", resolved after loading.
enum class FieldType : int {
    None = 0,
    Double = 1,
    Float = 2,
    Int64 = 3,
    Uint64 = 4,
    Int32 = 5,
    Fixed64 = 6,
    Fixed32 = 7,
    Bool = 8,
    String = 9,
    Group = 10,
    Message = 11,
    Bytes = 12,
    Uint32 = 13,
    Enum = 14,
    Sfixed32 = 15,
    Sfixed64 = 16,
    Sint32 = 17,
    Sint64 = 18,
};

const char* FieldTypeName(FieldType type);
int WireTypeOf(FieldType type);
// Numeric scalars (enums and bools included), the types that may be packed.
bool IsPackable(FieldType type);
bool IsUnsigned64(FieldType type);

struct Type;

struct Field {
    std::string name;
    int32_t number = 0;
    FieldType type = FieldType::None;
    // The message or enum type of the field; for an enum type's own values, unused.
    Type* typeRef = nullptr;
    std::optional<std::string> defaultValue;
    bool repeated = false;
    bool packed = false;
    std::string oneofName;
    int oneofIndex = -1;

    bool InOneof() const { return oneofIndex >= 0; }
};

struct Type {
    std::string name;     // full name with the leading dot: ".game.Item"
    std::string basename; // "Item"
    bool defined = false;
    bool isEnum = false;
    bool isMap = false;
    bool isProto3 = false;
    // Message fields, or an enum's values (name and number).
    std::map<int32_t, std::unique_ptr<Field>> byNumber;
    std::unordered_map<std::string, Field*> byName;
    // Enum value names that share a number with an earlier name.
    std::vector<std::unique_ptr<Field>> aliases;

    const Field* FindField(std::string_view fieldName) const;
    const Field* FindField(int32_t fieldNumber) const;
    // Adds a message field, replacing any field of the same name or number.
    void AddField(std::unique_ptr<Field> field);
    // Adds an enum value; the first name given for a number stays its name.
    void AddEnumValue(const std::string& valueName, int32_t value);
    void RemoveField(std::string_view fieldName);
    void Reset();
};

struct LoadResult {
    bool ok;
    size_t position; // 1-based offset reached
};

class Database {
public:
    // A defined type, by name with or without the leading dot; nullptr otherwise.
    const Type* Find(std::string_view name) const;
    // The type of that full name, created as a placeholder if it is not known yet.
    Type& Obtain(std::string_view name);
    // Merges a serialized FileDescriptorSet into the database. Nothing changes when the bytes are malformed.
    LoadResult Load(std::string_view bytes);
    void Clear() { mTypes.clear(); }
    void Delete(std::string_view name);

    template <typename Visit>
    void ForEachDefined(Visit&& visit) const {
        for (const auto& [name, type] : mTypes) {
            if (type->defined) visit(*type);
        }
    }

    static std::string FullName(std::string_view name);

private:
    std::unordered_map<std::string, std::unique_ptr<Type>> mTypes;
};

} // namespace skiff::luamods::pb
