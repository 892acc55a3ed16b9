/*
 * Checks that the machine's I/O channel reads the input box from the front and writes the output
 * box correctly, and that read and write undos put both boxes back exactly. Each test builds a
 * Boxes: two BufferBox widgets, a MachineState and an IoChannel over a ShownBuffers. ShownBuffers
 * answers every call from a SessionBuffers, but first hands over what was typed in the boxes and,
 * after any change, shows the session's text in them again, as the window does around each
 * command.
 */
#include <QTest>
#include <vector>

#include "core/io_channel.h"
#include "display/buffer_box.h"
#include "session/session_buffers.h"
#include "window/buffer_boxes.h"

namespace tarvix {

namespace {

// The session's buffers as the machine uses them, with the boxes brought up to date around every
// call as the window does around every command: typed text handed over before, the boxes
// written after.
class ShownBuffers : public CharacterBuffers {
public:
    // m_session is declared before m_boxes, so it is already built when m_boxes is made over it.
    ShownBuffers(BufferBox& input, BufferBox& output) : m_boxes(m_session, input, output) {}

    std::size_t InputSize() const override { return Typed().InputSize(); }
    std::uint8_t InputAt(std::size_t index) const override { return Typed().InputAt(index); }
    std::size_t InputCaret() const override { return Typed().InputCaret(); }
    void TakeInput(std::size_t count, std::size_t caret) override {
        Typed().TakeInput(count, caret);
        m_boxes.Show();
    }
    void AppendOutput(std::uint8_t character) override {
        Typed().AppendOutput(character);
        m_boxes.Show();
    }
    void PutBackInput(const std::uint8_t* characters, std::size_t count,
                      std::size_t caret) override {
        Typed().PutBackInput(characters, count, caret);
        m_boxes.Show();
    }
    std::size_t OutputMark() const override { return Typed().OutputMark(); }
    void RestoreOutput(std::size_t mark) override {
        Typed().RestoreOutput(mark);
        m_boxes.Show();
    }

private:
    // Every query passes through here, even const ones, so typed text is always taken before the
    // session answers; that is why both members are mutable.
    SessionBuffers& Typed() const {
        m_boxes.TakeTyped();
        return m_session;
    }

