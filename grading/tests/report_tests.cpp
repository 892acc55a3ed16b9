#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>
#include <nlohmann/json.hpp>

#include "grading/report.h"
#include "grading/tests/grade_test_support.h"

namespace tarvix {
namespace {

// What a hostile program could write: markup, a CDATA end, an escape sequence, a control
// character, a Latin-1 letter.
constexpr char kHostileOutput[] = "ok\r\n<script>alert(1)</script>&\x01\x1b[2J]]>\xE9\r\n";

struct Graded {
    Suite suite;
    std::vector<SubmissionResult> results;
};

Graded HostileClass() {
    Graded graded;
    graded.suite = test::SuiteOf(
        "title = \"<i>Esercitazione</i>\"\n"
        "[[test]]\nname = \"eco, \\\"prima\\\"\"\noutput = \"ok\\nsecondo\"\npoints = 2\n"
        "[[test]]\nname = \"somma\"\nexpect_registers = { R3 = 12 }\n");
    TestResult wrong;
    wrong.outcome = TestOutcome::WrongOutput;
    wrong.output = kHostileOutput;
    wrong.outputDifference = LineDifference{2, "secondo", "<script>alert(1)</script>&\x01"};
    TestResult passed;
    passed.outcome = TestOutcome::Passed;
    passed.points = 1;
    SubmissionResult hostile{"<b>\"rossi\",\n</b>", "rossi.axx", "", {wrong, passed}, 1};
    SubmissionResult broken{"verdi\xFF", "verdi.axx", "verdi.axx: <errore>\x07", {{}, {}}, 0};
    graded.results = {hostile, broken};
    return graded;
}

TEST(ReportTest, HtmlEscapesEverything) {
    const Graded graded = HostileClass();
    const std::string html = HtmlReport(graded.suite, graded.results);
    for (const char* raw : {"<script", "<b>", "<i>", "\x01", "\x07", "\x1b", "\xFF"}) {
        EXPECT_EQ(html.find(raw), std::string::npos) << "raw " << raw;
    }
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;\u2401\u241B[2J]]&gt;\u00E9"),
              std::string::npos);
    EXPECT_NE(html.find("&lt;errore&gt;\u2407"), std::string::npos);
    // The second line, where expected and actual part, is the one marked.
    EXPECT_NE(html.find("<tr class=\"first-difference\"><td class=\"line\">2</td>"),
              std::string::npos);
}

TEST(ReportTest, JUnitIsWellFormed) {
    const Graded graded = HostileClass();
    const std::string xml = JUnitReport(graded.suite, graded.results);
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    QStringList failures;
    QString firstSuite;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            if (reader.name() == QLatin1String("failure")) {
                failures << reader.attributes().value("message").toString();
            } else if (reader.name() == QLatin1String("testsuite") && firstSuite.isEmpty()) {
                firstSuite = reader.attributes().value("name").toString();
            }
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(failures, (QStringList{"wrong output", "not assembled", "not assembled"}));
    EXPECT_EQ(firstSuite, QString::fromUtf8("<b>\"rossi\",\u240A</b>"));
}

TEST(ReportTest, JsonKeepsTheOutputAsWritten) {
    const Graded graded = HostileClass();
    const nlohmann::json json = nlohmann::json::parse(JsonReport(graded.suite, graded.results));
    const nlohmann::json& first = json["submissions"][0];
    EXPECT_EQ(first["name"], "<b>\"rossi\",\n</b>");
    EXPECT_EQ(first["tests"][0]["result"], "wrong output");
    EXPECT_EQ(first["tests"][0]["output"],
              "ok\r\n<script>alert(1)</script>&\x01\x1b[2J]]>\u00E9\r\n");
    EXPECT_EQ(first["tests"][0]["differences"]["output"]["line"], 2);
    EXPECT_EQ(first["tests"][1]["result"], "passed");
    const nlohmann::json& second = json["submissions"][1];
    EXPECT_EQ(second["name"], "verdi\uFFFD");  // a file name that is not UTF-8
    EXPECT_EQ(second["problem"], "verdi.axx: <errore>\x07");
    EXPECT_EQ(second["tests"][1]["result"], "not assembled");
}

TEST(ReportTest, CsvQuotesWhereNeeded) {
    const Graded graded = HostileClass();
    EXPECT_EQ(CsvReport(graded.suite, graded.results),
              "submission,points,max_points,\"eco, \"\"prima\"\"\",somma\r\n"
              "\"<b>\"\"rossi\"\",\n</b>\",1,3,0,1\r\n"
              "verdi\xFF,0,3,0,0\r\n");
}

TEST(ReportTest, CsvNamesAreNeverFormulas) {
    Suite suite = test::SuiteOf("[[test]]\nname = \"=1+1\"\n");
    const std::vector<SubmissionResult> results = {{"=HYPERLINK(\"x\")", "", "", {}, 0},
                                                   {"@SUM(A1)", "", "", {}, 0},
                                                   {"rossi-2", "", "", {}, 0}};
    EXPECT_EQ(CsvReport(suite, results),
              "submission,points,max_points,'=1+1\r\n"
              "\"'=HYPERLINK(\"\"x\"\")\",0,1\r\n"
              "'@SUM(A1),0,1\r\n"
              "rossi-2,0,1\r\n");
}

TEST(ReportTest, SummaryColumnsLineUp) {
    Suite suite = test::SuiteOf("[[test]]\nname = \"a\"\npoints = 10\n");
    const std::vector<SubmissionResult> results = {{"Niccolò", "", "", {}, 10},
                                                   {"al", "", "", {}, 0}};
    EXPECT_EQ(SummaryTable(suite, results),
              "consegna  punti  massimo\n"
              "Niccolò      10       10\n"
              "al            0       10\n");
}

}  // namespace
}  // namespace tarvix
