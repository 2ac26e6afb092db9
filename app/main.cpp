// The skiff executable: dispatches the subcommands (run, script, pack, ver, serve).
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: skiff run PACKAGE [--data DIR] [--frames N]\n");
        return 2;
    }
    std::string_view command = argv[1];
    std::fprintf(stderr, "skiff: unknown command '%.*s'\n", static_cast<int>(command.size()), command.data());
    return 2;
}
