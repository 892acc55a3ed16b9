// Raw speed of the machine and of the image loader, without the window.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "image/image_loader.h"
#include "tools/tarvix-run/runner.h"

#ifndef TARVIX_BENCH_DATA
#define TARVIX_BENCH_DATA "bench/data"
#endif

namespace {

using namespace tarvix;

// A loop of register arithmetic: ADD, XOR, SHL, SUB, DEC and BNZ, about 25 million instructions.
void BM_RegisterLoop(benchmark::State& bench) {
    const std::string image = std::string(TARVIX_BENCH_DATA) + "/register_loop.exx";
    std::uint64_t executed = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto machine = std::make_unique<HeadlessMachine>("");
        if (!LoadExecutableImage(image, machine->State(), machine->Listing()).Ok()) {
            bench.SkipWithError("cannot load register_loop.exx");
            return;
        }
        bench.ResumeTiming();
        machine->Run(100'000'000);
        executed += machine->Steps();
    }
    bench.counters["sim_instr_per_s"] =
        benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RegisterLoop)->Unit(benchmark::kMillisecond);

// A full 65536-byte image with a typical source line on every fourth byte, written by
// bench/make_images.sh; the callgrind figures in bench/README.md use the same file.
const std::string& FullImage() {
    static const std::string path = std::string(TARVIX_BENCH_DATA) + "/full_image.exx";
    return path;
}

// The floor a loader cannot beat, in this process and on the same bytes: read the file and split
// it into lines with memchr, a CR before the LF cut off.
void BM_ReadAndSplitLines(benchmark::State& bench) {
    std::string text;
    for (auto _ : bench) {
        if (!ReadFileBytes(FullImage(), text)) {
            bench.SkipWithError("no bench/data/full_image.exx: run bench/make_images.sh");
            return;
        }
        const char* pos = text.data();
        const char* const end = pos + text.size();
        std::size_t lines = 0;
        while (pos < end) {
            const void* found = std::memchr(pos, '\n', static_cast<std::size_t>(end - pos));
            const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
            std::string_view line(pos, static_cast<std::size_t>(stop - pos));
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            benchmark::DoNotOptimize(line);
            ++lines;
            pos = stop + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMicrosecond);

void BM_LoadFullImage(benchmark::State& bench) {
    auto state = std::make_unique<MachineState>();
    MemoryListing listing;
    for (auto _ : bench) {
        if (!LoadExecutableImage(FullImage(), *state, listing).Ok()) {
            bench.SkipWithError("cannot load bench/data/full_image.exx: run bench/make_images.sh");
            return;
        }
    }
}
BENCHMARK(BM_LoadFullImage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
