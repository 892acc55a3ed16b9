#pragma once

#include <cstddef>
#include <cstdint>

#include "core/machine_state.h"

namespace tarvix {

// Where the two character buffers live: text boxes in the window, plain strings in the runner.
// Text is 8-bit, one byte a character; a line break is the two characters 13, 10.
class CharacterBuffers {
public:
    virtual ~CharacterBuffers() = default;

    virtual std::size_t InputSize() const = 0;
    // index < InputSize(); only the first two characters are ever asked for.
    virtual std::uint8_t InputAt(std::size_t index) const = 0;
    virtual std::size_t InputCaret() const = 0;
    // Removes count characters from the front, then puts the caret at caret (at the end when the
    // remaining text is shorter).
    virtual void TakeInput(std::size_t count, std::size_t caret) = 0;
    // Never called with 0: a text box cannot hold that character.
    virtual void AppendOutput(std::uint8_t character) = 0;

    // Undoing a read: the characters it took go back in front of the input, first one first, and
    // the caret goes back to caret.
    virtual void PutBackInput(const std::uint8_t* characters, std::size_t count,
                              std::size_t caret) = 0;
    // Undoing writes: a mark taken before a write, and the output put back to it.
    virtual std::size_t OutputMark() const = 0;
    virtual void RestoreOutput(std::size_t mark) = 0;
};

// The input and output rules of the machine, the same for every kind of buffer.
class IoChannel {
public:
    IoChannel(MachineState& state, CharacterBuffers& buffers)
        : m_state(state), m_buffers(buffers) {}

    // Reads one character, or two (first one the low byte). A read that cannot be completed takes
    // nothing: the result is 0, the buffer and its caret stay as they were, and InputAvailable is
    // cleared, so a program can read both characters once the second has been typed.
    // Both are inline: the machine calls them straight from its run loop.
    std::uint16_t ReadInput(bool two) {
        const std::size_t wanted = two ? 2 : 1;
        if (m_buffers.InputSize() < wanted) {
            m_state.InputAvailable = false;
            return 0;
        }
        std::uint16_t result = m_buffers.InputAt(0);
        if (two) {
            result = static_cast<std::uint16_t>(result | m_buffers.InputAt(1) << 8);
        }
        // The caret keeps its place relative to the text that remains, but never goes before 1.
        const std::size_t caret = m_buffers.InputCaret();
        const std::size_t newCaret = caret > wanted ? caret - wanted : 1;
        m_buffers.TakeInput(wanted, newCaret);
        m_state.InputAvailable = true;
        return result;
    }
    void WriteOutput(std::uint16_t value, bool two) {
        const auto low = static_cast<std::uint8_t>(value);
        if (low != 0) {
            m_buffers.AppendOutput(low);
        }
        if (two) {
            const auto high = static_cast<std::uint8_t>(value >> 8);
            if (high != 0) {
                m_buffers.AppendOutput(high);
            }
        }
    }

    // For undoing reads and writes.
    CharacterBuffers& Buffers() { return m_buffers; }

private:
    MachineState& m_state;
    CharacterBuffers& m_buffers;
};

}  // namespace tarvix
