// The script command: a host launched around one Lua file.
#include "ScriptCommand.h"

#include "engine/io/Log.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/render/RenderService.h"
#include "host/boot/MainGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/Notice.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/scripting/ScriptFileLoader.h"
#include "host/startup/HostApplication.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace skiff::app {

namespace {

namespace fs = std::filesystem;

// Runs one Lua file inside a headless host and turns the outcome into an exit status. The command
// checks its arguments and paths, sets up log filtering and a scratch folder, and hands over to
// ScriptRun, which launches the host. Without a package, the file takes the place of the main
// script during start-up; with one, it is run as a chunk after the boot has finished. Both ways
// then lead to the same update loop, and one deadline covers the launch, the boot and the updates.
constexpr const char* USAGE = "usage: skiff script FILE [PACKAGE] [--seconds S] [--data DIR] [--verbose]\n";
constexpr const char* SYSTEM_LUA_FOLDER = "/usr/share/lua/5.1";

// ScriptRun keeps a reference to this, so it must outlive the run. An empty package selects the
// start without a boot, and an empty dataDir selects the scratch folder.
struct ScriptArguments {
    fs::path file;
    std::string package;
    std::string dataDir;
    double seconds = 10;
    bool verbose = false;
};

std::optional<ScriptArguments> Parse(const std::vector<std::string>& arguments) {
    ScriptArguments parsed;
    // Tracked apart from the path, so an empty first argument still counts as FILE and fails the
    // later file check.
    bool haveFile = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--seconds" || argument == "--data") {
            if (i + 1 >= arguments.size()) {
                std::fprintf(stderr, "skiff script: %s needs a value\n", argument.c_str());
                return std::nullopt;
            }
            const std::string& value = arguments[++i];
            if (argument == "--data") {
                parsed.dataDir = value;
                continue;
            }
            double seconds = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // from_chars also reads "inf" and "nan" as numbers, so the finite test is needed to
            // keep the deadline computable. "0.5" passes, while "5s" fails because the 's' is left
            // over.
            if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) || seconds <= 0) {
                std::fprintf(stderr, "skiff script: --seconds needs a number of seconds above 0\n");
                return std::nullopt;
            }
            parsed.seconds = seconds;
        } else if (argument == "--verbose") {
            parsed.verbose = true;
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(stderr, "skiff script: unknown option '%s'\n", argument.c_str());
            return std::nullopt;
        } else if (!haveFile) {
            parsed.file = argument;
            haveFile = true;
        } else if (parsed.package.empty()) {
            parsed.package = argument;
        } else {
            std::fprintf(stderr, "skiff script: unexpected argument '%s'\n", argument.c_str());
            return std::nullopt;
        }
    }
    if (!haveFile) {
        std::fprintf(stderr, "skiff script: no FILE given\n");
        return std::nullopt;
    }
    return parsed;
}

// Standard error gets the host's warnings and errors (and, with --verbose, its information lines too),
// so what the script prints stays readable.
class LogFilter {
public:
    // The callback captures verbose by value, so it does not depend on this object's address.
    explicit LogFilter(bool verbose) {
        mSubscription = engine::Log::Subscribe([verbose](engine::LogLevel level, std::string_view message) {
            if (level == engine::LogLevel::Info && !verbose) return;
            // A string_view need not end in a null character, so the length is passed to the
            // format.
            std::fprintf(stderr, "[%s] %.*s\n", engine::LogLevelName(level), static_cast<int>(message.size()),
                         message.data());
        });
    }
    LogFilter(const LogFilter&) = delete;
    LogFilter& operator=(const LogFilter&) = delete;

private:
    // Members are destroyed in reverse order, so the subscription ends before this one does.
    engine::QuietStandardError mQuiet;
    engine::LogSubscription mSubscription;
};

// A folder of its own under the system's temporary folder, removed with everything in it at the end.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "skiff-script-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, which needs a writable buffer; the path
        // is copied only once the final name is known. The exception reaches ScriptCommand, which
        // returns 1.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
        mPath = pattern;
    }
    ~ScratchDirectory() {
        // With an error code remove_all reports failure without throwing a filesystem error, which
        // must not escape a destructor.
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

// Flushing first puts the script's own output ahead of the error when both streams go to the same
// place. The returned 1 lets callers report and leave in one statement.
int Fail(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "skiff script: %s\n", message.c_str());
    return 1;
}

// Owns the host for one script. Run takes the steps in order, and each helper returns 0 to go on
// or the exit status to stop with.
class ScriptRun {
public:
    ScriptRun(const ScriptArguments& arguments, host::LaunchOptions options)
        : mArguments(arguments), mApplication(options), mDeadline(Clock::now() + ToDuration(arguments.seconds)) {}

    int Run() {
        // Content tests look at the screen (SkiffScreen), so frames are drawn headless where GL exists.
        engine::RenderService::Of(mApplication.GetApp()).StartHeadless();
        if (!mApplication.Launch()) return Fail("the host does not launch (the built-in first scene is missing)");
        // The first frame starts the application: splash, preload screen, managers.
        mApplication.RunFrames(1);
        // The managers exist only after the first frame, so this lookup can't come earlier.
        host::LuaGameMgr* lua = host::AppFacade::Instance().GetManager<host::LuaGameMgr>();
        if (lua == nullptr) return Fail("the host has no Lua manager after its start");
        int started = mArguments.package.empty() ? StartWithoutBoot(*lua) : WaitForBoot(*lua);
        if (started != 0) return started;
        return RunUpdates(*lua);
    }

private:
    using Clock = std::chrono::steady_clock;

