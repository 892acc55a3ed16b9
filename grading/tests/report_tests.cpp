#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "grading/report.h"
#include "grading/report_text.h"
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

// What a file name or a suite can hold that is not well-formed UTF-8: every byte that is not part
// of a whole character shows as one U+FFFD, and the characters around it are kept.
TEST(ReportTest, SafeUtf8ReplacesEachBrokenByte) {
    const struct {
        const char* text;
        const char* safe;
    } cases[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\u00E9\u20AC\U0001F600"},  // whole ones
        {"\xEF\xBB\xBFx\xEF\xBB\xBF", "x\uFEFF"},                      // only a leading mark goes
        {"\x80x\xBF", "\uFFFDx\uFFFD"},                                // stray continuation bytes
        {"\xC0\xAF\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},    // overlong forms
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},                        // a surrogate
        {"\xF4\x90\x80\x80\xF5", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},    // above U+10FFFF
        {"\xE2\x82x\xF0\x9F\x98", "\uFFFD\uFFFDx\uFFFD\uFFFD\uFFFD"},  // cut short
        {"\t\r\n\x01\x7F", "\t\u240D\u240A\u2401\u2421"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeUtf8(c.text), c.safe) << c.text;
    }
    EXPECT_EQ(SafeUtf8("a\r\nb\x1B", true), "a\r\nb\u241B");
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
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_string(xml.c_str());
    ASSERT_TRUE(parsed) << parsed.description();
    std::vector<std::string> failures;
    for (const pugi::xpath_node& failure : document.select_nodes("//failure")) {
        failures.push_back(failure.node().attribute("message").value());
    }
    EXPECT_EQ(failures,
              (std::vector<std::string>{"wrong output", "not assembled", "not assembled"}));
    const pugi::xml_node suites = document.child("testsuites");
    EXPECT_STREQ(suites.attribute("name").value(), "<i>Esercitazione</i>");
    EXPECT_STREQ(suites.child("testsuite").attribute("name").value(), "<b>\"rossi\",\u240A</b>");
    // The output as the program wrote it, its control characters shown; an XML reader takes its
    // CR LF as LF.
    EXPECT_STREQ(suites.child("testsuite").child("testcase").child_value("system-out"),
                 "ok\n<script>alert(1)</script>&\u2401\u241B[2J]]>\u00E9\n");
}

// Characters that UTF-8 can hold and XML cannot: U+FFFE and U+FFFF would make the whole report
// unreadable to a strict reader, so they show as U+FFFD like a broken byte.
TEST(ReportTest, JUnitHoldsOnlyXmlCharacters) {
    Suite suite = test::SuiteOf("title = \"a\\uFFFEb\"\n[[test]]\nname = \"\\uFFFF\"\n");
    const std::vector<SubmissionResult> results = {
        {"verdi\xFF", "", "\xEF\xBF\xBE: errore", {{}}, 0}};
    const std::string xml = JUnitReport(suite, results);
    EXPECT_EQ(xml.find("\xEF\xBF\xBE"), std::string::npos);
    EXPECT_EQ(xml.find("\xEF\xBF\xBF"), std::string::npos);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str()));
    const pugi::xml_node testCase = document.select_node("//testcase").node();
    EXPECT_STREQ(document.child("testsuites").attribute("name").value(), "a\uFFFDb");
    EXPECT_STREQ(testCase.attribute("name").value(), "\uFFFD");
    EXPECT_STREQ(testCase.attribute("classname").value(), "verdi\uFFFD");
    EXPECT_STREQ(testCase.child_value("failure"), "\uFFFD: errore\n");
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
