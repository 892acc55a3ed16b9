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

// Whether the character at index of a machine text is the CR of a CR LF: one line break with
// the LF after it.
bool CrOfAPair(std::string_view text, std::size_t index) {
    return text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n';
}

}  // namespace

std::size_t SessionBuffers::LinesTakenSinceShown() const {
    // A CR whose LF is still there leaves its line break on screen, half read.
    const std::string_view input(m_input);
    std::size_t lines = 0;
    for (std::size_t i = m_shownTaken; i < m_taken; ++i) {
        lines += CrOfAPair(input, i) ? 0 : 1;
    }
    return lines;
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
    m_shownTaken = std::min(m_shownTaken, m_taken);
    m_caret = std::min(caret, InputSize());
    m_linesCaretKnown = false;
    m_inputRewritten = true;
    m_caretMoved = true;
}

void SessionBuffers::RestoreOutput(std::size_t mark) {
    // What a sink has had cannot be called back.
    mark = std::max(mark, m_passedOn);
    if (mark >= m_outputSize) {
        return;
    }
    m_outputSize = mark;
    if (mark < m_outputShown) {
        m_outputRewritten = true;
        m_outputShown = 0;
    }
}

void SessionBuffers::SetInput(std::string text) {
    m_input = std::move(text);
    m_taken = 0;
    m_shownTaken = 0;
    m_caret = 0;
    m_linesCaret = 0;
    m_linesCaretKnown = true;
    m_caretFollowsReads = true;
    m_inputRewritten = true;
    m_caretMoved = true;
}

void SessionBuffers::SetOutputSink(std::function<void(std::string_view)> sink) {
    m_sink = std::move(sink);
    SetOutputRoom();
}

void SessionBuffers::SetOutputRoom() {
    m_flushAt = m_sink ? m_passedOn + kSinkBlock : kNoSink;
    m_outputRoom = std::min(m_output.size(), m_flushAt);
}

#if defined(__GNUC__)
[[gnu::noinline]]
#endif
void SessionBuffers::AppendAndPassOn(std::uint8_t character) {
    if (m_outputSize == m_output.size()) {
        m_output.resize(std::max<std::size_t>(kSinkBlock, 2 * m_output.size()));
    }
    m_output[m_outputSize++] = static_cast<char>(character);
    if (m_sink && (character == '\n' || m_outputSize >= m_flushAt)) {
        FlushOutput();
    }
    SetOutputRoom();
}

void SessionBuffers::FlushOutput() {
    if (m_sink && m_passedOn < m_outputSize) {
        m_sink(Output().substr(m_passedOn));
        m_passedOn = m_outputSize;
    }
    SetOutputRoom();
}

std::string SessionBuffers::InputLines() const {
    std::string lines;
    const std::string_view input = Input();
    lines.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (!CrOfAPair(input, i)) {  // the pair is one line break, written for its LF
            lines += input[i];
        }
    }
    return lines;
}

std::size_t SessionBuffers::InputLinesCaret() const {
    if (m_linesCaretKnown && m_caretFollowsReads) {
        const std::size_t taken = LinesTakenSinceShown();
        if (m_linesCaret >= taken) {
            return m_linesCaret - taken;
        }
    }
    return CountLinesCaret();
}

std::size_t SessionBuffers::CountLinesCaret() const {
    // Each CR LF before the caret is one character in lines. Found by their LFs, which memchr
    // finds fast.
    const std::string_view input = Input();
    const std::size_t caret = std::min(m_caret, input.size());
    std::size_t pairs = 0;
    for (std::size_t lf = input.find('\n', 1); lf != std::string_view::npos && lf - 1 < caret;
         lf = input.find('\n', lf + 1)) {
        pairs += input[lf - 1] == '\r' ? 1 : 0;
    }
    return caret - pairs;
}

std::string SessionBuffers::OutputLines(std::size_t from) const {
    std::string lines;
    lines.reserve(m_outputSize - std::min(from, m_outputSize));
    for (std::size_t i = from; i < m_outputSize; ++i) {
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
    m_shownTaken = 0;
    // The caret as a machine index: each break before it is two characters, a half-read one one.
    std::size_t machine = 0;
    for (std::size_t i = 0; i < caret && i < lines.size(); ++i) {
        machine += lines[i] == '\n' && !(i == 0 && half) ? 2 : 1;
    }
    m_caret = std::min(machine, m_input.size());
    m_linesCaret = std::min(caret, lines.size());
    m_linesCaretKnown = true;
    m_caretFollowsReads = true;
}

void SessionBuffers::SetTypedOutput(std::string_view lines) {
    m_output = MachineText(lines);
    m_outputSize = m_output.size();
    m_outputShown = m_outputSize;
    m_passedOn = std::min(m_passedOn, m_outputSize);
    SetOutputRoom();
}

void SessionBuffers::Clear() {
    SetInput({});
    m_outputSize = 0;
    m_passedOn = 0;
    SetOutputRoom();
    m_outputRewritten = true;
    m_outputShown = 0;
}

SessionBuffers::Changes SessionBuffers::TakeChanges() {
    Changes changes;
    changes.inputRewritten = m_inputRewritten;
    if (!m_inputRewritten) {
        changes.inputLinesTaken = LinesTakenSinceShown();
    }
    // The caret as the front end will show it, kept for the next refresh.
    if (m_linesCaretKnown && m_caretFollowsReads && !m_inputRewritten &&
        m_linesCaret >= changes.inputLinesTaken) {
        m_linesCaret -= changes.inputLinesTaken;
    } else {
        m_linesCaret = CountLinesCaret();
    }
    m_linesCaretKnown = true;
    m_caretFollowsReads = true;
    changes.caretMoved = m_caretMoved;
    changes.outputRewritten = m_outputRewritten;
    if (!m_outputRewritten) {
        changes.outputAppended = OutputLines(m_outputShown);
    }
    m_inputRewritten = false;
    m_caretMoved = false;
    m_outputRewritten = false;
    m_outputShown = m_outputSize;
    // What is shown as read is let go once it is most of the string.
    m_shownTaken = m_taken;
    if (m_taken > 4096 && m_taken > m_input.size() / 2) {
        m_input.erase(0, m_taken);
        m_taken = 0;
        m_shownTaken = 0;
    }
    return changes;
}

}  // namespace tarvix
