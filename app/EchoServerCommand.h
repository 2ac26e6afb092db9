#pragma once
// `skiff echo-server [--port N] [--greet TEXT] [--split] [--close-after N]`: a game server on loopback
// speaking the frame format, until interrupted.

#include <string>
#include <vector>

namespace skiff::app {

int EchoServerCommand(const std::vector<std::string>& arguments);

} // namespace skiff::app
