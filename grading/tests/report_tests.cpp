#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "suite/output_compare.h"
#include "grading/report.h"
#include "grading/report_text.h"
#include "grading/tests/grade_test_support.h"

namespace tarvix {
namespace {

// What a hostile program could write: markup, a CDATA end, an escape sequence, a control
// character, a Latin-1 letter.
constexpr char kHostileOutput[] = "ok\r\n<script>alert(1)</script>&\x01\x1b[2J]]>\xE9\r\n";

SubmissionResult Made(std::string name, std::string program, std::string problem,
                      std::vector<TestResult> tests, std::int64_t points, std::string id = "") {
    SubmissionResult result;
    result.name = std::move(name);
    result.program = std::move(program);
    result.problem = std::move(problem);
    result.tests = std::move(tests);
    result.points = points;
    result.id = std::move(id);
    return result;
}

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
    SubmissionResult hostile = Made("<b>\"rossi\",\n</b>", "rossi.axx", "", {wrong, passed}, 1);
    SubmissionResult broken =
        Made("verdi\xFF", "verdi.axx", "verdi.axx: <errore>\x07", {{}, {}}, 0);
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
    // Control characters as boxed codes, which need no symbol the font may lack.
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;<span class=\"ctl\">01</span>"
                        "<span class=\"ctl\">1B</span>[2J]]&gt;\u00E9"),
              std::string::npos);
    EXPECT_NE(html.find("&lt;errore&gt;<span class=\"ctl\">07</span>"), std::string::npos);
    EXPECT_EQ(html.find("\u2401"), std::string::npos);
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
    // A program that never ran is an error, a wrong result a failure.
    const auto messages = [&](const char* path) {
        std::vector<std::string> found;
        for (const pugi::xpath_node& node : document.select_nodes(path)) {
            found.push_back(node.node().attribute("message").value());
        }
        return found;
    };
    EXPECT_EQ(messages("//failure"), (std::vector<std::string>{"wrong output"}));
    EXPECT_EQ(messages("//error"), (std::vector<std::string>{"not assembled", "not assembled"}));
    for (const pugi::xpath_node& testCase : document.select_nodes("//testcase")) {
        EXPECT_STREQ(testCase.node().attribute("time").value(), "0");
    }
    const pugi::xml_node suites = document.child("testsuites");
    EXPECT_STREQ(suites.attribute("failures").value(), "1");
    EXPECT_STREQ(suites.attribute("errors").value(), "2");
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
    Suite suite =
        test::SuiteOf("title = \"a\\uFFFEb\"\n[[test]]\nname = \"\\uFFFF\"\noutput = \"\"\n");
    const std::vector<SubmissionResult> results = {
        Made("verdi\xFF", "", "\xEF\xBF\xBE: errore", {{}}, 0)};
    const std::string xml = JUnitReport(suite, results);
    EXPECT_EQ(xml.find("\xEF\xBF\xBE"), std::string::npos);
    EXPECT_EQ(xml.find("\xEF\xBF\xBF"), std::string::npos);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str()));
    const pugi::xml_node testCase = document.select_node("//testcase").node();
    EXPECT_STREQ(document.child("testsuites").attribute("name").value(), "a\uFFFDb");
    EXPECT_STREQ(testCase.attribute("name").value(), "\uFFFD");
    EXPECT_STREQ(testCase.attribute("classname").value(), "verdi\uFFFD");
    EXPECT_STREQ(testCase.child_value("error"), "\uFFFD: errore\n");
}

TEST(ReportTest, JsonKeepsTheOutputAsWritten) {
    const Graded graded = HostileClass();
    const nlohmann::json json = nlohmann::json::parse(JsonReport(graded.suite, graded.results));
    const nlohmann::json& first = json["submissions"][0];
    EXPECT_EQ(first["name"], "<b>\"rossi\",\u240A</b>");  // as every report names it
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
    // A byte order mark first; names valid UTF-8, as in every other report.
    EXPECT_EQ(CsvReport(graded.suite, graded.results),
              "\xEF\xBB\xBFsubmission,points,max_points,\"eco, \"\"prima\"\"\",somma\r\n"
              "\"<b>\"\"rossi\"\",\u240A</b>\",1,3,0,1\r\n"
              "verdi\uFFFD,0,3,0,0\r\n");
}

TEST(ReportTest, CsvNamesAreNeverFormulas) {
    Suite suite = test::SuiteOf("[[test]]\nname = \"=1+1\"\noutput = \"\"\n");
    const std::vector<SubmissionResult> results = {Made("=HYPERLINK(\"x\")", "", "", {}, 0),
                                                   Made("@SUM(A1)", "", "", {}, 0),
                                                   Made("rossi-2", "", "", {}, 0)};
    EXPECT_EQ(CsvReport(suite, results),
              "\xEF\xBB\xBFsubmission,points,max_points,'=1+1\r\n"
              "\"'=HYPERLINK(\"\"x\"\")\",0,1\r\n"
              "'@SUM(A1),0,1\r\n"
              "rossi-2,0,1\r\n");
}

