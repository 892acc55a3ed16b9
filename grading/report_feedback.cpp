// feedback/NAME.txt and feedback/NAME.html: what one student is handed back. A hidden test shows
// its result only: nothing of its input, its expected output or what the program wrote.
#include <algorithm>
#include <cctype>
#include <set>

#include "grading/report.h"
#include "grading/report_text.h"

namespace tarvix {

namespace {

// Stands in for a hidden test's name in both the text and the HTML feedback, so that name never
// reaches the student.
constexpr char kHidden[] = "prova nascosta";

// Puts two spaces before every line and ends each with a newline: "a\n\nb" becomes "  a\n  \n
// b\n". A final newline in the input adds no empty line, and empty input gives an empty string.
std::string Indented(const std::string& lines) {
    std::string text;
    std::size_t start = 0;
    while (start < lines.size()) {
        const std::size_t end = lines.find('\n', start);
        const std::size_t stop = end == std::string::npos ? lines.size() : end;
        text += "  " + lines.substr(start, stop - start) + "\n";
        // On the last line `end` is npos, so `stop` is the size and `start` passes it, which ends
        // the loop.
        start = stop + 1;
    }
    return text;
}

// With 7 of 10 points and a nonzero scale of 30 this reads "Punti: 7 su 10 (voto … su 30)". A
// scale of 0 leaves the grade out.
std::string PointsLine(const Suite& suite, const SubmissionResult& result) {
    std::string line =
        "Punti: " + std::to_string(result.points) + " su " + std::to_string(suite.MaxPoints());
    if (suite.scale) {
        line += " (voto " + FormatHundredths(suite.GradeHundredths(result.points)) + " su " +
                std::to_string(suite.scale) + ")";
    }
    return line;
}

// Only a test worth exactly 1 takes the singular: "0 su 1 punto", but "3 su 5 punti".
std::string TestPoints(const SuiteTest& test, const TestResult& result) {
    return std::to_string(result.points) + " su " + std::to_string(test.points) +
           (test.points == 1 ? " punto" : " punti");
}

}  // namespace

// Builds a header (title, name, the id in parentheses when there is one, the points line), then
// the problem if any, then one line per test. `result.tests` is read by the suite's test index, so
// it must hold an entry for every suite test, in the same order.
std::string FeedbackText(const Suite& suite, const SubmissionResult& result) {
    std::string text = SafeUtf8(suite.title) + "\n" + ReportName(result) +
                       (result.id.empty() ? "" : " (" + SafeUtf8(result.id) + ")") + "\n" +
                       PointsLine(suite, result) + "\n\n";
    // A non-empty problem means the program could not be tested. Its message is shown indented
    // under this line.
    if (!result.problem.empty()) {
        text += "Il programma non si è potuto provare:\n" +
                Indented(SafeUtf8(result.problem, true)) + "\n";
    }
    for (std::size_t t = 0; t < suite.tests.size(); ++t) {
        const SuiteTest& test = suite.tests[t];
        const TestResult& outcome = result.tests[t];
        text += (test.hidden ? std::string(kHidden) : SafeUtf8(test.name)) + ": " +
                OutcomeName(outcome.outcome) + ", " + TestPoints(test, outcome) + "\n";
        // A passed test gets its one line and nothing more.
        if (outcome.outcome == TestOutcome::Passed) {
            continue;
        }
        // Details come only for visible tests whose program was assembled. A hidden test never
        // shows its input, expected output or the program's output.
        if (!test.hidden && outcome.outcome != TestOutcome::NotAssembled) {
            text += Indented(FailureDetails(test, outcome, result));
        }
        // The teacher's note for a test is shown even when the test is hidden or its program was
        // not assembled.
        if (!test.feedback.empty()) {
            text += Indented(SafeUtf8(test.feedback, true));
        }
    }
    return text;
}

// Gives the same content as a page: a table of all tests, then one section per test not passed. It
// relies on the same index match between `suite.tests` and `result.tests`.
std::string FeedbackHtml(const Suite& suite, const SubmissionResult& result) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n";
    // The stylesheet is written inline, so the page needs nothing else to display.
    html += "<title>" + Html(suite.title) + ": " + Html(ReportName(result)) + "</title>\n<style>" +
            kHtmlStyle + "</style>\n</head>\n<body>\n";
    html += "<h1>" + Html(suite.title) + "</h1>\n<p>" + Html(ReportName(result)) +
            (result.id.empty() ? "" : " (" + Html(result.id) + ")") + "</p>\n<p>" +
            Html(PointsLine(suite, result)) + "</p>\n";
    if (!result.problem.empty()) {
        html += "<p><span class=\"keyword\">non assemblato</span></p>\n<pre>" +
                Escaped(SafeUtf8(result.problem, true)) + "</pre>\n";
    }
    html += "<table>\n<tr><th>Prova</th><th>Risultato</th><th>Punti</th></tr>\n";
    for (std::size_t t = 0; t < suite.tests.size(); ++t) {
        const SuiteTest& test = suite.tests[t];
        const TestResult& outcome = result.tests[t];
        // Chooses the green or red cell class defined in `kHtmlStyle`.
        const bool passed = outcome.outcome == TestOutcome::Passed;
        html += "<tr><td>" + (test.hidden ? std::string(kHidden) : Html(test.name)) +
                "</td><td class=\"" + (passed ? "passed" : "failed") + "\">" +
                OutcomeName(outcome.outcome) + "</td><td class=\"num\">" +
                std::to_string(outcome.points) + " / " + std::to_string(test.points) +
                "</td></tr>\n";
    }
    html += "</table>\n";
    for (std::size_t t = 0; t < suite.tests.size(); ++t) {
        const SuiteTest& test = suite.tests[t];
        const TestResult& outcome = result.tests[t];
        // Skips passed tests, and not-assembled tests with no teacher note, whose section would
        // hold only a heading.
        if (outcome.outcome == TestOutcome::Passed ||
            (outcome.outcome == TestOutcome::NotAssembled && test.feedback.empty())) {
            continue;
        }
        html += "<h2>" + (test.hidden ? std::string(kHidden) : Html(test.name)) +
                " <span class=\"keyword\">" + OutcomeName(outcome.outcome) + "</span></h2>\n";
        if (!test.feedback.empty()) {
            html += "<p>" + Html(test.feedback) + "</p>\n";
        }
        // A hidden or not-assembled test stops after its heading and note.
        if (test.hidden || outcome.outcome == TestOutcome::NotAssembled) {
            continue;
        }
        html += "<pre>" + Escaped(FailureDetails(test, outcome, result)) + "</pre>\n";
        // The side-by-side view appears when the test checks output or when the program wrote any.
        if (test.output || !outcome.output.empty()) {
            html += SideBySide(test, outcome);
        }
    }
    return html + "</body>\n</html>\n";
}

