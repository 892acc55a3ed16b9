#include "session/session_buffers.h"

#include <algorithm>

namespace tarvix {

namespace {

// The machine's text of typed lines: each '\n' a CR LF.
std::string MachineText(std::string_view lines) {
    std::string text;
    text.reserve(lines.size() + lines.size() / 16);
    for (const char c : lines) {
        if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

void SessionBuffers::TakeInput(std::size_t count, std::size_t caret) {
    const bool caretBehind = m_caret > count;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < count && m_taken < m_input.size(); ++i, ++m_taken) {
        // A CR whose LF follows leaves its line break on screen, half read.
        const bool halfOfABreak = m_input[m_taken] == '\r' && m_taken + 1 < m_input.size() &&
                                  m_input[m_taken + 1] == '\n';
        if (!halfOfABreak) {
            ++lines;
        }
    }
    m_linesTaken += lines;
    const std::size_t before = m_caret;
    m_caret = std::min(caret, InputSize());
    if (m_linesCaretKnown && caretBehind && m_caret == before - count && m_linesCaret >= lines) {
        m_linesCaret -= lines;
    } else {
        m_linesCaretKnown = false;
    }
    m_caretMoved = true;
    Compact();
}

void SessionBuffers::Compact() {
    // Reads only move the front; the text read is let go once it is most of the string.
    if (m_taken > 4096 && m_taken > m_input.size() / 2) {
        m_input.erase(0, m_taken);
        m_taken = 0;
    }
}

void SessionBuffers::AppendOutput(std::uint8_t character) {
    m_output += static_cast<char>(character);
}

void SessionBuffers::PutBackInput(const std::uint8_t* characters, std::size_t count,
                                  std::size_t caret) {
    const std::string back(reinterpret_cast<const char*>(characters), count);
    if (m_taken >= count && m_input.compare(m_taken - count, count, back) == 0) {
        m_taken -= count;  // the very characters read are still in front of the input
    } else {
        m_input.replace(0, m_taken, back);
        m_taken = 0;
    }
    m_caret = std::min(caret, InputSize());
    m_linesCaretKnown = false;
    m_inputRewritten = true;
    m_caretMoved = true;
}

void SessionBuffers::RestoreOutput(std::size_t mark) {
    if (mark >= m_output.size()) {
        return;
    }
    m_output.resize(mark);
    if (mark < m_outputShown) {
        m_outputRewritten = true;
        m_outputShown = 0;
    }
}

std::string SessionBuffers::InputLines() const {
    std::string lines;
    const std::string_view input = Input();
    lines.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') {
            continue;  // the pair is one line break, written for its LF
        }
        lines += input[i];
    }
    return lines;
}

std::size_t SessionBuffers::InputLinesCaret() const {
    if (m_linesCaretKnown) {
        return m_linesCaret;
    }
    // Each CR LF before the caret is one character in lines. Found by their LFs, which memchr
    // finds fast.
    const std::string_view input = Input();
    const std::size_t caret = std::min(m_caret, input.size());
    std::size_t pairs = 0;
    for (std::size_t lf = input.find('\n', 1); lf != std::string_view::npos && lf - 1 < caret;
         lf = input.find('\n', lf + 1)) {
        pairs += input[lf - 1] == '\r' ? 1 : 0;
    }
    m_linesCaret = caret - pairs;
    m_linesCaretKnown = true;
    return m_linesCaret;
}

std::string SessionBuffers::OutputLines(std::size_t from) const {
    std::string lines;
    lines.reserve(m_output.size() - std::min(from, m_output.size()));
    for (std::size_t i = from; i < m_output.size(); ++i) {
        const char c = m_output[i];
        if (c == '\n' && i > 0 && m_output[i - 1] == '\r') {
            continue;  // CR LF ends one line, at its CR
        }
        lines += c == '\r' ? '\n' : c;
    }
    return lines;
}

void SessionBuffers::SetTypedInput(std::string_view lines, std::size_t caret) {
    const bool half = HalfBreak() && !lines.empty() && lines.front() == '\n';
    std::string text = MachineText(lines);
    if (half) {
        text.erase(0, 1);  // the break's CR was read already
    }
    m_input = std::move(text);
    m_taken = 0;
    // The caret as a machine index: each break before it is two characters, a half-read one one.
    std::size_t machine = 0;
    for (std::size_t i = 0; i < caret && i < lines.size(); ++i) {
        machine += lines[i] == '\n' && !(i == 0 && half) ? 2 : 1;
    }
    m_caret = std::min(machine, m_input.size());
    m_linesCaretKnown = false;
}

void SessionBuffers::SetTypedOutput(std::string_view lines) {
    m_output = MachineText(lines);
    m_outputShown = m_output.size();
}

void SessionBuffers::Clear() {
    m_input.clear();
    m_taken = 0;
    m_caret = 0;
    m_linesCaret = 0;
    m_linesCaretKnown = true;
    m_output.clear();
    m_inputRewritten = true;
    m_outputRewritten = true;
    m_outputShown = 0;
}

SessionBuffers::Changes SessionBuffers::TakeChanges() {
    Changes changes;
    changes.inputRewritten = m_inputRewritten;
    changes.inputLinesTaken = m_inputRewritten ? 0 : m_linesTaken;
    changes.caretMoved = m_caretMoved;
    changes.outputRewritten = m_outputRewritten;
    if (!m_outputRewritten) {
        changes.outputAppended = OutputLines(m_outputShown);
    }
    m_inputRewritten = false;
    m_linesTaken = 0;
    m_caretMoved = false;
    m_outputRewritten = false;
    m_outputShown = m_output.size();
    return changes;
}

}  // namespace tarvix
