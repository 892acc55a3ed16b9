#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine_state.h"
#include "image/memory_listing.h"
#include "session/machine_session.h"

namespace tarvix {

struct RunOptions {
    std::string imagePath;                 // an image, or a source (.axx) assembled first
    std::optional<std::string> inputText;  // -i
    std::optional<std::string> inputFile;  // -f ("-" for standard input)
    std::uint64_t maxSteps = 10'000'000;
    std::optional<std::string> stateFile;  // -s ("-" for standard output)
    bool listing = false;                  // -l
    std::uint16_t listingFrom = 0;
    std::uint16_t listingTo = 0;
};

enum ExitStatus { kHalted = 0, kUsage = 1, kLoadFailed = 2, kStepLimit = 3 };

enum class CommandLineEnd;  // cli/command_line.h

// Parses the command line (cli/command_line.h tells how it is read); nullopt with end saying
// why: help or the version asked for, or a wrong line with the reason in error.
std::optional<RunOptions> ParseRunArguments(const std::vector<std::string>& args,
                                            std::string& error, CommandLineEnd& end);
std::string RunnerUsage();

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

// Loads a program into a machine: an image, or a source (a name ending in .axx, in any case)
// assembled here into the very image the assembler would write. False when the file cannot be
// opened, is not a valid image or does not assemble; the machine's memory and listing then hold
// no program, and error holds what to tell the user: a line that names the file and, for a source,
// the assembler's report on the lines after it, with no line end at the end.
bool LoadProgram(const std::string& path, HeadlessMachine& machine, std::string& error);

// The final state as one JSON object on one line, the program's output last.
void WriteStateJson(std::ostream& out, HeadlessMachine& machine);

}  // namespace tarvix
