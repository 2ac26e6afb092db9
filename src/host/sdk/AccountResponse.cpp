// The first login step's answer.
#include "host/sdk/AccountResponse.h"

#include <nlohmann/json.hpp>

namespace skiff::host {

namespace {

// Both readers parse with exceptions turned off and bring values to text through this one
// conversion, so a number and a text with the same characters compare equal in the login check.
std::string TextForm(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    // dump's default handler throws on invalid UTF-8; this one substitutes U+FFFD.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string JsonTextForm(std::string_view valueJson) {
    nlohmann::json value = nlohmann::json::parse(valueJson, nullptr, false);
    // Unparsable input comes back unchanged: a bare abc stays abc, while a quoted one loses its
    // quotes.
    return value.is_discarded() ? std::string(valueJson) : TextForm(value);
}

engine::Result<std::string> ReadLoginKeepalive(std::string_view response) {
    nlohmann::json document = nlohmann::json::parse(response, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return engine::Error{"the answer is not a JSON object"};
    auto errorNumber = document.find("errno");
    if (errorNumber == document.end()) return engine::Error{"the answer has no \"errno\""};
    // The comparison is textual, so 200 passes but 200.0 does not.
    if (TextForm(*errorNumber) != "200") return engine::Error{"the answer's \"errno\" is not 200"};
    auto keepalive = document.find("keepalive"); // sic: a fixed name
    if (keepalive == document.end()) return engine::Error{"the answer has no \"keepalive\""};
    return TextForm(*keepalive);
}

} // namespace skiff::host
