/*
 * Checks the colouring rules of the machine view without any widget: RefreshMachineView compares a
 * MachineState with the LastShownValues kept from the previous refresh and rewrites the
 * PanelContent labels. A register is red when an instruction marked it and its value differs from
 * what was last shown, blue when it is marked but equal, and black otherwise. SP and each flag go
 * red when they change and black when they don't, while PC and IR keep the window text colour.
 * Each refresh clears the change marks, and ResetChangeMarks lines last up with state so that the
 * next refresh is all black.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "display/panel_state.h"
#include "display/register_text.h"

namespace tarvix {
namespace {

constexpr LabelColour kBlack = LabelColour::Black;
constexpr LabelColour kBlue = LabelColour::Blue;
constexpr LabelColour kRed = LabelColour::Red;
// Sixteen false marks, which is what every refresh must leave in state.ChangeMarks.
constexpr std::array<bool, 16> kNoMarks{};

class PanelStateTest : public ::testing::Test {
protected:
    // The machine as the window's start-up leaves it before its first refresh.
    PanelStateTest() {
        // Giving last the same SP as state is what lets the first refresh paint SP black, as
        // StartUpShowsZerosAndSpAllBlack expects.
        state.SP = MachineState::kInitialSP;
        last.SP = MachineState::kInitialSP;
        ResetChangeMarks(state, last);
    }

    // last carries over between calls, so each refresh colours against the values the previous one
    // showed.
    void Refresh() { RefreshMachineView(state, last, content); }

    // One instruction that writes register r.
    void Write(int r, std::uint16_t value) {
        // The mark beside the value is what an instruction leaves; assigning state.R directly
        // models a change that no instruction made, and that change stays black.
        state.R[r] = value;
        state.ChangeMarks[r] = true;
    }

    std::vector<LabelColour> RegisterColours() const {
        std::vector<LabelColour> colours;
        for (const PanelLabel& label : content.registers) {
            colours.push_back(label.colour);
        }
        return colours;
    }

    MachineState state;
    LastShownValues last;
    PanelContent content;
};

TEST_F(PanelStateTest, BeforeTheFirstRefreshEveryValueReadsZero) {
    // A default PanelContent already reads as zeros before any refresh has run.
    const PanelContent initial;
    EXPECT_EQ(initial.pc.text, "0000");
    EXPECT_EQ(initial.sp.text, "0000");
    EXPECT_EQ(initial.registers[15].text, "0000");
    EXPECT_EQ(initial.flags[kFlagZ].text, "Z 0");
    EXPECT_EQ(initial.flags[kFlagV].text, "V 0");
}

TEST_F(PanelStateTest, StartUpShowsZerosAndSpAllBlack) {
    Refresh();
    EXPECT_EQ(content.pc, (PanelLabel{"0000  0000000000000000      0", LabelColour::WindowText}));
    EXPECT_EQ(content.ir, (PanelLabel{"0000  0000000000000000      0", LabelColour::WindowText}));
    // SP shows kInitialSP, F000, in the special register form without the character columns, and
    // it is black because last already held that value.
    EXPECT_EQ(content.sp, (PanelLabel{"F000  1111000000000000  61440", kBlack}));
    const char* const flags[] = {"Z 0", "N 0", "C 0", "V 0"};
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(content.flags[f], (PanelLabel{flags[f], kBlack}));
    }
    for (const PanelLabel& r : content.registers) {
        EXPECT_EQ(r, (PanelLabel{"0000  0000000000000000      0 . .", kBlack}));
    }
}

TEST_F(PanelStateTest, WrittenRegisterGoesRedThenBlueThenBlack) {
    struct Step {
        bool written;
        std::uint16_t value;
        LabelColour colour;
    };
    const Step steps[] = {
        {true, 0x4142, kRed},     // changed
        {true, 0x4142, kBlue},    // written with the value it held
        {true, 0x4142, kBlue},    // and again: stays blue
        {false, 0x4142, kBlack},  // not written
        {true, 0x0000, kRed},
        {true, 0x0000, kBlue},
        // a change without a mark is not an instruction's write: black, but the text follows
        {false, 0x0041, kBlack},
        {true, 0x0041, kBlue},  // compared with what was shown last, not with the last write
    };
    // This first refresh settles last, so each step below is compared with the value the step
    // before it showed.
    Refresh();
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        if (step.written) {
            Write(3, step.value);
        } else {
            state.R[3] = step.value;
        }
        Refresh();
        std::vector<LabelColour> expected(16, kBlack);
        expected[3] = step.colour;
        EXPECT_EQ(RegisterColours(), expected);
        // The text follows every value, marked or not, so after the unmarked 0x0041 the label
        // already reads 0041 and the next marked write of 0x0041 is blue.
        EXPECT_EQ(content.registers[3].text, RegisterText(step.value, true));
        EXPECT_EQ(state.ChangeMarks, kNoMarks) << "marks not cleared";
    }
}

TEST_F(PanelStateTest, SeveralRegistersInOneStep) {
    Refresh();
    Write(0, 1);
    Write(15, 0);
    // R0 goes from 0 to 1 with a mark (red), R15 stays 0 but is marked (blue), and R7 changes to 9
    // without a mark (black).
    state.R[7] = 9;
    Refresh();
    std::vector<LabelColour> expected(16, kBlack);
    expected[0] = kRed;
    expected[15] = kBlue;
    EXPECT_EQ(RegisterColours(), expected);
}

TEST_F(PanelStateTest, SpIsRedAfterAPushAndBlackWhenLeftAlone) {
    struct Step {
        std::uint16_t sp;
        LabelColour colour;
    };
    // F000 to F002 is a change (red), F002 again is none (black), and going back to F000 is red
    // again.
    const Step steps[] = {{0xF002, kRed}, {0xF002, kBlack}, {0xF000, kRed}, {0xF000, kBlack}};
    Refresh();
    for (const Step& step : steps) {
        state.SP = step.sp;
        Refresh();
        EXPECT_EQ(content.sp, (PanelLabel{RegisterText(step.sp, false), step.colour}))
            << std::hex << step.sp;
    }
}

TEST_F(PanelStateTest, FlagColourMarksChangeNotState) {
    struct Step {
        const char* flags;  // "ZNCV", '.' for clear
        const char* texts;  // the four label texts, back to back
        const char* red;    // 'R' where the label is red
    };
    const Step steps[] = {
        {"Z...", "Z 1N 0C 0V 0", "R..."}, {"Z...", "Z 1N 0C 0V 0", "...."},  // stays set: black
        {".NCV", "Z 0N 1C 1V 1", "RRRR"}, {".N.V", "Z 0N 1C 0V 1", "..R."},
        {".N.V", "Z 0N 1C 0V 1", "...."},
    };
    Refresh();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.flags);
        // After Z alone, .NCV flips all four flags, giving RRRR; .N.V then clears only C, so only
        // C is red even though N and V are set.
        state.Z = step.flags[0] != '.';
        state.N = step.flags[1] != '.';
        state.C = step.flags[2] != '.';
        state.V = step.flags[3] != '.';
        Refresh();
        std::string texts;
        std::string red;
        for (const PanelLabel& flag : content.flags) {
            texts += flag.text;
            red += flag.colour == kRed ? 'R' : (flag.colour == kBlack ? '.' : '?');
        }
        EXPECT_EQ(texts, step.texts);
        EXPECT_EQ(red, step.red);
    }
}

TEST_F(PanelStateTest, PcAndIrKeepTheWindowTextColour) {
    Refresh();
    state.PC = 0x0012;
    state.IR = 0x8001;
    Refresh();
    EXPECT_EQ(content.pc, (PanelLabel{"0012  0000000000010010     18", LabelColour::WindowText}));
    EXPECT_EQ(content.ir, (PanelLabel{"8001  1000000000000001  32769", LabelColour::WindowText}));
}

// Closing a source after a run: everything changed and marked, yet the panel comes up black.
TEST_F(PanelStateTest, ResetChangeMarksMakesTheNextRefreshBlack) {
    Refresh();
    Write(2, 0x1234);
    Write(9, 0);
    state.SP = 0x0100;
    state.Z = state.C = true;
    // ResetChangeMarks both clears the marks and takes the current values as last shown, so the
    // refresh finds nothing changed while the texts still show the new values.
    ResetChangeMarks(state, last);
    EXPECT_EQ(state.ChangeMarks, kNoMarks);
    Refresh();
    EXPECT_EQ(RegisterColours(), std::vector<LabelColour>(16, kBlack));
    EXPECT_EQ(content.sp.colour, kBlack);
    for (const PanelLabel& flag : content.flags) {
        EXPECT_EQ(flag.colour, kBlack) << flag.text;
    }
    EXPECT_EQ(content.registers[2].text, RegisterText(0x1234, true));
    EXPECT_EQ(content.flags[kFlagC].text, "C 1");
}

// Each refresh keeps to its own labels and its own previous values, so any order gives the same.
TEST_F(PanelStateTest, TheThreeRefreshesAreIndependent) {
    Refresh();
    Write(4, 7);
    state.SP = 0xF001;
    state.N = true;
    // The copies are taken before either refresh, so both sides start from the same state and
    // last.
    MachineState other = state;
    LastShownValues otherLast = last;
    PanelContent otherContent = content;

    Refresh();
    RefreshFlags(other, otherLast, otherContent);
    RefreshGeneralRegisters(other, otherLast, otherContent);
    RefreshSpecialRegisters(other, otherLast, otherContent);
    EXPECT_EQ(otherContent, content);
    EXPECT_EQ(otherContent.registers[4].colour, kRed);
    EXPECT_EQ(otherContent.sp.colour, kRed);
    EXPECT_EQ(otherContent.flags[kFlagN].colour, kRed);
}

}  // namespace
}  // namespace tarvix
