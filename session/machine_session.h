#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/history.h"
#include "core/io_channel.h"
#include "core/machine.h"
#include "core/machine_state.h"
#include "image/breakpoints.h"
#include "image/image_loader.h"
#include "image/listing_labels.h"
#include "image/memory_listing.h"
#include "session/run_status.h"
#include "session/session_buffers.h"

namespace tarvix {

// One student's machine and its run control, the same for every front end: the machine state,
// both character buffers, the history for stepping back, the breakpoints, the listing rows and
// what the machine is doing. A front end reads its controls, calls a command here and redraws
// what changed: the listing tells its observer of each rebuilt row, the buffers keep their
// changes (SessionBuffers::TakeChanges), the registers carry their change marks.
//
// Continuous runs are driven by the front end's clock: at a timed speed one Step a tick; at full
// speed one RunSlice a tick. A runner without a clock runs a number of instructions (RunSteps).
class MachineSession : private MachineObserver {
public:
    // Whether instructions are recorded for stepping back: a window's session does, a runner's,
    // which never steps back, does not.
    enum class Undo { Recorded, Off };

    // The state lives as long as the program; the session works on it.
    explicit MachineSession(MachineState& state, Undo undo = Undo::Recorded);
    ~MachineSession() override;
    MachineSession(const MachineSession&) = delete;
    MachineSession& operator=(const MachineSession&) = delete;

    MachineState& State() { return m_state; }
    const MachineState& State() const { return m_state; }
    MemoryListing& Listing() { return m_listing; }
    const MemoryListing& Listing() const { return m_listing; }
    BreakpointList& Breakpoints() { return m_breakpoints; }
    const BreakpointList& Breakpoints() const { return m_breakpoints; }
    SessionBuffers& Buffers() { return m_buffers; }
    const ExecutionHistory& History() const { return m_history; }
    // An instruction or an edit to undo.
    bool CanStepBack() const;

    // What the machine is doing, and the status line that says so.
    RunStatus Status() const { return m_status; }
    std::uint16_t StatusAddress() const { return m_statusAddress; }
    std::string StatusText() const { return RunStatusText(m_status, m_statusAddress, m_executed); }
    void SetStatus(RunStatus status, std::uint16_t address);
    // The last instruction executed was a HALT.
    bool Halted() const { return m_halted; }
    // Instructions executed since the last load or reset, less those stepped back (never below 0).
    std::uint64_t Executed() const { return m_executed; }

    // Told when a HALT ends a run, from inside the command that executed it.
    void SetHaltListener(std::function<void()> listener) { m_haltListener = std::move(listener); }

    // A fresh start of the machine (PC, IR, SP as at start-up) and the image loaded: breakpoints
    // and history cleared. On success the machine waits at the start address.
    LoadResult Load(const std::filesystem::path& image);
    // The same from an image's text, for a front end that assembles in its own process.
    LoadResult LoadText(std::string_view image);
    // The program's labels, from the loaded image's rows (see ListingLabels); empty with no
    // program.
    const std::vector<ProgramLabel>& Labels() const { return m_labels; }
    // One instruction.
    void Step();
    // Undoes the newest instruction, or the newest edit when none ran since it; false when there
    // is neither.
    bool StepBack();

    // What a student may change by hand while the machine stands still.
    struct EditTarget {
        enum class Kind : std::uint8_t { Register, Pc, Sp, Byte };
        Kind kind = Kind::Register;
        std::uint16_t index = 0;  // the register, or the byte's address
        // Hexadecimal digits the value takes: 4, or 2 for a byte.
        int Digits() const { return kind == Kind::Byte ? 2 : 4; }
        // "R3", "PC", "SP" or "il byte a 0010".
        std::string Name() const;
    };
    std::uint16_t ValueOf(EditTarget target) const;
    // Changes the value and records the change, so that StepBack undoes it before any older
    // instruction. A register edited shows as changed, as after a step.
    void Edit(EditTarget target, std::uint16_t value);
    // The value a student typed: one to target.Digits() hexadecimal digits, blanks around them
    // allowed; nothing for anything else.
    static std::optional<std::uint16_t> ParseEditedValue(std::string_view text, EditTarget target);

