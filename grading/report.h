#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "grading/grader.h"
#include "grading/suite.h"

namespace tarvix {

// The reports of a graded class, each a file's whole text. A student's output and a folder's name
// are hostile input: every writer escapes them for its format, and none writes a time or anything
// else that changes between two gradings of the same class.
std::string CsvReport(const Suite& suite, const std::vector<SubmissionResult>& results);
std::string JsonReport(const Suite& suite, const std::vector<SubmissionResult>& results);
std::string JUnitReport(const Suite& suite, const std::vector<SubmissionResult>& results);
std::string HtmlReport(const Suite& suite, const std::vector<SubmissionResult>& results);

// The terminal's table: submission, points, maximum, one row each, columns aligned.
std::string SummaryTable(const Suite& suite, const std::vector<SubmissionResult>& results);

// report.csv, report.json, report.xml and report.html in folder, created if missing; false with
// the reason in error.
bool WriteReports(const std::filesystem::path& folder, const Suite& suite,
                  const std::vector<SubmissionResult>& results, std::string& error);

}  // namespace tarvix
