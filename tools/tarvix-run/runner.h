#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/string_buffers.h"
#include "image/memory_listing.h"

namespace tarvix {

struct RunOptions {
    std::string imagePath;
    std::optional<std::string> inputText;  // -i
    std::optional<std::string> inputFile;  // -f ("-" for standard input)
    std::uint64_t maxSteps = 10'000'000;
    std::optional<std::string> stateFile;  // -s ("-" for standard output)
    bool listing = false;                  // -l
    std::uint16_t listingFrom = 0;
    std::uint16_t listingTo = 0;
};

enum ExitStatus { kHalted = 0, kUsage = 1, kLoadFailed = 2, kStepLimit = 3 };

// Parses the command line; on failure returns nullopt and puts the reason in error.
std::optional<RunOptions> ParseRunArguments(const std::vector<std::string>& args,
                                            std::string& error, bool& helpAsked);
std::string RunnerUsage();

// A machine with its listing, started as the window leaves it after a successful assembly.
class HeadlessMachine : public MachineObserver {
public:
    explicit HeadlessMachine(std::string input);

    MachineState& State() { return m_state; }
    MemoryListing& Listing() { return m_listing; }
    StringBuffers& Buffers() { return m_buffers; }

    // Runs until the first Halt or until maxSteps instructions; returns whether it halted.
    bool Run(std::uint64_t maxSteps);
    std::uint64_t Steps() const { return m_steps; }
    bool Halted() const { return m_halted; }

    // Noted here, one store, and passed to the listing when Run returns, once a row: nothing
    // looks at the listing during a run, and the runner never steps back, so how often a row was
    // written does not matter.
    void RebuildListingRow(std::uint16_t address) override { m_written[address] = true; }
    void HaltExecuted() override { m_halted = true; }

private:
    MachineState m_state;
    MemoryListing m_listing;
    std::array<bool, MachineState::kMemorySize> m_written{};
    StringBuffers m_buffers;
    IoChannel m_io;
    Machine m_machine;
    std::uint64_t m_steps = 0;
    bool m_halted = false;
};

// The final state as one JSON object.
void WriteStateJson(std::ostream& out, HeadlessMachine& machine);

}  // namespace tarvix
