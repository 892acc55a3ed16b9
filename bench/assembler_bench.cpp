// How long a large student source takes to assemble, without the file system.
#include <benchmark/benchmark.h>

#include <string>

#include "assembler/assembler.h"

namespace {

// 10000 lines: a loop with labels, arithmetic, branches, calls and byte data.
std::string LargeSource() {
    std::string source = "; generated\r\nSTACK EQU 0F000\r\n";
    // 1000 blocks of ten lines make the 10000 lines. The counter n gives each block its own LOOP,
    // SUB and NEXT labels, so no name is defined twice, and the CALL and JMP refer forward within
    // the block.
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        source += "LOOP" + n + ":  LDI #" + n + ", R1      ; counter\r\n";
        source += "        ADD R1, R2\r\n";
        source += "        DEC R1\r\n";
        source += "        BNZ LOOP" + n + "\r\n";
        source += "        CALL SUB" + n + "\r\n";
        source += "        JMP NEXT" + n + "\r\n";
        source += "SUB" + n + ":   PUSH R3\r\n";
        source += "        POP R3\r\n";
        source += "        RET\r\n";
        source += "NEXT" + n + ":  BYTE 'A', 0E8, #10\r\n";
    }
    return source;
}

void BM_Assemble10000Lines(benchmark::State& bench) {
    const std::string source = LargeSource();
    // Checked once, outside the timed loop, so that a source that fails does not get timed on its
    // error path.
    if (!tarvix::AssembleSource(source).Ok()) {
        bench.SkipWithError("the generated source does not assemble");
        return;
    }
    // Each iteration assembles from scratch. DoNotOptimize keeps the result from being dropped.
    for (auto _ : bench) {
        tarvix::AssemblyResult result = tarvix::AssembleSource(source);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Assemble10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
