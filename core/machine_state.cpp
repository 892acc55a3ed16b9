/*
 * Defines the start-up register reset, leaving memory, flags and general registers as they were.
 */
#include "core/machine_state.h"

namespace tarvix {

void ResetStartUpRegisters(MachineState& state) {
    state.PC = 0;
    state.IR = 0;
    state.SP = MachineState::kInitialSP;
}

}  // namespace tarvix
