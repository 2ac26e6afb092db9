#pragma once
// Reading the account server's answer to the first login step: a JSON object whose "errno" (a number or
// a text) must read "200", and whose "keepalive" the second step sends back.

#include "engine/base/Result.h"

#include <string>
#include <string_view>

namespace skiff::host {

// The keep-alive text when the answer allows the second login step. Fails (with a reason that never
// quotes the answer, which carries account data) when it is not a JSON object, has no "errno" or
// "keepalive", or "errno" is not 200.
[[nodiscard]] engine::Result<std::string> ReadLoginKeepalive(std::string_view response);

// The text form of a JSON value as the form posts and the login step use it: a string as it is, other
// values in their JSON form (200, true, null, {"a":1}).
std::string JsonTextForm(std::string_view valueJson);

} // namespace skiff::host
