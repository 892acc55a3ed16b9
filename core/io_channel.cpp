/*
 * Reads one or two characters from the front of the input, with the first in the low byte, and
 * records in the machine state whether the read succeeded. Writes append the nonzero bytes of a
 * value, low byte first.
 */
#include "core/io_channel.h"

namespace tarvix {

std::uint16_t IoChannel::ReadInput(bool two) {
    const std::size_t wanted = two ? 2 : 1;
    // A short read takes nothing and returns 0, so the program can retry once the second character
    // is typed.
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
    // For example, caret 5 minus two characters taken gives 3, and any caret of 2 or less gives 1.
    const std::size_t newCaret = caret > wanted ? caret - wanted : 1;
    m_buffers.TakeInput(wanted, newCaret);
    m_state.InputAvailable = true;
    return result;
}

void IoChannel::WriteOutput(std::uint16_t value, bool two) {
    const auto low = static_cast<std::uint8_t>(value);
    // Zero bytes are skipped because AppendOutput must never receive 0.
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

}  // namespace tarvix
