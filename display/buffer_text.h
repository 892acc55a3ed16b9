#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix {

// The text of a buffer box: 8-bit characters in lines ('\n' ends one, every other character is
// one byte, as the session keeps them), the caret and the other end of the selection, the
// student's edits with their undo, and where each key's motion leads. Lines are found through an
// index of their starts, and a column is the offset in its line unless the text holds a tab, so
// that neither a motion nor the drawing of a few columns walks a long line.
class BufferText {
public:
    static constexpr std::size_t kTabWidth = 8;
    // Undo steps kept; older ones are let go.
    static constexpr std::size_t kUndoSteps = 100;

    enum class Motion {
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        LineStart,
        LineEnd,
        Start,
        End
    };

    const std::string& Lines() const { return m_lines; }
    std::size_t Caret() const { return m_caret; }
    std::size_t Anchor() const { return m_anchor; }
    bool HasSelection() const { return m_caret != m_anchor; }
    std::size_t SelectionStart() const { return m_caret < m_anchor ? m_caret : m_anchor; }
    std::size_t SelectionEnd() const { return m_caret < m_anchor ? m_anchor : m_caret; }
    std::string_view Selected() const;

    std::size_t LineCount() const { return m_starts.size(); }
    std::size_t LineOf(std::size_t position) const;
    std::size_t LineStart(std::size_t line) const { return m_starts[line]; }
    // Where the line's '\n' is, or the end of the text for the last line.
    std::size_t LineEnd(std::size_t line) const;
    // The column at which position is drawn, tabs taken to the next stop.
    std::size_t Column(std::size_t position) const;
    // The position in line nearest to column: the line's end when the line is shorter.
    std::size_t PositionAt(std::size_t line, std::size_t column) const;
    // Columns of the widest line.
    std::size_t Widest() const { return m_widest; }
    // Counts the changes of the text, so that a caller can tell whether a command changed it.
    std::size_t Revision() const { return m_revision; }

    // Changes shown from outside, not the student's: no undo step, and the steps already there
    // follow the text where they can.
    void Reset(std::string lines, std::size_t caret);
    void TakeFront(std::size_t count);
    void Append(std::string_view lines);

    // The caret put at position (within the text); select keeps the anchor where it is.
    void MoveCaret(std::size_t position, bool select = false);
    // The caret moved as a key moves it; Up and Down move by lines (a page for page keys) and
    // keep the column they started from across shorter lines.
    void Move(Motion motion, bool select = false, std::size_t lines = 1);
    void SelectAll();
    // The word at position, as a double click selects it.
    void SelectWord(std::size_t position);

    // The student's edits: text replaces the selection, or is put at the caret; one undo step,
    // characters typed one after another on a line making one.
    void Insert(std::string_view text);
    // Removes the selection, or what lies between the caret and where motion leads.
    void Erase(Motion motion);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    void Undo();
    void Redo();

private:
    struct Edit {
        std::size_t at = 0;
        std::string removed;
        std::string inserted;
        std::size_t caretBefore = 0;
        std::size_t anchorBefore = 0;
        bool typing = false;
    };

    std::size_t Target(Motion motion, std::size_t lines) const;
    // The student's edit of count characters at at, recorded for undo.
    void Change(std::size_t at, std::size_t count, std::string_view text);
    void Replace(std::size_t at, std::size_t count, std::string_view text);
    void Record(Edit edit);
    // Rebuilds the line index from line on, and the widest line; whether the text holds a tab is
    // looked for again only when one may have gone.
    enum class Tabs { Keep, Count };
    void Reindex(std::size_t line, Tabs tabs);
    void MeasureWidest();
    std::size_t LineColumns(std::size_t line) const;
    static bool WordCharacter(char c);

    std::string m_lines;
    std::vector<std::size_t> m_starts{0};
    std::size_t m_widest = 0;
    bool m_tabs = false;
    std::size_t m_revision = 0;
    std::size_t m_caret = 0;
    std::size_t m_anchor = 0;
    // The column Up and Down aim at, kept from the first of a run of them.
    std::size_t m_goalColumn = 0;
    bool m_goalKept = false;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
};

}  // namespace tarvix
