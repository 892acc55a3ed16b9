// The buffers as the machine reads and writes them and as a front end shows them, in lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io_channel.h"
#include "session/session_buffers.h"

namespace tarvix {
namespace {

struct Channel {
    MachineState state;
    SessionBuffers buffers;
    IoChannel io{state, buffers};
};

TEST(SessionBuffers, ALineBreakIsReadAsCrThenLfAndStaysShownUntilItsLf) {
    Channel c;
    c.buffers.SetTypedInput("A\nB", 3);
    EXPECT_EQ(c.buffers.InputSize(), 4u);
    EXPECT_EQ(c.buffers.InputCaret(), 4u);
    c.buffers.TakeChanges();
    EXPECT_EQ(c.io.ReadInput(true), 0x0D41);
    EXPECT_EQ(c.buffers.InputLines(), "\nB");
    EXPECT_EQ(c.buffers.TakeChanges().inputLinesTaken, 1u);  // "A" goes, the break stays
    // The student types in front of the half-read break: it is whole again.
    c.buffers.SetTypedInput("X\nB", 0);
    EXPECT_EQ(c.buffers.Input(), "X\r\nB");
    c.buffers.SetTypedInput("\nB", 0);
    EXPECT_EQ(c.buffers.Input(), "\r\nB");
    EXPECT_EQ(c.io.ReadInput(false), 13);
    EXPECT_EQ(c.buffers.Input(), "\nB");
    // Typing after it keeps it half read.
    c.buffers.SetTypedInput("\nBC", 3);
    EXPECT_EQ(c.buffers.Input(), "\nBC");
    EXPECT_EQ(c.buffers.InputCaret(), 3u);
    EXPECT_EQ(c.io.ReadInput(false), 10);
    EXPECT_EQ(c.buffers.InputLines(), "BC");
}

TEST(SessionBuffers, OutputEndsALineAtCrLfALoneCrOrALoneLf) {
    Channel c;
    for (const int byte : {int('A'), 13, 10, int('B'), 13, int('C'), 10, 10, 0xE8}) {
        c.io.WriteOutput(static_cast<std::uint16_t>(byte), false);
        if (byte == 'B') {
            // What the front end is given is only what came since it last looked, also when a
            // CR LF is split between two looks.
            EXPECT_EQ(c.buffers.TakeChanges().outputAppended, "A\nB");
        }
    }
    const SessionBuffers::Changes changes = c.buffers.TakeChanges();
    EXPECT_EQ(changes.outputAppended, "\nC\n\n\xE8");
    EXPECT_EQ(c.buffers.OutputLines(), "A\nB\nC\n\n\xE8");
}

// Undone writes and reads: the front end is told to show the whole buffer again, and the
// buffers are exactly as before.
TEST(SessionBuffers, UndoneReadsAndWritesRewriteTheBoxes) {
    Channel c;
    c.buffers.SetTypedInput("AB", 0);
    const std::size_t mark = c.buffers.OutputMark();
    c.io.WriteOutput('X', false);
    EXPECT_EQ(c.io.ReadInput(false), 'A');
    c.buffers.TakeChanges();
    const std::uint8_t taken[] = {'A'};
    c.buffers.PutBackInput(taken, 1, 0);
    c.buffers.RestoreOutput(mark);
    const SessionBuffers::Changes changes = c.buffers.TakeChanges();
    EXPECT_TRUE(changes.inputRewritten);
    EXPECT_TRUE(changes.outputRewritten);
    EXPECT_EQ(c.buffers.Input(), "AB");
    EXPECT_EQ(c.buffers.Output(), "");
}

// A runner's output goes on as it comes, a line at a time, and a long line in blocks; all of it
// is kept for the state file.
TEST(SessionBuffers, ASinkGetsTheOutputLineByLine) {
    Channel c;
    std::vector<std::string> passed;
    c.buffers.SetOutputSink([&passed](std::string_view text) { passed.emplace_back(text); });
    for (const char ch : std::string("uno\r\ndue")) {
        c.io.WriteOutput(static_cast<std::uint8_t>(ch), false);
    }
    EXPECT_EQ(passed, std::vector<std::string>{"uno\r\n"});
    c.buffers.FlushOutput();
    EXPECT_EQ(passed.back(), "due");
    c.buffers.RestoreOutput(0);  // what went out cannot be called back
    EXPECT_EQ(c.buffers.Output(), "uno\r\ndue");
    for (int i = 0; i < 10000; ++i) {
        c.io.WriteOutput('x', false);
    }
    EXPECT_GE(passed.size(), 4u);
    EXPECT_EQ(c.buffers.Output().size(), 8u + 10000u);
}

TEST(SessionBuffers, ReadingPastTheCompactedFrontLosesNothing) {
    Channel c;
    c.buffers.SetTypedInput(std::string(1 << 20, 'a'), 0);
    std::size_t read = 0;
    while (c.io.ReadInput(false) != 0) {
        ++read;
    }
    EXPECT_EQ(read, std::size_t{1} << 20);
    EXPECT_EQ(c.buffers.TakeChanges().inputLinesTaken, std::size_t{1} << 20);
}

}  // namespace
}  // namespace tarvix
