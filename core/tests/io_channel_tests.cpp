/*
 * Checks how IoChannel reads input and writes output through two buffer types: CaretBuffers and
 * the runner's StringBuffers, both driven by the same table and expected to agree. A read takes
 * one byte or a word, low byte first, and sets InputAvailable to say whether anything was there. A
 * write appends the low byte and then the high byte, skipping any zero byte. Further tests cover
 * draining a large input in order, the line-by-line sink of StringBuffers, undoing reads and
 * writes newest first, and conversion of line ends to CR LF.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/io_channel.h"
#include "core/string_buffers.h"
#include "core/tests/caret_buffers.h"
#include "core/text.h"

namespace tarvix {
namespace {

TEST(IoChannelTest, ReadInputTable) {
    // Each row gives the input text, the caret, whether a word is read, the value expected, the
    // InputAvailable expected afterwards, and the text and caret expected to remain.
    struct Case {
        const char* input;
        std::size_t caret;
        bool two;
        std::uint16_t result;
        bool available;
        const char* left;
        std::size_t caretAfter;
    };
    // "AB" read as a word gives 0x4241 because the first byte is the low half. 0xE8 comes back as
    // 0x00E8, with no sign extension. Empty input gives 0 and clears InputAvailable. A carriage
    // return is returned as 13 with no line-end translation on reading.
    const Case cases[] = {
        {"AB", 0, false, 0x0041, true, "B", 1},
        {"AB", 0, true, 0x4241, true, "", 0},
        {"\xE8", 1, false, 0x00E8, true, "", 0},
        {"", 0, false, 0, false, "", 0},
        // Half a word: nothing is taken, so both characters can be read once the second is typed.
        {"A", 1, true, 0, false, "A", 1},
        {"ABCDE", 5, false, 0x0041, true, "BCDE", 4},
        {"ABCDE", 3, true, 0x4241, true, "CDE", 1},
        {"\r\nX", 3, false, 13, true, "\nX", 2},
    };
    for (const Case& c : cases) {
        MachineState state;
        // The flag starts opposite to the expected value, so the check below proves that ReadInput
        // set it rather than left it alone.
        state.InputAvailable = !c.available;
        CaretBuffers buffers(c.input, c.caret);
        IoChannel io(state, buffers);
        EXPECT_EQ(io.ReadInput(c.two), c.result) << c.input;
        EXPECT_EQ(state.InputAvailable, c.available) << c.input;
        EXPECT_EQ(buffers.text, c.left) << c.input;
        EXPECT_EQ(buffers.caret, c.caretAfter) << c.input;

        // The runner's buffers answer a read in one call, by the same rules.
        MachineState plainState;
        plainState.InputAvailable = !c.available;
        // StringBuffers has no caret, so only the value, the flag and the remaining input are
        // compared.
        StringBuffers plain(c.input);
        IoChannel plainIo(plainState, plain);
        EXPECT_EQ(plainIo.ReadInput(c.two), c.result) << c.input;
        EXPECT_EQ(plainState.InputAvailable, c.available) << c.input;
        EXPECT_EQ(plain.RemainingInput(), c.left) << c.input;
    }
}

TEST(IoChannelTest, WriteOutputSkipsZeroBytes) {
    struct Case {
        std::uint16_t value;
        bool two;
        const char* appended;
    };
    // 0x4200 as a word writes only "B" because its zero low byte is skipped. 0x4241 as a byte
    // writes only its low "A". 0x0A0D as a word gives "\r\n" in that order.
    for (Case c : {Case{0x4241, true, "AB"}, Case{0x4241, false, "A"}, Case{0x0000, false, ""},
                   Case{0x4200, true, "B"}, Case{0x0041, true, "A"}, Case{0x0A0D, true, "\r\n"}}) {
        MachineState state;
        CaretBuffers buffers("", 0);
        IoChannel io(state, buffers);
        io.WriteOutput(c.value, c.two);
        // std::hex makes a failing case show its value in hex.
        EXPECT_EQ(buffers.output, c.appended) << std::hex << c.value;
    }
}

TEST(StringBuffersTest, ReadsALargeInputFrontToBack) {
    // One mebibyte of 'x' ending in 'y', so a reader that loses or reorders bytes would not meet
    // the 'y' last.
    std::string input(1 << 20, 'x');
    input.back() = 'y';
    MachineState state;
    StringBuffers buffers(input);
    IoChannel io(state, buffers);
    // ASSERT stops at the first mismatch instead of reporting up to a million failures.
    for (std::size_t i = 0; i + 1 < input.size(); ++i) {
        ASSERT_EQ(io.ReadInput(false), 'x');
    }
    EXPECT_EQ(io.ReadInput(false), 'y');
    // One read past the end returns 0 and leaves InputAvailable false.
    EXPECT_EQ(io.ReadInput(false), 0);
    EXPECT_FALSE(state.InputAvailable);
}

// The runner's sink is handed whole lines, a line too long for the block in pieces, and the end
// of an unfinished line only when flushed; nothing is kept twice.
TEST(StringBuffersTest, SinkGetsOutputALineAtATime) {
    std::vector<std::string> passed;
    StringBuffers buffers;
    buffers.SetOutputSink([&passed](std::string_view text) { passed.emplace_back(text); });
    // The '\n' in "ab\r\ncd" completes a line, so the sink receives "ab\r\n" at once and "cd"
    // waits in the buffer.
    for (char c : std::string("ab\r\ncd")) {
        buffers.AppendOutput(static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(passed, (std::vector<std::string>{"ab\r\n"}));
    buffers.FlushOutput();
    // A second flush with nothing pending must hand nothing more to the sink.
    buffers.FlushOutput();
    EXPECT_EQ(passed, (std::vector<std::string>{"ab\r\n", "cd"}));

    passed.clear();
    // Ten thousand characters with no line end must reach the sink in more than one piece, and the
    // pieces joined must equal the line.
    const std::string longLine(10000, 'x');
    for (char c : longLine) {
        buffers.AppendOutput(static_cast<std::uint8_t>(c));
    }
    buffers.AppendOutput('\n');
    std::string joined;
    for (const std::string& piece : passed) {
        joined += piece;
    }
    EXPECT_EQ(joined, longLine + "\n");
    EXPECT_GT(passed.size(), 1u);
    // Whatever the sink has received no longer stays in the buffer's own output.
    EXPECT_EQ(buffers.Output(), "");
}

// Reads and writes undone newest first leave the input and the output as before each; with a
// sink, only what it has not been handed yet can be taken back.
TEST(StringBuffersTest, ReadsAndWritesUndoneNewestFirst) {
    MachineState state;
    StringBuffers buffers("ABCDE");
    IoChannel io(state, buffers);
    std::vector<std::pair<std::string, std::uint16_t>> reads;
    // A byte read and then two word reads take "A", "BC" and "DE", draining "ABCDE". Each entry
    // stores the input as it was before the read, together with the value read.
    for (bool two : {false, true, true}) {
        std::string before = buffers.RemainingInput();
        reads.emplace_back(std::move(before), io.ReadInput(two));
    }
    EXPECT_EQ(buffers.RemainingInput(), "");
    for (std::size_t i = reads.size(); i-- > 0;) {
        // The value is split back into bytes, low first. The first read took one byte and the
        // other two took two each.
        const std::uint8_t taken[] = {std::uint8_t(reads[i].second),
                                      std::uint8_t(reads[i].second >> 8)};
        buffers.PutBackInput(taken, i == 0 ? 1 : 2, 0);
        EXPECT_EQ(buffers.RemainingInput(), reads[i].first);
    }

    std::vector<std::pair<std::size_t, std::string>> marks;
    // 0x0043 and 0x0044 written as words append only their low byte, because the zero high byte is
    // skipped. Each mark is taken before its write, paired with the output at that moment.
    for (std::uint16_t value : {0x4241, 0x0043, 0x0A0D, 0x0044}) {
        marks.emplace_back(buffers.OutputMark(), buffers.Output());
        io.WriteOutput(value, true);
    }
    for (std::size_t i = marks.size(); i-- > 0;) {
        // Restoring the marks newest first must give back each recorded output exactly.
        buffers.RestoreOutput(marks[i].first);
        EXPECT_EQ(buffers.Output(), marks[i].second);
    }

    std::string passed;
    StringBuffers sunk;
    sunk.SetOutputSink([&passed](std::string_view text) { passed += text; });
    IoChannel sunkIo(state, sunk);
    sunkIo.WriteOutput(0x0A41, true);  // handed on at the line end
    const std::size_t afterLine = sunk.OutputMark();
    sunkIo.WriteOutput(0x4342, true);
    // RestoreOutput(afterLine) drops the pending "BC". RestoreOutput(0) cannot take back the "A\n"
    // already handed on, so after "D" is written and flushed the sink holds "A\nD".
    sunk.RestoreOutput(afterLine);
    sunk.RestoreOutput(0);
    sunkIo.WriteOutput(0x0044, false);
    sunk.FlushOutput();
    EXPECT_EQ(passed, "A\nD");
}

TEST(StringBuffersTest, LineEndsBecomeCrLf) {
    // A lone LF and a lone CR each become CR LF, an existing CR LF stays as it is, and "\r\r\n"
    // becomes two line ends.
    EXPECT_EQ(ToCrLf("a\nb\r\nc\rd\r\r\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    // The length-taking constructor keeps the embedded NUL, which must pass through unchanged.
    EXPECT_EQ(ToCrLf(std::string("\0x", 2)), std::string("\0x", 2));
}

}  // namespace
}  // namespace tarvix