    // How a slice of a full-speed run ended.
    enum class SliceEnd {
        GoOn,        // time is up: the last instruction was executed as a step
        Halted,      // a HALT ended the run
        Breakpoint,  // PC reached a breakpoint; the instruction there did not run
        AtGoal,      // the run's goal was reached (see RunGoal)
    };

    // Where a run is going besides the next breakpoint or HALT: nowhere else (F9), the
    // instruction after a CALL with the stack as it was (step over), the caller of the current
    // subroutine (step out: the first RET not matched by a CALL since), or an address (run to the
    // cursor). A front end takes the first step itself, as for any run, then runs slices until
    // one ends.
    struct RunGoal {
        enum class Kind { None, ReturnFromCall, LeaveSubroutine, Address };
        Kind kind = Kind::None;
        std::uint16_t address = 0;  // ReturnFromCall, Address
        std::uint16_t sp = 0;       // ReturnFromCall: SP at the CALL
    };
    // Step over from PC: the return from the CALL there; none (a plain step) on any other
    // instruction.
    RunGoal StepOverGoal() const;
    // Step out: back in the caller, SP above where it is now.
    RunGoal StepOutGoal() const;
    static RunGoal AddressGoal(std::uint16_t address) {
        return {RunGoal::Kind::Address, address, 0};
    }
    // The goal of the runs that follow; a load, a close and the front end's next command set
    // it again.
    void SetGoal(RunGoal goal) {
        m_goal = goal;
        m_callDepth = 0;
    }
    const RunGoal& Goal() const { return m_goal; }
    // Whether the machine is where its goal says, after the instruction it last executed.
    bool AtGoal() const;
    // Runs at full speed for about budget, then the last instruction as a step, so that its
    // changes show as a step's do: beforeLastStep is called just before it (a front end forgets
    // the slice's changes there). The listing hears of the slice's writes once, as a range.
    SliceEnd RunSlice(std::chrono::milliseconds budget,
                      const std::function<void()>& beforeLastStep = {});

    // Runs at most maxSteps instructions without looking at a clock, as a runner does: GoOn when
    // they all ran.
    SliceEnd RunSteps(std::uint64_t maxSteps);

    // The reset command: PC back at the start address and the count of instructions at 0, nothing
    // else changed.
    void ResetToStart();
    // The close command's part: registers, PC, IR, SP and the start address back to start-up,
    // buffers, breakpoints, history and listing empty; memory and flags stay.
    void Close();

    // Instructions a full-speed slice runs between two looks at the clock: far under a
    // millisecond.
    static constexpr std::uint64_t kInstructionsPerLook = 4096;

private:
    // An edit by hand: where it stands among the instructions, and the value it replaced.
    struct EditRecord {
        std::uint64_t position;
        EditTarget target;
        std::uint16_t old;
    };
    // What every load does first.
    void StartAfresh();
    void Executed(std::uint64_t count) {
        m_executed += count;
        m_position += count;
    }
    void SetValue(EditTarget target, std::uint16_t value);
    // The newest edit when no instruction ran since it.
    const EditRecord* EditToUndo() const;
    void RebuildListingRow(std::uint16_t address) override;
    void ListingRowRestored(std::uint16_t address) override;
    void HaltExecuted() override;
    // Runs at most maxSteps instructions, stopping before a breakpoint or at the goal.
    SliceEnd Run(std::uint64_t maxSteps);
    // The addresses a run stops before: the breakpoints and those the goal needs looked at.
    const AddressSet* Stops();

    MachineState& m_state;
    SessionBuffers m_buffers;
    IoChannel m_io{m_state, m_buffers};
    MemoryListing m_listing;
    BreakpointList m_breakpoints;
    ExecutionHistory m_history;
    Machine m_machine{m_state, m_io, *this};
    RunStatus m_status = RunStatus::None;
    std::uint16_t m_statusAddress = 0;
    bool m_halted = false;
    std::uint64_t m_executed = 0;
    // Instructions executed since the last load less those undone: where an edit stands among
    // them. A reset does not move it.
    std::uint64_t m_position = 0;
    // Oldest first; those older than what the history still holds are dropped.
    std::vector<EditRecord> m_edits;
    std::vector<ProgramLabel> m_labels;
    std::function<void()> m_haltListener;
    RunGoal m_goal;
    // Step out: CALLs less RETs executed since the goal was set; below zero, the subroutine left.
    int m_callDepth = 0;
    AddressSet m_stops;
};

}  // namespace tarvix
