#pragma once
// `skiff script FILE [PACKAGE] [--seconds S] [--data DIR] [--verbose]`: runs a Lua file in a live host once start-up
// has finished, then calls its global `update` once per frame until it returns true. Exit status 0 when
// the file (and `update`) finished, 1 on a Lua error (printed with its traceback) or a time-out, 2 on a
// bad command line. Standard error shows the host's warnings and errors, and its information lines too
// with --verbose.
//
// Without PACKAGE there is no boot: the managers are initialised as "Startup" does, scripts are read as
// plain files (FILE's folder first, then the working directory, then the system's Lua folder) and FILE
// runs in place of the main script. With PACKAGE the host boots that package and FILE runs once the
// scripting has started.

#include <string>
#include <vector>

namespace skiff::app {

int ScriptCommand(const std::vector<std::string>& arguments);

} // namespace skiff::app
