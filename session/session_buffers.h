#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/io_channel.h"

namespace tarvix {

// The two character buffers as one student's session keeps them: 8-bit text as the machine sees
// it (a line break is CR LF) and the input's caret. A front end shows them in its text boxes as
// lines, writing what changed once per refresh, and hands back what the student typed there.
//
// Shown as lines, a break read halfway (its CR taken, its LF not yet) stays on screen until its LF
// is read too; in the output, CR LF, a lone CR and a lone LF each end one line.
class SessionBuffers : public CharacterBuffers {
public:
    // CharacterBuffers, for the machine.
    std::size_t InputSize() const override { return m_input.size() - m_taken; }
    std::uint8_t InputAt(std::size_t index) const override {
        return static_cast<std::uint8_t>(m_input[m_taken + index]);
    }
    std::size_t InputCaret() const override { return m_caret; }
    void TakeInput(std::size_t count, std::size_t caret) override;
    void AppendOutput(std::uint8_t character) override;
    void PutBackInput(const std::uint8_t* characters, std::size_t count,
                      std::size_t caret) override;
    std::size_t OutputMark() const override { return m_output.size(); }
    void RestoreOutput(std::size_t mark) override;

    // The buffers as lines: '\n' ends a line, every other character is one byte.
    std::string InputLines() const;
    // The caret's place in InputLines().
    std::size_t InputLinesCaret() const;
    std::string OutputLines() const { return OutputLines(0); }

    // What the student typed: lines as above, and the caret's place in them. A break still at
    // the front stays half read.
    void SetTypedInput(std::string_view lines, std::size_t caret);
    void SetTypedOutput(std::string_view lines);
    // Both buffers empty, as the close command leaves them.
    void Clear();

    // What changed since the front end last took the changes, so that it redraws only that: the
    // input lost lines characters at its front (a read), or is new as a whole; the output grew
    // by lines at its end, or is new as a whole.
    struct Changes {
        bool inputRewritten = false;
        std::size_t inputLinesTaken = 0;
        bool caretMoved = false;
        bool outputRewritten = false;
        std::string outputAppended;
        bool Any() const {
            return inputRewritten || inputLinesTaken > 0 || caretMoved || outputRewritten ||
                   !outputAppended.empty();
        }
    };
    Changes TakeChanges();

    // The machine's text, for tools and tests.
    std::string_view Input() const { return std::string_view(m_input).substr(m_taken); }
    const std::string& Output() const { return m_output; }

private:
    bool HalfBreak() const { return InputSize() > 0 && m_input[m_taken] == '\n'; }
    std::string OutputLines(std::size_t from) const;
    void Compact();

    // m_input from m_taken on is the input; reads advance m_taken, so a large input is read in
    // linear time.
    std::string m_input;
    std::size_t m_taken = 0;
    std::size_t m_caret = 0;
    // The caret's place in lines, while known: reads that leave the caret behind what they take
    // move it by what they take, so that it is not counted again from the front after each one.
    mutable std::size_t m_linesCaret = 0;
    mutable bool m_linesCaretKnown = true;
    std::string m_output;

    bool m_inputRewritten = false;
    std::size_t m_linesTaken = 0;
    bool m_caretMoved = false;
    bool m_outputRewritten = false;
    // Output characters the front end has shown.
    std::size_t m_outputShown = 0;
};

}  // namespace tarvix
