#pragma once

#include <QPlainTextEdit>
#include <vector>

#include "editor/error_mark.h"

class QHelpEvent;

namespace tarvix {

class FindBar;

// One line of the gutter as it is painted: the line's number, where it lies in the gutter's
// coordinates, and its marks.
struct GutterRow {
    int line = 0;  // 1-based
    int top = 0;
    int height = 0;
    bool errorMark = false;
    bool executionMark = false;
};

// The source editor: a QPlainTextEdit with a gutter of line numbers, error marks and the
// execution mark, the current line tinted, a find bar with go to line, and the help of an
// operation or directive as the tooltip of its word. Nothing here edits the
// text or touches its modified state or undo history; marks and tint live beside the text.
class SourceEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit SourceEditor(QWidget* parent = nullptr);

    // Replaces the error marks. Each stays with its line while lines are added or removed around
    // it and goes when its own line is edited. Lines beyond the text are passed over; two marks on
    // one line show both messages.
    void SetErrorMarks(const std::vector<ErrorMark>& marks);
    void ClearErrorMarks();
    // The marks left, in line order, with the lines they are on now.
    std::vector<ErrorMark> ErrorMarks() const;

    // Marks the line the program counter is on (1-based; 0 or a line beyond the text: none) and
    // scrolls to it only when it is out of view. The caret stays where it is.
    void SetExecutionLine(int line);
    int ExecutionLine() const { return m_executionLine; }

    // The gutter's width for the current font and line count, and the rows it paints now.
    int GutterWidth() const;
    std::vector<GutterRow> GutterRows() const;
    QWidget* Gutter() const;

public slots:
    void ShowFind();
    void FindNext();
    void FindPrevious();
    void GoToLine();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class SourceGutter;

    void CreateActions();
    void UpdateMargins();
    void LayOutChildren();
    void ScrollGutter(const QRect& rect, int dy);
    void TintCurrentLine();
    void KeepMarksOfUneditedLines(int position, int removed, int added);
    void ScrollToLine(int line);
    bool Find(bool backward);
    void FindAsTyped();
    void CloseFind();
    void PaintGutter(QPaintEvent* event);
    bool ShowMarkToolTip(QHelpEvent* event);
    bool ShowTextToolTip(QHelpEvent* event);

    QWidget* m_gutter = nullptr;
    FindBar* m_findBar = nullptr;
    int m_executionLine = 0;
};

}  // namespace tarvix
