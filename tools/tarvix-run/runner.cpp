/*
 * Parses tarvix-run's command line and provides the HeadlessMachine that runs an image without the
 * window, plus the JSON dump of its final state. ReadArgument takes arguments one at a time and
 * matches each against kOptionRules, whose apply function checks the value and fills a
 * CommandLine. Anything that is not an option becomes the single image path. HeadlessMachine owns
 * the state, buffers, I/O and listing; Run can be called repeatedly against a total step limit,
 * and after each call it rebuilds the listing rows of flagged addresses.
 */
#include "tools/tarvix-run/runner.h"

#include <ostream>
#include <string_view>

#include "core/hex_text.h"

namespace tarvix {

namespace {

bool ParseCount(const std::string& text, std::uint64_t& value) {
    // At most 19 decimal digits stay below 2^64 (about 1.8e19), so the accumulation cannot
    // overflow; 20 digits are refused even when they would fit. Empty text and any non-digit, a
    // sign included, fail, and value is then left partly written.
    if (text.empty() || text.size() > 19) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// The command line as far as it has been read.
struct CommandLine {
    RunOptions options;
    bool haveImage = false;
    // Set by -h; ParseRunArguments stops as soon as it sees it.
    bool helpAsked = false;
};

// Takes an option's value ("" for an option without one); returns why it cannot, or "".
using ApplyOption = std::string (*)(const std::string& value, CommandLine& line);

struct OptionRule {
    std::string_view shortName;
    std::string_view longName;
    // When true, ReadArgument takes the next argument as the value, whatever it looks like: "-i
    // -f" sets the input text to "-f".
    bool takesValue;
    ApplyOption apply;
};

std::string AskForHelp(const std::string&, CommandLine& line) {
    line.helpAsked = true;
    return {};
}

std::string SetInput(std::optional<std::string> RunOptions::*input, const std::string& value,
                     CommandLine& line) {
    // Both kinds share one check, so -i twice, -f twice, or -i with -f are all refused.
    if (line.options.inputText || line.options.inputFile) {
        return "give the input once, with -i or with -f";
    }
    // input is a pointer to member that chooses which of the two optionals is set.
    line.options.*input = value;
    return {};
}

std::string SetInputText(const std::string& value, CommandLine& line) {
    return SetInput(&RunOptions::inputText, value, line);
}

std::string SetInputFile(const std::string& value, CommandLine& line) {
    return SetInput(&RunOptions::inputFile, value, line);
}

std::string SetMaxSteps(const std::string& value, CommandLine& line) {
    // A bad count leaves maxSteps changed, but the error makes ParseRunArguments return no options
    // at all.
    if (!ParseCount(value, line.options.maxSteps)) {
        return "'" + value + "' is not a number of steps";
    }
    return {};
}

std::string SetStateFile(const std::string& value, CommandLine& line) {
    // A repeated -s replaces the earlier file name.
    line.options.stateFile = value;
    return {};
}

std::string SetListing(const std::string& value, CommandLine& line) {
    const std::string_view text = value;
    // The text is split at its first dash; with no dash, from and to stay empty and the range is
    // refused. E.g. "0010-001F" lists addresses 10 to 1F, and "001F-0010" is refused as backwards.
    const std::size_t dash = text.find('-');
    std::optional<std::uint32_t> from;
    std::optional<std::uint32_t> to;
    if (dash != std::string_view::npos) {
        from = ParseHexField<4>(text.substr(0, dash));
        to = ParseHexField<4>(text.substr(dash + 1));
    }
    if (!from || !to || *from > *to) {
        return "'" + value + "' is not a range of addresses such as 0000-001F";
    }
    line.options.listing = true;
    line.options.listingFrom = static_cast<std::uint16_t>(*from);
    line.options.listingTo = static_cast<std::uint16_t>(*to);
    return {};
}

// Options are matched by exact text, so a form such as --input=TEXT is not recognised and is
// reported as an unknown option.
constexpr OptionRule kOptionRules[] = {
    {"-h", "--help", false, AskForHelp},        {"-i", "--input", true, SetInputText},
    {"-f", "--input-file", true, SetInputFile}, {"-n", "--max-steps", true, SetMaxSteps},
    {"-s", "--state", true, SetStateFile},      {"-l", "--listing", true, SetListing},
};

// Reads args[i], and its value after it; returns what is wrong with them, or "".
std::string ReadArgument(const std::vector<std::string>& args, std::size_t& i, CommandLine& line) {
    const std::string& arg = args[i];
    for (const OptionRule& rule : kOptionRules) {
        if (arg != rule.shortName && arg != rule.longName) {
            continue;
        }
        if (!rule.takesValue) {
            // Options without a value get an empty one.
            return rule.apply({}, line);
        }
        if (i + 1 >= args.size()) {
            return "option " + arg + " needs a value";
        }
        // i is advanced past the value, so the caller's loop goes on after it.
        return rule.apply(args[++i], line);
    }
    // A lone "-" is not an option, so it is taken as the image path.
    if (arg.size() > 1 && arg[0] == '-') {
        return "unknown option " + arg;
    }
    if (line.haveImage) {
        return "only one image can be run";
    }
    line.options.imagePath = arg;
    line.haveImage = true;
    return {};
}

}  // namespace

// The options described here repeat kOptionRules, and the two must change together.
std::string RunnerUsage() {
    return R"(Usage: tarvix-run [-i TEXT | -f FILE] [-n MAX_STEPS] [-s STATE_FILE] [-l FROM-TO] IMAGE.exx

Runs a Tarvix executable image without the window, as the window runs it after a
successful assembly: registers and flags 0, SP F000, IR 0, then the image is loaded
(PC and the start address from its header).

Options:
  -i, --input TEXT        the input buffer's text before the run
  -f, --input-file FILE   the input buffer's text from FILE ("-": standard input)
                          Every line end (LF, CR LF or CR) becomes CR LF, as in the
                          window's input buffer.
  -n, --max-steps N       stop after N instructions (default 10000000)
  -s, --state FILE        write the final state as one JSON object to FILE
                          ("-": standard output, after the program's output):
                          pc, sp, ir, operand, start, r[16], z, n, c, v,
                          input_available, halted, steps, memory (131072 hex digits)
  -l, --listing FROM-TO   print the listing rows FROM to TO (hexadecimal, inclusive)
                          after the run, as the window's listing shows them
  -h, --help              show this text

Each character the program outputs is written to standard output as it is written
(a 0 byte writes nothing). The run ends after the first executed Halt.

Exit status:
  0  the program executed a Halt
  1  wrong usage
  2  the image could not be loaded (the reason, and the line for a bad line, on
     standard error)
  3  the step limit was reached before a Halt
)";
}

std::optional<RunOptions> ParseRunArguments(const std::vector<std::string>& args,
                                            std::string& error, bool& helpAsked) {
    CommandLine line;
    helpAsked = false;
    // Help is checked before the argument's problem, but earlier arguments are already read: "-x
    // -h" reports the unknown option, while "-h -x" shows help.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string problem = ReadArgument(args, i, line);
        if (line.helpAsked) {
            helpAsked = true;
            return std::nullopt;
        }
        if (!problem.empty()) {
            error = std::move(problem);
            return std::nullopt;
        }
    }
    // A missing image can only be known once every argument has been read.
    if (!line.haveImage) {
        error = "no image given";
        return std::nullopt;
    }
    return line.options;
}

HeadlessMachine::HeadlessMachine(std::string input)
    : m_buffers(ToCrLf(input)), m_io(m_state, m_buffers), m_machine(m_state, m_io, *this) {
    ResetStartUpRegisters(m_state);
}

bool HeadlessMachine::Run(std::uint64_t maxSteps) {
    // maxSteps is a total across calls: with 4000 steps done and a limit of 10000, this call runs
    // at most 6000 more. A halted machine, or one already at the limit, runs nothing.
    if (!m_halted && m_steps < maxSteps) {
        m_steps += m_machine.Run(maxSteps - m_steps);
        // Each address flagged in m_written gets its listing row rebuilt and its flag cleared, so
        // a later call starts with no flags.
        for (std::size_t address = 0; address < m_written.size(); ++address) {
            if (m_written[address]) {
                m_written[address] = false;
                m_listing.RebuildListingRow(static_cast<std::uint16_t>(address));
            }
        }
    }
    return m_halted;
}

void WriteStateJson(std::ostream& out, HeadlessMachine& machine) {
    const MachineState& s = machine.State();
    // JSON booleans are written as words, not as the 1 and 0 an ostream prints for bool.
    auto flag = [](bool b) { return b ? "true" : "false"; };
    out << "{\"pc\": " << s.PC << ", \"sp\": " << s.SP << ", \"ir\": " << s.IR
        << ", \"operand\": " << s.OperandWord << ", \"start\": " << s.StartAddress << ", \"r\": [";
    for (std::size_t i = 0; i < s.R.size(); ++i) {
        out << (i ? ", " : "") << s.R[i];
    }
    out << "], \"z\": " << flag(s.Z) << ", \"n\": " << flag(s.N) << ", \"c\": " << flag(s.C)
        << ", \"v\": " << flag(s.V) << ", \"input_available\": " << flag(s.InputAvailable)
        << ", \"halted\": " << flag(machine.Halted()) << ", \"steps\": " << machine.Steps()
        << ", \"memory\": \"";
    // The string is sized up front at two hex digits per byte, and each byte fills its own pair:
    // byte 3 fills positions 6 and 7.
    std::string memory(s.Memory.size() * 2, '0');
    for (std::size_t i = 0; i < s.Memory.size(); ++i) {
        WriteHexDigits(s.Memory[i], 2, &memory[2 * i]);
    }
    // One object per call, closed with a newline.
    out << memory << "\"}\n";
}

}  // namespace tarvix
