#include "window/memo_buffers.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tarvix {

namespace {

constexpr char16_t kBreak = QChar::ParagraphSeparator;

std::uint8_t ToByte(QChar c) {
    // The buffers are 8-bit; a character beyond Latin-1 cannot be held by the machine.
    return c.unicode() <= 0xFF ? static_cast<std::uint8_t>(c.unicode()) : '?';
}

}  // namespace

MemoBuffers::MemoBuffers(QPlainTextEdit& input, QPlainTextEdit& output)
    : m_input(input), m_output(output) {}

void MemoBuffers::Reset() {
    m_halfBreak = false;
    m_lastOutputCr = false;
}

bool MemoBuffers::HalfBreakPending() const {
    // The user may have edited the box since: only a break still at the front is half read.
    return m_halfBreak && m_input.document()->characterAt(0) == QChar(kBreak);
}

std::size_t MemoBuffers::InputSize() const {
    const QTextDocument* doc = m_input.document();
    const int characters = doc->characterCount() - 1;  // without the final paragraph end
    const int breaks = doc->blockCount() - 1;
    return static_cast<std::size_t>(characters + breaks) - (HalfBreakPending() ? 1 : 0);
}

std::uint8_t MemoBuffers::InputAt(std::size_t index) const {
    const QTextDocument* doc = m_input.document();
    std::size_t machine = 0;
    for (int position = 0;; ++position) {
        const QChar c = doc->characterAt(position);
        if (c == QChar(kBreak)) {
            const bool half = position == 0 && HalfBreakPending();
            if (!half) {
                if (machine == index) {
                    return 13;
                }
                ++machine;
            }
            if (machine == index) {
                return 10;
            }
            ++machine;
        } else {
            if (machine == index) {
                return ToByte(c);
            }
            ++machine;
        }
    }
}

std::size_t MemoBuffers::MachineIndex(int position) const {
    // Each break before the position is two machine characters, but a half-read one only one.
    const int breaks = m_input.document()->findBlock(position).blockNumber();
    const int half = position > 0 && HalfBreakPending() ? 1 : 0;
    return static_cast<std::size_t>(position + breaks - half);
}

int MemoBuffers::BoxPosition(std::size_t index) const {
    // The first position with index machine characters before it. MachineIndex grows with the
    // position, so a binary search finds it; walking the text from the front made every read of
    // a large input with the caret at its end as slow as the input is long.
    int low = 0;
    int high = m_input.document()->characterCount() - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (MachineIndex(middle) >= index) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

std::size_t MemoBuffers::InputCaret() const {
    return MachineIndex(m_input.textCursor().position());
}

void MemoBuffers::TakeInput(std::size_t count, std::size_t caret) {
    QTextDocument* doc = m_input.document();
    QTextCursor cursor(doc);
    // One edit: the box lays out the changed line once, not once for every character and again
    // for the cursor's horizontal place.
    cursor.beginEditBlock();
    for (std::size_t taken = 0; taken < count; ++taken) {
        if (doc->characterAt(0) == QChar(kBreak)) {
            if (!HalfBreakPending()) {
                m_halfBreak = true;  // the CR: the break stays until its LF is read
                continue;
            }
            m_halfBreak = false;
        }
        cursor.movePosition(QTextCursor::Start);
        cursor.deleteChar();
    }
    cursor.endEditBlock();
    QTextCursor placed(doc);
    placed.setPosition(BoxPosition(caret));
    m_input.setTextCursor(placed);
}

void MemoBuffers::AppendOutput(std::uint8_t character) {
    // CR LF, a lone CR and a lone LF each end one line.
    const bool cr = character == 13;
    if (character == 10 && m_lastOutputCr) {
        m_lastOutputCr = false;
        return;
    }
    m_lastOutputCr = cr;
    QTextCursor cursor(m_output.document());
    cursor.movePosition(QTextCursor::End);
    if (cr || character == 10) {
        cursor.insertBlock();
    } else {
        cursor.insertText(QString(QChar(character)));
    }
}

void MemoBuffers::PutBackInput(const std::uint8_t* characters, std::size_t count,
                               std::size_t caret) {
    QTextDocument* doc = m_input.document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    // The reverse of TakeInput, last character first: an LF brings its break back half read, a CR
    // makes a half-read break whole again.
    for (std::size_t i = count; i-- > 0;) {
        const std::uint8_t c = characters[i];
        cursor.movePosition(QTextCursor::Start);
        if (c == 13 && HalfBreakPending()) {
            m_halfBreak = false;
        } else if (c == 10) {
            cursor.insertBlock();
            m_halfBreak = true;
        } else {
            cursor.insertText(QString(QChar(c)));
        }
    }
    cursor.endEditBlock();
    QTextCursor placed(doc);
    placed.setPosition(BoxPosition(caret));
    m_input.setTextCursor(placed);
}

std::size_t MemoBuffers::OutputMark() const {
    const auto characters = static_cast<std::size_t>(m_output.document()->characterCount());
    return characters << 1 | (m_lastOutputCr ? 1U : 0U);
}

void MemoBuffers::RestoreOutput(std::size_t mark) {
    const int characters = static_cast<int>(mark >> 1);
    QTextDocument* doc = m_output.document();
    if (characters < doc->characterCount()) {
        QTextCursor cursor(doc);
        cursor.setPosition(characters - 1);  // the document's own final paragraph end stays
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    m_lastOutputCr = (mark & 1U) != 0;
}

}  // namespace tarvix
