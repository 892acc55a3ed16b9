#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine_state.h"
#include "session/machine_session.h"
#include "suite/suite.h"
#include "suite/test_run.h"

namespace tarvix {

// A student's check of a program against a teacher's suite before handing it in: the grader's own
// runs, on the tests that are not hidden, so that what passes here passes there.
struct CheckedTest {
    std::size_t index = 0;  // in the suite
    TestResult result;
};

struct StudentCheck {
    std::vector<CheckedTest> tests;  // the tests that are not hidden, in the suite's order
    std::size_t hidden = 0;          // the tests only the teacher runs
    std::int64_t points = 0;         // of the tests run
    std::int64_t maxPoints = 0;
    bool stopped = false;  // the check was called off before its last test
    std::size_t Passed() const;
};

// The image's text in a machine as the grader starts one (registers, flags and memory at 0 but
// for the image); nullopt with the loader's message.
std::optional<MachineState> LoadForCheck(std::string_view imageText, std::string& error);

// Runs every test that is not hidden, one after the other; progress(done, total) after each. A
// stop flag ends the check between two slices of a run, leaving out the tests not finished.
StudentCheck RunStudentCheck(const MachineState& loaded, const Suite& suite,
                             const std::function<void(std::size_t, std::size_t)>& progress = {},
                             const std::atomic<bool>* stop = nullptr);

// The results as an HTML fragment for the window's panel and the page: the totals, then each test
// with its result and points; for a failed one what was wrong, the expected and actual output side
// by side, the teacher's feedback and a link "prova:INDEX" to try it in the simulator. Classes,
// not colours, so that each front end styles it in its theme.
std::string StudentCheckHtml(const Suite& suite, const StudentCheck& check);
// Where a link of StudentCheckHtml leads: the test's index in the suite, or nullopt.
std::optional<std::size_t> CheckLinkTest(std::string_view link);

// The machine as the test starts it, to watch the program fail step by step: the image loaded
// afresh, registers and flags at 0, the test's registers, memory and input set, and the output
// empty. The machine waits at PC. Returns the load's result.
LoadResult StartTestInSession(MachineSession& session, std::string_view imageText,
                              const SuiteTest& test);

}  // namespace tarvix
