#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grading/grader.h"
#include "suite/suite.h"

namespace tarvix {

// The reports of a graded class, each a file's whole text. A student's output and a folder's name
// are hostile input: every writer escapes them for its format, names are made safe UTF-8 the same
// way in all of them, and none writes a time or anything else that changes between two gradings
// of the same class.
// The CSV starts with a UTF-8 byte order mark, so that a spreadsheet reads "città" as UTF-8;
// separator is ',' or, for spreadsheets set up for Italian, ';'.
std::string CsvReport(const Suite& suite, const std::vector<SubmissionResult>& results,
                      char separator = ',');
std::string JsonReport(const Suite& suite, const std::vector<SubmissionResult>& results);
std::string JUnitReport(const Suite& suite, const std::vector<SubmissionResult>& results);
std::string HtmlReport(const Suite& suite, const std::vector<SubmissionResult>& results);

// The grades to import back into the course platform: identifier, full name and grade (the
// scaled grade with a scale, the points without), one row a submission.
inline constexpr char kGradesHeader[] = "Identificativo,Nome completo,Voto";
std::string GradesCsv(const Suite& suite, const std::vector<SubmissionResult>& results);

// What one student is handed back: only that submission's results; a hidden test's name and
// result, never its input, output or differences.
std::string FeedbackText(const Suite& suite, const SubmissionResult& result);
std::string FeedbackHtml(const Suite& suite, const SubmissionResult& result);
// The file names (without extension) of the submissions' feedback, one a submission, each a
// name every system takes and no two the same even where case does not count.
std::vector<std::string> FeedbackNames(const std::vector<SubmissionResult>& results);

// Inline SVG pictures for the HTML: the class's points as a histogram, and one test's passes.
std::string PointsHistogram(const Suite& suite, const std::vector<SubmissionResult>& results);
std::string PassBar(std::size_t passed, std::size_t total);

// The terminal's table: submission, points, maximum (and grade), one row each, columns aligned;
// then the groups of submissions that look alike.
std::string SummaryTable(const Suite& suite, const std::vector<SubmissionResult>& results);

// A name as every report shows it: well-formed UTF-8, control characters as visible symbols.
std::string ReportName(const SubmissionResult& result);

struct ReportOptions {
    char csvSeparator = ',';
};

// The report folder made if missing and checked to take files, before any grading, so that a
// class is never graded for nothing; false with the reason in error.
bool PrepareReportFolder(const std::filesystem::path& folder, std::string& error);

// Moves a file or folder; false when it could not. Tests give one that fails on purpose.
using RenameStep =
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)>;
bool RenameInPlace(const std::filesystem::path& from, const std::filesystem::path& to);

// report.csv, report.json, report.xml, report.html and feedback/ in folder, all written aside
// first and put in place only when every one was written: a failure leaves the previous set as it
// was, never half of each. False with the reason in error.
bool WriteReports(const std::filesystem::path& folder, const Suite& suite,
                  const std::vector<SubmissionResult>& results, const ReportOptions& options,
                  std::string& error, const RenameStep& rename = RenameInPlace);

// A file of ours written whole or not at all (a temporary file renamed). With onlyReplace set,
// an existing file is replaced only when its first line is onlyReplace: a file of the teacher's
// given by mistake is refused.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& text,
                    const std::string& onlyReplace, std::string& error);
// Whether WriteWholeFile would refuse path (also when its folder is missing): false with the
// reason in error.
bool MayReplace(const std::filesystem::path& path, const std::string& onlyReplace,
                std::string& error);

}  // namespace tarvix
