#pragma once

#include <cstddef>
#include <cstdint>

#include "core/machine_state.h"

namespace tarvix {

// What a read took from the front of the input: the characters, the first in the low byte.
struct FrontInput {
    std::uint16_t characters = 0;
    bool taken = false;
};

// Where the two character buffers live: text boxes in the window, plain strings in the runner.
// Text is 8-bit, one byte a character; a line break is the two characters 13, 10.
class CharacterBuffers {
public:
    virtual ~CharacterBuffers() = default;

    // A read of count characters (1 or 2) from the front: taken when there are that many, the
    // caret keeping its place relative to the text that remains but never going before 1;
    // otherwise nothing changes. This default asks the four members below; buffers that can
    // answer in one call save the run loop three calls a read.
    virtual FrontInput TakeFront(std::size_t count) {
        if (InputSize() < count) {
            return {};
        }
        std::uint16_t characters = InputAt(0);
        if (count == 2) {
            characters = static_cast<std::uint16_t>(characters | InputAt(1) << 8);
        }
        const std::size_t caret = InputCaret();
        TakeInput(count, caret > count ? caret - count : 1);
        return {characters, true};
    }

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
        const FrontInput front = m_buffers.TakeFront(two ? 2 : 1);
        m_state.InputAvailable = front.taken;
        return front.characters;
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
