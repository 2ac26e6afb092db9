// Time per message of 1,000,000 frames with 32-byte payloads sent by a loopback server, received by the
// socket client, queued, and delivered by the frame loop (unthrottled) to a Lua network.onmessage, beside
// a bare Asio read loop in the same program that only cuts the frames (the floor). Both receive the
// same bytes from the same kind of server, which writes its frames in 64 KiB pieces as a buffering game
// server does. ratio = host time per message / bare read loop's. Target: ratio <= 2.
#include "BenchRatio.h"
#include "NetBenchHost.h"
#include "host/net/MessageFraming.h"

#include <asio.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int FRAMES = 1'000'000;
constexpr size_t PAYLOAD = 32;
constexpr size_t WRITE = 64 * 1024;

// Sends the whole stream of frames on its connection each time it is told to.
class FrameSender {
public:
    explicit FrameSender(const std::vector<uint8_t>& stream)
        : mStream(stream), mAcceptor(mIo, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}
    ~FrameSender() {
        {
            std::lock_guard lock(mMutex);
            mQuit = true;
        }
        mWake.notify_all();
        if (mThread.joinable()) mThread.join();
    }
    int Port() const { return mAcceptor.local_endpoint().port(); }
    // Accepts the one connection on its own thread, then sends on every Send().
    void Serve() {
        mThread = std::thread([this] {
            asio::ip::tcp::socket socket(mIo);
            mAcceptor.accept(socket);
            socket.set_option(asio::ip::tcp::no_delay(true));
            std::unique_lock lock(mMutex);
            for (;;) {
                mWake.wait(lock, [this] { return mQuit || mRounds > 0; });
                if (mQuit) return;
                --mRounds;
                lock.unlock();
                for (size_t at = 0; at < mStream.size(); at += WRITE)
                    asio::write(socket, asio::buffer(mStream.data() + at, std::min(WRITE, mStream.size() - at)));
                lock.lock();
            }
        });
    }
    void Send() {
        {
            std::lock_guard lock(mMutex);
            ++mRounds;
        }
        mWake.notify_all();
    }

private:
    const std::vector<uint8_t>& mStream;
    asio::io_context mIo;
    asio::ip::tcp::acceptor mAcceptor;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mWake;
    int mRounds = 0;
    bool mQuit = false;
};

std::vector<uint8_t> Stream() {
    std::vector<uint8_t> stream;
    stream.reserve(FRAMES * (PAYLOAD + 2));
    std::vector<uint8_t> payload(PAYLOAD);
    for (int i = 0; i < FRAMES; ++i) {
        payload[0] = static_cast<uint8_t>(i);
        skiff::host::AppendFrame(stream, payload);
    }
    return stream;
}

void NetThroughput(benchmark::State& state) {
    static const std::vector<uint8_t> stream = Stream();
    skiff::bench::NetBenchHost host("received = 0\n"
                                    "network = {}\n"
                                    "function network.onmessage(bytes) received = received + 1 end\n"
                                    "function network.onconnected() connected = 1 end\n");
    FrameSender toHost(stream), toBare(stream);
    toHost.Serve();
    toBare.Serve();

    host.net->Connect("127.0.0.1", toHost.Port());
    for (int i = 0; i < 100000 && host.Global("connected") == 0; ++i) {
        host.app.Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    skiff::bench::Require(host.Global("connected") != 0, "the host did not connect");

    asio::io_context io;
    asio::ip::tcp::socket bare(io);
    bare.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(toBare.Port())));
    std::vector<uint8_t> pending;
    std::array<uint8_t, skiff::host::SocketClient::MAX_READ> read{};

    double target = 0;
    skiff::bench::MeasureRatio(
        state, FRAMES,
        [&] {
            target += FRAMES;
            toHost.Send();
            while (host.Global("received") < target) host.app.Frame();
        },
        [&] {
            toBare.Send();
            // The floor: read and cut frames, nothing else.
            int frames = 0;
            while (frames < FRAMES) {
                size_t count = bare.read_some(asio::buffer(read));
                pending.insert(pending.end(), read.begin(), read.begin() + static_cast<std::ptrdiff_t>(count));
                size_t at = 0;
                while (pending.size() - at > 2) {
                    size_t length = (size_t{pending[at]} << 8) | pending[at + 1];
                    if (pending.size() - at - 2 < length) break;
                    at += 2 + length;
                    ++frames;
                }
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
            }
        });
    host.net->Disconnect();
}
BENCHMARK(NetThroughput)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
