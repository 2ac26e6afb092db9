// Round trip of a 32-byte frame from a script through the echo server and back to the script: the
// script sends with NetGameMgr:SendMessage, the frame loop runs unthrottled with its dispatch every
// frame, and the round trip ends when network.onmessage has the reply. Beside it, a bare Asio client
// writing the same frame to the same server and reading the reply with blocking calls. Reports the
// median and 99th percentile in microseconds of both; ratio = host median / bare median. Target:
// ratio <= 3.
#include "NetBenchHost.h"
#include "host/net/MessageFraming.h"
#include "tools/EchoServer.h"

#include <asio.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int ROUND_TRIPS = 5000;

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())));
    return samples[index];
}

void NetLatency(benchmark::State& state) {
    skiff::tools::EchoServer server;
    skiff::bench::Require(server.Start().Ok(), "the echo server does not start");
    skiff::bench::NetBenchHost host("replies = 0\n"
                                    "network = {}\n"
                                    "function network.onmessage(bytes) replies = replies + 1 end\n"
                                    "function network.onconnected() connected = 1 end\n"
                                    "local payload = string.rep('p', 32)\n"
                                    "function ping()\n"
                                    "  local buffer = ByteBuffer.New() buffer:WriteBuffer(payload)\n"
                                    "  MgrUtil.GetNetGameMgr():SendMessage(buffer)\n"
                                    "end\n");
    host.net->Connect("127.0.0.1", server.Port());
    for (int i = 0; i < 100000 && host.Global("connected") == 0; ++i) {
        host.app.Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    skiff::bench::Require(host.Global("connected") != 0, "the host did not connect");
    auto ping = host.state->GetFunction("ping");

    asio::io_context io;
    asio::ip::tcp::socket bare(io);
    bare.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(server.Port())));
    bare.set_option(asio::ip::tcp::no_delay(true));
    const std::vector<uint8_t> frame = skiff::host::BuildFrame(std::vector<uint8_t>(32, 'p'));
    std::vector<uint8_t> reply(frame.size());

    std::vector<double> hostSamples, bareSamples;
    for (auto _ : state) {
        hostSamples.clear();
        bareSamples.clear();
        double replies = host.Global("replies");
        for (int i = 0; i < ROUND_TRIPS; ++i) {
            auto start = SteadyClock::now();
            skiff::bench::Require(ping.Call().Called(), "ping failed");
            replies += 1;
            while (host.Global("replies") < replies) host.app.Frame();
            hostSamples.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());

            start = SteadyClock::now();
            asio::write(bare, asio::buffer(frame));
            asio::read(bare, asio::buffer(reply));
            bareSamples.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
        }
    }
    double hostMedian = Percentile(hostSamples, 0.5), bareMedian = Percentile(bareSamples, 0.5);
    state.counters["host_median_us"] = hostMedian;
    state.counters["host_p99_us"] = Percentile(hostSamples, 0.99);
    state.counters["bare_median_us"] = bareMedian;
    state.counters["bare_p99_us"] = Percentile(bareSamples, 0.99);
    state.counters["ratio"] = bareMedian > 0 ? hostMedian / bareMedian : 0;
    ping.Release();
    host.net->Disconnect();
}
BENCHMARK(NetLatency)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
