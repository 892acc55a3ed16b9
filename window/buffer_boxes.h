#pragma once

#include <QObject>

namespace tarvix {

class BufferBox;
class SessionBuffers;

// The session's two character buffers shown in the window's boxes. The machine reads and writes
// the session's strings; the boxes are written once per refresh with what changed (the characters
// read from the front of the input, the output's new end), so that a character costs the machine
// no edit of a box. What the student types or the caret they move is handed to the session
// before the machine next runs.
class BufferBoxes : public QObject {
    Q_OBJECT

public:
    BufferBoxes(SessionBuffers& buffers, BufferBox& input, BufferBox& output);

    // Writes what changed in the buffers into the boxes.
    void Show();
    // Hands what the student changed in the boxes to the buffers.
    void TakeTyped();

private:
    SessionBuffers& m_buffers;
    BufferBox& m_input;
    BufferBox& m_output;
    // What the boxes hold at the start is the student's.
    bool m_inputTyped = true;
    bool m_caretMoved = false;
    bool m_outputTyped = true;
};

}  // namespace tarvix