    mutable SessionBuffers m_session;
    mutable BufferBoxes m_boxes;
};

// Two text boxes as the window's buffers, and the machine's channel over them.
struct Boxes {
    // The text goes into the input box after every member is built, so it is only picked up by the
    // first TakeTyped.
    explicit Boxes(const QString& text = QString()) { input.setPlainText(text); }
    BufferBox input;
    BufferBox output;
    MachineState state;
    // Declared after the boxes and state it uses, since members are built in declaration order.
    ShownBuffers buffers{input, output};
    IoChannel io{state, buffers};
};

}  // namespace

class BufferBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void readsFromTheFrontAndKeepsTheCaret_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("two");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("caretAfter");
        // A two-character read returns the first character in the low byte: "AB" gives 0x41 | 0x42
        // << 8 = 0x4241.
        QTest::newRow("one") << "AB" << 0 << false << 0x41 << "B" << 1;
        QTest::newRow("word") << "AB" << 2 << true << 0x4241 << "" << 0;
        // With only one character left, a two-character read returns 0 and takes nothing.
        QTest::newRow("half a word") << "A" << 1 << true << 0 << "A" << 1;
        QTest::newRow("caret at the end") << "ABCDE" << 5 << false << 0x41 << "BCDE" << 4;
        QTest::newRow("latin-1") << QString::fromLatin1("\xE8x") << 0 << false << 0xE8 << "x" << 1;
        // One line break is two machine characters, CR then LF, so "\n" read as a word gives 0x0D
        // | 0x0A << 8 = 0x0A0D; the caret, after "X" at 2, moves back to 1.
        QTest::newRow("line break as a word") << "\nX" << 2 << true << 0x0A0D << "X" << 1;
        // The caret is a box position: at 3 after "A\nB", it moves to 2 when "A" is taken.
        QTest::newRow("caret after a break") << "A\nB" << 3 << false << 0x41 << "\nB" << 2;
    }
    void readsFromTheFrontAndKeepsTheCaret() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, two);
        QFETCH(int, result);
        QFETCH(QString, left);
        QFETCH(int, caretAfter);
        Boxes boxes(text);
        auto& [input, output, state, buffers, io] = boxes;
        input.SetCaret(std::size_t(caret));
        QCOMPARE(int(io.ReadInput(two)), result);
        QCOMPARE(input.toPlainText(), left);
        QCOMPARE(int(input.Caret()), caretAfter);
    }

    void aLineBreakIsReadAsCrThenLf() {
        Boxes boxes("A\nB");
        auto& [input, output, state, buffers, io] = boxes;
        // "A\nB" is four machine characters: A, CR, LF, B.
        QCOMPARE(buffers.InputSize(), std::size_t{4});
        QCOMPARE(int(io.ReadInput(false)), int('A'));
        QCOMPARE(int(io.ReadInput(false)), 13);
        QCOMPARE(input.toPlainText(), QString("\nB"));  // the break stays until its LF is read
        QCOMPARE(buffers.InputSize(), std::size_t{2});
        QCOMPARE(int(io.ReadInput(false)), 10);
        QCOMPARE(input.toPlainText(), QString("B"));
        // Only "B" is left, one character, so a two-character read gets 0 and clears
        // InputAvailable.
        QCOMPARE(int(io.ReadInput(true)), 0);
        QVERIFY(!state.InputAvailable);
        QCOMPARE(int(io.ReadInput(false)), int('B'));
    }

    // Reads undone newest first leave the box, its caret and what a later read gets exactly as
    // before each read: through line breaks read half and whole, and one or two at a time.
    void readsPutBackLeaveTheBoxAsItWas_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("two");
        QTest::newRow("one at a time, caret at the front") << 0 << false;
        QTest::newRow("one at a time, caret at the end") << 9 << false;
        QTest::newRow("two at a time") << 4 << true;
    }
    void readsPutBackLeaveTheBoxAsItWas() {
        QFETCH(int, caret);
        QFETCH(bool, two);
        // Eleven machine characters: A CR LF B E8 CR LF CR LF C D, with two breaks in a row and
        // one Latin-1 byte.
        Boxes boxes(QString::fromLatin1("A\nB\xE8\n\nCD"));
        auto& [input, output, state, buffers, io] = boxes;
        input.SetCaret(std::size_t(caret));
        struct Before {
            QString text;
            int caret;
            std::size_t size;
            std::size_t machineCaret;
            std::uint16_t read;
        };
        std::vector<Before> before;
        // Reads until fewer characters are left than one read takes; with two at a time, one
        // character stays.
        while (buffers.InputSize() >= (two ? 2U : 1U)) {
            before.push_back({input.toPlainText(), int(input.Caret()), buffers.InputSize(),
                              buffers.InputCaret(), 0});
            before.back().read = io.ReadInput(two);
        }
        QVERIFY(before.size() >= 4);
        for (std::size_t i = before.size(); i-- > 0;) {
            // Split low byte first, the order a two-character read packed them in.
            const std::uint8_t taken[2] = {std::uint8_t(before[i].read),
                                           std::uint8_t(before[i].read >> 8)};
            buffers.PutBackInput(taken, two ? 2 : 1, before[i].machineCaret);
            QCOMPARE(input.toPlainText(), before[i].text);
            QCOMPARE(int(input.Caret()), before[i].caret);
            QCOMPARE(buffers.InputSize(), before[i].size);
        }
        for (const Before& read : before) {
            QCOMPARE(io.ReadInput(two), read.read);
        }
    }

    void writesUndoneLeaveTheOutputAsItWas() {
        Boxes boxes;
        auto& [input, output, state, buffers, io] = boxes;
        // A CR LF pair, a lone CR, lone LFs and a final CR; rewriting them all after the undos
        // only reproduces the text if every mark also brings back how a following LF is treated.
        const std::uint16_t written[] = {'A', 13, 10, 13, 'X', 10, 10, 0x00E8, 13};
        std::vector<std::pair<std::size_t, QString>> marks;
        for (const std::uint16_t c : written) {
            marks.emplace_back(buffers.OutputMark(), output.toPlainText());
            io.WriteOutput(c, false);
        }
        const QString full = output.toPlainText();
        for (std::size_t i = marks.size(); i-- > 0;) {
            buffers.RestoreOutput(marks[i].first);
            QCOMPARE(output.toPlainText(), marks[i].second);
        }
        for (const std::uint16_t c : written) {
            io.WriteOutput(c, false);
        }
        QCOMPARE(output.toPlainText(), full);
    }

    void outputLinesAndZeroBytes() {
        Boxes boxes;
        auto& [input, output, state, buffers, io] = boxes;
        io.WriteOutput(0x4241, true);
        io.WriteOutput(0x0A0D, true);
        // The output shows no character for a zero byte: "AB", one break for CR LF, nothing for 0,
        // "è", a break for the lone CR, then "C".
        io.WriteOutput(0x0000, false);
        io.WriteOutput(0x00E8, false);
        io.WriteOutput(0x000D, false);
        io.WriteOutput(0x0043, false);
        QCOMPARE(output.toPlainText(), QString::fromLatin1("AB\n\xE8\nC"));
    }
};

}  // namespace tarvix

QTEST_MAIN(tarvix::BufferBoxesTest)
#include "buffer_boxes_tests.moc"
