#include "grading/report_text.h"

#include <QString>

#include "core/hex_text.h"
#include "core/text.h"

namespace tarvix {

namespace {

std::string Quoted(const std::optional<std::string>& line) {
    return line ? "«" + SafeLatin1(*line) + "»" : "(nessuna riga)";
}

std::string Value(std::uint32_t value, std::size_t digits) {
    return HexDigits(value, digits) + " (" + std::to_string(value) + ")";
}

}  // namespace

std::string SafeUtf8(std::string_view utf8, bool keepLineEnds) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        const bool lineEnd = code == '\r' || code == '\n';
        if ((code < 0x20 && code != '\t' && !(keepLineEnds && lineEnd)) || code == 0x7F) {
            c = QChar(code == 0x7F ? char16_t{0x2421} : static_cast<char16_t>(0x2400 + code));
        }
    }
    return text.toStdString();
}

std::string SafeLatin1(std::string_view latin1, bool keepLineEnds) {
    return SafeUtf8(Latin1ToUtf8(latin1), keepLineEnds);
}

std::string FailureDetails(const SuiteTest& test, const TestResult& result,
                           const SubmissionResult& submission) {
    switch (result.outcome) {
        case TestOutcome::Passed:
            return {};
        case TestOutcome::NotAssembled:
            return SafeUtf8(submission.problem, true) + "\n";
        case TestOutcome::StepLimit:
            return "nessun HALT entro " + std::to_string(test.maxSteps) + " istruzioni\n";
        case TestOutcome::OutputLimit:
            return "più di " + std::to_string(test.maxOutput) +
                   " caratteri scritti nel buffer di output\n";
        case TestOutcome::WrongOutput:
        case TestOutcome::WrongRegisters:
        case TestOutcome::WrongMemory:
            break;
    }
    std::string details;
    if (const std::optional<LineDifference>& line = result.outputDifference) {
        details += "uscita, riga " + std::to_string(line->line) + ": attesa " +
                   Quoted(line->expected) + ", ottenuta " + Quoted(line->actual) + "\n";
    }
    for (const ValueDifference& d : result.registerDifferences) {
        details += RegisterName(static_cast<int>(d.at)) + ": atteso " + Value(d.expected, 4) +
                   ", ottenuto " + Value(d.actual, 4) + "\n";
    }
    for (const ValueDifference& d : result.memoryDifferences) {
        details += "memoria " + HexDigits(d.at, 4) + ": atteso " + Value(d.expected, 2) +
                   ", ottenuto " + Value(d.actual, 2) + "\n";
    }
    return details;
}

}  // namespace tarvix
