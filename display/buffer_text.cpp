/*
 * Keeps the buffer's bytes together with a sorted index of line starts (m_starts, whose first
 * entry is 0), a flag for whether any tab is present, and the widest line's column count. Every
 * change patches or rebuilds these, so finding a line stays a binary search. Changes from outside
 * (Reset, TakeFront, Append) adjust the index, caret and undo steps directly and record no step.
 * The student's edits go through Change, which saves the removed bytes and the caret, calls
 * Replace, then Record. Undo and Redo replay an Edit through Replace in opposite directions,
 * moving it between the two stacks.
 */
#include "display/buffer_text.h"

#include <algorithm>
#include <cstring>

namespace tarvix {

std::string_view BufferText::Selected() const {
    return std::string_view(m_lines).substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

std::size_t BufferText::LineOf(std::size_t position) const {
    return static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), position) -
                                    m_starts.begin()) -
           1;
}

std::size_t BufferText::LineEnd(std::size_t line) const {
    // The next line's start minus one is this line's '\n'; the last line has none, so it ends at
    // the text's end.
    return line + 1 < m_starts.size() ? m_starts[line + 1] - 1 : m_lines.size();
}

std::size_t BufferText::Column(std::size_t position) const {
    const std::size_t start = m_starts[LineOf(position)];
    // Without tabs every byte is one column, so the line is not walked.
    if (!m_tabs) {
        return position - start;
    }
    std::size_t column = 0;
    for (std::size_t p = start; p < position; ++p) {
        // A tab jumps to the next multiple of kTabWidth: from column 3 it leads to 8, from column
        // 8 to 16.
        column = m_lines[p] == '\t' ? (column / kTabWidth + 1) * kTabWidth : column + 1;
    }
    return column;
}

std::size_t BufferText::PositionAt(std::size_t line, std::size_t column) const {
    const std::size_t start = m_starts[line];
    const std::size_t end = LineEnd(line);
    if (!m_tabs) {
        // Clamped so that a column past a short line lands on its '\n', or on the text's end for
        // the last line.
        return std::min(start + column, end);
    }
    std::size_t at = 0;
    for (std::size_t p = start; p < end; ++p) {
        const std::size_t next = m_lines[p] == '\t' ? (at / kTabWidth + 1) * kTabWidth : at + 1;
        // For a plain character next is at + 1, so a column equal to at returns p. For a tab
        // spanning columns 0 to 8, column 3 returns p (3 <= 5) and column 5 returns p + 1 (5 > 3).
        if (column < next) {
            // Within a tab, the nearer of its two ends.
            return column - at <= next - column ? p : p + 1;
        }
        at = next;
    }
    // A column at or past the line's last column gives its end.
    return end;
}

std::size_t BufferText::LineColumns(std::size_t line) const {
    return Column(LineEnd(line));
}

void BufferText::MeasureWidest() {
    m_widest = 0;
    for (std::size_t line = 0; line < m_starts.size(); ++line) {
        // Without tabs a line's width is its byte length, which avoids Column's walk; with tabs
        // every line is walked.
        m_widest = std::max(m_widest, m_tabs ? LineColumns(line) : LineEnd(line) - m_starts[line]);
    }
}

void BufferText::Reindex(std::size_t line, Tabs tabs) {
    // Starts up to and including line's own are kept, since Replace only calls this from the line
    // where its edit begins; every later start is found again by scanning for '\n' with memchr.
    m_starts.resize(line + 1);
    const char* const text = m_lines.data();
    const std::size_t size = m_lines.size();
    for (std::size_t p = m_starts[line]; p < size;) {
        const void* found = std::memchr(text + p, '\n', size - p);
        if (found == nullptr) {
            break;
        }
        // Each start is one past a '\n'; a '\n' as the last byte gives an empty last line starting
        // at the text's size.
        p = static_cast<std::size_t>(static_cast<const char*>(found) - text) + 1;
        m_starts.push_back(p);
    }
    // With Tabs::Keep the caller has already set m_tabs; Count searches the whole text.
    if (tabs == Tabs::Count) {
        m_tabs = m_lines.find('\t') != std::string::npos;
    }
    MeasureWidest();
}

void BufferText::Reset(std::string lines, std::size_t caret) {
    m_lines = std::move(lines);
    ++m_revision;
    // The caret is clamped to the new text and the anchor put on it, so nothing is selected; the
    // undo and redo steps are dropped, since their positions were taken in the old text.
    m_caret = m_anchor = std::min(caret, m_lines.size());
    m_goalKept = false;
    m_undo.clear();
    m_redo.clear();
    Reindex(0, Tabs::Count);
}

