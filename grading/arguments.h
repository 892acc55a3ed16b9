#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvix {

struct GradeArguments {
    std::string suitePath;
    std::vector<std::string> submissions;
    std::string reportFolder = "tarvix-report";  // -o
    unsigned threads = 0;                        // -j; 0: every core
};

enum GradeStatus { kGraded = 0, kGradeUsage = 1, kBadSuite = 2, kReportsNotWritten = 3 };

enum class CommandLineEnd;  // cli/command_line.h

// The command line after the program's name (cli/command_line.h tells how it is read); nullopt
// with end saying why: help or the version asked for, or a wrong line with the reason in error.
std::optional<GradeArguments> ParseGradeArguments(const std::vector<std::string>& args,
                                                  std::string& error, CommandLineEnd& end);
std::string GradeUsage();

}  // namespace tarvix
