// pugixml parsing with Result errors.
#include "engine/io/XmlDocument.h"

#include <string>

namespace skiff::engine {

// Turns bytes or text into a pugixml tree held on the heap, or into an error, and searches that
// tree by element name. Text goes through the byte overload, so both kinds of input meet the same
// checks.
XmlDocument::XmlDocument() : mDocument(std::make_unique<pugi::xml_document>()) {}

Result<XmlDocument> XmlDocument::Parse(std::span<const uint8_t> bytes) {
    XmlDocument document;
    pugi::xml_parse_result parsed = document.mDocument->load_buffer(bytes.data(), bytes.size());
    if (!parsed) {
        return MakeError(std::string("XML parse error at byte ") + std::to_string(parsed.offset) + ": " +
                         parsed.description());
    }
    // Root() relies on this check: a document handed to a caller has a root element.
    if (!document.mDocument->document_element()) return MakeError("XML parse error: no root element");
    return document;
}

Result<XmlDocument> XmlDocument::Parse(std::string_view text) {
    return Parse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<pugi::xml_node> XmlDocument::ElementsNamed(std::string_view name) const {
    std::vector<pugi::xml_node> found;
    // Walk the tree in document order without recursion, so a deeply nested input cannot exhaust the stack.
    pugi::xml_node node = mDocument->first_child();
    while (node) {
        if (node.type() == pugi::node_element && name == node.name()) found.push_back(node);
        // Children come before siblings. With a holding b and d, and b holding c, the visits run
        // a, b, c, d: from c the climb stops at b, whose sibling is d.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        // A null node means the climb left the top of the tree, which ends the walk.
        if (node) node = node.next_sibling();
    }
    return found;
}

} // namespace skiff::engine
