// report.xml: JUnit XML, for course platforms and CI servers that show test results.
#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

#include "grading/report.h"
#include "grading/report_text.h"

namespace tarvix {

namespace {

QString Q(const std::string& utf8) {
    return QString::fromStdString(SafeUtf8(utf8));
}

QString Count(std::size_t n) {
    return QString::number(static_cast<qulonglong>(n));
}

std::size_t Failures(const SubmissionResult& submission) {
    std::size_t failures = 0;
    for (const TestResult& test : submission.tests) {
        failures += test.outcome != TestOutcome::Passed;
    }
    return failures;
}

void WriteTestCase(QXmlStreamWriter& xml, const SuiteTest& test, const TestResult& result,
                   const SubmissionResult& submission) {
    xml.writeStartElement("testcase");
    xml.writeAttribute("name", Q(test.name));
    xml.writeAttribute("classname", Q(submission.name));
    if (result.outcome != TestOutcome::Passed) {
        xml.writeStartElement("failure");
        xml.writeAttribute("message", OutcomeKeyword(result.outcome));
        xml.writeAttribute("type", OutcomeKeyword(result.outcome));
        xml.writeCharacters(QString::fromStdString(FailureDetails(test, result, submission)));
        xml.writeEndElement();
    }
    if (!result.output.empty()) {
        xml.writeTextElement("system-out", QString::fromStdString(SafeLatin1(result.output, true)));
    }
    xml.writeEndElement();
}

}  // namespace

std::string JUnitReport(const Suite& suite, const std::vector<SubmissionResult>& results) {
    std::size_t failures = 0;
    for (const SubmissionResult& submission : results) {
        failures += Failures(submission);
    }
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("testsuites");
    xml.writeAttribute("name", Q(suite.title));
    xml.writeAttribute("tests", Count(results.size() * suite.tests.size()));
    xml.writeAttribute("failures", Count(failures));
    for (const SubmissionResult& submission : results) {
        xml.writeStartElement("testsuite");
        xml.writeAttribute("name", Q(submission.name));
        xml.writeAttribute("tests", Count(suite.tests.size()));
        xml.writeAttribute("failures", Count(Failures(submission)));
        xml.writeAttribute("errors", "0");
        for (std::size_t t = 0; t < suite.tests.size(); ++t) {
            WriteTestCase(xml, suite.tests[t], submission.tests[t], submission);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes.toStdString();
}

}  // namespace tarvix