TEST(ReportTest, SummaryColumnsLineUp) {
    Suite suite = test::SuiteOf("[[test]]\nname = \"a\"\npoints = 10\noutput = \"\"\n");
    const std::vector<SubmissionResult> results = {Made("Niccolò", "", "", {}, 10),
                                                   Made("al", "", "", {}, 0)};
    EXPECT_EQ(SummaryTable(suite, results),
              "consegna  punti  massimo\n"
              "Niccolò      10       10\n"
              "al            0       10\n");
}

// A class as a course platform gives it: numbers, a scale, a hidden test with feedback.
Graded CourseClass() {
    Graded graded;
    graded.suite = test::SuiteOf(
        "title = \"Es\"\nscale = 30\n"
        "[[test]]\nname = \"eco\"\ninput = \"ciao \"\noutput = \"ciao\"\npoints = 2\n"
        "feedback = \"Ripeti l'input.\"\n"
        "[[test]]\nname = \"segreta\"\ninput = \"INPUT-SEGRETO\"\noutput = \"USCITA-SEGRETA\"\n"
        "hidden = true\nfeedback = \"Pensa all'input vuoto.\"\n");
    TestResult passed;
    passed.outcome = TestOutcome::Passed;
    passed.points = 2;
    TestResult wrong;
    wrong.outcome = TestOutcome::WrongOutput;
    wrong.output = "STAMPATO-DAL-PROGRAMMA ";
    wrong.outputDifference = LineDifference{1, "USCITA-SEGRETA", "STAMPATO-DAL-PROGRAMMA"};
    graded.results = {Made("Anna Bianchi", "a.axx", "", {passed, wrong}, 2, "12345"),
                      Made("Citt\u00E0", "b.axx", "", {wrong, wrong}, 0, "678")};
    graded.results[1].tests[0].output = "x";
    graded.results[1].tests[0].outputDifference = LineDifference{1, "ciao", "x"};
    return graded;
}

// Every file under folder, by its path inside it, with its bytes.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().lexically_relative(folder).generic_string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

// Whichever rename fails (a report open in a spreadsheet), the folder holds one run's whole set:
// the previous one, or nothing when there was none; the new one only when all went in.
TEST(ReportTest, FailedRenameLeavesOneRunsSet) {
    const Graded first = CourseClass();
    Graded second = CourseClass();
    second.results.push_back(second.results[0]);
    second.results.back().name = "Terzo";
    for (const bool previousRun : {false, true}) {
        const std::filesystem::path folder = test::TestDir() / (previousRun ? "dopo" : "prima");
        std::filesystem::remove_all(folder);
        std::string error;
        std::map<std::string, std::string> before;
        if (previousRun) {
            ASSERT_TRUE(WriteReports(folder, first.suite, first.results, {}, error)) << error;
            before = FilesIn(folder);
        }
        for (int failing = 1;; ++failing) {
            int renames = 0;
            const RenameStep rename = [&](const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
                return ++renames != failing && RenameInPlace(from, to);
            };
            if (WriteReports(folder, second.suite, second.results, {}, error, rename)) {
                EXPECT_NE(FilesIn(folder), before);
                EXPECT_EQ(FilesIn(folder).size(), 5 + 2 * second.results.size());
                break;
            }
            EXPECT_EQ(FilesIn(folder), before) << "rename " << failing << " failed";
            EXPECT_NE(error.find("rimasti quelli precedenti"), std::string::npos) << error;
            ASSERT_LT(failing, 20);
        }
    }
    // When even putting the previous set back fails, it is kept aside, and never deleted by
    // the next run.
    const std::filesystem::path folder = test::TestDir() / "dopo";
    std::string error;
    const RenameStep stuck = [renames = 0](const std::filesystem::path& from,
                                           const std::filesystem::path& to) mutable {
        return ++renames < 3 && RenameInPlace(from, to);
    };
    EXPECT_FALSE(WriteReports(folder, first.suite, first.results, {}, error, stuck));
    EXPECT_NE(error.find("quelli precedenti sono in"), std::string::npos) << error;
    const std::map<std::string, std::string> kept = FilesIn(folder);
    EXPECT_FALSE(WriteReports(folder, first.suite, first.results, {}, error));
    EXPECT_NE(error.find("spostateli"), std::string::npos) << error;
    EXPECT_EQ(FilesIn(folder), kept);
}

TEST(ReportTest, CsvForItalianSpreadsheets) {
    const Graded graded = CourseClass();
    EXPECT_EQ(CsvReport(graded.suite, graded.results, ';'),
              "\xEF\xBB\xBFsubmission;id;points;max_points;grade;eco;segreta\r\n"
              "Anna Bianchi;12345;2;3;20,00;2;0\r\n"
              "Citt\u00E0;678;0;3;0,00;0;0\r\n");
}

