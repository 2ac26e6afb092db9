// The skiff executable: dispatches the subcommands.
#include "BuiltinResources.h"
#include "EchoServerCommand.h"
#include "RunCommand.h"
#include "ScriptCommand.h"
#include "ServeCommand.h"
#include "tools/Pack.h"
#include "tools/Ver.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void PrintUsage() {
    std::fprintf(stderr, "usage:\n"
                         "  skiff run PACKAGE [--data DIR] [--frames N] [--screen WxH] [--dump-ui]\n"
                         "  skiff script FILE [PACKAGE] [--seconds S] [--data DIR] [--verbose]\n"
                         "  skiff pack CONTENT_DIR OUT_DIR\n"
                         "  skiff ver DIR OUT_FILE\n"
                         "  skiff serve DIR [--port N]\n"
                         "  skiff echo-server [--port N] [--greet TEXT] [--split] [--close-after N]\n"
                         "  skiff demo\n");
}

} // namespace

// Returns the process's exit status: 2 when the command is missing or unknown, or when pack or ver
// get the wrong number of arguments; otherwise whatever the chosen command returns.
int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    std::string command = argv[1];
    // The check on argc above makes argv + 2 a valid start: for plain "skiff demo" argc is 2, both
    // ends meet and the list is empty.
    std::vector<std::string> arguments(argv + 2, argv + argc);
    // Runs before the dispatch, so the resources are registered whichever command follows.
    skiff::app::RegisterBuiltinResources();
    if (command == "run") return skiff::app::RunCommand(arguments);
    if (command == "script") return skiff::app::ScriptCommand(arguments);
    // These two take exactly two positional arguments, counted here; the other commands receive
    // the list unchecked.
    if (command == "pack" || command == "ver") {
        if (arguments.size() != 2) {
            PrintUsage();
            return 2;
        }
        return command == "pack" ? skiff::tools::Pack(arguments[0], arguments[1])
                                 : skiff::tools::Ver(arguments[0], arguments[1]);
    }
    if (command == "serve") return skiff::app::ServeCommand(arguments);
    if (command == "echo-server") return skiff::app::EchoServerCommand(arguments);
    if (command == "demo") return skiff::app::DemoCommand(arguments);
    // Names are compared exactly, so "Run" or "--help" ends here too.
    std::fprintf(stderr, "skiff: unknown command '%s'\n", command.c_str());
    PrintUsage();
    return 2;
}
