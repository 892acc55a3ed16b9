#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "suite/suite.h"
#include "suite/test_run.h"

namespace tarvix {

struct SubmissionResult {
    std::string name;               // as the reports show it, told apart from every other one
    std::string program;            // the file graded; empty when there was none
    std::string problem;            // why no test ran: no program, or it does not assemble or load
    std::vector<TestResult> tests;  // in the suite's order
    std::int64_t points = 0;
    std::string id;  // the course platform's number for the student, when its folder gave one
    // Equal for two programs that are the same but for comments, blanks and label names, or that
    // load the same image; 0 when there is nothing to compare.
    std::uint64_t sourceFingerprint = 0;
    std::uint64_t imageFingerprint = 0;
};

struct GradeOptions {
    unsigned threads = 0;  // 0: as many as the machine has cores
    // Called after each test, from whichever thread ran it, never two calls at once.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // For each argument, the path its name comes from when not its own (an archive's unpacked
    // copy); empty: every argument's own.
    std::vector<std::string> shownAs;
};

// Every test of suite on every submission (arguments as FindSubmission takes them). Arguments
// with the same platform number are one submission, in the place of the first. Each program
// is loaded once; tests run on the threads as they come, and the results are in the order of the
// arguments and of the suite, whatever the number of threads. Two submissions of the same name
// are named by as much of their paths as tells them apart ("a/esercizio4", "b/esercizio4").
std::vector<SubmissionResult> GradeClass(const Suite& suite,
                                         const std::vector<std::string>& submissions,
                                         const GradeOptions& options);

// Groups of two or more submissions, by index, that look like copies of each other (same source
// fingerprint or same image), each group in argument order and the groups by their first member.
std::vector<std::vector<std::size_t>> CopyGroups(const std::vector<SubmissionResult>& results);

}  // namespace tarvix
