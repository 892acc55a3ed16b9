#pragma once

#include <string>

#include "grading/grader.h"
#include "suite/result_text.h"
#include "suite/suite.h"

namespace tarvix {

// What went wrong, in words (see TestFailureDetails), or why nothing ran.
std::string FailureDetails(const SuiteTest& test, const TestResult& result,
                           const SubmissionResult& submission);

// The style of the class's page and a student's feedback page.
extern const char kHtmlStyle[];

}  // namespace tarvix
