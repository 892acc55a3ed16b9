#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/io_channel.h"

namespace tarvix {

// The two character buffers as one student's session keeps them: 8-bit text as the machine sees
// it (a line break is CR LF) and the input's caret. A window shows them in its text boxes as
// lines, writing what changed once per refresh, and hands back what the student typed there; a
// runner gives the input at the start and passes the output on as it comes.
//
// Shown as lines, a break read halfway (its CR taken, its LF not yet) stays on screen until its LF
// is read too; in the output, CR LF, a lone CR and a lone LF each end one line.
//
// The machine's calls do the least they can (a read moves an offset, a write appends): what a
// front end needs to redraw is worked out when it asks (TakeChanges).
class SessionBuffers final : public CharacterBuffers {
public:
    // CharacterBuffers, for the machine.
    std::size_t InputSize() const override { return m_input.size() - m_taken; }
    std::uint8_t InputAt(std::size_t index) const override {
        return static_cast<std::uint8_t>(m_input[m_taken + index]);
    }
    std::size_t InputCaret() const override { return std::min(m_caret, InputSize()); }
    void TakeInput(std::size_t count, std::size_t caret) override {
        // The channel takes only what is there. A read that leaves the caret where it was
        // relative to the text that remains lets a front end move its caret by what it removes.
        m_caretFollowsReads = m_caretFollowsReads && m_caret == caret + count;
        m_taken += count;
        m_caret = caret;
        m_caretMoved = true;
    }
    // A read in one call: the machine's run loop asks nothing else.
    FrontInput TakeFront(std::size_t count) override {
        if (InputSize() < count) {
            return {};
        }
        auto characters = static_cast<std::uint16_t>(static_cast<std::uint8_t>(m_input[m_taken]));
        if (count == 2) {
            characters = static_cast<std::uint16_t>(
                characters | static_cast<std::uint8_t>(m_input[m_taken + 1]) << 8);
        }
        const std::size_t caret = InputCaret();
        TakeInput(count, caret > count ? caret - count : 1);
        return {characters, true};
    }
    void AppendOutput(std::uint8_t character) override {
        // Most characters only go into room already there.
        if (m_outputSize < m_outputRoom && character != '\n') {
            m_output[m_outputSize++] = static_cast<char>(character);
            return;
        }
        AppendAndPassOn(character);
    }
    void PutBackInput(const std::uint8_t* characters, std::size_t count,
                      std::size_t caret) override;
    std::size_t OutputMark() const override { return m_outputSize; }
    void RestoreOutput(std::size_t mark) override;

    // The input as the machine reads it, line breaks already CR LF; the caret at its start.
    void SetInput(std::string text);
    // Called with the output as it comes, a line at a time (or a block of a long line), so that a
    // runner can show it live; the output is kept all the same.
    void SetOutputSink(std::function<void(std::string_view)> sink);
    // Passes on what the sink has not had yet.
    void FlushOutput();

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
    // input lost lines characters at its front (reads), or is new as a whole; the output grew by
    // lines at its end, or is new as a whole.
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

    // The machine's text.
    std::string_view Input() const { return std::string_view(m_input).substr(m_taken); }
    std::string_view Output() const { return std::string_view(m_output.data(), m_outputSize); }

private:
    static constexpr std::size_t kSinkBlock = 4096;
    static constexpr std::size_t kNoSink = static_cast<std::size_t>(-1);

    // Out of line, so that the write of a character pays for no more than its test: makes room,
    // and passes a line or a block on to the sink.
    void AppendAndPassOn(std::uint8_t character);
    void SetOutputRoom();
    bool HalfBreak() const { return InputSize() > 0 && m_input[m_taken] == '\n'; }
    std::string OutputLines(std::size_t from) const;
    // Characters in lines that the reads since the last TakeChanges removed from the front.
    std::size_t LinesTakenSinceShown() const;
    // The caret's place in lines, counted from the front.
    std::size_t CountLinesCaret() const;

    // m_input from m_taken on is the input; reads advance m_taken, so that a large input is read
    // in linear time. What was read before m_shownTaken is let go once it is most of the string.
    std::string m_input;
    std::size_t m_taken = 0;
    std::size_t m_shownTaken = 0;
    std::size_t m_caret = 0;
    // The caret's place in lines as the front end last had it, while reads have moved the caret
    // back by exactly what they took (so that it need not be counted from the front again).
    std::size_t m_linesCaret = 0;
    bool m_linesCaretKnown = true;
    bool m_caretFollowsReads = true;

    // The output is the first m_outputSize characters of m_output; the rest is room for more.
    std::string m_output;
    std::size_t m_outputSize = 0;
    // Where the fast path of a write stops: the end of the room, or where a block is passed on.
    std::size_t m_outputRoom = 0;
    std::function<void(std::string_view)> m_sink;
    std::size_t m_passedOn = 0;
    // The output's length at which a long line is passed on as a block.
    std::size_t m_flushAt = kNoSink;

    bool m_inputRewritten = false;
    bool m_caretMoved = false;
    bool m_outputRewritten = false;
    // Output characters the front end has shown.
    std::size_t m_outputShown = 0;
};

}  // namespace tarvix
