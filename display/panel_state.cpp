/*
 * Turns a MachineState into the panel's label texts and colours. Each function compares the
 * machine's values with LastShownValues and then overwrites them with the current ones, so each
 * refresh colours against the one before it. RefreshMachineView runs the special registers, the
 * general registers and the flags, in that order. ResetChangeMarks lines the previous values up
 * with the machine's, so the next refresh finds nothing changed.
 */
#include "display/panel_state.h"

#include "display/register_text.h"

namespace tarvix {

namespace {

LabelColour ChangedColour(bool changed) {
    return changed ? LabelColour::Red : LabelColour::Black;
}

std::string FlagText(char name, bool set) {
    return {name, ' ', set ? '1' : '0'};
}

}  // namespace

void RefreshSpecialRegisters(const MachineState& state, LastShownValues& last,
                             PanelContent& content) {
    content.pc.text = RegisterText(state.PC, false);
    content.ir.text = RegisterText(state.IR, false);
    content.sp.colour = ChangedColour(state.SP != last.SP);
    content.sp.text = RegisterText(state.SP, false);
    last.SP = state.SP;
}

void RefreshGeneralRegisters(MachineState& state, LastShownValues& last, PanelContent& content) {
    for (std::size_t i = 0; i < state.R.size(); ++i) {
        PanelLabel& label = content.registers[i];
        // The colour comes from the mark: an unmarked register is black even when its value
        // differs from the previous one.
        if (!state.ChangeMarks[i]) {
            label.colour = LabelColour::Black;
        } else {
            label.colour = state.R[i] == last.R[i] ? LabelColour::Blue : LabelColour::Red;
        }
        // Cleared once read, so the register shows black at the next refresh unless it is marked
        // again.
        state.ChangeMarks[i] = false;
        label.text = RegisterText(state.R[i], true, content.signedDecimal);
        last.R[i] = state.R[i];
    }
}

void ShowSignedDecimals(const LastShownValues& last, PanelContent& content, bool on) {
    content.signedDecimal = on;
    for (std::size_t i = 0; i < last.R.size(); ++i) {
        // Built from last.R, the values the previous refresh showed, not from the machine's
        // current registers.
        content.registers[i].text = RegisterText(last.R[i], true, on);
    }
}

void RefreshFlags(const MachineState& state, LastShownValues& last, PanelContent& content) {
    const bool now[4] = {state.Z, state.N, state.C, state.V};
    // Pointers into last let one loop compare each flag and then update its previous value.
    bool* const previous[4] = {&last.Z, &last.N, &last.C, &last.V};
    static constexpr char kNames[4] = {'Z', 'N', 'C', 'V'};
    for (int f = 0; f < 4; ++f) {
        content.flags[f].colour = ChangedColour(now[f] != *previous[f]);
        content.flags[f].text = FlagText(kNames[f], now[f]);
        *previous[f] = now[f];
    }
}

void RefreshMachineView(MachineState& state, LastShownValues& last, PanelContent& content) {
    RefreshSpecialRegisters(state, last, content);
    RefreshGeneralRegisters(state, last, content);
    RefreshFlags(state, last, content);
}

void ResetChangeMarks(MachineState& state, LastShownValues& last) {
    state.ChangeMarks.fill(false);
    last.R = state.R;
    last.Z = state.Z;
    last.N = state.N;
    last.C = state.C;
    last.V = state.V;
    last.SP = state.SP;
}

}  // namespace tarvix
