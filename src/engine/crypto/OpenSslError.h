#pragma once
// The text of OpenSSL's most recent error on this thread, for error messages of the crypto primitives.

#include <string>
#include <string_view>

namespace skiff::engine {

// Returns what failed followed by OpenSSL's reason, and empties this thread's OpenSSL error queue so that
// a later message does not carry a stale reason.
std::string OpenSslErrorText(std::string_view what);

} // namespace skiff::engine
