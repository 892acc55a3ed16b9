#pragma once

#include <QObject>
#include <string>

class QPlainTextEdit;

namespace tarvix {

class SessionBuffers;

// The session's two character buffers shown in the window's text boxes. The machine reads and
// writes the session's strings; the boxes are written once per refresh with what changed (the
// characters read from the front of the input, the output's new end), so that a character costs
// the machine no edit of a text box. What the student types or the caret they move is handed to
// the session before the machine next runs.
class BufferBoxes : public QObject {
    Q_OBJECT

public:
    BufferBoxes(SessionBuffers& buffers, QPlainTextEdit& input, QPlainTextEdit& output);

    // Writes what changed in the buffers into the boxes.
    void Show();
    // Hands what the student changed in the boxes to the buffers.
    void TakeTyped();

private:
    static std::string Lines(const QPlainTextEdit& box);

    SessionBuffers& m_buffers;
    QPlainTextEdit& m_input;
    QPlainTextEdit& m_output;
    // While Show writes, the boxes' own signals are not the student's.
    bool m_showing = false;
    // What the boxes hold at the start is the student's.
    bool m_inputTyped = true;
    bool m_caretMoved = false;
    bool m_outputTyped = true;
};

}  // namespace tarvix
