// report.xml: JUnit XML, for course platforms and CI servers that show test results.
#include <pugixml.hpp>

#include <sstream>

#include "grading/report.h"
#include "grading/report_text.h"

namespace tarvix {

namespace {

// A program that never ran is an error of the submission, not a failed test.
bool IsError(const TestResult& test) {
    return test.outcome == TestOutcome::NotAssembled;
}

std::size_t Failures(const SubmissionResult& submission) {
    std::size_t failures = 0;
    for (const TestResult& test : submission.tests) {
        failures += test.outcome != TestOutcome::Passed && !IsError(test);
    }
    return failures;
}

std::size_t Errors(const SubmissionResult& submission) {
    std::size_t errors = 0;
    for (const TestResult& test : submission.tests) {
        errors += IsError(test);
    }
    return errors;
}

// U+FFFE and U+FFFF are valid UTF-8 but no XML character: a reader would refuse the whole report.
std::string XmlChars(std::string text) {
    for (std::size_t at = text.find("\xEF\xBF"); at != std::string::npos;
         at = text.find("\xEF\xBF", at + 3)) {
        if (at + 2 < text.size() && (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) {
            text[at + 2] = '\xBD';
        }
    }
    return text;
}

void SetAttribute(pugi::xml_node node, const char* name, const std::string& text) {
    node.append_attribute(name).set_value(XmlChars(text).c_str());
}

// The layout is whitespace in the document itself, as a parser keeps it, rather than pugixml's
// indenting: that one writes an empty element as "<testcase />", and the reports have always been
// "<testcase/>".
pugi::xml_node AppendChild(pugi::xml_node parent, const char* name, int depth) {
    parent.append_child(pugi::node_pcdata).set_value(("\n" + std::string(4 * depth, ' ')).c_str());
    return parent.append_child(name);
}

void CloseChildren(pugi::xml_node parent, int depth) {
    parent.append_child(pugi::node_pcdata).set_value(("\n" + std::string(4 * depth, ' ')).c_str());
}

void WriteTestCase(pugi::xml_node suiteNode, const SuiteTest& test, const TestResult& result,
                   const SubmissionResult& submission) {
    pugi::xml_node testCase = AppendChild(suiteNode, "testcase", 2);
    SetAttribute(testCase, "name", SafeUtf8(test.name));
    SetAttribute(testCase, "classname", ReportName(submission));
    // Readers that require a time get one; a measured one would make two gradings differ.
    SetAttribute(testCase, "time", "0");
    if (result.outcome != TestOutcome::Passed) {
        pugi::xml_node failure = AppendChild(testCase, IsError(result) ? "error" : "failure", 3);
        SetAttribute(failure, "message", OutcomeKeyword(result.outcome));
        SetAttribute(failure, "type", OutcomeKeyword(result.outcome));
        failure.text().set(XmlChars(FailureDetails(test, result, submission)).c_str());
    }
    if (!result.output.empty()) {
        AppendChild(testCase, "system-out", 3).text().set(SafeLatin1(result.output, true).c_str());
    }
    if (testCase.first_child()) {
        CloseChildren(testCase, 2);
    }
}

}  // namespace

std::string JUnitReport(const Suite& suite, const std::vector<SubmissionResult>& results) {
    std::size_t failures = 0;
    std::size_t errors = 0;
    for (const SubmissionResult& submission : results) {
        failures += Failures(submission);
        errors += Errors(submission);
    }
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    SetAttribute(declaration, "version", "1.0");
    SetAttribute(declaration, "encoding", "UTF-8");
    pugi::xml_node root = AppendChild(document, "testsuites", 0);
    SetAttribute(root, "name", SafeUtf8(suite.title));
    SetAttribute(root, "tests", std::to_string(results.size() * suite.tests.size()));
    SetAttribute(root, "failures", std::to_string(failures));
    SetAttribute(root, "errors", std::to_string(errors));
    for (const SubmissionResult& submission : results) {
        pugi::xml_node suiteNode = AppendChild(root, "testsuite", 1);
        SetAttribute(suiteNode, "name", ReportName(submission));
        SetAttribute(suiteNode, "tests", std::to_string(suite.tests.size()));
        SetAttribute(suiteNode, "failures", std::to_string(Failures(submission)));
        SetAttribute(suiteNode, "errors", std::to_string(Errors(submission)));
        for (std::size_t t = 0; t < suite.tests.size(); ++t) {
            WriteTestCase(suiteNode, suite.tests[t], submission.tests[t], submission);
        }
        if (!suite.tests.empty()) {
            CloseChildren(suiteNode, 1);
        }
    }
    if (!results.empty()) {
        CloseChildren(root, 0);
    }
    CloseChildren(document, 0);
    std::ostringstream xml;
    document.save(xml, "", pugi::format_raw);
    return xml.str();
}

}  // namespace tarvix
