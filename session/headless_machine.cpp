/*
 * Runs a loaded program to a HALT or up to a total step budget on a MachineSession, keeping its
 * own step count and halted flag across calls.
 */
#include "session/headless_machine.h"

#include "core/text.h"

namespace tarvix {

HeadlessMachine::HeadlessMachine(std::string input) {
    ResetStartUpRegisters(*m_state);
    // ToCrLf gives the program its input with CR LF line ends.
    Buffers().SetInput(ToCrLf(input));
}

void HeadlessMachine::Restart(const MachineState& loaded, std::string input) {
    *m_state = loaded;
    Buffers().Clear();
    Buffers().SetOutputSink({});
    Buffers().SetInput(ToCrLf(input));
    m_steps = 0;
    m_halted = false;
}

bool HeadlessMachine::Run(std::uint64_t maxSteps) {
    // m_steps adds up over calls, so maxSteps is a total. For example, after 600 steps, Run(1000)
    // runs at most 400 more, and a machine that has halted runs nothing.
    if (!m_halted && m_steps < maxSteps) {
        const std::uint64_t before = m_session.Executed();
        m_halted = m_session.RunSteps(maxSteps - m_steps) == MachineSession::SliceEnd::Halted;
        m_steps += m_session.Executed() - before;
        Buffers().FlushOutput();
    }
    return m_halted;
}

}  // namespace tarvix