void BufferText::TakeFront(std::size_t count) {
    count = std::min(count, m_lines.size());
    if (count == 0) {
        return;
    }
    // Checked before the erase: only a tab among the taken bytes can leave the text without one,
    // and only then is it searched again below.
    const bool tabTaken = m_tabs && m_lines.find('\t') < count;
    m_lines.erase(0, count);
    ++m_revision;
    // Lines that began within what was taken are now part of the first.
    const auto kept = std::upper_bound(m_starts.begin() + 1, m_starts.end(), count);
    // Starts up to count are erased, and the later ones shift left by count. With starts {0,3,7}
    // and count 3, the start 3 is erased and 7 becomes 4, giving {0,4}.
    const auto shifted = m_starts.erase(m_starts.begin() + 1, kept);
    for (auto start = shifted; start != m_starts.end(); ++start) {
        *start -= count;
    }
    // A position inside the taken bytes moves to the front.
    auto follow = [count](std::size_t p) { return p > count ? p - count : 0; };
    m_caret = follow(m_caret);
    m_anchor = follow(m_anchor);
    // An edit is kept while it lies wholly in what remains; one that does not, and every older one,
    // can no longer be undone.
    for (std::size_t i = m_undo.size(); i-- > 0;) {
        Edit& edit = m_undo[i];
        // Walking from the newest step to the oldest, the first step that begins inside the taken
        // bytes is dropped together with every step older than it.
        if (edit.at < count) {
            m_undo.erase(m_undo.begin(), m_undo.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            break;
        }
        // A kept step shifts left by count, and its saved caret and anchor follow as the live ones
        // do.
        edit.at -= count;
        edit.caretBefore = follow(edit.caretBefore);
        edit.anchorBefore = follow(edit.anchorBefore);
    }
    // Redo steps are not shifted, so they are all dropped.
    m_redo.clear();
    if (tabTaken) {
        m_tabs = m_lines.find('\t') != std::string::npos;
    }
    MeasureWidest();
}

void BufferText::Append(std::string_view lines) {
    if (lines.empty()) {
        return;
    }
    // The last line before the append may grow, so widths are measured from it onward.
    const std::size_t last = m_starts.size() - 1;
    const std::size_t from = m_lines.size();
    m_lines.append(lines);
    ++m_revision;
    // Only the appended bytes are scanned for '\n'.
    for (std::size_t p = from; p < m_lines.size(); ++p) {
        if (m_lines[p] == '\n') {
            m_starts.push_back(p + 1);
        }
    }
    // A first tab can change any line's column count, so every line is measured again; otherwise
    // only the grown last line and the new lines can widen the text, and m_widest only rises.
    if (!m_tabs && lines.find('\t') != std::string_view::npos) {
        m_tabs = true;
        MeasureWidest();
        return;
    }
    for (std::size_t line = last; line < m_starts.size(); ++line) {
        m_widest = std::max(m_widest, LineColumns(line));
    }
}

void BufferText::MoveCaret(std::size_t position, bool select) {
    // Clearing m_goalKept makes the next Up or Down take its column afresh.
    m_caret = std::min(position, m_lines.size());
    if (!select) {
        m_anchor = m_caret;
    }
    m_goalKept = false;
}

bool BufferText::WordCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Latin-1's letters too: an "è" is part of its word.
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
           u == 0xAA || u == 0xB5 || u == 0xBA || (u >= 0xC0 && u != 0xD7 && u != 0xF7);
}

std::size_t BufferText::Target(Motion motion, std::size_t lines) const {
    const std::size_t size = m_lines.size();
    std::size_t p = m_caret;
    switch (motion) {
        case Motion::Left:
            return p > 0 ? p - 1 : 0;
        case Motion::Right:
            return std::min(p + 1, size);
        case Motion::WordLeft:
            // WordLeft skips the non-word characters before the caret, '\n' included, then the
            // word, and stops on the word's first character. WordRight skips the rest of the
            // current word, then the gap, and stops at the next word's start.
            while (p > 0 && !WordCharacter(m_lines[p - 1])) {
                --p;
            }
            while (p > 0 && WordCharacter(m_lines[p - 1])) {
                --p;
            }
            return p;
        case Motion::WordRight:
            while (p < size && WordCharacter(m_lines[p])) {
                ++p;
            }
            while (p < size && !WordCharacter(m_lines[p])) {
                ++p;
            }
            return p;
        case Motion::Up: {
            const std::size_t line = LineOf(p);
            return PositionAt(line > lines ? line - lines : 0, m_goalColumn);
        }
        case Motion::Down: {
            // Down stops at the last line.
            const std::size_t line = std::min(LineOf(p) + lines, m_starts.size() - 1);
            return PositionAt(line, m_goalColumn);
        }
        case Motion::LineStart:
            return m_starts[LineOf(p)];
        case Motion::LineEnd:
            return LineEnd(LineOf(p));
        case Motion::Start:
            return 0;
        case Motion::End:
            return size;
    }
    return p;
}

void BufferText::Move(Motion motion, bool select, std::size_t lines) {
    const bool vertical = motion == Motion::Up || motion == Motion::Down;
    // Only the first Up or Down of a run records the column. From column 10, moving down across a
    // 3-column line and down again returns to column 10.
    if (vertical && !m_goalKept) {
        m_goalColumn = Column(m_caret);
    }
    // An arrow without Shift on a selection goes to the selection's end on its side.
    if (!select && HasSelection() && (motion == Motion::Left || motion == Motion::Right)) {
        // select is false, so MoveCaret also puts the anchor on the caret and the selection goes.
        MoveCaret(motion == Motion::Left ? SelectionStart() : SelectionEnd());
        return;
    }
    const std::size_t target = Target(motion, lines);
    MoveCaret(target, select);
    // Set only after a vertical move, so that the next Up or Down keeps the goal; any other motion
    // clears it.
    m_goalKept = vertical;
}

