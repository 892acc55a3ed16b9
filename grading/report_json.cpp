// report.json: everything the grading found, for scripts.
#include <nlohmann/json.hpp>

#include "core/hex_text.h"
#include "core/text.h"
#include "grading/report.h"

namespace tarvix {

namespace {

using Json = nlohmann::ordered_json;

// An absent line becomes JSON null. A present one is converted from Latin-1 to UTF-8.
Json OptionalLine(const std::optional<std::string>& line) {
    return line ? Json(Latin1ToUtf8(*line)) : Json(nullptr);
}

// Holds only the keys that have content, so a test that matched everywhere gives {}. For output, a
// `notContained` difference gives only "missing"; otherwise it gives the line number, expected and
// actual.
Json Differences(const TestResult& result) {
    Json differences = Json::object();
    if (const std::optional<LineDifference>& line = result.outputDifference) {
        if (line->notContained) {
            differences["output"] = {{"missing", OptionalLine(line->expected)}};
        } else {
            differences["output"] = {{"line", line->line},
                                     {"expected", OptionalLine(line->expected)},
                                     {"actual", OptionalLine(line->actual)}};
        }
    }
    if (!result.registerDifferences.empty()) {
        Json& list = differences["registers"] = Json::array();
        for (const ValueDifference& d : result.registerDifferences) {
            // Register indexes are written by name, and memory addresses as four hex digits.
            list.push_back({{"register", RegisterName(static_cast<int>(d.at))},
                            {"expected", d.expected},
                            {"actual", d.actual}});
        }
    }
    if (!result.flagDifferences.empty()) {
        Json& list = differences["flags"] = Json::array();
        for (const ValueDifference& d : result.flagDifferences) {
            list.push_back(
                {{"flag", FlagName(d.at)}, {"expected", d.expected}, {"actual", d.actual}});
        }
    }
    if (!result.memoryDifferences.empty()) {
        Json& list = differences["memory"] = Json::array();
        for (const ValueDifference& d : result.memoryDifferences) {
            list.push_back(
                {{"address", HexDigits(d.at, 4)}, {"expected", d.expected}, {"actual", d.actual}});
        }
    }
    return differences;
}

// A number with two decimals at most, as the other reports print it.
Json Grade(const Suite& suite, std::int64_t points) {
    // Parses the printed text back, so "27.5" becomes the number 27.5, the same value the other
    // reports show.
    return Json::parse(FormatHundredths(suite.GradeHundredths(points)));
}

// Field order is kept by `ordered_json`: name, id, program, points, max_points, grade, problem,
// tests. Unlike the student feedback, hidden tests here keep their name and output.
Json Submission(const Suite& suite, const SubmissionResult& submission) {
    Json tests = Json::array();
    for (std::size_t t = 0; t < submission.tests.size(); ++t) {
        const TestResult& result = submission.tests[t];
        Json test = {{"name", suite.tests[t].name},
                     {"result", OutcomeKeyword(result.outcome)},
                     {"points", result.points},
                     {"max_points", suite.tests[t].points}};
        if (suite.tests[t].hidden) {
            test["hidden"] = true;
        }
        // `update` appends after "hidden", so every test lists its keys in the same order.
        test.update({{"steps", result.steps},
                     {"output", Latin1ToUtf8(result.output)},
                     {"output_cut", result.outputCut},
                     {"differences", Differences(result)}});
        tests.push_back(std::move(test));
    }
    Json json = {{"name", ReportName(submission)}};
    if (!submission.id.empty()) {
        json["id"] = submission.id;
    }
    json.update({{"program", submission.program},
                 {"points", submission.points},
                 {"max_points", suite.MaxPoints()}});
    if (suite.scale) {
        json["grade"] = Grade(suite, submission.points);
    }
    if (!submission.problem.empty()) {
        json["problem"] = submission.problem;
    }
    json["tests"] = std::move(tests);
    return json;
}

}  // namespace

// The top level holds title, max_points, scale (only when nonzero), submissions, then copies, each
// a list of names.
std::string JsonReport(const Suite& suite, const std::vector<SubmissionResult>& results) {
    Json submissions = Json::array();
    for (const SubmissionResult& result : results) {
        submissions.push_back(Submission(suite, result));
    }
    Json report = {{"title", suite.title}, {"max_points", suite.MaxPoints()}};
    if (suite.scale) {
        report["scale"] = suite.scale;
    }
    report["submissions"] = std::move(submissions);
    Json copies = Json::array();
    // "copies" is always present, as an empty array when no submissions match.
    for (const std::vector<std::size_t>& group : CopyGroups(results)) {
        Json names = Json::array();
        for (const std::size_t s : group) {
            names.push_back(ReportName(results[s]));
        }
        copies.push_back(std::move(names));
    }
    report["copies"] = std::move(copies);
    // A file name need not be UTF-8: a broken sequence becomes U+FFFD instead of an exception.
    return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tarvix