// Returns one file name per result, in the same order: the report name plus "_id". Control bytes
// and characters Windows forbids become '_', so "Rossi: A?" gives "Rossi_ A_". Bytes at or above
// 0x80 pass through untouched.
std::vector<std::string> FeedbackNames(const std::vector<SubmissionResult>& results) {
    std::vector<std::string> names;
    std::set<std::string> taken;  // folded to lower case: Windows and macOS do not tell case
    const auto folded = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    for (const SubmissionResult& result : results) {
        std::string name = ReportName(result) + (result.id.empty() ? "" : "_" + result.id);
        for (char& c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) {
                c = '_';
            }
        }
        // Windows drops a trailing dot or space; a name of dots alone is no file's.
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
            name.pop_back();
        }
        // A name that trimming left empty falls back to "consegna".
        if (name.empty()) {
            name = "consegna";
        }
        // Names Windows keeps for its devices, whatever follows them.
        static const std::set<std::string> kDevices = {
            "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
            "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
        // Checks only the part before the first dot, case-folded. "Con.txt" becomes "_Con.txt".
        // With no dot, `find` gives npos and the whole name is checked.
        if (kDevices.count(folded(name.substr(0, name.find('.'))))) {
            name = "_" + name;
        }
        std::string unique = name;
        // Clashes are found after case folding but keep their own case: "Rossi" then "rossi" gives
        // "Rossi" and "rossi (2)", and a third gives " (3)".
        for (int n = 2; !taken.insert(folded(unique)).second; ++n) {
            unique = name + " (" + std::to_string(n) + ")";
        }
        names.push_back(unique);
    }
    return names;
}

}  // namespace tarvix
