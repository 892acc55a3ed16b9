#include "core/string_buffers.h"

namespace tarvix {

void StringBuffers::TakeInput(std::size_t count, std::size_t /*caret*/) {
    m_taken += count;
}

void StringBuffers::AppendOutput(std::uint8_t character) {
    if (m_sink != nullptr) {
        m_sink(character);
    } else {
        m_output.push_back(static_cast<char>(character));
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