void BufferText::SelectAll() {
    m_anchor = 0;
    m_caret = m_lines.size();
    m_goalKept = false;
}

void BufferText::SelectWord(std::size_t position) {
    position = std::min(position, m_lines.size());
    std::size_t start = position;
    std::size_t end = position;
    // At a word, or just after one, the whole word is taken. Otherwise the single character after
    // position is taken, or nothing when that is a '\n' or the text's end.
    if ((end < m_lines.size() && WordCharacter(m_lines[end])) ||
        (start > 0 && WordCharacter(m_lines[start - 1]))) {
        while (start > 0 && WordCharacter(m_lines[start - 1])) {
            --start;
        }
        while (end < m_lines.size() && WordCharacter(m_lines[end])) {
            ++end;
        }
    } else if (end < m_lines.size() && m_lines[end] != '\n') {
        ++end;
    }
    m_anchor = start;
    m_caret = end;
    m_goalKept = false;
}

void BufferText::Replace(std::size_t at, std::size_t count, std::string_view text) {
    const std::size_t line = LineOf(at);
    // Both checks come before the replace, since the removed bytes are gone afterward.
    const bool tabAdded = text.find('\t') != std::string_view::npos;
    const bool tabRemoved =
        m_tabs && std::string_view(m_lines).substr(at, count).find('\t') != std::string_view::npos;
    m_lines.replace(at, count, text);
    ++m_revision;
    m_tabs = m_tabs || tabAdded;
    // Only when a tab was removed and none added may the last tab be gone, so only then is the
    // text searched. Reindex starts from the edit's line, whose start does not move.
    Reindex(line, tabRemoved && !tabAdded ? Tabs::Count : Tabs::Keep);
    m_goalKept = false;
}

void BufferText::Record(Edit edit) {
    m_redo.clear();
    // A typed character joins the previous step when that step was typing too and the character
    // lands right after its inserted text. Typing "a" at 5 and then "b" at 6 makes one step that
    // inserts "ab" at 5 and keeps the caret from before the "a".
    if (edit.typing && !m_undo.empty() && m_undo.back().typing &&
        m_undo.back().at + m_undo.back().inserted.size() == edit.at) {
        m_undo.back().inserted += edit.inserted;
        return;
    }
    m_undo.push_back(std::move(edit));
    // Only a new step counts toward kUndoSteps; once the limit is passed, the oldest step is
    // dropped.
    if (m_undo.size() > kUndoSteps) {
        m_undo.erase(m_undo.begin());
    }
}

void BufferText::Insert(std::string_view text) {
    Change(SelectionStart(), SelectionEnd() - SelectionStart(), text);
}

void BufferText::Erase(Motion motion) {
    if (HasSelection()) {
        Change(SelectionStart(), SelectionEnd() - SelectionStart(), {});
        return;
    }
    const std::size_t target = Target(motion, 1);
    // Without a selection, the span between the caret and the target is erased in either
    // direction: Left from 5 erases the byte at 4. A target equal to the caret gives an empty
    // change, which Change ignores.
    Change(std::min(target, m_caret), target > m_caret ? target - m_caret : m_caret - target, {});
}

void BufferText::Change(std::size_t at, std::size_t count, std::string_view text) {
    // An empty change records nothing and leaves the redo steps in place.
    if (count == 0 && text.empty()) {
        return;
    }
    // Built before Replace, so the removed bytes and the caret and anchor are read before they
    // change. Only a single character other than '\n', inserted with nothing removed, counts as
    // typing.
    Edit edit{at,
              std::string(m_lines, at, count),
              std::string(text),
              m_caret,
              m_anchor,
              count == 0 && text.size() == 1 && text[0] != '\n'};
    Replace(at, count, text);
    m_caret = m_anchor = at + text.size();
    Record(std::move(edit));
}

void BufferText::Undo() {
    if (m_undo.empty()) {
        return;
    }
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    // The inserted text is taken out and the removed bytes put back; the saved caret and anchor
    // are clamped to the restored text.
    Replace(edit.at, edit.inserted.size(), edit.removed);
    m_caret = std::min(edit.caretBefore, m_lines.size());
    m_anchor = std::min(edit.anchorBefore, m_lines.size());
    m_redo.push_back(std::move(edit));
}

void BufferText::Redo() {
    if (m_redo.empty()) {
        return;
    }
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    Replace(edit.at, edit.removed.size(), edit.inserted);
    m_caret = m_anchor = edit.at + edit.inserted.size();
    // A redone step never takes in later typing.
    edit.typing = false;
    m_undo.push_back(std::move(edit));
}

}  // namespace tarvix
