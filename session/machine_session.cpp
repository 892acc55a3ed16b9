#include "session/machine_session.h"

#include <chrono>

namespace tarvix {

MachineSession::MachineSession(MachineState& state) : m_state(state) {
    m_machine.SetHistory(&m_history);
}

MachineSession::~MachineSession() = default;

void MachineSession::SetStatus(RunStatus status, std::uint16_t address) {
    m_status = status;
    m_statusAddress = address;
}

LoadResult MachineSession::Load(const std::filesystem::path& image) {
    m_breakpoints.Clear();
    m_history.Clear();
    ResetStartUpRegisters(m_state);
    return LoadExecutableImage(image, m_state, m_listing);
}

void MachineSession::Step() {
    m_halted = false;
    m_machine.Step();
}

bool MachineSession::StepBack() {
    if (!m_machine.StepBack()) {
        return false;
    }
    m_halted = false;
    SetStatus(RunStatus::SteppedBack, m_state.PC);
    return true;
}

MachineSession::SliceEnd MachineSession::RunSlice(std::chrono::milliseconds budget,
                                                  const std::function<void()>& beforeLastStep) {
    const AddressSet& breakpoints = m_breakpoints.Addresses();
    const auto end = std::chrono::steady_clock::now() + budget;
    m_halted = false;
    m_listing.HoldNotices();
    do {
        m_machine.Run(kInstructionsPerLook, &breakpoints);
    } while (m_machine.LastRunEnd() == RunEnd::StepLimit && std::chrono::steady_clock::now() < end);
    m_listing.ReleaseNotices();
    if (m_machine.LastRunEnd() == RunEnd::Halted) {
        return SliceEnd::Halted;
    }
    if (m_machine.LastRunEnd() == RunEnd::StopAddress || breakpoints.Contains(m_state.PC)) {
        return SliceEnd::Breakpoint;
    }
    if (beforeLastStep) {
        beforeLastStep();
    }
    Step();
    return m_halted ? SliceEnd::Halted : SliceEnd::GoOn;
}

void MachineSession::ResetToStart() {
    m_state.PC = m_state.StartAddress;
}

void MachineSession::Close() {
    m_buffers.Clear();
    m_history.Clear();
    m_breakpoints.Clear();
    m_state.R.fill(0);
    ResetStartUpRegisters(m_state);
    m_state.StartAddress = 0;
    m_listing.Clear();
    m_halted = false;
    SetStatus(RunStatus::None, 0);
}

void MachineSession::RebuildListingRow(std::uint16_t address) {
    m_listing.RebuildListingRow(address);
}

void MachineSession::ListingRowRestored(std::uint16_t address) {
    m_listing.RestoreListingRow(address);
}

void MachineSession::HaltExecuted() {
    m_halted = true;
    if (m_haltListener) {
        m_haltListener();
    }
    SetStatus(RunStatus::Halted, m_state.PC);
}

}  // namespace tarvix
