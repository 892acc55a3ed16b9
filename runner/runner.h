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
#include "session/headless_machine.h"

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

// Loads a program into a machine: an image, or a source (a name ending in .axx, in any case)
// assembled here into the very image the assembler would write. False when the file cannot be
// opened, is not a valid image or does not assemble; the machine's memory and listing then hold
// no program, and error holds what to tell the user: a line that names the file and, for a source,
// the assembler's report on the lines after it, with no line end at the end.
bool LoadProgram(const std::string& path, HeadlessMachine& machine, std::string& error);

// The final state as one JSON object on one line, the program's output last.
void WriteStateJson(std::ostream& out, HeadlessMachine& machine);

}  // namespace tarvix
