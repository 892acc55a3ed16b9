#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvix {

struct GradeArguments {
    std::string suitePath;
    std::vector<std::string> submissions;
    std::string reportFolder = "tarvix-report";  // -o
    bool outputGiven = false;
    unsigned threads = 0;  // -j; 0: every core
    char csvSeparator = ',';
    std::string gradesCsv;     // --grades-csv; empty: none
    bool publicSuite = false;  // --public: write the suite without its hidden tests, grade nothing
};

// 2: nothing graded, because of the suite or of a submission named that is not there.
enum GradeStatus { kGraded = 0, kGradeUsage = 1, kBadSuite = 2, kReportsNotWritten = 3 };

enum class CommandLineEnd;  // cli/command_line.h

// The command line after the program's name (cli/command_line.h tells how it is read); nullopt
// with end saying why: help or the version asked for, or a wrong line with the reason in error.
std::optional<GradeArguments> ParseGradeArguments(const std::vector<std::string>& args,
                                                  std::string& error, CommandLineEnd& end);
std::string GradeUsage();

}  // namespace tarvix
