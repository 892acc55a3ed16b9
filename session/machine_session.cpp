/*
 * Drives a machine over a shared MachineState for front ends: loading, stepping, running in
 * batches or time slices, stepping back, editing registers and memory, and keeping a status. Every
 * run goes through Run, which gives the machine a set of stop addresses built by Stops from the
 * breakpoints and the current goal, then decides at each stop whether the goal or a breakpoint was
 * reached. RunSlice and RunSteps wrap Run and hold listing notices until it ends. m_position
 * counts the steps taken and links edit records to the history, so StepBack undoes an edit only
 * when it was made at the current position and otherwise undoes a step of the machine.
 */
#include "session/machine_session.h"

#include <algorithm>
#include <chrono>

#include "core/hex_text.h"
#include "core/instruction_set.h"

namespace tarvix {

MachineSession::MachineSession(MachineState& state, Undo undo) : m_state(state) {
    // With Undo off, the machine is given no history to record into.
    if (undo == Undo::Recorded) {
        m_machine.SetHistory(&m_history);
    }
}

MachineSession::~MachineSession() = default;

void MachineSession::SetStatus(RunStatus status, std::uint16_t address) {
    m_status = status;
    m_statusAddress = address;
}

namespace {

constexpr auto kCall = static_cast<std::uint8_t>(Opcode::Call);
constexpr auto kReturn = static_cast<std::uint8_t>(Opcode::Return);

// The operation of the instruction at address: its word's second byte.
std::uint8_t OperationAt(const MachineState& state, std::uint16_t address) {
    // The cast wraps address + 1 at FFFF back to 0000.
    return state.Memory[static_cast<std::uint16_t>(address + 1)];
}

}  // namespace

// Stepping over a CALL targets the address after the call together with the current SP. A deeper
// call in a recursion that returns to the same address has a lower SP, so it does not count as the
// goal.
MachineSession::RunGoal MachineSession::StepOverGoal() const {
    if (OperationAt(m_state, m_state.PC) != kCall) {
        return {};
    }
    return {RunGoal::Kind::ReturnFromCall,
            static_cast<std::uint16_t>(m_state.PC + InstructionLength(kCall)), m_state.SP};
}

MachineSession::RunGoal MachineSession::StepOutGoal() const {
    return {RunGoal::Kind::LeaveSubroutine, 0, 0};
}

bool MachineSession::AtGoal() const {
    switch (m_goal.kind) {
        case RunGoal::Kind::None:
            return false;
        case RunGoal::Kind::ReturnFromCall:
            return m_state.PC == m_goal.address && m_state.SP == m_goal.sp;
        case RunGoal::Kind::LeaveSubroutine:
            // Step adds one to m_callDepth for each CALL and subtracts one for each RET. A
            // negative depth means a RET was run at the starting level.
            return m_callDepth < 0;
        case RunGoal::Kind::Address:
            return m_state.PC == m_goal.address;
    }
    // This is reached only for a kind value outside the enumerators.
    return false;
}

// Returns null when there are no breakpoints and no goal, so the machine runs without checking
// addresses. m_stops is a member, so the pointer returned for the goal cases stays valid after the
// call.
const AddressSet* MachineSession::Stops() {
    const bool breakpoints = !m_breakpoints.Entries().empty();
    switch (m_goal.kind) {
        case RunGoal::Kind::None:
            return breakpoints ? &m_breakpoints.Addresses() : nullptr;
        case RunGoal::Kind::ReturnFromCall:
        case RunGoal::Kind::Address:
            m_stops = m_breakpoints.Addresses();
            m_stops.Insert(m_goal.address);
            return &m_stops;
        case RunGoal::Kind::LeaveSubroutine:
            // Before every CALL and RET, which Step counts. A byte of data that looks like one
            // only costs a look.
            m_stops = m_breakpoints.Addresses();
            // A uint32_t counter is used because a uint16_t one would wrap at FFFF and never reach
            // kMemorySize.
            for (std::uint32_t address = 0; address < MachineState::kMemorySize; ++address) {
                const std::uint8_t operation =
                    OperationAt(m_state, static_cast<std::uint16_t>(address));
                if (operation == kCall || operation == kReturn) {
                    m_stops.Insert(static_cast<std::uint16_t>(address));
                }
            }
            return &m_stops;
    }
    return nullptr;
}

void MachineSession::StartAfresh() {
    m_goal = {};
    m_breakpoints.Clear();
    m_history.Clear();
    m_executed = 0;
    m_position = 0;
    m_edits.clear();
    m_halted = false;
    ResetStartUpRegisters(m_state);
}

LoadResult MachineSession::Load(const std::filesystem::path& image) {
    StartAfresh();
    LoadResult result = LoadExecutableImage(image, m_state, m_listing);
    // Labels are recomputed from the listing even when the load fails.
    m_labels = ListingLabels(m_listing);
    return result;
}

LoadResult MachineSession::LoadText(std::string_view image) {
    StartAfresh();
    LoadResult result = LoadImageText(image, m_state, m_listing);
    m_labels = ListingLabels(m_listing);
    return result;
}

void MachineSession::Step() {
    if (m_goal.kind == RunGoal::Kind::LeaveSubroutine) {
        // The CALL or RET is counted from the operation at PC before the instruction runs, because
        // PC has moved once it has run.
        const std::uint8_t operation = OperationAt(m_state, m_state.PC);
        m_callDepth += operation == kCall ? 1 : operation == kReturn ? -1 : 0;
    }
    // Cleared first, so after the step m_halted is true only if the step ran a HALT and
    // HaltExecuted was called.
    m_halted = false;
    m_machine.Step();
    Executed(1);
}

bool MachineSession::CanStepBack() const {
    return !m_history.Empty() || EditToUndo() != nullptr;
}

const MachineSession::EditRecord* MachineSession::EditToUndo() const {
    // An edit is undone only at the position where it was made. For example, after an edit at
    // position 5 and one step to 6, the first StepBack undoes the step and the second undoes the
    // edit.
    if (m_edits.empty() || m_edits.back().position != m_position) {
        return nullptr;
    }
    return &m_edits.back();
}

bool MachineSession::StepBack() {
    if (const EditRecord* edit = EditToUndo()) {
        m_state.ChangeMarks.fill(false);
        SetValue(edit->target, edit->old);
        if (edit->target.kind == EditTarget::Kind::Byte) {
            m_listing.RestoreListingRow(edit->target.index);
        }
        m_edits.pop_back();
    } else if (m_machine.StepBack()) {
        // The guard keeps m_executed from wrapping below zero, since ResetToStart can set it to 0
        // while history is still available.
        if (m_executed > 0) {
            --m_executed;
        }
        --m_position;
    } else {
        return false;
    }
    m_halted = false;
    SetStatus(RunStatus::SteppedBack, m_state.PC);
    return true;
}

std::string MachineSession::EditTarget::Name() const {
    switch (kind) {
        case Kind::Register:
            return "R" + std::to_string(index);
        case Kind::Pc:
            return "PC";
        case Kind::Sp:
            return "SP";
        case Kind::Byte:
            return "il byte a " + HexDigits(index, 4);
    }
    return {};
}

std::uint16_t MachineSession::ValueOf(EditTarget target) const {
    switch (target.kind) {
        case EditTarget::Kind::Register:
            // The mask keeps the index within 0 to 15.
            return m_state.R[target.index & 0xF];
        case EditTarget::Kind::Pc:
            return m_state.PC;
        case EditTarget::Kind::Sp:
            return m_state.SP;
        case EditTarget::Kind::Byte:
            return m_state.Memory[target.index];
    }
    return 0;
}

void MachineSession::SetValue(EditTarget target, std::uint16_t value) {
    switch (target.kind) {
        case EditTarget::Kind::Register:
            m_state.R[target.index & 0xF] = value;
            m_state.ChangeMarks[target.index & 0xF] = true;
            break;
        case EditTarget::Kind::Pc:
            m_state.PC = value;
            // Setting PC clears the halted flag so that the run can resume from the new address.
            m_halted = false;
            break;
        case EditTarget::Kind::Sp:
            m_state.SP = value;
            break;
        case EditTarget::Kind::Byte:
            m_state.Memory[target.index] = static_cast<std::uint8_t>(value);
            // A replay of the history starts from a copy of memory taken before this.
            m_history.MemoryChangedBetweenRuns();
            break;
    }
}

void MachineSession::Edit(EditTarget target, std::uint16_t value) {
    if (target.kind == EditTarget::Kind::Byte) {
        // A byte keeps only its low eight bits, so 0x1234 becomes 0x34.
        value &= 0xFF;
    }
    // Edits that stepping back can no longer reach go, so that the list stays as short as the
    // history.
    const std::uint64_t reachable =
        m_position - std::min<std::uint64_t>(m_position, m_history.Size());
    std::erase_if(m_edits, [&](const EditRecord& e) { return e.position < reachable; });
    // The old value is read before SetValue, so StepBack can restore it.
    m_edits.push_back({m_position, target, ValueOf(target)});
    // Change marks are cleared so that only this edit shows as changed.
    m_state.ChangeMarks.fill(false);
    SetValue(target, value);
    if (target.kind == EditTarget::Kind::Byte) {
        m_listing.RebuildListingRow(target.index);  // as after a write of the program's
    }
    if (target.kind == EditTarget::Kind::Pc) {
        SetStatus(RunStatus::Paused, value);
    }
}

std::optional<std::uint16_t> MachineSession::ParseEditedValue(std::string_view text,
                                                              EditTarget target) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    const std::optional<std::uint32_t> value =
        target.Digits() == 2 ? ParseHexField<2>(text) : ParseHexField<4>(text);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*value);
}