    static Clock::duration ToDuration(double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    // Sends the start-up notice itself in place of the boot, after pointing the Lua manager at
    // plain folders and at FILE as its main script. Folders and script name must be set before the
    // notice goes out.
    int StartWithoutBoot(host::LuaGameMgr& lua) {
        // The boot manager started at its wake-up; without a package there is nothing for it to do, and it
        // must never send a second "Startup" later. It stays registered: scripts reach it as in a real run.
        if (auto* boot = host::AppFacade::Instance().GetManager<host::MainGameMgr>()) boot->StopAllRoutines();
        // A bare "test.lua" has an empty parent path; made absolute from /work it gives the folder
        // "/work" and the file name "test.lua".
        fs::path file = fs::absolute(mArguments.file);
        std::vector<std::string> folders{file.parent_path().string(), fs::current_path().string()};
        if (fs::is_directory(SYSTEM_LUA_FOLDER)) folders.emplace_back(SYSTEM_LUA_FOLDER);
        lua.UseScriptFolders(std::move(folders));
        lua.SetMainScript(file.filename().string());
        try {
            host::AppFacade::Instance().SendNotification(std::string(host::Notice::STARTUP));
        } catch (const engine::lua::ScriptError& error) {
            // A script error carries a Lua traceback, which is added on a new line when there is
            // one.
            return Fail(error.Traceback().empty() ? error.what()
                                                  : std::string(error.what()) + "\n" + error.Traceback());
        } catch (const std::exception& error) {
            return Fail(error.what());
        }
        return 0;
    }

    // Runs frames until the Lua manager reports that it has started, then runs FILE in that state.
    // The deadline is looked at between frames, so a frame under way is not cut short. A quit
    // counts as a failure here, because FILE has not run yet.
    int WaitForBoot(host::LuaGameMgr& lua) {
        while (!lua.IsStarted()) {
            if (Clock::now() >= mDeadline) return Fail("time-out: the host's start-up did not finish");
            if (mApplication.GetApp().QuitRequested()) return Fail("the host quit before its start-up finished");
            mApplication.RunFrames(1);
        }
        std::vector<uint8_t> bytes;
        try {
            bytes = host::ReadWholeFile(mArguments.file.string());
        } catch (const std::exception& error) {
            return Fail(error.what());
        }
        auto ran = lua.State()->RunChunk(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                         mArguments.file.string());
        if (!ran.Ok()) return Fail(ran.ErrorText());
        return 0;
    }

    // Without a global function named update the run is complete at once. Otherwise each round
    // runs one frame and then calls update, until it returns true, fails, or the deadline passes.
    // A quit in this phase counts as success.
    int RunUpdates(host::LuaGameMgr& lua) {
        engine::lua::LuaState* state = lua.State();
        if (state == nullptr) return Fail("the Lua state went away");
        engine::lua::ScriptFunction update;
        if (!Defines(*state, "update")) return 0;
        update = state->GetFunction("update");
        while (true) {
            if (Clock::now() >= mDeadline)
                return Fail("time-out: update did not return true within " + Seconds() + " s");
            if (mApplication.GetApp().QuitRequested()) return 0;
            mApplication.RunFrames(1);
            auto result = update.Invoke<bool>();
            if (!result.Ok()) return Fail(result.ErrorText());
            // An update that returns no value counts as false, so the loop goes on.
            if (result.Value().value_or(false)) return 0;
        }
    }

    // An undefined global is pushed as nil, which gives false. The pop takes that one value off
    // again, so the Lua stack is left as it was.
    static bool Defines(engine::lua::LuaState& state, const char* name) {
        lua_State* L = state.Raw();
        lua_getglobal(L, name);
        bool isFunction = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return isFunction;
    }

    std::string Seconds() const {
        char text[32];
        // %g drops trailing zeros, so the default reads "10" and a half second "0.5".
        std::snprintf(text, sizeof text, "%g", mArguments.seconds);
        return text;
    }

    const ScriptArguments& mArguments;
    host::HostApplication mApplication;
    // Declared after the application and so set after it is built: the time to construct the host
    // does not count against --seconds.
    Clock::time_point mDeadline;
};

} // namespace

int ScriptCommand(const std::vector<std::string>& arguments) {
    auto parsed = Parse(arguments);
    if (!parsed) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (!fs::is_regular_file(parsed->file)) {
        std::fprintf(stderr, "skiff script: '%s' is not a file\n", parsed->file.string().c_str());
        return 2;
    }
    if (!parsed->package.empty() && !fs::is_directory(parsed->package)) {
        std::fprintf(stderr, "skiff script: package folder '%s' does not exist\n", parsed->package.c_str());
        return 2;
    }
    // Set up before the host and destroyed after it, so messages from its construction and
    // shutdown are filtered too.
    LogFilter logFilter(parsed->verbose);
    try {
        // Declared before the run, so the folder is removed only after the host that uses it has
        // been destroyed.
        ScratchDirectory scratch;
        host::LaunchOptions options;
        options.fixedStep = true;
        options.package = parsed->package.empty() ? (scratch.Path() / "package").string() : parsed->package;
        options.dataDir = parsed->dataDir.empty() ? (scratch.Path() / "data").string() : parsed->dataDir;
        // With PACKAGE given this changes nothing, as the folder was checked above; otherwise it
        // makes an empty package in the scratch folder.
        fs::create_directories(options.package);
        fs::create_directories(options.dataDir);
        ScriptRun run(*parsed, options);
        int status = run.Run();
        std::fflush(stdout);
        return status;
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}

} // namespace skiff::app
