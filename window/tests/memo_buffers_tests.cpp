/*
 * Checks how IoChannel moves bytes between the machine and two QPlainTextEdit buffers wrapped in
 * MemoBuffers. Reads come from the front of the input editor, one byte or a little-endian word,
 * and consume what they read while the caret stays on the same character. Writes append bytes or
 * words to the output editor. Each test builds the editors, then MachineState and MemoBuffers, and
 * finally the IoChannel, which takes the state and buffers it works on.
 */
#include <QPlainTextEdit>
#include <QTest>

#include "core/io_channel.h"
#include "window/memo_buffers.h"

namespace tarvix {

class MemoBuffersTest : public QObject {
    Q_OBJECT

private slots:
    void readsFromTheFrontAndKeepsTheCaret_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("two");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("one") << "AB" << 0 << false << 0x41 << "B" << 1;
        // A word read takes the first character as the low byte and the second as the high byte,
        // so "AB" gives 0x41 | 0x42 << 8 = 0x4241. The caret at 2 drops to 0 once both characters
        // are gone.
        QTest::newRow("word") << "AB" << 2 << true << 0x4241 << "" << 0;
        // With one byte left a word read fails: it returns 0 and consumes nothing.
        QTest::newRow("half a word") << "A" << 1 << true << 0 << "A" << 1;
        QTest::newRow("caret at the end") << "ABCDE" << 5 << false << 0x41 << "BCDE" << 4;
        QTest::newRow("latin-1") << QString::fromLatin1("\xE8x") << 0 << false << 0xE8 << "x" << 1;
        // A line break reads as CR then LF, so a word from "\nX" is 0x0D low and 0x0A high,
        // 0x0A0D. The whole break goes, and the caret at 2 moves back by one character to 1.
        QTest::newRow("line break as a word") << "\nX" << 2 << true << 0x0A0D << "X" << 1;
        QTest::newRow("caret after a break") << "A\nB" << 3 << false << 0x41 << "\nB" << 2;
    }
    void readsFromTheFrontAndKeepsTheCaret() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, two);
        QFETCH(int, result);
        QFETCH(QString, left);
        QFETCH(int, caretAfter);
        QPlainTextEdit input(text);
        QPlainTextEdit output;
        QTextCursor cursor = input.textCursor();
        cursor.setPosition(caret);
        input.setTextCursor(cursor);
        MachineState state;
        MemoBuffers buffers(input, output);
        IoChannel io(state, buffers);
        QCOMPARE(int(io.ReadInput(two)), result);
        QCOMPARE(input.toPlainText(), left);
        QCOMPARE(input.textCursor().position(), caretAfter);
    }

    void aLineBreakIsReadAsCrThenLf() {
        QPlainTextEdit input("A\nB");
        QPlainTextEdit output;
        MachineState state;
        MemoBuffers buffers(input, output);
        IoChannel io(state, buffers);
        // The break counts twice: "A\nB" holds A, CR, LF, B, which is 4 bytes.
        QCOMPARE(buffers.InputSize(), std::size_t{4});
        QCOMPARE(int(io.ReadInput(false)), int('A'));
        QCOMPARE(int(io.ReadInput(false)), 13);
        QCOMPARE(input.toPlainText(), QString("\nB"));  // the break stays until its LF is read
        QCOMPARE(buffers.InputSize(), std::size_t{2});
        QCOMPARE(int(io.ReadInput(false)), 10);
        QCOMPARE(input.toPlainText(), QString("B"));
        // Only "B" is left, so the word read fails, returns 0 and clears InputAvailable. The byte
        // read after it still gets 'B'.
        QCOMPARE(int(io.ReadInput(true)), 0);
        QVERIFY(!state.InputAvailable);
        QCOMPARE(int(io.ReadInput(false)), int('B'));
    }

    void outputLinesAndZeroBytes() {
        QPlainTextEdit input;
        QPlainTextEdit output;
        MachineState state;
        MemoBuffers buffers(input, output);
        IoChannel io(state, buffers);
        io.WriteOutput(0x4241, true);
        io.WriteOutput(0x0A0D, true);
        io.WriteOutput(0x0000, false);
        io.WriteOutput(0x00E8, false);
        io.WriteOutput(0x000D, false);
        io.WriteOutput(0x0043, false);
        // 0x4241 as a word gives "AB" and 0x0A0D gives one break. A zero byte adds nothing, 0xE8
        // is the Latin-1 è, and a lone 0x0D also ends a line.
        QCOMPARE(output.toPlainText(), QString::fromLatin1("AB\n\xE8\nC"));
    }
};

}  // namespace tarvix

QTEST_MAIN(tarvix::MemoBuffersTest)
#include "memo_buffers_tests.moc"
