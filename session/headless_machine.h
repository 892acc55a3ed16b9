#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/machine_state.h"
#include "image/memory_listing.h"
#include "session/machine_session.h"

namespace tarvix {

// A machine with its listing, started as the window leaves it after a successful assembly: the
// machine session every front end runs on, without a history (a runner never steps back).
class HeadlessMachine {
public:
    explicit HeadlessMachine(std::string input);

    MachineState& State() { return *m_state; }
    MemoryListing& Listing() { return m_session.Listing(); }
    SessionBuffers& Buffers() { return m_session.Buffers(); }

    // Starts again on a copy of loaded with input in the buffer, as a new machine given that state
    // would, without allocating one: the grader runs every test of a worker on one machine.
    void Restart(const MachineState& loaded, std::string input);

    // Runs until the first Halt or until maxSteps instructions in all; returns whether it halted.
    // Output waiting for a sink is passed on before it returns.
    bool Run(std::uint64_t maxSteps);
    std::uint64_t Steps() const { return m_steps; }
    bool Halted() const { return m_halted; }

    // Passes the program's output on as it comes, a line at a time, and still keeps all of it
    // for Output(): the runner shows it live and puts it in the state file too.
    void SetOutputSink(std::function<void(std::string_view)> sink) {
        Buffers().SetOutputSink(std::move(sink));
    }
    // Everything the program has written so far.
    std::string_view Output() { return Buffers().Output(); }

private:
    // 64 KiB of memory: kept off the stack.
    std::unique_ptr<MachineState> m_state = std::make_unique<MachineState>();
    MachineSession m_session{*m_state, MachineSession::Undo::Off};
    std::uint64_t m_steps = 0;
    bool m_halted = false;
};

}  // namespace tarvix
