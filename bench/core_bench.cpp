// Raw speed of the machine and of the image loader, without the window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

#include "core/address_set.h"
#include "core/history.h"
#include "core/machine.h"
#include "core/string_buffers.h"
#include "image/image_loader.h"
#include "runner/runner.h"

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

// The core alone on a loop of bench/data, with the core's plain string buffers passing the
// output on a line at a time, and an observer that notes each byte written with one store: a
// runner that passes rows and lines on without keeping them.
class LoopMachine : public MachineObserver {
public:
    explicit LoopMachine(std::string input = {})
        : m_buffers(std::move(input)), m_io(m_state, m_buffers), m_machine(m_state, m_io, *this) {
        ResetStartUpRegisters(m_state);
        m_buffers.SetOutputSink([this](std::string_view line) { m_passedOn += line.size(); });
    }
    bool Load(const std::string& image) {
        return LoadExecutableImage(image, m_state, m_listing).Ok();
    }
    Machine& Core() { return m_machine; }
    ExecutionHistory& History() { return m_history; }
    void Record() { m_machine.SetHistory(&m_history); }

    void RebuildListingRow(std::uint16_t address) override { m_written[address] = true; }
    void HaltExecuted() override {}

private:
    MachineState m_state;
    MemoryListing m_listing;
    std::array<bool, MachineState::kMemorySize> m_written{};
    std::size_t m_passedOn = 0;
    StringBuffers m_buffers;
    IoChannel m_io;
    Machine m_machine;
    ExecutionHistory m_history;
};

// The three loops of bench/data, for the host instructions per simulated instruction that
// callgrind counts (bench/README.md): ten million instructions of each in one Run, without a
// history. The echo loop reads a long text, five instructions a character.
constexpr std::uint64_t kCoreLoopSteps = 10'000'000;
constexpr const char* kLoops[] = {"register_loop", "memory_loop", "io_loop"};

std::string EchoInput() {
    std::string text;
    for (int line = 0; text.size() < 2 * kCoreLoopSteps / 5 + 1000; ++line) {
        text +=
            "The quick brown fox jumps over the lazy dog, line " + std::to_string(line) + "\r\n";
    }
    return text;
}

void BM_CoreLoop(benchmark::State& bench) {
    const std::string image =
        std::string(TARVIX_BENCH_DATA) + "/" + kLoops[bench.range(0)] + ".exx";
    const std::string input = bench.range(0) == 2 ? EchoInput() : std::string();
    std::uint64_t executed = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto machine = std::make_unique<LoopMachine>(input);
        if (!machine->Load(image)) {
            bench.SkipWithError("cannot load the loop's image");
            return;
        }
        bench.ResumeTiming();
        executed += machine->Core().Run(kCoreLoopSteps);
    }
    bench.counters["sim_instr_per_s"] =
        benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoreLoop)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The machine as the window drives it, on the register loop: one Run without stop addresses
// (Arg 0), one Run that checks a set of them before every instruction (Arg 1), and Runs of 4096
// instructions one after another, as the window's time slices call it (Arg 2). The set holds
// addresses the loop never reaches, so every variant runs the whole loop.

void BM_RegisterLoopStops(benchmark::State& bench) {
    const std::string image = std::string(TARVIX_BENCH_DATA) + "/register_loop.exx";
    AddressSet stops;
    for (std::uint16_t address : {0x0100, 0x8000, 0xF000, 0xFFFF}) {
        stops.Insert(address);
    }
    std::uint64_t executed = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto machine = std::make_unique<LoopMachine>();
        if (!machine->Load(image)) {
            bench.SkipWithError("cannot load register_loop.exx");
            return;
        }
        bench.ResumeTiming();
        Machine& core = machine->Core();
        switch (bench.range(0)) {
            case 0:
                executed += core.Run(100'000'000);
                break;
            case 1:
                executed += core.Run(100'000'000, &stops);
                break;
            default:
                do {
                    executed += core.Run(4096, &stops);
                } while (core.LastRunEnd() == RunEnd::StepLimit);
                break;
        }
    }
    bench.counters["sim_instr_per_s"] =
        benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RegisterLoopStops)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What keeping a history for stepping back costs a run at full speed: the register loop and the
// memory loop (7 bytes written every 11 instructions), each without a history (second Arg 0) and
// with the window's (1), run as the window runs them.
constexpr std::uint64_t kHistoryRun = 25'000'000;

// As the window runs at full speed: 4096 instructions a call.
std::uint64_t RunInSlices(Machine& core, std::uint64_t count) {
    std::uint64_t executed = 0;
    while (executed < count) {
        executed += core.Run(std::min<std::uint64_t>(4096, count - executed));
    }
    return executed;
}

// The register loop (LOOP 0) or the memory loop (1), loaded, with the window's history or none;
// null, the benchmark told why, when the image is missing.
std::unique_ptr<LoopMachine> LoadLoop(benchmark::State& bench, bool record) {
    const std::string image = std::string(TARVIX_BENCH_DATA) +
                              (bench.range(0) == 0 ? "/register_loop.exx" : "/memory_loop.exx");
    auto machine = std::make_unique<LoopMachine>();
    if (!machine->Load(image)) {
        bench.SkipWithError("cannot load the loop's image");
        return nullptr;
    }
    if (record) {
        machine->Record();
    }
    return machine;
}

void BM_History(benchmark::State& bench) {
    std::uint64_t executed = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        const auto machine = LoadLoop(bench, bench.range(1) != 0);
        if (machine == nullptr) {
            return;
        }
        bench.ResumeTiming();
        executed += RunInSlices(machine->Core(), kHistoryRun);
    }
    bench.counters["sim_instr_per_s"] =
        benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_History)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

#if defined(__linux__)
// Pages the process has touched for the first time, and its resident memory.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}
#else
long PageFaults() {
    return 0;
}
double ResidentMegabytes() {
    return 0;
}
#endif

// The first step back after a long run at full speed, which replays the newest logged
// instructions into records; with the page faults, the resident memory and the history's bytes
// it adds.
void BM_FirstStepBack(benchmark::State& bench) {
    long faults = 0;
    double resident = 0;
    double historyBytes = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        const auto machine = LoadLoop(bench, true);
        if (machine == nullptr) {
            return;
        }
        RunInSlices(machine->Core(), kHistoryRun);
        const long faultsBefore = PageFaults();
        const double residentBefore = ResidentMegabytes();
        const double bytesBefore = static_cast<double>(machine->History().MemoryBytes());
        bench.ResumeTiming();
        benchmark::DoNotOptimize(machine->Core().StepBack());
        bench.PauseTiming();
        faults += PageFaults() - faultsBefore;
        resident += ResidentMegabytes() - residentBefore;
        historyBytes += static_cast<double>(machine->History().MemoryBytes()) - bytesBefore;
        bench.ResumeTiming();
    }
    const auto perStep = [&](double total) {
        return benchmark::Counter(total / static_cast<double>(bench.iterations()));
    };
    bench.counters["page_faults"] = perStep(static_cast<double>(faults));
    bench.counters["resident_MB_added"] = perStep(resident);
    bench.counters["history_MB_added"] = perStep(historyBytes / 1e6);
}
// Each iteration first runs 25 million instructions outside the timing.
BENCHMARK(BM_FirstStepBack)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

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
