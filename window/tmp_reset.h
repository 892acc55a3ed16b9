#pragma once
// TEMPORARY until core has it.
#include "core/machine_state.h"
namespace tarvix {
inline void ResetStartUpRegisters(MachineState& state) {
    state.PC = 0;
    state.IR = 0;
    state.SP = MachineState::kInitialSP;
}
}  // namespace tarvix
