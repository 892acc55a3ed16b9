#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "core/text.h"
#include "grading/arguments.h"
#include "grading/grader.h"
#include "grading/report.h"
#include "grading/suite.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using namespace tarvix;

constexpr std::size_t kBarWidth = 40;

// A bar redrawn only when it grows, so that a fast class does not flood the terminal.
class ProgressBar {
public:
    void Show(std::size_t done, std::size_t total) {
        const std::size_t filled = total ? done * kBarWidth / total : kBarWidth;
        if (filled == m_filled && done != total) {
            return;
        }
        m_filled = filled;
        std::fprintf(stderr, "\r[%s%s] %zu/%zu prove", std::string(filled, '#').c_str(),
                     std::string(kBarWidth - filled, '.').c_str(), done, total);
        if (done == total) {
            std::fputc('\n', stderr);
        }
        std::fflush(stderr);
    }

private:
    std::size_t m_filled = kBarWidth + 1;
};

}  // namespace

int main(int argc, char** argv) {
    UseUtf8Console();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    CommandLineEnd end = CommandLineEnd::Wrong;
    const std::optional<GradeArguments> arguments = ParseGradeArguments(args, error, end);
    if (end == CommandLineEnd::Help) {
        std::cout << GradeUsage();
        return kGraded;
    }
    if (end == CommandLineEnd::Version) {
        std::cout << VersionLine("tarvix-grade");
        return kGraded;
    }
    if (!arguments) {
        std::cerr << "tarvix-grade: " << error << "\nProvate 'tarvix-grade --help'.\n";
        return kGradeUsage;
    }

    const std::optional<Suite> suite = ReadSuite(PathFromUtf8(arguments->suitePath), error);
    if (!suite) {
        std::cerr << "tarvix-grade: " << error << "\n";
        return kBadSuite;
    }

    GradeOptions options;
    options.threads = arguments->threads;
    ProgressBar bar;
    if (isatty(fileno(stderr))) {
        options.progress = [&bar](std::size_t done, std::size_t total) { bar.Show(done, total); };
    }
    const std::vector<SubmissionResult> results =
        GradeClass(*suite, arguments->submissions, options);

    if (!WriteReports(PathFromUtf8(arguments->reportFolder), *suite, results, error)) {
        std::cerr << "tarvix-grade: " << error << "\n";
        return kReportsNotWritten;
    }
    std::cout << SummaryTable(*suite, results);
    std::cout.flush();
    std::cerr << "tarvix-grade: rapporti scritti in " << arguments->reportFolder << "\n";
    return kGraded;
}
