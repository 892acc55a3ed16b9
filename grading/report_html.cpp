// report.html: one page a teacher opens in any browser, with nothing to fetch.
#include <algorithm>

#include "grading/report.h"
#include "grading/report_text.h"

namespace tarvix {

// One stylesheet shared by this report and the student feedback page. `print-color-adjust` keeps
// the red and green cells when a page is printed.
const char kHtmlStyle[] = R"(
body { font-family: sans-serif; margin: 2em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.6em; vertical-align: top; }
th { background: #eee; }
td.num { text-align: right; }
td.passed { background: #d9f2d9; text-align: right; }
td.failed { background: #f7d4d4; font-size: 90%; }
table.side td.text { font-family: monospace; white-space: pre-wrap; overflow-wrap: anywhere;
  max-width: 60ch; }
table.side td.line { color: #888; text-align: right; }
tr.first-difference td { background: #ffe08a; font-weight: bold; }
pre { background: #f6f6f6; padding: 0.5em; white-space: pre-wrap; overflow-wrap: anywhere; }
.keyword { color: #a00; font-weight: normal; }
.trail { background: #f4a0a0; }
.diff { text-decoration: underline; text-decoration-color: #a00; }
.ctl { border: 1px solid #888; border-radius: 2px; font-size: 70%; padding: 0 1px; }
svg { display: block; margin: 0.5em 0; }
@media print { td.passed, td.failed, .trail { -webkit-print-color-adjust: exact;
  print-color-adjust: exact; } }
)";

namespace {

// Gives a 1-based id: index 0 becomes "s1". The class table's links and the sections' ids must
// both pass a result's position in `results`.
std::string Anchor(std::size_t index) {
    return "s" + std::to_string(index + 1);
}

// A result with no tests counts as having no failures.
bool HasFailures(const SubmissionResult& result) {
    return std::any_of(result.tests.begin(), result.tests.end(),
                       [](const TestResult& t) { return t.outcome != TestOutcome::Passed; });
}

bool AnyId(const std::vector<SubmissionResult>& results) {
    return std::any_of(results.begin(), results.end(),
                       [](const SubmissionResult& r) { return !r.id.empty(); });
}

// Builds a header with an id column only when some result has an id, a grade column only for a
// nonzero scale, and one column per test. It also counts, per test, how many submissions passed.
std::string ClassTable(const Suite& suite, const std::vector<SubmissionResult>& results) {
    const bool ids = AnyId(results);
    std::string html = "<table class=\"class\">\n<tr><th>Consegna</th>";
    html += ids ? "<th>Identificativo</th>" : "";
    html += "<th>Punti</th><th>Massimo</th>";
    html += suite.scale ? "<th>Voto</th>" : "";
    for (const SuiteTest& test : suite.tests) {
        html += "<th>" + Html(test.name) + (test.hidden ? " (nascosta)" : "") + "</th>";
    }
    html += "</tr>\n";
    const std::string maxPoints = std::to_string(suite.MaxPoints());
    // Indexed by position in `result.tests`, so no result may hold more tests than the suite.
    std::vector<std::size_t> passes(suite.tests.size(), 0);
    for (std::size_t s = 0; s < results.size(); ++s) {
        const SubmissionResult& result = results[s];
        // Only a submission that failed somewhere has a section to go to.
        const std::string name = HasFailures(result) ? "<a href=\"#" + Anchor(s) + "\">" +
                                                           Html(ReportName(result)) + "</a>"
                                                     : Html(ReportName(result));
        html += "<tr><td>" + name + "</td>";
        html += ids ? "<td>" + Html(result.id) + "</td>" : "";
        html += "<td class=\"num\">" + std::to_string(result.points) + "</td><td class=\"num\">" +
                maxPoints + "</td>";
        if (suite.scale) {
            html += "<td class=\"num\">" + FormatHundredths(suite.GradeHundredths(result.points)) +
                    "</td>";
        }
        for (std::size_t t = 0; t < result.tests.size(); ++t) {
            const TestResult& test = result.tests[t];
            if (test.outcome == TestOutcome::Passed) {
                ++passes[t];
                html += "<td class=\"passed\">" + std::to_string(test.points) + "</td>";
            } else {
                // A failed cell shows the outcome's name in place of points.
                html += std::string("<td class=\"failed\">") + OutcomeName(test.outcome) + "</td>";
            }
        }
        html += "</tr>\n";
    }
    // The span covers the fixed columns: name, points and maximum, plus id and grade when present.
    // With both present it spans 5.
    html +=
        "<tr><th colspan=\"" + std::to_string(3 + ids + (suite.scale != 0)) + "\">Superata da</th>";
    for (const std::size_t passed : passes) {
        // Prints "k / n" with a bar. With no results the bar stays empty.
        html += "<td>" + std::to_string(passed) + " / " + std::to_string(results.size()) +
                PassBar(passed, results.size()) + "</td>";
    }
    return html + "</tr>\n</table>\n";
}

// Returns nothing for a result with all tests passed, which matches the links in the class table.
// Unlike the student page, a hidden test shows its real name with "(nascosta)" and full details.
// Not-assembled tests are left out; the problem text covers them.
std::string FailedTests(const Suite& suite, const SubmissionResult& result, std::size_t index) {
    if (!HasFailures(result)) {
        return {};
    }
    std::string html;
    for (std::size_t t = 0; t < suite.tests.size(); ++t) {
        const SuiteTest& test = suite.tests[t];
        const TestResult& outcome = result.tests[t];
        if (outcome.outcome == TestOutcome::Passed ||
            outcome.outcome == TestOutcome::NotAssembled) {
            continue;
        }
        html += "<h3>" + Html(test.name) + (test.hidden ? " (nascosta)" : "") +
                " <span class=\"keyword\">" + OutcomeName(outcome.outcome) + "</span></h3>\n";
        html += "<pre>" + Escaped(FailureDetails(test, outcome, result)) + "</pre>\n";
        if (test.output || !outcome.output.empty()) {
            html += SideBySide(test, outcome);
        }
    }
    // The heading is built after the test details but placed before them. A result whose only
    // failures are not-assembled tests still gets a heading and the problem.
    std::string section = "<section id=\"" + Anchor(index) + "\">\n<h2>" +
                          Html(ReportName(result)) + ": " + std::to_string(result.points) + " / " +
                          std::to_string(suite.MaxPoints()) + "</h2>\n";
    if (!result.problem.empty()) {
        section += "<p><span class=\"keyword\">non assemblato</span></p>\n<pre>" +
                   Escaped(SafeUtf8(result.problem, true)) + "</pre>\n";
    }
    return section + html + "</section>\n";
}

// `CopyGroups` returns groups of indexes into `results`. With no group, the whole heading is
// omitted.
std::string Copies(const std::vector<SubmissionResult>& results) {
    const std::vector<std::vector<std::size_t>> groups = CopyGroups(results);
    if (groups.empty()) {
        return {};
    }
    std::string html =
        "<h2>Consegne uguali</h2>\n<p>Programmi uguali a meno di commenti, spazi e nomi delle "
        "etichette, o che caricano la stessa memoria: da guardare, non per forza copiati.</p>\n"
        "<ul>\n";
    for (const std::vector<std::size_t>& group : groups) {
        std::string names;
        for (const std::size_t s : group) {
            names += (names.empty() ? "" : ", ") + Html(ReportName(results[s]));
        }
        html += "<li>" + names + "</li>\n";
    }
    return html + "</ul>\n";
}

}  // namespace

// Lays out the page in order: summary sentence, histogram, class table, groups of equal
// submissions, then each failing submission's section in `results` order.
std::string HtmlReport(const Suite& suite, const std::vector<SubmissionResult>& results) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n";
    html +=
        "<title>" + Html(suite.title) + "</title>\n<style>" + kHtmlStyle + "</style>\n</head>\n";
    html += "<body>\n<h1>" + Html(suite.title) + "</h1>\n<p>" +
            Counted(results.size(), "consegna", "consegne") + ", " +
            Counted(suite.tests.size(), "prova", "prove") + ", punteggio massimo " +
            std::to_string(suite.MaxPoints()) +
            (suite.scale ? ", voti su " + std::to_string(suite.scale) : "") +
            ". Una cella rossa è una prova non superata: i dettagli sono sotto.</p>\n";
    html += PointsHistogram(suite, results);
    html += ClassTable(suite, results);
    html += Copies(results);
    for (std::size_t s = 0; s < results.size(); ++s) {
        html += FailedTests(suite, results[s], s);
    }
    return html + "</body>\n</html>\n";
}

}  // namespace tarvix
