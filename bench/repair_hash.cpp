// The comparison after a repair (no cached list): 2,000 cached files of 512 KB each are all hashed, beside
// `md5sum` hashing the same files as a child process. The host hashes on one thread per core ahead of the
// ordered pass; the download list must equal the one of a single thread, in the same order.
// ratio = host time per file / md5sum time per file.
#include "host/boot/VersionCompare.h"
#include "host/boot/VersionFile.h"
#include "host/boot/WorkerPool.h"

#include "BenchRatio.h"
#include "engine/crypto/Digest.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// Handed to posix_spawnp so that the child gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int FILES = 2'000;
// 2,000 files of 524,288 bytes make 1,048,576,000 bytes, so the temporary folder needs about 1 GB
// of disk.
constexpr size_t FILE_SIZE = 512 * 1024;

// Owns a temporary folder with the cached files and the matching remote list. Any failure while
// building returns early with ready still false, so callers must test it before using the rest.
class Fixture {
public:
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "skiff-bench-repair-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy. If it
        // fails, folder stays empty and the destructor removes nothing.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) return;
        folder = buffer.data();
        // The fixed seed gives the same file contents in every run.
        std::mt19937_64 random(7);
        std::vector<uint64_t> words(FILE_SIZE / sizeof(uint64_t));
        for (int i = 0; i < FILES; ++i) {
            for (auto& word : words) word = random();
            std::string name = "res_" + std::to_string(i) + ".u3dres";
            auto bytes = std::string_view(reinterpret_cast<const char*>(words.data()), FILE_SIZE);
            int descriptor = ::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            // A short write counts as a failure too, since the file would no longer match its
            // listed size and hash.
            if (descriptor < 0 || ::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                return;
            ::close(descriptor);
            // Every 97th file differs from the remote list and must be downloaded.
            std::string hash = i % 97 == 0 ? std::string(32, 'e') : skiff::engine::Md5Hex(bytes);
            // One line per file as name|hash|size. The first is res_0.u3dres, 32 times the letter
            // e, then 524288.
            remoteText += name + "|" + hash + "|" + std::to_string(FILE_SIZE) + "\n";
            paths.push_back((folder / name).string());
        }
        ready = skiff::host::DecodeVersionFile(remoteText, remote).Ok();
    }
    ~Fixture() {
        // The error_code form of remove_all reports failure without a filesystem exception, which
        // must not leave a destructor.
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    // Hashes all the files in one child process and waits for it, so the time includes starting
    // the process. Returns true only when the child ran and exited with 0.
    bool RunMd5sum() {
        std::vector<char*> argv;
        std::string program = "md5sum";
        argv.push_back(program.data());
        // The argument array borrows its pointers from paths and program, so neither may change
        // before the spawn. The null entry ends the array.
        for (auto& path : paths) argv.push_back(path.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's output is discarded, so printing 2,000 lines to a terminal doesn't count
        // against it.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        int spawned = posix_spawnp(&child, "md5sum", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawnp returns an error number directly, with 0 for success. There is no child to
        // wait for otherwise.
        if (spawned != 0) return false;
        int status = 0;
        if (waitpid(child, &status, 0) != child) return false;
        // The exit code only has a meaning if the child exited normally, so that is tested first.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    fs::path folder;
    std::string remoteText;
    skiff::host::VersionList remote;
    std::vector<std::string> paths;
    bool ready = false;
};

void BM_RepairHashVersusMd5sum(benchmark::State& state) {
    Fixture fixture;
    if (!fixture.ready) {
        state.SkipWithError("cannot build the cache folder");
        return;
    }
    skiff::host::CompareOptions options;
    options.cachePath = fixture.folder.string() + "/";
    const skiff::host::VersionList noCachedList;

    skiff::host::CompareOptions single = options;
    single.threads = 1;
    std::vector<std::string> expected;
    // Indices 0, 97, up to 1940 differ, which is 21 files. The rounded-up division agrees: (2000 +
    // 96) / 97 = 21. This list is the reference for the threaded runs.
    if (!skiff::host::CompareVersionFile(single, noCachedList, fixture.remote, expected).Ok() ||
        expected.size() != (FILES + 96) / 97) {
        state.SkipWithError("the single-thread comparison went wrong");
        return;
    }

    // Both flags gather results over all rounds and are reported after the timing. The &= still
    // evaluates its right side once a flag is false, so every round does the full work.
    bool same = true, md5sumOk = true;
    skiff::bench::MeasureRatio(
        state, FILES,
        [&] {
            // A new list each round, so one round's downloads don't carry into the next
            // comparison.
            std::vector<std::string> files;
            same &=
                skiff::host::CompareVersionFile(options, noCachedList, fixture.remote, files).Ok() && files == expected;
        },
        [&] { md5sumOk &= fixture.RunMd5sum(); });
    if (!md5sumOk) state.SkipWithError("md5sum failed");
    if (!same) state.SkipWithError("the threaded comparison differs from the single-thread one");
    unsigned cores = skiff::host::CoreCount();
    state.counters["cores"] = cores;
    // The target shrinks with the core count: 8 cores give 1 / 4.8, about 0.21 of md5sum's time.
    state.counters["target_ratio"] = 1.0 / (0.6 * cores);
    // Widened to 64 bits before multiplying, as five iterations already come to 5,242,880,000
    // bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILES * static_cast<int64_t>(FILE_SIZE));
}

BENCHMARK(BM_RepairHashVersusMd5sum)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
