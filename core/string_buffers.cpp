#include "core/string_buffers.h"

namespace tarvix {

void StringBuffers::TakeInput(std::size_t count, std::size_t /*caret*/) {
    m_taken += count;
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
        m_pendingSize = 0;
    }
}

std::string ToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace tarvix
