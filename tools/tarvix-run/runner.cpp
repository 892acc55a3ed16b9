#include "tools/tarvix-run/runner.h"

#include <cstdio>
#include <ostream>

namespace tarvix {

namespace {

bool ParseHexAddress(const std::string& text, std::uint16_t& value) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    unsigned result = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            return false;
        }
        result = result * 16 + digit;
    }
    value = static_cast<std::uint16_t>(result);
    return true;
}

bool ParseCount(const std::string& text, std::uint64_t& value) {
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

}  // namespace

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
    RunOptions options;
    helpAsked = false;
    bool haveImage = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "-h" || arg == "--help") {
            helpAsked = true;
            return std::nullopt;
        } else if (arg == "-i" || arg == "--input" || arg == "-f" || arg == "--input-file") {
            if (!value(text)) {
                return std::nullopt;
            }
            if (options.inputText || options.inputFile) {
                error = "give the input once, with -i or with -f";
                return std::nullopt;
            }
            (arg == "-i" || arg == "--input" ? options.inputText : options.inputFile) = text;
        } else if (arg == "-n" || arg == "--max-steps") {
            if (!value(text)) {
                return std::nullopt;
            }
            if (!ParseCount(text, options.maxSteps)) {
                error = "'" + text + "' is not a number of steps";
                return std::nullopt;
            }
        } else if (arg == "-s" || arg == "--state") {
            if (!value(text)) {
                return std::nullopt;
            }
            options.stateFile = text;
        } else if (arg == "-l" || arg == "--listing") {
            if (!value(text)) {
                return std::nullopt;
            }
            const std::size_t dash = text.find('-');
            if (dash == std::string::npos ||
                !ParseHexAddress(text.substr(0, dash), options.listingFrom) ||
                !ParseHexAddress(text.substr(dash + 1), options.listingTo) ||
                options.listingFrom > options.listingTo) {
                error = "'" + text + "' is not a range of addresses such as 0000-001F";
                return std::nullopt;
            }
            options.listing = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (haveImage) {
            error = "only one image can be run";
            return std::nullopt;
        } else {
            options.imagePath = arg;
            haveImage = true;
        }
    }
    if (!haveImage) {
        error = "no image given";
        return std::nullopt;
    }
    return options;
}

HeadlessMachine::HeadlessMachine(std::string input)
    : m_buffers(ToCrLf(input)), m_io(m_state, m_buffers), m_machine(m_state, m_io, *this) {
    m_state.SP = MachineState::kInitialSP;
}

bool HeadlessMachine::Run(std::uint64_t maxSteps) {
    if (!m_halted && m_steps < maxSteps) {
        m_steps += m_machine.Run(maxSteps - m_steps);
    }
    return m_halted;
}

void WriteStateJson(std::ostream& out, HeadlessMachine& machine) {
    const MachineState& s = machine.State();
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
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string memory(s.Memory.size() * 2, '0');
    for (std::size_t i = 0; i < s.Memory.size(); ++i) {
        memory[2 * i] = kHex[s.Memory[i] >> 4];
        memory[2 * i + 1] = kHex[s.Memory[i] & 0xF];
    }
    out << memory << "\"}\n";
}

}  // namespace tarvix
