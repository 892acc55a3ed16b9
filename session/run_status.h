#pragma once

#include <cstdint>
#include <string>

namespace tarvix {

// What the machine is doing, as the status bar's second section says it.
enum class RunStatus {
    None,          // no program: the section is empty
    Running,       // a continuous run
    Paused,        // waiting at PC: after a load, a step, a pause or a reset
    AtBreakpoint,  // a run stopped before the marked instruction at the address
    Halted,        // a run ended by the HALT at the address
    SteppedBack,   // the last instruction undone, PC back at the address
    NotCompiled,   // a source edited or failed to assemble: nothing to run until it compiles
};

// The section's text, in Italian; address is PC, or the breakpoint's or the HALT's address. Where
// the machine stands still, the instructions executed since the last load or reset follow
// ("... dopo 536 istruzioni"), when there are any.
std::string RunStatusText(RunStatus status, std::uint16_t address, std::uint64_t executed = 0);

}  // namespace tarvix
