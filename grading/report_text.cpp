/*
 * Returns the words for a failed test: for NotAssembled, the submission's problem passed through
 * SafeUtf8 with a line end; otherwise the test's own failure details.
 */
#include "grading/report_text.h"

namespace tarvix {

std::string FailureDetails(const SuiteTest& test, const TestResult& result,
                           const SubmissionResult& submission) {
    if (result.outcome == TestOutcome::NotAssembled) {
        return SafeUtf8(submission.problem, true) + "\n";
    }
    return TestFailureDetails(test, result);
}

}  // namespace tarvix
