#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "compile/assembler_driver.h"
#include "compile/error_marks.h"
#include "testing/qstring_printer.h"
#include "assembler/assembler.h"
#include "assembler/image_writer.h"

using namespace tarvix;

namespace {

// The report of the real assembler as the window reads it from Output.txt.
QString ReportOf(const std::string& source) {
    const std::string report = FormatErrorReport(AssembleSource(source));
    return OutputTextFromBytes(QByteArray::fromStdString(report));
}

}  // namespace

TEST(ErrorMarks, OneForEachErrorOfTheAssemblersReport) {
    const std::string source =
        "        LDI     1, R1\n"
        "        MOVE    R1, R2\n"
        "; a comment\n"
        "        LDI     R1, 5\n"
        "\n"
        "        BR      NOWHERE\n";
    const AssemblyResult result = AssembleSource(source);
    ASSERT_EQ(result.errors.size(), 3u);
    std::vector<ErrorMark> expected;
    for (const AssemblyError& error : result.errors) {
        expected.push_back({static_cast<int>(error.line), QString::fromStdString(error.message)});
    }
    EXPECT_EQ(ParseErrorMarks(ReportOf(source)), expected);
}

TEST(ErrorMarks, AnEchoedLineIsNeverAMark) {
    // The source line below a message is echoed as it is, marker and all.
    const QString report = ReportOf("ERROR AT LINE 7: not a real one\n");
    const std::vector<ErrorMark> marks = ParseErrorMarks(report);
    ASSERT_EQ(marks.size(), 1u) << report.toStdString();
    EXPECT_EQ(marks[0].line, 1);
}

TEST(ErrorMarks, TheLineNumberIsReadAsTheWindowReadsTheFirst) {
    // Outputs of any shape: the message dialog's "\n\r" line ends, no blank after the colon, a
    // number that is not one. Whatever ErrorLineNumber makes of the first marker, so do the marks.
    for (const QString& output : {
             QStringLiteral("ERROR AT LINE 12:senza spazio\n\rLDI\n\r"),
             QStringLiteral("ERROR AT LINE 3: a: b: c\r\nX\r\nERROR AT LINE 4: d\r\nY\r\n"),
             QStringLiteral("ERROR AT LINE x7: strano\r\n\r\n"),
             QStringLiteral("ERROR AT LINE 1234567: lungo\r\n\r\n"),
         }) {
        const std::vector<ErrorMark> marks = ParseErrorMarks(output);
        ASSERT_FALSE(marks.empty()) << output.toStdString();
        EXPECT_EQ(marks[0].line, ErrorLineNumber(output)) << output.toStdString();
    }
    const std::vector<ErrorMark> marks = ParseErrorMarks(
        QStringLiteral("ERROR AT LINE 3: a: b: c\r\nX\r\nERROR AT LINE 4: d\r\nY\r\n"));
    EXPECT_EQ(marks,
              (std::vector<ErrorMark>{{3, QStringLiteral("a: b: c")}, {4, QStringLiteral("d")}}));
}

TEST(ErrorMarks, NoneInASuccessOrAnEmptyOutput) {
    EXPECT_TRUE(ParseErrorMarks(QStringLiteral("OK: 33 bytes, start 000F\r\n")).empty());
    EXPECT_TRUE(ParseErrorMarks(QString()).empty());
}