MachineSession::SliceEnd MachineSession::RunSlice(std::chrono::milliseconds budget,
                                                  const std::function<void()>& beforeLastStep) {
    // The budget is checked only between batches of kInstructionsPerLook instructions, so a slice
    // can run past the budget by up to one batch.
    const auto end = std::chrono::steady_clock::now() + budget;
    const std::uint64_t before = m_executed;
    SliceEnd slice = SliceEnd::GoOn;
    m_listing.HoldNotices();
    do {
        slice = Run(kInstructionsPerLook);
    } while (slice == SliceEnd::GoOn && std::chrono::steady_clock::now() < end);
    m_listing.ReleaseNotices();
    // A slice that stops with PC on a breakpoint is reported as Breakpoint even though Run
    // returned GoOn.
    if (slice == SliceEnd::GoOn && m_breakpoints.Addresses().Contains(m_state.PC)) {
        slice = SliceEnd::Breakpoint;
    }
    if (slice != SliceEnd::GoOn) {
        // The run stopped by itself: its last instruction is undone and done again as a step, so
        // that the front end shows what that instruction changed, as after a step, and not the
        // whole slice's changes.
        if (m_executed > before && beforeLastStep && m_machine.StepBack()) {
            --m_executed;
            --m_position;
            // Step counts CALL and RET, and the instruction being done again may already have been
            // counted when Run executed it with Step, so the depth is saved and put back after the
            // replay.
            const int depth = m_callDepth;
            beforeLastStep();
            Step();
            m_callDepth = depth;
        }
        return slice;
    }
    // A slice that is still going ends with one instruction run as a step, so the front end shows
    // that instruction's changes.
    if (beforeLastStep) {
        beforeLastStep();
    }
    Step();
    if (m_halted) {
        return SliceEnd::Halted;
    }
    return AtGoal() ? SliceEnd::AtGoal : SliceEnd::GoOn;
}

