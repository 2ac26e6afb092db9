#pragma once
// `skiff run PACKAGE ...`: launches the host on a package folder; `skiff demo`: the demo run.

#include <string>
#include <vector>

namespace skiff::app {

int RunCommand(const std::vector<std::string>& arguments);
int DemoCommand(const std::vector<std::string>& arguments);

} // namespace skiff::app
