#pragma once
// The immutable in-memory form of a binary sproto schema: its types, their fields and the protocols.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::luamods::sproto {

// The built-in kinds, numbered as the binary schema numbers them; Struct is a user type.
enum class FieldType : int { Integer = 0, Boolean = 1, String = 2, Double = 3, Struct = 4 };

struct Type;

struct Field {
    std::string name;
    int tag = -1;
    FieldType type = FieldType::Integer;
    bool array = false;
    // A `*T()` field: a two-field struct read as key -> value.
    bool map = false;
    // The tag of the element field that indexes a `*T(name)` array, or -1.
    int key = -1;
    // Decimal digits for `integer(p)`, 1 for `binary` strings, else 0.
    int extra = 0;
    // 10^extra, for decimals.
    double scale = 1;
    const Type* structType = nullptr;

    bool IsDecimal() const { return type == FieldType::Integer && extra > 0; }
    bool IsMainIndexed() const { return array && key >= 0 && !map; }
};

struct Type {
    std::string name;
    // Strictly ascending by tag.
    std::vector<Field> fields;

    const Field* FindTag(int tag) const;
};

struct Protocol {
    std::string name;
    int tag = -1;
    const Type* request = nullptr;
    const Type* response = nullptr;
    // Set for `response nil`: a response is expected but carries no type.
    bool confirm = false;
};

class Schema {
public:
    // Reads a binary schema; returns nullptr when the bytes are not a valid schema.
    static std::unique_ptr<Schema> Parse(std::string_view bytes);

    const Type* FindType(std::string_view name) const;
    const Protocol* FindProtocol(int tag) const;
    const Protocol* FindProtocol(std::string_view name) const;

    const std::vector<Type>& Types() const { return mTypes; }
    const std::vector<Protocol>& Protocols() const { return mProtocols; }

    // The debug listing of every type and protocol.
    void Dump(std::FILE* out) const;

private:
    friend class SchemaReader;
    // Sized once while parsing, so that field and protocol pointers into it stay valid.
    std::vector<Type> mTypes;
    // Ascending by tag.
    std::vector<Protocol> mProtocols;
};

} // namespace skiff::luamods::sproto
