#pragma once
// An XML document parsed from outside bytes, with the parse failure as a Result error, and the
// element search the settings reader needs. The nodes are pugixml's own; use them directly.

#include "engine/base/Result.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace skiff::engine {

class XmlDocument {
public:
    // Parses a whole document (encoding taken from its byte-order mark, UTF-8 otherwise). Fails with
    // the parser's description and the byte offset of the fault; an empty input is a failure too.
    [[nodiscard]] static Result<XmlDocument> Parse(std::span<const uint8_t> bytes);
    [[nodiscard]] static Result<XmlDocument> Parse(std::string_view text);

    pugi::xml_node Root() const { return mDocument->document_element(); }

    // Every element with exactly this name, at any depth, in document order.
    std::vector<pugi::xml_node> ElementsNamed(std::string_view name) const;

private:
    XmlDocument();

    std::unique_ptr<pugi::xml_document> mDocument;
};

} // namespace skiff::engine
