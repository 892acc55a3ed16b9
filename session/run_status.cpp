/*
 * Builds the Italian status-bar text for each RunStatus, joining a fixed phrase with the address
 * as four hexadecimal digits and, when any ran, the count of instructions executed.
 */
#include "session/run_status.h"

#include "core/hex_text.h"

namespace tarvix {

namespace {

// Empty for 0, so a fresh load reads "In pausa a 0010"; 1 takes the singular, e.g. " dopo 1
// istruzione".
std::string Count(std::uint64_t executed) {
    if (executed == 0) {
        return {};
    }
    return " dopo " + std::to_string(executed) + (executed == 1 ? " istruzione" : " istruzioni");
}

}  // namespace

std::string RunStatusText(RunStatus status, std::uint16_t address, std::uint64_t executed) {
    const std::string at = HexDigits(address, 4) + Count(executed);
    switch (status) {
        case RunStatus::None:
            return {};
        case RunStatus::Running:
            return "In esecuzione";
        case RunStatus::Paused:
            return "In pausa a " + at;
        case RunStatus::AtBreakpoint:
            return "Fermo al breakpoint a " + at;
        case RunStatus::Halted:
            return "Terminato dall'HALT a " + at;
        case RunStatus::NotCompiled:
            return "Da compilare (F5)";
        case RunStatus::SteppedBack:
            return "Tornato indietro a " + at;
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace tarvix