// The grades file read back as the platform reads it: a header, then identifier, name, grade.
TEST(ReportTest, GradesFileReadsBack) {
    Graded graded = CourseClass();
    graded.results[1].name = "Rossi, Mario";
    const std::string csv = GradesCsv(graded.suite, graded.results);
    std::vector<std::string> lines;
    for (const TextLine& line : SplitLines(csv)) {
        EXPECT_EQ(line.end, "\r\n");
        lines.emplace_back(line.content);
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{kGradesHeader, "Partecipante 12345,Anna Bianchi,20.00",
                                        "Partecipante 678,\"Rossi, Mario\",0.00"}));
    graded.suite.scale = 0;
    EXPECT_NE(GradesCsv(graded.suite, graded.results).find(",Anna Bianchi,2\r\n"),
              std::string::npos);
}

// A hidden test shows its result and its feedback, and nothing of its input or outputs; a passed
// test shows no feedback.
TEST(ReportTest, FeedbackKeepsHiddenTestsHidden) {
    const Graded graded = CourseClass();
    for (const SubmissionResult& result : graded.results) {
        const std::string text = FeedbackText(graded.suite, result);
        const std::string html = FeedbackHtml(graded.suite, result);
        for (const std::string& feedback : {text, html}) {
            for (const char* secret : {"SEGRET", "STAMPATO", "segreta"}) {
                EXPECT_EQ(feedback.find(secret), std::string::npos) << secret << "\n" << feedback;
            }
            EXPECT_NE(feedback.find("prova nascosta"), std::string::npos) << feedback;
            EXPECT_NE(feedback.find("uscita diversa"), std::string::npos) << feedback;
            EXPECT_NE(feedback.find("Pensa all"), std::string::npos) << feedback;
        }
        const bool ecoFailed = result.tests[0].outcome != TestOutcome::Passed;
        EXPECT_EQ(text.find("Ripeti l'input.") != std::string::npos, ecoFailed) << text;
    }
    // Only the student's own results.
    EXPECT_EQ(FeedbackText(graded.suite, graded.results[0]).find("Citt"), std::string::npos);
    EXPECT_NE(FeedbackText(graded.suite, graded.results[0]).find("voto 20.00 su 30"),
              std::string::npos);
}

// A line too long for a pattern says so, instead of a difference the teacher cannot explain.
TEST(ReportTest, RegexLineTooLongIsSaid) {
    const Suite suite =
        test::SuiteOf("[[test]]\nname = \"r\"\ncompare = \"regex\"\noutput = \"a*\"\n");
    TestResult result;
    result.outcome = TestOutcome::WrongOutput;
    result.outputDifference = LineDifference{1, "a*", std::string(kRegexMaxLine + 1, 'a')};
    const std::string details = FailureDetails(suite.tests[0], result, Made("s", "", "", {}, 0));
    EXPECT_NE(details.find("più di 1000 caratteri"), std::string::npos) << details;
    result.outputDifference->actual = "b";
    EXPECT_EQ(FailureDetails(suite.tests[0], result, Made("s", "", "", {}, 0)).find("1000"),
              std::string::npos);
}

TEST(ReportTest, FeedbackNamesAreFileNames) {
    std::vector<SubmissionResult> results(8);
    const char* names[] = {"a/esercizio4", "Rossi", "rossi", "con: \"x\"?.",
                           "...",          "Anna",  "Con",   "nul.es"};
    for (std::size_t i = 0; i < results.size(); ++i) {
        results[i].name = names[i];
    }
    results[5].id = "12";
    EXPECT_EQ(FeedbackNames(results),
              (std::vector<std::string>{"a_esercizio4", "Rossi", "rossi (2)", "con_ _x__",
                                        "consegna", "Anna_12", "_Con", "_nul.es"}));
}

// What a teacher reads at a glance: Italian result names in the cells, each test's passes, the
// points' histogram, a trailing blank that can be seen, copies named.
TEST(ReportTest, HtmlForTheTeacher) {
    Graded graded = CourseClass();
    graded.results[0].sourceFingerprint = graded.results[1].sourceFingerprint = 7;
    const std::string html = HtmlReport(graded.suite, graded.results);
    EXPECT_NE(html.find("<td class=\"failed\">uscita diversa</td>"), std::string::npos);
    EXPECT_NE(html.find("<th>Identificativo</th>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"num\">20.00</td>"), std::string::npos);
    EXPECT_NE(html.find("Superata da</th><td>1 / 2<svg"), std::string::npos);
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"diff\">STAMPATO-DAL-PROGRAMMA</span><span class=\"trail\""), std::string::npos);
    EXPECT_NE(html.find("<h2>Consegne uguali</h2>"), std::string::npos);
    EXPECT_NE(html.find("<li>Anna Bianchi, Citt\u00E0</li>"), std::string::npos);
    EXPECT_EQ(html.find("wrong output"), std::string::npos);
    graded.results.resize(1);
    graded.suite.tests.resize(1);
    EXPECT_NE(HtmlReport(graded.suite, graded.results).find("<p>1 consegna, 1 prova,"),
              std::string::npos);
}

}  // namespace
}  // namespace tarvix
