#include "session/machine_session.h"

#include <chrono>

namespace tarvix {

MachineSession::MachineSession(MachineState& state, Undo undo) : m_state(state) {
    if (undo == Undo::Recorded) {
        m_machine.SetHistory(&m_history);
    }
}

MachineSession::~MachineSession() = default;

void MachineSession::SetStatus(RunStatus status, std::uint16_t address) {
    m_status = status;
    m_statusAddress = address;
}

void MachineSession::StartAfresh() {
    m_breakpoints.Clear();
    m_history.Clear();
    m_executed = 0;
    ResetStartUpRegisters(m_state);
}

LoadResult MachineSession::Load(const std::filesystem::path& image) {
    StartAfresh();
    return LoadExecutableImage(image, m_state, m_listing);
}

LoadResult MachineSession::LoadText(std::string_view image) {
    StartAfresh();
    return LoadImageText(image, m_state, m_listing);
}

void MachineSession::Step() {
    m_halted = false;
    m_machine.Step();
    ++m_executed;
}

bool MachineSession::StepBack() {
    if (!m_machine.StepBack()) {
        return false;
    }
    m_halted = false;
    --m_executed;
    SetStatus(RunStatus::SteppedBack, m_state.PC);
    return true;
}

MachineSession::SliceEnd MachineSession::RunSlice(std::chrono::milliseconds budget,
                                                  const std::function<void()>& beforeLastStep) {
    const auto end = std::chrono::steady_clock::now() + budget;
    SliceEnd slice = SliceEnd::GoOn;
    m_listing.HoldNotices();
    do {
        slice = Run(kInstructionsPerLook);
    } while (slice == SliceEnd::GoOn && std::chrono::steady_clock::now() < end);
    m_listing.ReleaseNotices();
    if (slice != SliceEnd::GoOn) {
        return slice;
    }
    if (m_breakpoints.Addresses().Contains(m_state.PC)) {
        return SliceEnd::Breakpoint;
    }
    if (beforeLastStep) {
        beforeLastStep();
    }
    Step();
    return m_halted ? SliceEnd::Halted : SliceEnd::GoOn;
}

MachineSession::SliceEnd MachineSession::RunSteps(std::uint64_t maxSteps) {
    m_listing.HoldNotices();
    const SliceEnd end = Run(maxSteps);
    m_listing.ReleaseNotices();
    return end;
}

MachineSession::SliceEnd MachineSession::Run(std::uint64_t maxSteps) {
    m_halted = false;
    // Without breakpoints the machine need not look for them before every instruction.
    const AddressSet& breakpoints = m_breakpoints.Addresses();
    m_executed += m_machine.Run(maxSteps, m_breakpoints.Entries().empty() ? nullptr : &breakpoints);
    switch (m_machine.LastRunEnd()) {
        case RunEnd::Halted:
            return SliceEnd::Halted;
        case RunEnd::StopAddress:
            return SliceEnd::Breakpoint;
        case RunEnd::StepLimit:
            break;
    }
    return SliceEnd::GoOn;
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
    m_executed = 0;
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
