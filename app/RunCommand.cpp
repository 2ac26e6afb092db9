// The run and demo commands.
#include "RunCommand.h"

#include "PreloadPrinter.h"
#include "RunPictures.h"

#include "engine/device/DesktopNativeActivity.h"
#include "engine/input/InputScript.h"
#include "engine/input/NativeActivityHost.h"
#include "engine/media/AudioSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTreeDump.h"
#include "host/startup/HostApplication.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace skiff::app {

namespace {

// Parses the run options, then builds a host application around a package folder, drives its
// frames and reports on the result. Parsing fills one RunArguments, which the demo command fills
// by hand instead, and both go through the same Run. Run sets up input, native replies, drawing
// and sound before it launches the application, then loops over frames until a count, a quit
// request or a closed window ends it. The exit status is 2 for bad arguments or input files and 1
// when start-up or the screenshot fails.
struct RunArguments {
    host::LaunchOptions launch;
    std::optional<int> frames;
    bool dumpUi = false;
    std::string inputFile;
    std::string nativeFile; // the native stand-in's scripted replies (Lua or JSON)
    std::optional<std::string> screenshot;
    bool window = false;
    std::string audioOut; // a WAV file of everything the run plays
    bool printPreload = false;
};

// Succeeds only when the text is used up to its end: "12px" stops at the 'p' and fails, as do an
// empty text and a number too large for an int. A minus sign is accepted, so callers check the
// range themselves.
bool ParseInt(const std::string& text, int& out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Walks the arguments once. An empty optional means the command line is unusable, and RunCommand
// then prints the usage text. A repeated option overwrites its earlier value, but a second package
// name is an error.
std::optional<RunArguments> Parse(const std::vector<std::string>& arguments) {
    RunArguments parsed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Captures i by reference and moves it on, so the loop does not see the value as an
        // argument of its own. The next argument is taken whatever it looks like, even with a
        // leading dash; null means the list has ended.
        auto value = [&]() -> const std::string* { return i + 1 < arguments.size() ? &arguments[++i] : nullptr; };
        if (argument == "--data") {
            const std::string* dir = value();
            if (dir == nullptr) return std::nullopt;
            parsed.launch.dataDir = *dir;
        } else if (argument == "--frames") {
            const std::string* count = value();
            int frames = 0;
            if (count == nullptr || !ParseInt(*count, frames) || frames < 0) {
                std::fprintf(stderr, "skiff run: --frames needs a count of frames\n");
                return std::nullopt;
            }
            parsed.frames = frames;
        } else if (argument == "--screen") {
            const std::string* size = value();
            // A missing value gives npos as well, so the test below stops before it dereferences
            // size. For "720x1280" x is 3, which splits the text into "720" and "1280";
            // "720x12x80" fails because "12x80" is not wholly a number.
            size_t x = size != nullptr ? size->find('x') : std::string::npos;
            int width = 0, height = 0;
            if (x == std::string::npos || !ParseInt(size->substr(0, x), width) ||
                !ParseInt(size->substr(x + 1), height) || width < 1 || height < 1 || width > 16384 || height > 16384) {
                std::fprintf(stderr, "skiff run: --screen needs WIDTHxHEIGHT in pixels, e.g. 720x1280\n");
                return std::nullopt;
            }
            parsed.launch.screenWidth = width;
            parsed.launch.screenHeight = height;
        } else if (argument == "--input") {
            const std::string* file = value();
            if (file == nullptr) {
                std::fprintf(stderr, "skiff run: --input needs a FILE of timed input\n");
                return std::nullopt;
            }
            parsed.inputFile = *file;
        } else if (argument == "--native") {
            const std::string* file = value();
            if (file == nullptr) {
                std::fprintf(stderr, "skiff run: --native needs a Lua or JSON file of replies\n");
                return std::nullopt;
            }
            parsed.nativeFile = *file;
        } else if (argument == "--audio-out") {
            const std::string* file = value();
            if (file == nullptr || file->empty()) {
                std::fprintf(stderr, "skiff run: --audio-out needs a WAV file to write\n");
                return std::nullopt;
            }
            parsed.audioOut = *file;
        } else if (argument == "--dump-ui") {
            parsed.dumpUi = true;
        } else if (argument == "--screenshot") {
            const std::string* file = value();
            if (file == nullptr || file->empty()) {
                std::fprintf(stderr, "skiff run: --screenshot needs a FILE.png\n");
                return std::nullopt;
            }
            parsed.screenshot = *file;
        } else if (argument == "--window") {
            parsed.window = true;
        } else if (argument == "--print-preload") {
            parsed.printPreload = true;
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(stderr, "skiff run: unknown option '%s'\n", argument.c_str());
            return std::nullopt;
        } else if (parsed.launch.package.empty()) {
            parsed.launch.package = argument;
        } else {
            std::fprintf(stderr, "skiff run: unexpected argument '%s'\n", argument.c_str());
            return std::nullopt;
        }
    }
    // An empty argument also ends up here, since it leaves the package name empty.
    if (parsed.launch.package.empty()) {
        std::fprintf(stderr, "skiff run: no PACKAGE folder given\n");
        return std::nullopt;
    }
    return parsed;
}

// Order matters here: what can be checked without the host comes first and returns 2, and the
// later steps hook into the application before it launches. The locals declared after the
// application refer to it and are destroyed before it, in reverse order of declaration.
int Run(const RunArguments& arguments) {
    // Whatever reads a run's output (a terminal, the demo tailing its log) sees each line as it is printed,
    // scripts' prints included, not in blocks when the run ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::filesystem::is_directory(arguments.launch.package)) {
        std::fprintf(stderr, "skiff run: package folder '%s' does not exist\n", arguments.launch.package.c_str());
        return 2;
    }
    // The input file is read first, so a broken one stops the run before anything starts.
    std::optional<engine::InputScript> input;
    if (!arguments.inputFile.empty()) {
        // The script is loaded with the requested screen size, so the --screen values must already
        // be parsed.
        auto script =
            engine::InputScript::Load(arguments.inputFile, arguments.launch.screenWidth, arguments.launch.screenHeight);
        if (!script) {
            std::fprintf(stderr, "skiff run: %s\n", script.ErrorText().c_str());
            return 2;
        }
        input = std::move(script).Value();
    }
    // A bad replies file stops the run before anything starts, with the file's fault.
    std::shared_ptr<engine::NativeActivity> activity;
    if (!arguments.nativeFile.empty()) {
        auto responder = engine::LoadNativeResponder(arguments.nativeFile);
        if (!responder) {
            std::fprintf(stderr, "skiff run: --native: %s\n", responder.ErrorText().c_str());
            return 2;
        }
        activity = std::make_shared<engine::DesktopNativeActivity>(std::move(responder).Value());
    }
    host::HostApplication application(arguments.launch);
    // The activity is attached before Launch, so the scripted replies are there from the first
    // frame. Without --native the host keeps whatever it has by default.
    if (activity != nullptr) application.GetApp().Extension<engine::NativeActivityHost>().SetActivity(activity);
    RunPictures pictures(application.GetApp(), arguments.window);
    // A window plays its sound through the machine's audio device when one opens; headless, the frame
    // clock mixes it.
    if (arguments.window) engine::AudioSystem::Of(application.GetApp()).OpenDevice();
    // A window that did not open, or a renderer that did not start in it, ends the run here,
    // before the launch.
    if (pictures.Failed()) return 1;
    if (!arguments.audioOut.empty()) {
        // Written as the frames mix it, and finished when the application goes.
        auto capture = engine::AudioSystem::Of(application.GetApp()).StartCapture(arguments.audioOut);
        if (!capture) {
            std::fprintf(stderr, "skiff run: %s\n", capture.ErrorText().c_str());
            return 1;
        }
    }
    // Registered ahead of Launch so that it is already listening when the boot sends its first
    // label.
    if (arguments.printPreload) PreloadPrinter::Start();
    if (!application.Launch()) return 1;
    // Declared outside the if so that the player lives through the frame loop; it stays empty
    // without --input.
    std::optional<engine::InputScriptPlayer> player;
    if (input) {
        // Injected input reaches the UI even before any canvas asks for it.
        engine::EventSystem::Of(application.GetApp());
        player.emplace(application.GetApp(), std::move(*input));
    }
    if (arguments.frames) {
        // The quit request is tested before RunFrame, so no further frame is run after one.
        // RunFrame returns false once the window is closed. With a count of 0 the application is
        // launched but no frame runs.
        for (int frame = 0; frame < *arguments.frames && !application.GetApp().QuitRequested() && pictures.RunFrame();
             ++frame) {}
    } else {
        while (!application.GetApp().QuitRequested() && pictures.RunFrame()) {}
    }
    // Printed after the loop, so the dump shows the interface as the last frame left it.
    if (arguments.dumpUi) std::fputs(engine::DumpUiTree(application.GetApp().GetWorld()).c_str(), stdout);
    // The screenshot's own status becomes the exit status, so a picture that can't be written
    // makes the run return 1.
    if (arguments.screenshot) return pictures.WriteScreenshot(*arguments.screenshot);
    return 0;
}

} // namespace

int RunCommand(const std::vector<std::string>& arguments) {
    auto parsed = Parse(arguments);
    if (!parsed) {
        std::fprintf(stderr, "usage: skiff run PACKAGE [--data DIR] [--frames N] [--screen WxH] [--dump-ui] "
                             "[--screenshot FILE.png] [--window] [--input FILE] [--native FILE] "
                             "[--audio-out FILE.wav] [--print-preload]\n");

        return 2;
    }
    return Run(*parsed);
}

// Fills the arguments directly and skips Parse, so no option of the run command applies here.
int DemoCommand(const std::vector<std::string>& arguments) {
    (void)arguments;
    std::printf("demo: a bare headless run of 90 frames on an empty package (./skiffw demo runs the demo content)\n");
    RunArguments demo;
    demo.launch.package = (std::filesystem::temp_directory_path() / "skiff-demo-package").string();
    demo.launch.dataDir = (std::filesystem::temp_directory_path() / "skiff-demo-data").string();
    // Run refuses a package folder that does not exist, so it is made first. A folder left by an
    // earlier demo is used again without error.
    std::filesystem::create_directories(demo.launch.package);
    demo.frames = 90;
    demo.dumpUi = true;
    return Run(demo);
}

} // namespace skiff::app