// Unlike RunSlice there is no time budget and no replay of the last instruction: the run ends only
// at a HALT, a goal, a breakpoint or maxSteps.
MachineSession::SliceEnd MachineSession::RunSteps(std::uint64_t maxSteps) {
    m_listing.HoldNotices();
    const SliceEnd end = Run(maxSteps);
    m_listing.ReleaseNotices();
    return end;
}

MachineSession::SliceEnd MachineSession::Run(std::uint64_t maxSteps) {
    m_halted = false;
    // Without breakpoints or a goal the machine need not look before every instruction.
    const AddressSet* stops = Stops();
    std::uint64_t left = maxSteps;
    while (left > 0) {
        const std::uint64_t executed = m_machine.Run(left, stops);
        Executed(executed);
        // left decreases by the instructions run at each return, so the total never exceeds
        // maxSteps.
        left -= executed;
        switch (m_machine.LastRunEnd()) {
            case RunEnd::Halted:
                return SliceEnd::Halted;
            case RunEnd::StepLimit:
                return SliceEnd::GoOn;
            case RunEnd::StopAddress:
                break;
        }
        if (AtGoal()) {
            return SliceEnd::AtGoal;
        }
        if (m_breakpoints.Addresses().Contains(m_state.PC)) {
            return SliceEnd::Breakpoint;
        }
        // A stop of the goal's that is not the goal yet: the return address reached in a deeper
        // call of a recursion, or a RET that does not leave the subroutine. Past it, and on.
        if (left == 0) {
            break;
        }
        // The stop address is passed with a single Step, so the machine's next Run does not stop
        // again at the same address straight away.
        Step();
        --left;
        if (m_halted) {
            return SliceEnd::Halted;
        }
        if (AtGoal()) {
            return SliceEnd::AtGoal;
        }
    }
    return SliceEnd::GoOn;
}

void MachineSession::ResetToStart() {
    // Only PC and the counter are reset. Registers, memory and history stay as they are.
    m_state.PC = m_state.StartAddress;
    m_executed = 0;
}

void MachineSession::Close() {
    m_buffers.Clear();
    m_history.Clear();
    m_breakpoints.Clear();
    // The registers are zeroed before ResetStartUpRegisters sets its own values.
    m_state.R.fill(0);
    ResetStartUpRegisters(m_state);
    m_state.StartAddress = 0;
    m_listing.Clear();
    m_halted = false;
    m_executed = 0;
    m_position = 0;
    m_edits.clear();
    m_labels.clear();
    m_goal = {};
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
    // The listener runs before the status is set to Halted.
    if (m_haltListener) {
        m_haltListener();
    }
    SetStatus(RunStatus::Halted, m_state.PC);
}

}  // namespace tarvix
