#include "window/buffer_boxes.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "session/session_buffers.h"

namespace tarvix {

namespace {

QString BoxText(const std::string& lines) {
    return QString::fromLatin1(lines.data(), static_cast<qsizetype>(lines.size()));
}

void PlaceCaret(QPlainTextEdit& box, std::size_t position) {
    QTextCursor caret(box.document());
    caret.setPosition(static_cast<int>(position));
    box.setTextCursor(caret);
}

}  // namespace

BufferBoxes::BufferBoxes(SessionBuffers& buffers, QPlainTextEdit& input, QPlainTextEdit& output)
    : m_buffers(buffers), m_input(input), m_output(output) {
    connect(&m_input, &QPlainTextEdit::textChanged, this,
            [this] { m_inputTyped = m_inputTyped || !m_showing; });
    connect(&m_input, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { m_caretMoved = m_caretMoved || !m_showing; });
    connect(&m_output, &QPlainTextEdit::textChanged, this,
            [this] { m_outputTyped = m_outputTyped || !m_showing; });
}

std::string BufferBoxes::Lines(const QPlainTextEdit& box) {
    // The raw text keeps the no-break space (0xA0), which toPlainText() turns into a blank; a
    // character beyond 8 bits cannot be held by the machine.
    const QString text = box.document()->toRawText();
    std::string lines(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        lines[static_cast<std::size_t>(i)] =
            c == QChar::ParagraphSeparator || c == QChar::LineSeparator ? '\n'
            : c <= 0xFF                                                 ? static_cast<char>(c)
                                                                        : '?';
    }
    return lines;
}

void BufferBoxes::TakeTyped() {
    if (m_inputTyped || m_caretMoved) {
        m_buffers.SetTypedInput(Lines(m_input),
                                static_cast<std::size_t>(m_input.textCursor().position()));
    }
    if (m_outputTyped) {
        m_buffers.SetTypedOutput(Lines(m_output));
    }
    m_inputTyped = m_caretMoved = m_outputTyped = false;
}

void BufferBoxes::Show() {
    const SessionBuffers::Changes changes = m_buffers.TakeChanges();
    if (!changes.Any()) {
        return;
    }
    m_showing = true;
    if (changes.inputRewritten) {
        m_input.setPlainText(BoxText(m_buffers.InputLines()));
    } else if (changes.inputLinesTaken > 0) {
        // One edit: the box lays out the changed line once.
        QTextCursor front(m_input.document());
        front.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor,
                           static_cast<int>(changes.inputLinesTaken));
        front.removeSelectedText();
    }
    if (changes.caretMoved || changes.inputRewritten) {
        PlaceCaret(m_input, m_buffers.InputLinesCaret());
    }
    if (changes.outputRewritten) {
        m_output.setPlainText(BoxText(m_buffers.OutputLines()));
    } else if (!changes.outputAppended.empty()) {
        QTextCursor end(m_output.document());
        end.movePosition(QTextCursor::End);
        end.insertText(BoxText(changes.outputAppended));
    }
    m_showing = false;
}

}  // namespace tarvix
