#pragma once

#include <QPlainTextEdit>

#include "core/io_channel.h"

namespace tarvix {

// The machine's two character buffers as the window's text boxes. The machine sees 8-bit text with
// CR LF line breaks; the boxes hold paragraphs. A line break read halfway (its CR taken, its LF
// not yet) stays in the box until its LF is read too.
class MemoBuffers : public CharacterBuffers {
public:
    MemoBuffers(QPlainTextEdit& input, QPlainTextEdit& output);

    std::size_t InputSize() const override;
    std::uint8_t InputAt(std::size_t index) const override;
    std::size_t InputCaret() const override;
    void TakeInput(std::size_t count, std::size_t caret) override;
    void AppendOutput(std::uint8_t character) override;
    // Undoing reads and writes, newest first: the characters a read took go back in front of the
    // box, the caret where it was; the output box goes back to a mark taken before a write.
    void PutBackInput(const std::uint8_t* characters, std::size_t count, std::size_t caret);
    std::size_t OutputMark() const;
    void RestoreOutput(std::size_t mark);

    // Forget a half-read line break and a pending CR, as when both boxes are cleared.
    void Reset();

private:
    bool HalfBreakPending() const;
    // Machine characters before a position in the input box, and back.
    std::size_t MachineIndex(int position) const;
    int BoxPosition(std::size_t index) const;

    QPlainTextEdit& m_input;
    QPlainTextEdit& m_output;
    bool m_halfBreak = false;
    bool m_lastOutputCr = false;
};

}  // namespace tarvix
