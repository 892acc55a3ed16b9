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
std::string CsvField(const std::string& name, char separator = ',') {
    const bool formula =
        !name.empty() && std::string_view("=+-@\t\r").find(name[0]) != std::string_view::npos;
    const std::string text = formula ? "'" + name : name;
    if (text.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) {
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

bool AnyId(const std::vector<SubmissionResult>& results) {
    return std::any_of(results.begin(), results.end(),
                       [](const SubmissionResult& r) { return !r.id.empty(); });
}

}  // namespace

std::string CsvReport(const Suite& suite, const std::vector<SubmissionResult>& results,
                      char separator) {
    const std::string sep(1, separator);
    // With ';' the spreadsheet expects a decimal comma.
    const char decimalPoint = separator == ';' ? ',' : '.';
    const bool ids = AnyId(results);
    std::string csv = "\xEF\xBB\xBFsubmission" + (ids ? sep + "id" : "") + sep + "points" + sep +
                      "max_points" + (suite.scale ? sep + "grade" : "");
    for (const SuiteTest& test : suite.tests) {
        csv += sep + CsvField(SafeUtf8(test.name), separator);
    }
    csv += "\r\n";
    const std::string maxPoints = std::to_string(suite.MaxPoints());
    for (const SubmissionResult& result : results) {
        csv += CsvField(ReportName(result), separator) +
               (ids ? sep + CsvField(SafeUtf8(result.id), separator) : "") + sep +
               std::to_string(result.points) + sep + maxPoints;
        if (suite.scale) {
            csv +=
                sep + CsvField(FormatHundredths(suite.GradeHundredths(result.points), decimalPoint),
                               separator);
        }
        for (const TestResult& test : result.tests) {
            csv += sep + std::to_string(test.points);
        }
        csv += "\r\n";
    }
    return csv;
}

std::string GradesCsv(const Suite& suite, const std::vector<SubmissionResult>& results) {
    std::string csv = std::string(kGradesHeader) + "\r\n";
    for (const SubmissionResult& result : results) {
        // The worksheet names a student "Partecipante" and the number its folders carry.
        const std::string id = result.id.empty() ? "" : "Partecipante " + SafeUtf8(result.id);
        const std::string grade = suite.scale
                                      ? FormatHundredths(suite.GradeHundredths(result.points))
                                      : std::to_string(result.points);
        csv += CsvField(id) + "," + CsvField(ReportName(result)) + "," + grade + "\r\n";
    }
    return csv;
}

std::string SummaryTable(const Suite& suite, const std::vector<SubmissionResult>& results) {
    // Columns: name, [id], points, maximum, [grade]; the first ones to the left.
    const bool ids = AnyId(results);
    std::vector<std::vector<std::string>> rows = {{"consegna"}};
    if (ids) {
        rows[0].push_back("identificativo");
    }
    rows[0].insert(rows[0].end(), {"punti", "massimo"});
    if (suite.scale) {
        rows[0].push_back("voto");
    }
    const std::string maxPoints = std::to_string(suite.MaxPoints());
    for (const SubmissionResult& result : results) {
        // A folder's name reaches the terminal too: no escape sequence of its own.
        std::vector<std::string> row = {ReportName(result)};
        if (ids) {
            row.push_back(SafeUtf8(result.id));
        }
        row.insert(row.end(), {std::to_string(result.points), maxPoints});
        if (suite.scale) {
            row.push_back(FormatHundredths(suite.GradeHundredths(result.points)));
        }
        rows.push_back(std::move(row));
    }
    const std::size_t leftColumns = ids ? 2 : 1;
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const std::vector<std::string>& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    }
    std::string table;
    for (const std::vector<std::string>& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            table += (c ? "  " : "") + Padded(row[c], widths[c], c >= leftColumns);
        }
        table += "\n";
    }
    for (const std::vector<std::size_t>& group : CopyGroups(results)) {
        std::string names;
        for (const std::size_t s : group) {
            names += (names.empty() ? "" : ", ") + ReportName(results[s]);
        }
        table += "consegne uguali: " + names + "\n";
    }
    return table;
}

}  // namespace tarvix
