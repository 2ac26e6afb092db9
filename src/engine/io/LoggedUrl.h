#pragma once
// URLs as they may appear in a log line: a user name and password before the host are masked, so a
// content-server address carrying credentials never lands in a log file or on the screen.

#include <string>
#include <string_view>

namespace skiff::engine {

// `url` with "user:password@" (or "user@") after the scheme replaced by "***@"; anything else unchanged.
std::string LoggedUrl(std::string_view url);

} // namespace skiff::engine
