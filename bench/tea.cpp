// Tea.Encode of 1 MB (copy, padding, every block enciphered) against the raw block function looped over
// the same bytes in place: the cost of the buffer handling around the cipher. Target: ratio <= 1.25.
#include "BenchRatio.h"

#include "host/sdk/Tea.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using skiff::host::Tea;

constexpr size_t MEGABYTE = 1 << 20;

void TeaEncode(benchmark::State& state) {
    std::vector<uint8_t> plain(MEGABYTE);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 131 + 7);
    const std::vector<uint8_t> key = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
    Tea tea;
    tea.SetKey(key);
    std::vector<uint8_t> raw = plain;
    skiff::bench::MeasureRatio(
        state, 1.0, [&] { benchmark::DoNotOptimize(tea.Encode(plain, 0, static_cast<int>(plain.size())).data()); },
        [&] {
            for (size_t at = 0; at < raw.size(); at += Tea::BLOCK_SIZE) Tea::_TeaEncrypt(raw.data(), at, key.data());
            benchmark::DoNotOptimize(raw.data());
        });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MEGABYTE));
}

BENCHMARK(TeaEncode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
