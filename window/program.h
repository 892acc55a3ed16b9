#pragma once

#include <memory>

#include "core/machine_state.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/dlgaddrinput.h"
#include "dialogs/dlgstringa.h"
#include "dialogs/msg.h"
#include "window/main_form.h"

namespace tarvix {

// The whole program as it starts: the one machine state, then the windows in their order, the
// four dialogs before the main window that is handed them. Members are made in the order they are
// declared. The program entry, the window tests, the benchmark and the screenshot tool all start
// the program through this one place.
struct TarvixProgram {
    TarvixProgram() = default;
    TarvixProgram(const TarvixProgram&) = delete;
    TarvixProgram& operator=(const TarvixProgram&) = delete;

    // 64 KiB of memory: kept off the stack.
    std::unique_ptr<MachineState> machineState = std::make_unique<MachineState>();
    MachineState& state = *machineState;
    TAddrInput addrInput;
    TDlgMsg dlgMsg;
    TInputStringa inputStringa;
    TAbout about;
    TMainForm form{state, {addrInput, dlgMsg, inputStringa, about}};
};

}  // namespace tarvix
