/*
 * Qt Test cases that pass editor text through a QPlainTextEdit and back. They show that
 * document()->toRawText() keeps every byte while toPlainText() does not, and that the positions
 * InsertByteBlock works with and returns are the widget cursor's positions.
 */
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "editor/source_file.h"
#include "editor/string_insertion.h"

using namespace tarvix;

// The editor widget between reading and writing a source: which of its texts keeps every byte.
class SourceTextWidgetTest : public QObject {
    Q_OBJECT

private:
    // The first line is "first", then one line with all 254 byte values other than CR and LF, then
    // a last line with no end. Every line end is CR LF, so an exact round trip must return these
    // bytes unchanged.
    static QByteArray AllBytes() {
        QByteArray bytes = "first\r\n";
        for (int b = 0; b < 256; ++b) {
            if (b != '\r' && b != '\n') {
                bytes.append(static_cast<char>(b));
            }
        }
        return bytes + "\r\nlast";
    }

private slots:
    void RawTextKeepsEveryByte() {
        QPlainTextEdit editor;
        editor.setPlainText(EditorTextFromSource(AllBytes()));
        // toRawText keeps block breaks as U+2029, which SourceFromEditorText writes as CR LF like
        // any other break.
        const EncodedSource saved = SourceFromEditorText(editor.document()->toRawText());
        QVERIFY(saved.ok);
        QCOMPARE(saved.bytes, AllBytes());
    }

    void PlainTextLosesTheNoBreakSpace() {
        // The reason the window must not save toPlainText(): byte 0xA0 comes back as a blank.
        QPlainTextEdit editor;
        editor.setPlainText(
            EditorTextFromSource("a\xA0"
                                 "b"));
        // toPlainText turns U+00A0 into an ordinary space, so the saved byte becomes 0x20.
        QCOMPARE(SourceFromEditorText(editor.toPlainText()).bytes, QByteArray("a b"));
        QCOMPARE(SourceFromEditorText(editor.document()->toRawText()).bytes, QByteArray("a\xA0"
                                                                                        "b"));
    }

    void InsertionPositionsAreTheCursorsPositions() {
        QPlainTextEdit editor;
        editor.setPlainText(QStringLiteral("ab\ncd"));
        QTextCursor cursor = editor.textCursor();
        // Position 4 counts a, b, the break and c.
        cursor.setPosition(4);  // between c and d
        editor.setTextCursor(cursor);
        const StringInsertion insertion = InsertByteBlock(
            editor.document()->toRawText(), editor.textCursor().selectionStart(), "A", false);
        editor.setPlainText(insertion.text);
        cursor.setPosition(insertion.caret);
        editor.setTextCursor(cursor);
        QCOMPARE(SourceFromEditorText(editor.document()->toRawText()).bytes,
                 QByteArray("ab\r\nc\t\tBYTE\t041\r\nd"));
        QCOMPARE(editor.textCursor().block().text(), QStringLiteral("d"));
        QCOMPARE(editor.textCursor().positionInBlock(), 0);
    }
};

QTEST_MAIN(SourceTextWidgetTest)
#include "source_text_widget_tests.moc"
