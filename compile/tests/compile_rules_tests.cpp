#include <gtest/gtest.h>

#include "testing/qstring_printer.h"

#include <QLocale>

#include "compile/assembler_driver.h"

namespace tarvix {
namespace {

TEST(CompileRules, OutputIsReadAsLinesEachEndedByCrLf) {
    struct Case {
        QByteArray file;
        QString text;
        bool success;
    };
    const QByteArray line34(34, 'x');
    const Case cases[] = {
        {"", "", true},
        {"12 byte", "12 byte\r\n", true},
        {"a\nb\rc\r\n", "a\r\nb\r\nc\r\n", true},
        {line34, QString::fromLatin1(line34) + "\r\n", true},             // 36: success
        {line34 + "\n", QString::fromLatin1(line34) + "\r\n", true},      // LF counts as CR LF
        {line34 + "y", QString::fromLatin1(line34) + "y\r\n", false},     // 37
        {QByteArray(16, 'x') + "\n\n" + QByteArray(15, 'y'), "", false},  // 16+2+2+15+2 = 37
        {"\xE8", QStringLiteral("è\r\n"), true},
    };
    for (const Case& c : cases) {
        const QString text = OutputTextFromBytes(c.file);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(text, c.text) << c.file.toStdString();
        }
        EXPECT_EQ(IsSuccessfulOutput(text), c.success) << c.file.toStdString();
    }
}

TEST(CompileRules, ErrorLineNumberTable) {
    struct Case {
        const char* output;
        int line;
    };
    const Case cases[] = {
        {"ERROR AT LINE 7: operazione sconosciuta 'MOVE'\r\n  MOVE R1, R2\r\n", 7},
        {"pass 1\r\nERROR AT LINE 12: x\r\nERROR AT LINE 3: y\r\n", 12},  // the first marker
        {"ERROR AT LINE 1234567: x\r\n", 123456},                         // six characters
        {"ERROR AT LINE 123456: x", 123456},
        {"ERROR AT LINE 42", 42},  // no colon, fewer than 6 at the end
        {"ERROR AT LINE 0: x", 0},
        {"ERROR AT LINE -5: x", -5},
        {"ERROR AT LINE x: y", 1},
        {"ERROR AT LINE", 1},
        {"ERROR AT LINE 9x: y", 1},
        {"xx error at line 9: y", 1},       // the marker is upper case
        {"Output short:27: and more", 27},  // no marker: read from position 14
        {"no marker at all, a long text without numbers", 1},
        {"", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorLineNumber(QString::fromLatin1(c.output)), c.line) << c.output;
    }
}

TEST(CompileRules, ErrorLineSelectionTable) {
    // Lines: "ab", "cde", "", "f"; each CR LF counts as two characters.
    const QString crlf = QStringLiteral("ab\r\ncde\r\n\r\nf");
    const QString lf = QStringLiteral("ab\ncde\n\nf");
    struct Case {
        int line;
        TextSelection crlf;
        TextSelection lf;
    };
    const Case cases[] = {
        // The line itself, from its first to its last character: a fix typed over the selection
        // stays on its line.
        {1, {0, 2}, {0, 2}},       {2, {4, 3}, {3, 3}},
        {3, {9, 0}, {7, 0}},                              // an empty line: the caret at its start
        {4, {11, 1}, {8, 1}},      {5, {12, 0}, {9, 0}},  // beyond the text: the caret at the end
        {999999, {12, 0}, {9, 0}}, {0, {0, 0}, {0, 0}},   // below 1: the caret at the start
        {-3, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const TextSelection a = ErrorLineSelection(crlf, c.line);
        EXPECT_EQ(a.start, c.crlf.start) << c.line;
        EXPECT_EQ(a.length, c.crlf.length) << c.line;
        const TextSelection b = ErrorLineSelection(lf, c.line);
        EXPECT_EQ(b.start, c.lf.start) << c.line;
        EXPECT_EQ(b.length, c.lf.length) << c.line;
        // The same characters either way.
        EXPECT_EQ(QString(crlf.mid(a.start, a.length)).replace("\r\n", "\n"),
                  lf.mid(b.start, b.length))
            << c.line;
    }
    // A single line without a break; an empty text.
    EXPECT_EQ(ErrorLineSelection(QStringLiteral("HALT"), 1).length, 4);
    EXPECT_EQ(ErrorLineSelection(QString(), 1).length, 0);
    EXPECT_EQ(ErrorLineSelection(QStringLiteral("a\r\n"), 2).start, 3);  // the final empty line
    EXPECT_EQ(ErrorLineSelection(QStringLiteral("a\r\n"), 2).length, 0);
}

TEST(CompileRules, ShownOutputIsCutAtALineEndWithANote) {
    const QString line = QStringLiteral("ERROR AT LINE 3: x\r\n");  // 20 characters
    const QString cutNote = QStringLiteral("(L'output dell'assembler è troppo lungo");
    struct Case {
        const char* name;
        QString output;
        qsizetype shownPart;  // characters of the output shown; -1 for all of it
    };
    const Case cases[] = {
        {"empty", QString(), -1},
        {"fifty lines", line.repeated(kMaxShownOutputLines), -1},
        {"fifty-one lines", line.repeated(kMaxShownOutputLines + 1),
         line.size() * kMaxShownOutputLines},
        {"the character limit", QString(kMaxShownOutputCharacters, QLatin1Char('x')), -1},
        {"one long line", QString(10 << 20, QLatin1Char('x')), kMaxShownOutputCharacters},
        // Long lines: cut after the last whole line within the limit.
        {"long lines", QString(2499, QLatin1Char('y')).append("\r\n").repeated(3), 5002},
    };
    for (const Case& c : cases) {
        const QString shown = ShownOutput(c.output);
        if (c.shownPart < 0) {
            EXPECT_EQ(shown, c.output) << c.name;
            continue;
        }
        EXPECT_TRUE(shown.startsWith(c.output.left(c.shownPart))) << c.name;
        EXPECT_FALSE(shown.startsWith(c.output.left(c.shownPart + 1))) << c.name;
        EXPECT_TRUE(shown.contains(cutNote)) << c.name;
        EXPECT_TRUE(shown.contains(QLocale(QLocale::Italian).toString(c.output.size()))) << c.name;
        EXPECT_LE(shown.size(), kMaxShownOutputCharacters + 200) << c.name;
        EXPECT_LE(shown.count(QLatin1Char('\n')), kMaxShownOutputLines + 2) << c.name;
    }
}

TEST(CompileRules, SourceNamesTable) {
    struct Case {
        QString name;
        QString source;
        QString image;
    };
    const Case cases[] = {
        {"/home/s/prog.axx", "/home/s/prog.axx", "/home/s/prog.exx"},
        {"/home/s/prog.txt", "/home/s/prog.axx", "/home/s/prog.exx"},  // .axx always put back
        {"/home/s/a.b.c", "/home/s/a.b.axx", "/home/s/a.b.exx"},
        {"/home/s.d/noext", "/home/s.d/noext.axx", "/home/s.d/noext.exx"},
        {"prog.axx", "prog.axx", "prog.exx"},
        {"", ".axx", ".exx"},
        {"/home/s/", "/home/s/.axx", "/home/s/.exx"},
    };
    for (const Case& c : cases) {
        const SourceNames names = SplitSourceName(c.name);
        EXPECT_EQ(names.SourcePath(), c.source) << c.name.toStdString();
        EXPECT_EQ(names.ImagePath(), c.image) << c.name.toStdString();
    }
}

}  // namespace
}  // namespace tarvix
