/*
 * Command-line grader that reads a test suite, grades every named submission against it, and
 * writes a summary to standard output plus reports to a folder. With --public it writes the
 * suite's student version instead. main checks what can fail before the grading starts: the suite,
 * that each submission exists, archive expansion, the report folder and the grades CSV. A mistake
 * is therefore reported without waiting for a whole class. Failures end with different exit
 * statuses by kind, and ProgressBar draws on standard error only when that is a terminal.
 */
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "core/text.h"
#include "grading/arguments.h"
#include "grading/class_archive.h"
#include "grading/grader.h"
#include "grading/report.h"
#include "suite/suite.h"
#include "image/image_loader.h"

#ifdef _WIN32
#include <io.h>
// The Windows runtime spells these with an underscore; the macros let the terminal check in main
// read the same on every platform.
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
        // Cells are filled in proportion, rounding down: 40 cells over 100 submissions means done
        // 3 fills 1 cell. A total of 0 shows a full bar instead of dividing by zero.
        const std::size_t filled = total ? done * kBarWidth / total : kBarWidth;
        // Redraws are skipped while the cell count is unchanged, except on the last call, which
        // must still print the final count and the newline.
        if (filled == m_filled && done != total) {
            return;
        }
        m_filled = filled;
        // The carriage return moves the cursor back, so each draw overwrites the previous one on
        // the same line.
        std::fprintf(stderr, "\r[%s%s] %zu/%zu prove", std::string(filled, '#').c_str(),
                     std::string(kBarWidth - filled, '.').c_str(), done, total);
        if (done == total) {
            std::fputc('\n', stderr);
        }
        std::fflush(stderr);
    }

private:
    // Starts above any reachable cell count, so the first call always draws.
    std::size_t m_filled = kBarWidth + 1;
};

// tarvix-grade --public: the suite for students, to a file of -o or to standard output.
int WritePublicSuite(const GradeArguments& arguments) {
    std::string text;
    std::string error;
    const std::filesystem::path path = PathFromUtf8(arguments.suitePath);
    if (!ReadFileBytes(path, text)) {
        std::cerr << "tarvix-grade: " << arguments.suitePath << ": impossibile leggere il file\n";
        return kBadSuite;
    }
    const std::optional<std::string> open = PublicSuiteText(text, arguments.suitePath, error);
    if (!open) {
        std::cerr << "tarvix-grade: " << error << "\n";
        return kBadSuite;
    }
    if (!arguments.outputGiven) {
        std::cout << *open;
        return kGraded;
    }
    // Here reportFolder holds the -o path. The header argument is empty, where the grades CSV
    // passes kGradesHeader.
    if (!WriteWholeFile(PathFromUtf8(arguments.reportFolder), *open, "", error)) {
        std::cerr << "tarvix-grade: " << error << "\n";
        return kReportsNotWritten;
    }
    return kGraded;
}

// Every submission named must be there: a mistyped name is told before a class is graded.
bool AllSubmissionsExist(const std::vector<std::string>& submissions) {
    bool all = true;
    for (const std::string& submission : submissions) {
        // The error_code overload keeps exists from throwing; an error while checking counts as
        // missing.
        std::error_code error;
        if (!std::filesystem::exists(PathFromUtf8(submission), error)) {
            std::cerr << "tarvix-grade: " << submission << ": il file o la cartella non esiste\n";
            // The loop goes on, so every wrong name is listed in one run instead of only the
            // first.
            all = false;
        }
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    UseUtf8Console();
    // argv[0] is the program's name and is dropped; the guard covers argc being 0.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    CommandLineEnd end = CommandLineEnd::Wrong;
    const std::optional<GradeArguments> arguments = ParseGradeArguments(args, error, end);
    // Help and version are checked first, so they win whatever arguments holds.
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
    // The public suite is handled before ReadSuite; it reads the suite file from its own path.
    if (arguments->publicSuite) {
        return WritePublicSuite(*arguments);
    }

    const std::optional<Suite> suite = ReadSuite(PathFromUtf8(arguments->suitePath), error);
    if (!suite) {
        std::cerr << "tarvix-grade: " << error << "\n";
        return kBadSuite;
    }
    if (!AllSubmissionsExist(arguments->submissions)) {
        return kBadSuite;
    }
    // Expand turns the named submissions into the list that is graded. The same archives object
    // later maps those paths back for display: through shownAs before grading and through
    // ShowArchivePaths after it.
    ClassArchives archives;
    std::vector<std::string> submissions;
    if (!archives.Expand(arguments->submissions, submissions, error)) {
        std::cerr << "tarvix-grade: " << error << "\n";
        return kBadSuite;
    }
    // Where the results go is checked before they are made.
    const std::filesystem::path folder = PathFromUtf8(arguments->reportFolder);
    if (!PrepareReportFolder(folder, error) ||
        (!arguments->gradesCsv.empty() &&
         !MayReplace(PathFromUtf8(arguments->gradesCsv), kGradesHeader, error))) {
        std::cerr << "tarvix-grade: " << error << "\n";
        return kReportsNotWritten;
    }

    GradeOptions options;
    options.threads = arguments->threads;
    options.shownAs = archives.ShownPaths(submissions);
    ProgressBar bar;
    // Progress is drawn only on a terminal, so error output redirected to a file gets no
    // carriage-return redraws.
    if (isatty(fileno(stderr))) {
        // bar lives until main returns, so the captured reference stays valid for all of
        // GradeClass.
        options.progress = [&bar](std::size_t done, std::size_t total) { bar.Show(done, total); };
    }
    std::vector<SubmissionResult> results = GradeClass(*suite, submissions, options);
    archives.ShowArchivePaths(results);

    // The points first: whatever happens to the files, the class's grading is not lost.
    std::cout << SummaryTable(*suite, results);
    // Flushed so the summary is out before any report error is printed on standard error.
    std::cout.flush();
    ReportOptions reportOptions;
    reportOptions.csvSeparator = arguments->csvSeparator;
    // The grades CSV is written only when a path was given, with the same kGradesHeader that
    // MayReplace checked before grading.
    if (!WriteReports(folder, *suite, results, reportOptions, error) ||
        (!arguments->gradesCsv.empty() &&
         !WriteWholeFile(PathFromUtf8(arguments->gradesCsv), GradesCsv(*suite, results),
                         kGradesHeader, error))) {
        std::cerr << "tarvix-grade: " << error << "\n";
        return kReportsNotWritten;
    }
    std::cerr << "tarvix-grade: rapporti scritti in " << arguments->reportFolder << "\n";
    return kGraded;
}
