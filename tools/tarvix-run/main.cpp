/*
 * Runs an executable image without the window. Options are parsed, the input buffer is filled from
 * -i, -f or standard input, and the image is loaded into a HeadlessMachine and run up to the step
 * limit while its output goes straight to standard output. After the run, the optional listing and
 * JSON state are written. The exit status then tells whether the program halted, hit the limit,
 * failed to load or was called wrongly.
 */
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>

#include "cli/command_line.h"
#include "core/text.h"
#include "image/image_loader.h"
#include "runner/runner.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using namespace tarvix;

// A line at a time, so that a watcher sees the program's output as it comes; one write a line
// instead of a locked stdio call per character.
void PutOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The input buffer's text as -i or -f give it; false, after saying so, when the file is unreadable.
bool ReadInputText(const RunOptions& options, std::string& input) {
    if (options.inputText) {
        // At most one of inputText and inputFile is set, since the parser refuses both together;
        // with neither, the input stays empty.
        input = *options.inputText;
    } else if (options.inputFile && *options.inputFile == "-") {
        std::ostringstream all;
        // Reads standard input to its end in one go.
        all << std::cin.rdbuf();
        input = all.str();
    } else if (options.inputFile && !ReadFileBytes(PathFromUtf8(*options.inputFile), input)) {
        std::cerr << "tarvix-run: impossibile leggere il file di input " << *options.inputFile
                  << "\n";
        return false;
    }
    return true;
}

void PrintListing(const RunOptions& options, HeadlessMachine& machine) {
    if (!options.listing) {
        return;
    }
    // a is an unsigned int rather than the 16-bit type of the bounds. Where unsigned int is wider
    // than 16 bits, a range ending at FFFF stops instead of wrapping to 0 and looping forever.
    for (unsigned a = options.listingFrom; a <= options.listingTo; ++a) {
        std::cout << machine.Listing().DisplayText(static_cast<std::uint16_t>(a), machine.State())
                  << '\n';
    }
}

// False, after saying so, when the state file cannot be written.
bool WriteState(const RunOptions& options, HeadlessMachine& machine) {
    if (!options.stateFile) {
        return true;
    }
    if (*options.stateFile == "-") {
        WriteStateJson(std::cout, machine);
        return true;
    }
    // Binary, so the JSON's line end is written as is on Windows.
    std::ofstream out(*options.stateFile, std::ios::binary);
    WriteStateJson(out, machine);
    // A file that could not be opened also leaves the stream failed, so this one check reports
    // both a failed open and a failed write.
    if (!out.flush()) {
        std::cerr << "tarvix-run: impossibile scrivere il file di stato " << *options.stateFile
                  << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Binary mode stops the Windows runtime from turning LF into CR LF on output and CR LF into LF
    // on input, so the program's bytes and the input text pass unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    UseUtf8Console();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    CommandLineEnd end = CommandLineEnd::Wrong;
    const std::optional<RunOptions> options = ParseRunArguments(args, error, end);
    if (end == CommandLineEnd::Help) {
        std::cout << RunnerUsage();
        return kHalted;
    }
    if (end == CommandLineEnd::Version) {
        std::cout << VersionLine("tarvix-run");
        return kHalted;
    }
    if (!options) {
        std::cerr << "tarvix-run: " << error << "\nPer sapere come si usa: tarvix-run --help\n";
        return kUsage;
    }

    std::string input;
    if (!ReadInputText(*options, input)) {
        return kUsage;
    }
    // The input text is given to the machine at construction, before the image is loaded.
    auto machine = std::make_unique<HeadlessMachine>(std::move(input));
    if (!LoadProgram(options->imagePath, *machine, error)) {
        std::cerr << "tarvix-run: " << error << "\n";
        return kLoadFailed;
    }

    machine->SetOutputSink(&PutOutput);
    const bool halted = machine->Run(options->maxSteps);

    // Listing and state are written even when the step limit stopped the run, so a program that
    // never halts can still be inspected.
    PrintListing(*options, *machine);
    if (!WriteState(*options, *machine)) {
        return kUsage;
    }
    // Standard output is flushed before the step-limit message goes to standard error, keeping
    // their order on a shared terminal.
    std::cout.flush();
    if (!halted) {
        std::cerr << "tarvix-run: raggiunto il limite di " << options->maxSteps
                  << " istruzioni prima di un HALT\n";
        return kStepLimit;
    }
    return kHalted;
}
