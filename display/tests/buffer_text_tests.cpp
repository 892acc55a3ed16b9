/*
 * GoogleTest cases for BufferText, the text model under the box. They cover caret and anchor
 * motions, tab columns, undo grouping, undo across reads from the front and a long randomized
 * check of the line index. Motions is driven by a table of MotionCase rows, each starting from the
 * Text helper. The last test compares BufferText's line starts, widest column and caret round trip
 * with values recomputed from Lines() after every step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "display/buffer_text.h"

namespace tarvix {
namespace {

using Motion = BufferText::Motion;

// Returns a BufferText reset to lines with the caret at caret and no selection.
BufferText Text(const std::string& lines, std::size_t caret) {
    BufferText text;
    text.Reset(lines, caret);
    return text;
}

// Every motion in a row is applied in order with the same select flag; with no selection, the
// anchor is expected to equal the caret.
struct MotionCase {
    const char* name;
    const char* lines;
    std::size_t caret;
    std::vector<Motion> motions;
    bool select;
    std::size_t caretAfter;
    std::size_t anchorAfter;
};

class Motions : public ::testing::TestWithParam<MotionCase> {};

TEST_P(Motions, LeadWhereTheKeysLead) {
    const MotionCase& c = GetParam();
    BufferText text = Text(c.lines, c.caret);
    for (Motion motion : c.motions) {
        text.Move(motion, c.select);
    }
    EXPECT_EQ(text.Caret(), c.caretAfter);
    EXPECT_EQ(text.Anchor(), c.anchorAfter);
}

// Traced examples: in "x perch\xE8_1" from 10, WordLeft stops at 2, so the Latin-1 letter, the
// underscore and the digit all belong to the word. In "abcdef\nab\nabcdef" from 5, Down clips to 9
// at the end of "ab", then returns to column 5 of the last line, 15. In "\tx\nabcdefghij", 12 is
// column 9; Up lands after the x, at 2.
INSTANTIATE_TEST_SUITE_P(
    BufferText, Motions,
    ::testing::Values(
        MotionCase{"left at the start", "ab", 0, {Motion::Left}, false, 0, 0},
        MotionCase{"right at the end", "ab", 2, {Motion::Right}, false, 2, 2},
        MotionCase{"right over a line break", "a\nb", 1, {Motion::Right}, false, 2, 2},
        MotionCase{"word right to the next word", "ab  cd", 0, {Motion::WordRight}, false, 4, 4},
        MotionCase{"word right over a line break", "ab\ncd", 1, {Motion::WordRight}, false, 3, 3},
        // Latin-1 letters are part of their word.
        MotionCase{"word left over an accented word",
                   "x perch\xE8_1",
                   10,
                   {Motion::WordLeft},
                   false,
                   2,
                   2},
        MotionCase{"word left at the start", "  ab", 1, {Motion::WordLeft}, false, 0, 0},
        MotionCase{"line end", "ab\ncde\nf", 4, {Motion::LineEnd}, false, 6, 6},
        MotionCase{"line start", "ab\ncde\nf", 5, {Motion::LineStart}, false, 3, 3},
        // Down through a shorter line keeps the column it started from.
        MotionCase{
            "down, down", "abcdef\nab\nabcdef", 5, {Motion::Down, Motion::Down}, false, 15, 15},
        MotionCase{
            "down at the last line keeps the column", "abc\nabc", 5, {Motion::Down}, false, 5, 5},
        MotionCase{
            "up at the first line keeps the column", "abc\nabc", 2, {Motion::Up}, false, 2, 2},
        MotionCase{"up to a line with a tab", "\tx\nabcdefghij", 12, {Motion::Up}, false, 2, 2},
        MotionCase{"shift extends", "abcd", 1, {Motion::Right, Motion::Right}, true, 3, 1},
        MotionCase{"shift to the start", "ab\ncd", 4, {Motion::Start}, true, 0, 4},
        MotionCase{"shift word left", "ab cd", 4, {Motion::WordLeft}, true, 3, 4}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'.
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST(BufferText, AnArrowWithoutShiftEndsASelectionOnItsSide) {
    BufferText text = Text("abcdef", 1);
    // Caret 4 with anchor 1: Left collapses the selection to its start, 1, without moving further,
    // and Right collapses it to its end, 4.
    text.MoveCaret(4, true);
    text.Move(Motion::Left);
    EXPECT_EQ(text.Caret(), 1U);
    EXPECT_FALSE(text.HasSelection());
    text.MoveCaret(4, true);
    text.Move(Motion::Right);
    EXPECT_EQ(text.Caret(), 4U);
}

TEST(BufferText, TabsTakeTheColumnToTheNextStop) {
    BufferText text = Text("a\tb\n\t\tc", 0);
    EXPECT_EQ(text.Column(2), 8U);
    EXPECT_EQ(text.Column(6), 16U);
    EXPECT_EQ(text.Widest(), 17U);
    // A column within a tab is the nearer end of it.
    EXPECT_EQ(text.PositionAt(0, 3), 1U);
    EXPECT_EQ(text.PositionAt(0, 5), 2U);
    EXPECT_EQ(text.PositionAt(0, 40), 3U);
    EXPECT_EQ(text.PositionAt(1, 9), 5U);
    EXPECT_EQ(text.PositionAt(1, 13), 6U);
}

TEST(BufferText, TypingIsOneUndoStepUntilALineBreak) {
    BufferText text = Text("", 0);
    for (char c : std::string("ciao")) {
        text.Insert(std::string(1, c));
    }
    text.Insert("\n");
    text.Insert("x");
    EXPECT_EQ(text.Lines(), "ciao\nx");
    // The first undo removes the x and the second the line break, leaving "ciao", whose four
    // keystrokes then go as one step.
    text.Undo();
    text.Undo();
    EXPECT_EQ(text.Lines(), "ciao");
    text.Undo();
    EXPECT_EQ(text.Lines(), "");
    EXPECT_FALSE(text.CanUndo());
    text.Redo();
    EXPECT_EQ(text.Lines(), "ciao");
    EXPECT_EQ(text.Caret(), 4U);
}

TEST(BufferText, UndoGivesBackTheSelectionAndTheCaret) {
    BufferText text = Text("abcdef", 0);
    text.MoveCaret(1);
    text.MoveCaret(4, true);
    // "XY" replaces the selection "bcd"; undo restores both the text and the selection 1-4.
    text.Insert("XY");
    EXPECT_EQ(text.Lines(), "aXYef");
    text.Undo();
    EXPECT_EQ(text.Lines(), "abcdef");
    EXPECT_EQ(text.SelectionStart(), 1U);
    EXPECT_EQ(text.SelectionEnd(), 4U);

    text.MoveCaret(3);
    // Backspace and Delete are separate undo steps, so two undos bring back "abcdef" with the
    // caret at 3.
    text.Erase(Motion::Left);   // Backspace
    text.Erase(Motion::Right);  // Delete
    EXPECT_EQ(text.Lines(), "abef");
    text.Undo();
    text.Undo();
    EXPECT_EQ(text.Lines(), "abcdef");
    EXPECT_EQ(text.Caret(), 3U);
    EXPECT_FALSE(text.HasSelection());

    // Nothing to erase is no edit.
    text.MoveCaret(0);
    text.Erase(Motion::Left);
    EXPECT_FALSE(text.CanUndo());
    // The empty erase also left the redo history alone: redoing the Backspace still gives "abdef".
    text.Redo();
    EXPECT_EQ(text.Lines(), "abdef");
}

TEST(BufferText, ReadsFromTheFrontKeepTheEditsBehindThem) {
    BufferText text = Text("abcdef", 6);
    text.Insert("X");
    // The caret and the pending undo shift back by the 2 bytes taken, so the caret goes from 7 to
    // 5 and undoing the X leaves the caret at 4.
    text.TakeFront(2);  // the machine read "ab"
    EXPECT_EQ(text.Lines(), "cdefX");
    EXPECT_EQ(text.Caret(), 5U);
    ASSERT_TRUE(text.CanUndo());
    text.Undo();
    EXPECT_EQ(text.Lines(), "cdef");
    EXPECT_EQ(text.Caret(), 4U);

    // An edit in what was read can no longer be undone, nor can any before it.
    text.MoveCaret(0);
    text.Insert("Y");
    text.MoveCaret(5);
    text.Insert("Z");
    // Taking "Y" from the front makes its insertion, and every step before it, impossible to undo;
    // Z's later insertion stays undoable.
    text.TakeFront(1);
    EXPECT_EQ(text.Lines(), "cdefZ");
    text.Undo();
    EXPECT_EQ(text.Lines(), "cdef");
    EXPECT_FALSE(text.CanUndo());
}

// The line index, the widest line and the columns after any mix of the student's edits, reads
// from the front and writes at the end, against the same worked out from the text itself.
TEST(BufferText, TheLineIndexFollowsEveryChange) {
    // The fixed seed keeps the 3000 steps the same on every run. pick(n) is uniform over 0 to n,
    // both included.
    std::mt19937 random(20261213);
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n)(random);
    };
    const std::string pieces[] = {"a", "\n", "\t", "bc\nd", "\n\n", "xyz\tw", "", "\xE8"};
    BufferText text = Text("start\n\tline\n", 3);
    for (int step = 0; step < 3000; ++step) {
        const std::string& piece = pieces[pick(std::size(pieces) - 1)];
        // pick(7) gives 0-7, so 6 and 7 both fall to default, and vertical motions are twice as
        // likely as any other step.
        switch (pick(7)) {
            case 0:
                text.MoveCaret(pick(text.Lines().size()), pick(1) == 1);
                text.Insert(piece);
                break;
            case 1:
                text.MoveCaret(pick(text.Lines().size()));
                text.Erase(pick(1) == 1 ? Motion::Left : Motion::WordRight);
                break;
            case 2:
                text.TakeFront(pick(3));
                break;
            case 3:
                text.Append(piece);
                break;
            case 4:
                text.Undo();
                break;
            case 5:
                text.Redo();
                break;
            default:
                text.Move(pick(1) == 1 ? Motion::Down : Motion::Up, pick(1) == 1);
                break;
        }
        const std::string& lines = text.Lines();
        std::vector<std::size_t> starts{0};
        std::size_t widest = 0;
        std::size_t column = 0;
        for (std::size_t p = 0; p < lines.size(); ++p) {
            if (lines[p] == '\n') {
                starts.push_back(p + 1);
                column = 0;
            } else {
                // Recomputes tab stops every 8 columns: column 3 goes to 8, and column 8 goes to
                // 16.
                column = lines[p] == '\t' ? (column / 8 + 1) * 8 : column + 1;
                widest = std::max(widest, column);
            }
        }
        // The step number in each message lets a failure be traced to the step that caused it.
        ASSERT_EQ(text.LineCount(), starts.size()) << "step " << step;
        for (std::size_t line = 0; line < starts.size(); ++line) {
            ASSERT_EQ(text.LineStart(line), starts[line]) << "step " << step;
        }
        ASSERT_EQ(text.Widest(), widest) << "step " << step;
        ASSERT_LE(text.Caret(), lines.size());
        ASSERT_LE(text.Anchor(), lines.size());
        const std::size_t caretLine = text.LineOf(text.Caret());
        // Converting the caret to a column and back must give the caret, which also checks Column
        // and PositionAt against each other on tabs and line ends.
        ASSERT_EQ(text.PositionAt(caretLine, text.Column(text.Caret())), text.Caret());
    }
}

}  // namespace
}  // namespace tarvix
