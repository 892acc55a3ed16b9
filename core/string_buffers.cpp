#include "core/string_buffers.h"

#include <algorithm>

namespace tarvix {

void StringBuffers::TakeInput(std::size_t count, std::size_t /*caret*/) {
    m_taken += count;
}

FrontInput StringBuffers::TakeFront(std::size_t count) {
    if (m_input.size() - m_taken < count) {
        return {};
    }
    const auto* front = reinterpret_cast<const std::uint8_t*>(m_input.data()) + m_taken;
    m_taken += count;
    return {static_cast<std::uint16_t>(count == 2 ? front[0] | front[1] << 8 : front[0]), true};
}

void StringBuffers::PutBackInput(const std::uint8_t* characters, std::size_t count,
                                 std::size_t /*caret*/) {
    // Usually the very characters taken, still in the string before the offset.
    if (count <= m_taken) {
        m_taken -= count;
        std::copy(characters, characters + count, m_input.begin() + m_taken);
    } else {
        m_input.replace(0, m_taken, reinterpret_cast<const char*>(characters), count);
        m_taken = 0;
    }
}

std::size_t StringBuffers::OutputMark() const {
    return m_sink ? m_passedOn + m_pendingSize : m_output.size();
}

void StringBuffers::RestoreOutput(std::size_t mark) {
    if (!m_sink) {
        m_output.resize(std::min(mark, m_output.size()));
    } else {
        m_pendingSize = mark > m_passedOn ? std::min(mark - m_passedOn, m_pendingSize) : 0;
    }
}

void StringBuffers::AppendOutput(std::uint8_t character) {
    // Most characters only go into the block.
    if (m_sink && character != '\n' && m_pendingSize + 1 < m_pending.size()) {
        m_pending[m_pendingSize++] = static_cast<char>(character);
        return;
    }
    AppendAndPassOn(character);
}

// Out of line on purpose: inlined into AppendOutput, its calls made every character pay for
// saving and restoring six registers.
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
void StringBuffers::AppendAndPassOn(std::uint8_t character) {
    if (!m_sink) {
        m_output.push_back(static_cast<char>(character));
        return;
    }
    m_pending[m_pendingSize++] = static_cast<char>(character);
    FlushOutput();
}

void StringBuffers::FlushOutput() {
    if (m_sink && m_pendingSize > 0) {
        m_sink(std::string_view(m_pending.data(), m_pendingSize));
        m_passedOn += m_pendingSize;
        m_pendingSize = 0;
    }
}

}  // namespace tarvix
