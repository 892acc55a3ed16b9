#include "session/run_status.h"

#include "core/hex_text.h"

namespace tarvix {

std::string RunStatusText(RunStatus status, std::uint16_t address) {
    const std::string at = HexDigits(address, 4);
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
    return {};
}

}  // namespace tarvix
