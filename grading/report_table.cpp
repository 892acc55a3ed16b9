// The two tables: report.csv for a spreadsheet and the summary for the terminal.
#include <algorithm>
#include <string_view>

#include "grading/report.h"
#include "grading/report_text.h"

namespace tarvix {

namespace {

// Quoted, its quotes doubled, when it holds a separator, a quote or a line end (RFC 4180). A name
// that a spreadsheet would take for a formula (a student's folder called "=HYPERLINK(...)") gets
// an apostrophe in front, which spreadsheets show as text.
std::string CsvField(const std::string& name) {
    const bool formula =
        !name.empty() && std::string_view("=+-@\t\r").find(name[0]) != std::string_view::npos;
    const std::string text = formula ? "'" + name : name;
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// Characters on a terminal: a UTF-8 continuation byte starts none.
std::size_t Width(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Padded(const std::string& text, std::size_t width, bool right) {
    const std::string fill(width - std::min(width, Width(text)), ' ');
    return right ? fill + text : text + fill;
}

}  // namespace

std::string CsvReport(const Suite& suite, const std::vector<SubmissionResult>& results) {
    std::string csv = "submission,points,max_points";
    for (const SuiteTest& test : suite.tests) {
        csv += "," + CsvField(test.name);
    }
    csv += "\r\n";
    const std::string maxPoints = std::to_string(suite.MaxPoints());
    for (const SubmissionResult& result : results) {
        csv += CsvField(result.name) + "," + std::to_string(result.points) + "," + maxPoints;
        for (const TestResult& test : result.tests) {
            csv += "," + std::to_string(test.points);
        }
        csv += "\r\n";
    }
    return csv;
}

std::string SummaryTable(const Suite& suite, const std::vector<SubmissionResult>& results) {
    const std::string heads[] = {"consegna", "punti", "massimo"};
    const std::string maxPoints = std::to_string(suite.MaxPoints());
    std::size_t nameWidth = Width(heads[0]);
    std::size_t pointsWidth = Width(heads[1]);
    // A folder's name reaches the terminal too: no escape sequence of its own.
    std::vector<std::string> names;
    for (const SubmissionResult& result : results) {
        names.push_back(SafeUtf8(result.name));
        nameWidth = std::max(nameWidth, Width(names.back()));
        pointsWidth = std::max(pointsWidth, Width(std::to_string(result.points)));
    }
    const std::size_t maxWidth = std::max(Width(heads[2]), Width(maxPoints));
    const auto row = [&](const std::string& name, const std::string& points,
                         const std::string& maximum) {
        return Padded(name, nameWidth, false) + "  " + Padded(points, pointsWidth, true) + "  " +
               Padded(maximum, maxWidth, true) + "\n";
    };
    std::string table = row(heads[0], heads[1], heads[2]);
    for (std::size_t i = 0; i < results.size(); ++i) {
        table += row(names[i], std::to_string(results[i].points), maxPoints);
    }
    return table;
}

}  // namespace tarvix
