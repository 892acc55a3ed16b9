// report.json: everything the grading found, for scripts.
#include <nlohmann/json.hpp>

#include "core/hex_text.h"
#include "grading/report.h"
#include "core/text.h"

namespace tarvix {

namespace {

using Json = nlohmann::ordered_json;

Json OptionalLine(const std::optional<std::string>& line) {
    return line ? Json(Latin1ToUtf8(*line)) : Json(nullptr);
}

Json Differences(const TestResult& result) {
    Json differences = Json::object();
    if (const std::optional<LineDifference>& line = result.outputDifference) {
        differences["output"] = {{"line", line->line},
                                 {"expected", OptionalLine(line->expected)},
                                 {"actual", OptionalLine(line->actual)}};
    }
    if (!result.registerDifferences.empty()) {
        Json& list = differences["registers"] = Json::array();
        for (const ValueDifference& d : result.registerDifferences) {
            list.push_back({{"register", RegisterName(static_cast<int>(d.at))},
                            {"expected", d.expected},
                            {"actual", d.actual}});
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

Json Submission(const Suite& suite, const SubmissionResult& submission) {
    Json tests = Json::array();
    for (std::size_t t = 0; t < submission.tests.size(); ++t) {
        const TestResult& result = submission.tests[t];
        tests.push_back({{"name", suite.tests[t].name},
                         {"result", OutcomeKeyword(result.outcome)},
                         {"points", result.points},
                         {"max_points", suite.tests[t].points},
                         {"steps", result.steps},
                         {"output", Latin1ToUtf8(result.output)},
                         {"output_cut", result.outputCut},
                         {"differences", Differences(result)}});
    }
    Json json = {{"name", submission.name},
                 {"program", submission.program},
                 {"points", submission.points},
                 {"max_points", suite.MaxPoints()}};
    if (!submission.problem.empty()) {
        json["problem"] = submission.problem;
    }
    json["tests"] = std::move(tests);
    return json;
}

}  // namespace

std::string JsonReport(const Suite& suite, const std::vector<SubmissionResult>& results) {
    Json submissions = Json::array();
    for (const SubmissionResult& result : results) {
        submissions.push_back(Submission(suite, result));
    }
    const Json report = {{"title", suite.title},
                         {"max_points", suite.MaxPoints()},
                         {"submissions", std::move(submissions)}};
    // A file name need not be UTF-8: a broken sequence becomes U+FFFD instead of an exception.
    return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tarvix
