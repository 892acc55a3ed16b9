#pragma once

#include <cstdint>

#include "core/address_set.h"
#include "core/history.h"
#include "core/io_channel.h"
#include "core/machine_state.h"

namespace tarvix {

// How the machine tells its surroundings what happened during an instruction. The machine state
// is up to date whenever the observer is told something; the observer reads it, and changes
// neither it nor the history.
class MachineObserver {
public:
    virtual ~MachineObserver() = default;
    // A memory byte was written; called once per byte, after the byte is in memory.
    virtual void RebuildListingRow(std::uint16_t address) = 0;
    // A Halt was executed: a running program stops.
    virtual void HaltExecuted() = 0;
    // StepBack put a memory byte back as it was; called once per byte, newest write first,
    // after the byte is back in memory and the rest of the machine is restored.
    virtual void ListingRowRestored(std::uint16_t /*address*/) {}
};

// Why the last Run returned.
enum class RunEnd { Halted, StopAddress, StepLimit };

// Fetches and executes instructions on a MachineState. Allocates nothing but what a history it is
// given holds; its only state of its own is that history and how the last Run ended.
class Machine {
public:
    Machine(MachineState& state, IoChannel& io, MachineObserver& observer)
        : m_state(state), m_io(io), m_observer(observer) {}

    void FetchInstruction();
    void FetchOperand(bool wide);
    // Executes the instruction in IR, fetching its operand if it has one.
    void ExecuteInstruction();
    // One instruction: the part of a step that changes the machine. The window adds its refresh.
    void Step();
    // Runs until a Halt has executed or maxSteps instructions have; returns how many executed,
    // the halt included.
    std::uint64_t Run(std::uint64_t maxSteps) { return Run(maxSteps, nullptr); }
    // As Run(maxSteps), and also stops when PC reaches an address of stopBefore (checked before
    // every instruction, the first one included: that instruction is not executed). A run that
    // starts on a stop address therefore returns 0 at once: step past it first. PC on a stop
    // address after maxSteps instructions ends the run as StopAddress. A call only loads the
    // machine's registers and writes them back, so short runs may follow each other at full
    // speed.
    std::uint64_t Run(std::uint64_t maxSteps, const AddressSet* stopBefore);
    // With a history, every instruction that Step, ExecuteInstruction and Run execute is recorded
    // in it; null turns recording off. The observer must not change the history during a call.
    // Between calls registers may change, but memory only through the machine: the owner clears
    // the history when it changes memory itself (a load), or runs without it.
    void SetHistory(ExecutionHistory* history) { m_history = history; }
    // Undoes the newest recorded instruction: registers, flags, memory and both character
    // buffers as they were before it, and the registers it had written marked as changed. False
    // when there is nothing to undo.
    bool StepBack();
    // StepLimit before the first Run.
    RunEnd LastRunEnd() const { return m_lastRunEnd; }
    // Whether the last instruction that Run executed was a Halt.
    bool RunHalted() const { return m_lastRunEnd == RunEnd::Halted; }

private:
    struct Outcome {
        std::uint64_t executed;
        RunEnd end;
    };
    // The interpreter behind Step, ExecuteInstruction and Run; fetchFirst false executes the
    // instruction already in IR. Chooses how the history takes the run, once a call.
    template <bool kCheckStops>
    Outcome Interpret(std::uint64_t maxSteps, const AddressSet* stopBefore, bool fetchFirst);
    // The newest logged instructions run again from their copy of the machine, into records.
    void ReplayNewest();

    MachineState& m_state;
    IoChannel& m_io;
    MachineObserver& m_observer;
    ExecutionHistory* m_history = nullptr;
    RunEnd m_lastRunEnd = RunEnd::StepLimit;
};

}  // namespace tarvix
