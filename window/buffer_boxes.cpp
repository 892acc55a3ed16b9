/*
 * Carries text both ways between the session's buffers and the two boxes. Signals from the boxes
 * only set flags. TakeTyped hands the flagged boxes' lines, and the input caret, to the session
 * and clears the flags. Show applies the session's pending changes to the boxes, either as a full
 * rewrite or as the smaller edits.
 */
#include "window/buffer_boxes.h"

#include "display/buffer_box.h"
#include "session/session_buffers.h"

namespace tarvix {

BufferBoxes::BufferBoxes(SessionBuffers& buffers, BufferBox& input, BufferBox& output)
    : m_buffers(buffers), m_input(input), m_output(output) {
    connect(&m_input, &BufferBox::Typed, this, [this] { m_inputTyped = true; });
    connect(&m_input, &BufferBox::CaretMoved, this, [this] { m_caretMoved = true; });
    connect(&m_output, &BufferBox::Typed, this, [this] { m_outputTyped = true; });
}

void BufferBoxes::TakeTyped() {
    // The boxes hold their text as the session's lines.
    if (m_inputTyped || m_caretMoved) {
        m_buffers.SetTypedInput(m_input.Lines(), m_input.Caret());
    }
    if (m_outputTyped) {
        m_buffers.SetTypedOutput(m_output.Lines());
    }
    // Clearing after the hand-over passes each edit once; the flags start true, so the first call
    // hands over whatever the boxes hold at the start.
    m_inputTyped = m_caretMoved = m_outputTyped = false;
}

void BufferBoxes::Show() {
    SessionBuffers::Changes changes = m_buffers.TakeChanges();
    // A rewrite already places the new text and caret, so the front removal and the caret move are
    // not applied on top of it.
    if (changes.inputRewritten) {
        m_input.Show(m_buffers.InputLines(), m_buffers.InputLinesCaret());
    } else {
        if (changes.inputLinesTaken > 0) {
            m_input.ShowFrontTaken(changes.inputLinesTaken);
        }
        if (changes.caretMoved) {
            m_input.ShowCaret(m_buffers.InputLinesCaret());
        }
    }
    if (changes.outputRewritten) {
        m_output.Show(m_buffers.OutputLines(), 0);
    } else if (!changes.outputAppended.empty()) {
        m_output.ShowAppended(changes.outputAppended);
    }
}

}  // namespace tarvix
