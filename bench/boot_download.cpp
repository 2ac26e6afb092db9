// The hot update's download: the real boot fetching 500 files of 64 KB from the in-process content
// server into an empty cache, beside libcurl fetching the same URLs one after another over one connection
// into files (the floor), in the same program. Timed from the frame the first "Update file: " label is
// sent to the "Startup" notification, so the settings, configuration and extraction steps before the
// check do not count. Variants: frames back to back, frames paced at 30 per second, and paced with the
// remote key ParallelDownloads at 8. ratio = boot time / curl time, the median over rounds that run both
// back to back, so a burst of load on a shared machine skews one round rather than the figure.
#include "BuiltinResources.h"
#include "engine/crypto/Digest.h"
#include "engine/loop/App.h"
#include "engine/mvc/Mediator.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/core/Notice.h"
#include "host/core/PreloadViewData.h"
#include "host/startup/HostApplication.h"
#include "host/startup/PreloadMediator.h"
#include "tools/ContentServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace skiff;

constexpr int FILE_COUNT = 500;
constexpr size_t FILE_SIZE = 64 * 1024;
constexpr int ROUNDS = 5;
constexpr auto FRAME_30 = std::chrono::microseconds(33'333);
constexpr auto BOOT_LIMIT = std::chrono::seconds(120);
constexpr const char* VERSION = "1.0.0";

std::string FileName(int index) {
    std::string number = std::to_string(index);
    return std::string(3 - number.size(), '0') + number + ".u3dres";
}

// Watches the boot's progress and "Startup" for the timing.
struct Watcher : engine::Mediator {
    static constexpr const char* NAME = "BootDownloadWatcher";
    Watcher() : engine::Mediator(NAME) {}
    std::vector<std::string> ListNotificationInterests() const override {
        return {std::string(host::Notice::UPDATE_PROGRESS), std::string(host::Notice::STARTUP)};
    }
    void HandleNotification(const engine::Notification& notification) override {
        if (notification.Name() == host::Notice::STARTUP) {
            startup = Clock::now();
            started = true;
        } else if (const auto* data = notification.BodyAs<host::PreloadViewData>()) {
            if (!downloading && data->label.starts_with("Update file: ")) {
                firstFile = Clock::now();
                downloading = true;
            }
        }
    }
    Clock::time_point firstFile, startup;
    bool downloading = false, started = false;
};

class Fixture {
public:
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "skiff-bench-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) folder = buffer.data();
        std::string list;
        for (int i = 0; i < FILE_COUNT; ++i) {
            std::string bytes(FILE_SIZE, '\0');
            for (size_t b = 0; b < FILE_SIZE; ++b)
                bytes[b] = static_cast<char>((b * 31 + static_cast<size_t>(i)) & 0xff);
            list +=
                FileName(i) + "|" + engine::Md5Hex(std::string_view(bytes)) + "|" + std::to_string(FILE_SIZE) + "\n";
            urls.push_back("res/android/" + FileName(i));
            server.SetFile(urls.back(), std::move(bytes));
        }
        server.SetFile("res/android/filever.txt", list);
        server.SetFile("res/data/configver.txt", "");
        started = server.Start(0, "127.0.0.1").Ok() && !folder.empty();
        fs::create_directories(folder / "package/ResFiles");
        fs::create_directories(folder / "package/Setup");
        std::ofstream(folder / "package/Setup/GameSetting.xml")
            << "<gameconfig version=\"" << VERSION << "\" server=\"" << server.BaseUrl() << "\" versioncode=\"1\"/>";
        fs::create_directories(folder / "scripts");
        std::ofstream(folder / "scripts/main.lua") << "function main() end\n";
        fs::create_directories(folder / "curl");
        for (auto& url : urls) url = server.Url(url);
        skiff::app::RegisterBuiltinResources();
    }
    ~Fixture() {
        server.Stop();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // One boot into an empty cache; its download time in seconds, or a negative value on failure.
    double RunBoot(bool paced, int parallel) {
        server.SetFile(std::string(VERSION) + "/config.txt",
                       "GAMERESOURCES1@res/\nGameVersion@1\nLogState@0\nParallelDownloads@" + std::to_string(parallel) +
                           "\n");
        std::error_code ignored;
        fs::remove_all(folder / "data", ignored);
        double seconds = -1;
        {
            // Quiet from the first frame; the application's context puts every class-wide value back when
            // it goes.
            host::GameConst::LogState = false;
            host::LaunchOptions options;
            options.package = (folder / "package").string();
            options.dataDir = (folder / "data").string();
            options.fixedStep = true;
            options.scriptFolders = {(folder / "scripts").string()};
            host::HostApplication application(options);
            auto watcher = std::make_shared<Watcher>();
            host::AppFacade::Instance().RegisterMediator(watcher);
            if (!application.Launch()) return -1;
            auto limit = Clock::now() + BOOT_LIMIT;
            auto nextFrame = Clock::now();
            while (!watcher->started && Clock::now() < limit) {
                application.GetApp().Frame();
                if (paced) {
                    nextFrame += FRAME_30;
                    std::this_thread::sleep_until(nextFrame);
                }
            }
            if (watcher->started && watcher->downloading)
                seconds = std::chrono::duration<double>(watcher->startup - watcher->firstFile).count();
        }
        std::error_code error;
        if (fs::file_size(folder / "data/cache" / FileName(FILE_COUNT - 1), error) != FILE_SIZE) return -1;
        return seconds;
    }

    // The floor: one easy handle, so one kept connection, each body written to a file.
    double RunCurl() {
        CURL* easy = curl_easy_init();
        if (easy == nullptr) return -1;
        // The receive buffer the host's web thread uses too.
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024);
        auto start = Clock::now();
        bool ok = true;
        for (int i = 0; i < FILE_COUNT && ok; ++i) {
            std::FILE* file = std::fopen((folder / "curl" / FileName(i)).c_str(), "wb");
            if (file == nullptr) {
                ok = false;
                break;
            }
            curl_easy_setopt(easy, CURLOPT_URL, urls[i].c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
            curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
            ok = curl_easy_perform(easy) == CURLE_OK;
            ok = std::fclose(file) == 0 && ok;
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        curl_easy_cleanup(easy);
        return ok ? seconds : -1;
    }

    tools::ContentServer server;
    fs::path folder;
    std::vector<std::string> urls;
    bool started = false;
};

void MeasureBoot(benchmark::State& state, bool paced, int parallel) {
    Fixture fixture;
    if (!fixture.started) {
        state.SkipWithError("cannot start the content server");
        return;
    }
    std::vector<double> ratios;
    double bootSeconds = 0, curlSeconds = 0;
    bool bootFirst = true;
    for (auto _ : state) {
        double boot = 0, curl = 0;
        for (int pass = 0; pass < 2; ++pass) {
            bool runBoot = (pass == 0) == bootFirst;
            double seconds = runBoot ? fixture.RunBoot(paced, parallel) : fixture.RunCurl();
            if (seconds < 0) {
                state.SkipWithError(runBoot ? "the boot did not complete its download" : "curl failed");
                return;
            }
            (runBoot ? boot : curl) = seconds;
        }
        bootFirst = !bootFirst;
        bootSeconds += boot;
        curlSeconds += curl;
        ratios.push_back(boot / curl);
        state.SetIterationTime(boot);
    }
    double files = static_cast<double>(state.iterations()) * FILE_COUNT;
    state.counters["boot_us_per_file"] = bootSeconds / files * 1e6;
    state.counters["curl_us_per_file"] = curlSeconds / files * 1e6;
    std::sort(ratios.begin(), ratios.end());
    size_t middle = ratios.size() / 2;
    state.counters["ratio"] = ratios.size() % 2 == 1 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    state.SetBytesProcessed(static_cast<int64_t>(files * FILE_SIZE));
}

// Target: ratio <= 2.
void BootDownloadUnthrottled(benchmark::State& state) { MeasureBoot(state, false, 1); }
// Target: ratio <= 3.
void BootDownloadPaced30Sequential(benchmark::State& state) { MeasureBoot(state, true, 1); }
// Target: ratio <= 1.
void BootDownloadPaced30Parallel8(benchmark::State& state) { MeasureBoot(state, true, 8); }

BENCHMARK(BootDownloadUnthrottled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ROUNDS);
BENCHMARK(BootDownloadPaced30Sequential)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ROUNDS);
BENCHMARK(BootDownloadPaced30Parallel8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ROUNDS);

} // namespace

BENCHMARK_MAIN();
