// Downloading 500 files of 64 KB one after another from a local content server: web requests streamed
// to files, beside the curl command line tool fetching the same URLs in one run over one connection.
// ratio = host time per file / curl time per file: the median over rounds that run both back to back, so a
// burst of load on a shared machine skews one round rather than the figure.
#include "engine/io/WebRequest.h"
#include "tools/ContentServer.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; RunCurl passes it on so that curl runs with the
// benchmark's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using skiff::engine::WebRequest;

constexpr int FILE_COUNT = 500;
constexpr size_t FILE_SIZE = 64 * 1024;

// Pads the index with zeros to three digits, so 7 gives files/007.u3dres. The index must stay
// below 1000: a longer number would make 3 - number.size() wrap round to a huge size.
std::string FileName(int index) {
    std::string number = std::to_string(index);
    return "files/" + std::string(3 - number.size(), '0') + number + ".u3dres";
}

// Holds what both sides share: the server, and a temporary folder with one subfolder of results
// per side and curl's list of URLs. Each round writes to the same output paths again.
class Fixture {
public:
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "skiff-bench-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, null-terminated
        // copy. If it fails, folder stays empty and started becomes false.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) folder = buffer.data();
        for (int i = 0; i < FILE_COUNT; ++i) {
            std::string bytes(FILE_SIZE, '\0');
            // The index shifts the pattern, so neighbouring files differ: file 0 begins 0, 31, 62
            // and file 1 begins 1, 32, 63.
            for (size_t b = 0; b < FILE_SIZE; ++b)
                bytes[b] = static_cast<char>((b * 31 + static_cast<size_t>(i)) & 0xff);
            server.SetFile(FileName(i), std::move(bytes));
        }
        started = server.Start(0, "127.0.0.1").Ok() && !folder.empty();
        fs::create_directories(folder / "host");
        fs::create_directories(folder / "curl");
        // curl pairs the url and output lines in order, which lets one run fetch all the files.
        std::ofstream config(folder / "curl.config");
        for (int i = 0; i < FILE_COUNT; ++i) {
            config << "url = \"" << server.Url(FileName(i)) << "\"\n";
            config << "output = \"" << (folder / "curl" / std::to_string(i)).string() << "\"\n";
        }
    }
    ~Fixture() {
        server.Stop();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Returns false when any download failed.
    bool RunHost() {
        for (int i = 0; i < FILE_COUNT; ++i) {
            auto request = WebRequest::Download(server.Url(FileName(i)), folder / "host" / std::to_string(i));
            // Waiting before the next request is made keeps the downloads strictly one after
            // another; one that is not done within 30 seconds fails the whole run.
            if (!request.Wait(std::chrono::seconds(30)) || request.Failed()) return false;
        }
        return true;
    }

    bool RunCurl() {
        std::string config = (folder / "curl.config").string();
        std::vector<std::string> args{"curl", "--silent", "--show-error", "--fail", "--config", config};
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which must stay unchanged until the spawn;
        // the null entry marks the end of the list.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
        int status = 0;
        if (waitpid(child, &status, 0) != child) return false;
        // The exit code means something only if curl ended by itself, so an end by signal counts
        // as failure.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Judges by size: on an error file_size returns the largest possible value, so a missing file
    // gives false instead of an exception.
    bool SameContent(int index) const {
        auto host = folder / "host" / std::to_string(index);
        auto curl = folder / "curl" / std::to_string(index);
        std::error_code error;
        return fs::file_size(host, error) == FILE_SIZE && fs::file_size(curl, error) == FILE_SIZE;
    }

    skiff::tools::ContentServer server;
    fs::path folder;
    bool started = false;
};

void BM_Download500Files64KB(benchmark::State& state) {
    Fixture fixture;
    if (!fixture.started) {
        state.SkipWithError("cannot start the content server");
        return;
    }
    double hostSeconds = 0;
    double curlSeconds = 0;
    std::vector<double> ratios;
    bool hostFirst = true;
    for (auto _ : state) {
        double host = 0;
        double curl = 0;
        for (int pass = 0; pass < 2; ++pass) {
            // With hostFirst true, pass 0 runs the host and pass 1 curl; with it false the order
            // is reversed. Swapping every round keeps either side from always gaining by going
            // second.
            bool runHost = (pass == 0) == hostFirst;
            auto start = Clock::now();
            bool ok = runHost ? fixture.RunHost() : fixture.RunCurl();
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!ok) {
                state.SkipWithError(runHost ? "a web request failed" : "curl failed");
                return;
            }
            (runHost ? host : curl) = seconds;
        }
        hostFirst = !hostFirst;
        hostSeconds += host;
        curlSeconds += curl;
        ratios.push_back(host / curl);
        // Only the host's seconds become the reported time; curl's show up in the counters.
        state.SetIterationTime(host);
    }
    if (!fixture.SameContent(0) || !fixture.SameContent(FILE_COUNT - 1)) {
        state.SkipWithError("downloaded files are incomplete");
        return;
    }
    double files = static_cast<double>(state.iterations()) * FILE_COUNT;
    state.counters["host_us_per_file"] = hostSeconds / files * 1e6;
    state.counters["curl_us_per_file"] = curlSeconds / files * 1e6;
    std::sort(ratios.begin(), ratios.end());
    size_t middle = ratios.size() / 2;
    // The median needs the sorted ratios: 15 rounds take element 7, while an even number averages
    // the two in the middle.
    state.counters["ratio"] = ratios.size() % 2 == 1 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    state.SetBytesProcessed(static_cast<int64_t>(files * FILE_SIZE));
}

BENCHMARK(BM_Download500Files64KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

BENCHMARK_MAIN();
