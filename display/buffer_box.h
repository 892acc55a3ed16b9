#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <cstddef>
#include <string>
#include <string_view>

#include "display/buffer_text.h"

class QMenu;

namespace tarvix {

// An editable text box for one of the machine's character buffers, in a fixed-pitch font. Its
// text is what the machine reads or writes: 8-bit characters in lines. It draws only the rows
// and columns in view, so that a line of a megabyte costs a keystroke or a read no more than a
// short one (a general text box lays the whole line out again after every change).
//
// Changes come two ways: the student's (keys, mouse, clipboard, its menu), which emit Typed and
// CaretMoved, and the front end's Show calls, which bring the box up to date with the machine
// and emit nothing.
class BufferBox : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit BufferBox(QWidget* parent = nullptr);

    // The text: '\n' ends a line, every other character is one byte (Latin-1).
    const std::string& Lines() const { return m_text.Lines(); }
    std::size_t Caret() const { return m_text.Caret(); }
    std::size_t Anchor() const { return m_text.Anchor(); }
    QString toPlainText() const;

    // The machine's buffer shown: whole, with a few characters read from its front, or with more
    // written at its end; the caret put where the machine's is.
    void Show(std::string lines, std::size_t caret);
    void ShowFrontTaken(std::size_t count);
    void ShowAppended(std::string_view lines);
    void ShowCaret(std::size_t position);

    // As the student would: the whole text replaced (the caret at its start), the caret placed.
    void setPlainText(const QString& text);
    void SetCaret(std::size_t position);
    void SetSelection(std::size_t anchor, std::size_t caret);
    // Characters from..to replaced by text, as one edit to undo.
    void ReplaceText(std::size_t from, std::size_t to, const QString& text);

    // Where a character is drawn in the viewport, and the character at a point of it; for
    // assistive technology, which reads the box through BufferBoxAccessible.
    QRect CharacterRect(std::size_t position) const;
    // A click goes to the nearest boundary between characters; assistive technology asks for the
    // character under the point.
    enum class Pick { Nearest, Under };
    std::size_t PositionAt(QPoint point, Pick pick = Pick::Nearest) const;
    void ScrollTo(std::size_t position);

    // The box's menu: undo, redo, cut, copy, paste, delete, select all. The caller owns it.
    QMenu* createStandardContextMenu();

    // What the student types or pastes, as the box holds it: CR LF and a lone CR end a line, and
    // a character beyond 8 bits, which the machine cannot hold, becomes '?'.
    static std::string TypedLines(const QString& text);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void clear();
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();
    void selectAll();

signals:
    void Typed();
    void CaretMoved();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    static constexpr int kMargin = 4;

    // Runs one of the student's commands on the text, then emits what it changed and brings the
    // caret into view.
    template <typename Command>
    void ByStudent(Command command);
    bool EditKey(QKeyEvent& event);
    void InsertTyped(const QString& text);
    QRectF CaretRect() const;
    // Tells assistive technology what changed.
    void NotifyAccessibility(bool textChanged);
    void EnsureCaretVisible();
    void UpdateScrollBars();
    void UpdateMetrics();
    int VisibleLines() const;
    void RestartBlink();

    BufferText m_text;
    qreal m_charWidth = 8;
    int m_lineHeight = 16;
    int m_ascent = 12;
    bool m_caretShown = true;
    bool m_dragging = false;
    QBasicTimer m_blink;
};

}  // namespace tarvix
