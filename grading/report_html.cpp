// report.html: one page a teacher opens in any browser, with nothing to fetch.
#include <algorithm>

#include "grading/report.h"
#include "grading/report_text.h"

namespace tarvix {

namespace {

constexpr char kStyle[] = R"(
body { font-family: sans-serif; margin: 2em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.6em; vertical-align: top; }
th { background: #eee; }
td.num { text-align: right; }
td.passed { background: #d9f2d9; text-align: right; }
td.failed { background: #f7d4d4; text-align: right; }
table.side td.text { font-family: monospace; white-space: pre; }
table.side td.line { color: #888; text-align: right; }
tr.first-difference td { background: #ffe08a; font-weight: bold; }
pre { background: #f6f6f6; padding: 0.5em; white-space: pre-wrap; }
.keyword { font-family: monospace; color: #a00; font-weight: normal; }
)";

// <, >, & and " as entities, in text already made safe.
std::string Escaped(const std::string& safe) {
    std::string html;
    html.reserve(safe.size());
    for (const char c : safe) {
        switch (c) {
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '&':
                html += "&amp;";
                break;
            case '"':
                html += "&quot;";
                break;
            default:
                html += c;
        }
    }
    return html;
}

std::string Html(const std::string& utf8) {
    return Escaped(SafeUtf8(utf8));
}

std::string HtmlLatin1(std::string_view latin1) {
    return Escaped(SafeLatin1(latin1));
}

std::string Anchor(std::size_t index) {
    return "s" + std::to_string(index + 1);
}

bool HasFailures(const SubmissionResult& result) {
    return std::any_of(result.tests.begin(), result.tests.end(),
                       [](const TestResult& t) { return t.outcome != TestOutcome::Passed; });
}

std::string ClassTable(const Suite& suite, const std::vector<SubmissionResult>& results) {
    std::string html =
        "<table class=\"class\">\n<tr><th>Consegna</th><th>Punti</th><th>Massimo</th>";
    for (const SuiteTest& test : suite.tests) {
        html += "<th>" + Html(test.name) + "</th>";
    }
    html += "</tr>\n";
    const std::string maxPoints = std::to_string(suite.MaxPoints());
    for (std::size_t s = 0; s < results.size(); ++s) {
        const SubmissionResult& result = results[s];
        // Only a submission that failed somewhere has a section to go to.
        const std::string name =
            HasFailures(result) ? "<a href=\"#" + Anchor(s) + "\">" + Html(result.name) + "</a>"
                                : Html(result.name);
        html += "<tr><td>" + name + "</td><td class=\"num\">" + std::to_string(result.points) +
                "</td><td class=\"num\">" + maxPoints + "</td>";
        for (const TestResult& test : result.tests) {
            const bool passed = test.outcome == TestOutcome::Passed;
            html += std::string("<td class=\"") + (passed ? "passed" : "failed") + "\" title=\"" +
                    OutcomeKeyword(test.outcome) + "\">" + std::to_string(test.points) + "</td>";
        }
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

// Expected and actual output line by line, the first line where they part marked.
std::string SideBySide(const SuiteTest& test, const TestResult& result) {
    const std::vector<TextLine> expected =
        test.output ? SplitLines(*test.output) : std::vector<TextLine>();
    const std::vector<TextLine> actual = SplitLines(result.output);
    const std::size_t marked = result.outputDifference ? result.outputDifference->line : 0;
    std::string html = "<table class=\"side\">\n<tr><th>riga</th>";
    html += test.output ? "<th>uscita attesa</th>" : "";
    html += "<th>uscita ottenuta</th></tr>\n";
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        html += i + 1 == marked ? "<tr class=\"first-difference\">" : "<tr>";
        html += "<td class=\"line\">" + std::to_string(i + 1) + "</td>";
        if (test.output) {
            html += "<td class=\"text\">" +
                    (i < expected.size() ? HtmlLatin1(expected[i].content) : "") + "</td>";
        }
        html += "<td class=\"text\">" + (i < actual.size() ? HtmlLatin1(actual[i].content) : "") +
                "</td></tr>\n";
    }
    return html + "</table>\n";
}

std::string FailedTests(const Suite& suite, const SubmissionResult& result, std::size_t index) {
    std::string html;
    for (std::size_t t = 0; t < suite.tests.size(); ++t) {
        const SuiteTest& test = suite.tests[t];
        const TestResult& outcome = result.tests[t];
        if (outcome.outcome == TestOutcome::Passed ||
            outcome.outcome == TestOutcome::NotAssembled) {
            continue;
        }
        html += "<h3>" + Html(test.name) + " <span class=\"keyword\">" +
                OutcomeKeyword(outcome.outcome) + "</span></h3>\n";
        html += "<pre>" + Escaped(FailureDetails(test, outcome, result)) + "</pre>\n";
        if (test.output || !outcome.output.empty()) {
            html += SideBySide(test, outcome);
        }
    }
    if (!HasFailures(result)) {
        return {};
    }
    std::string section = "<section id=\"" + Anchor(index) + "\">\n<h2>" + Html(result.name) +
                          ": " + std::to_string(result.points) + " / " +
                          std::to_string(suite.MaxPoints()) + "</h2>\n";
    if (!result.problem.empty()) {
        section += "<p><span class=\"keyword\">not assembled</span></p>\n<pre>" +
                   Escaped(SafeUtf8(result.problem, true)) + "</pre>\n";
    }
    return section + html + "</section>\n";
}

}  // namespace

std::string HtmlReport(const Suite& suite, const std::vector<SubmissionResult>& results) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<title>" + Html(suite.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n";
    html += "<body>\n<h1>" + Html(suite.title) + "</h1>\n<p>" + std::to_string(results.size()) +
            " consegne, " + std::to_string(suite.tests.size()) + " prove, punteggio massimo " +
            std::to_string(suite.MaxPoints()) +
            ". Una cella rossa è una prova non superata: i dettagli sono sotto.</p>\n";
    html += ClassTable(suite, results);
    for (std::size_t s = 0; s < results.size(); ++s) {
        html += FailedTests(suite, results[s], s);
    }
    return html + "</body>\n</html>\n";
}

}  // namespace tarvix
