// Raw speed of the machine and of the image loader, without the window.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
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

// A full 65536-byte image with a typical source line on every statement's first byte.
const std::filesystem::path& FullImage() {
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / "tarvix-bench-full.exx";
        std::ofstream out(file, std::ios::binary);
        out << "0000\r\n";
        for (int i = 0; i < 0x10000; ++i) {
            if (i % 4 == 0) {
                out << "10 | LOOP" << i % 100 << ":  LDI 1234, R1    ; load the counter\r\n";
            } else {
                out << "3A | \r\n";
            }
        }
        return file;
    }();
    return path;
}

// The floor a loader cannot beat: read the file and split it into lines.
void BM_ReadAndSplitLines(benchmark::State& bench) {
    std::string text;
    for (auto _ : bench) {
        ReadFileBytes(FullImage(), text);
        std::string_view rest(text);
        std::size_t lines = 0;
        while (!rest.empty()) {
            const std::size_t end = rest.find_first_of("\r\n");
            std::string_view line = rest.substr(0, end);
            benchmark::DoNotOptimize(line);
            ++lines;
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(
                end +
                (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));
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
            bench.SkipWithError("load failed");
            return;
        }
    }
}
BENCHMARK(BM_LoadFullImage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
