#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/machine_state.h"

namespace tarvix {

// What the panel showed at its previous refresh; colours of SP, the flags and the general
// registers come from comparing with it. Zero at program start.
struct LastShownValues {
    std::array<std::uint16_t, 16> R{};
    std::uint16_t SP = 0;
    bool Z = false;
    bool N = false;
    bool C = false;
    bool V = false;
};

enum class LabelColour {
    WindowText,  // the palette's text colour: PC and IR, never recoloured
    Black,       // unchanged
    Blue,        // written with the value it already held
    Red,         // changed
};

struct PanelLabel {
    std::string text;
    LabelColour colour = LabelColour::Black;

    bool operator==(const PanelLabel&) const = default;
};

enum FlagIndex { kFlagZ, kFlagN, kFlagC, kFlagV };

// The 23 value labels of the panel as the refreshes leave them. Starts as the panel reads before
// its first refresh: every value "0000", the flags "Z 0" ... "V 0".
struct PanelContent {
    PanelLabel pc{"0000", LabelColour::WindowText};
    PanelLabel ir{"0000", LabelColour::WindowText};
    PanelLabel sp{"0000", LabelColour::Black};
    std::array<PanelLabel, 4> flags{{{"Z 0"}, {"N 0"}, {"C 0"}, {"V 0"}}};
    // R0-R15's decimal column in two's complement (-32768..32767), for "what if R1 = -1".
    bool signedDecimal = false;
    std::array<PanelLabel, 16> registers{[] {
        std::array<PanelLabel, 16> initial;
        initial.fill({"0000", LabelColour::Black});
        return initial;
    }()};

    bool operator==(const PanelContent&) const = default;
};

// PC, IR and SP; SP is red when it differs from the previous refresh.
void RefreshSpecialRegisters(const MachineState& state, LastShownValues& last,
                             PanelContent& content);
// R0-R15: a marked register is blue if its value is the previous one, red if not; an unmarked
// one is black. Reads and clears every ChangeMark.
void RefreshGeneralRegisters(MachineState& state, LastShownValues& last, PanelContent& content);
// Z, N, C, V: red when the flag differs from the previous refresh.
void RefreshFlags(const MachineState& state, LastShownValues& last, PanelContent& content);
// The three above, in the order of the step cycle.
void RefreshMachineView(MachineState& state, LastShownValues& last, PanelContent& content);

// R0-R15's texts written again with the decimal column signed or not, from the values the panel
// shows; colours and marks stay as they are.
void ShowSignedDecimals(const LastShownValues& last, PanelContent& content, bool on);

// Clears the marks and takes the current registers, flags and SP as the previous values, so the
// next refresh shows everything black.
void ResetChangeMarks(MachineState& state, LastShownValues& last);

}  // namespace tarvix
