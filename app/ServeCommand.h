#pragma once
// `skiff serve DIR [--port N]`: serves a content tree on loopback until interrupted.

#include <string>
#include <vector>

namespace skiff::app {

int ServeCommand(const std::vector<std::string>& arguments);

} // namespace skiff::app
