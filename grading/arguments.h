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

// The command line after the program's name; nullopt with the reason in error, or with helpAsked.
std::optional<GradeArguments> ParseGradeArguments(const std::vector<std::string>& args,
                                                  std::string& error, bool& helpAsked);
std::string GradeUsage();

}  // namespace tarvix
