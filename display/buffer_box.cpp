/*
 * Shows and edits a single-byte Latin-1 text held in a BufferText, laid out as a scrolling grid of
 * fixed-width cells, and turns keys, mouse clicks, input-method commits, clipboard and
 * accessibility requests into BufferText edits and caret moves. Every change made by the user goes
 * through ByStudent, which compares revision, caret and anchor before and after the change. From
 * that it decides whether to resize the scroll bars, scroll the caret into view, restart the
 * blink, repaint, tell assistive technology, and emit Typed or CaretMoved. The Show methods are
 * the program's own path: they change the text and the view but emit neither signal. Positions are
 * byte offsets into Lines(), and a column counts a tab up to its next tab stop, so a character's x
 * is kMargin plus its column times the cell width, minus the horizontal scroll value.
 */
#include "display/buffer_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

namespace tarvix {

namespace {

using Motion = BufferText::Motion;

// What a key does in the box.
struct KeyCommand {
    // Only Move reads all of motion, select and page; Erase reads motion alone, and the other
    // kinds read none.
    enum class Kind { Move, Erase, NewLine, Type, SelectAll, Undo, Redo, Cut, Copy, Paste };
    Kind kind;
    Motion motion = Motion::Right;
    bool select = false;
    // Set for page keys; EditKey then moves by VisibleLines() lines instead of one.
    bool page = false;
};

struct KeyMotion {
    QKeySequence::StandardKey key;
    Motion motion;
    bool select;
    bool page;
};

// Start and end of block map to the line motions, since every line here is one block.
constexpr KeyMotion kMotions[] = {
    {QKeySequence::MoveToNextChar, Motion::Right, false, false},
    {QKeySequence::MoveToPreviousChar, Motion::Left, false, false},
    {QKeySequence::MoveToNextWord, Motion::WordRight, false, false},
    {QKeySequence::MoveToPreviousWord, Motion::WordLeft, false, false},
    {QKeySequence::MoveToNextLine, Motion::Down, false, false},
    {QKeySequence::MoveToPreviousLine, Motion::Up, false, false},
    {QKeySequence::MoveToNextPage, Motion::Down, false, true},
    {QKeySequence::MoveToPreviousPage, Motion::Up, false, true},
    {QKeySequence::MoveToStartOfLine, Motion::LineStart, false, false},
    {QKeySequence::MoveToEndOfLine, Motion::LineEnd, false, false},
    {QKeySequence::MoveToStartOfBlock, Motion::LineStart, false, false},
    {QKeySequence::MoveToEndOfBlock, Motion::LineEnd, false, false},
    {QKeySequence::MoveToStartOfDocument, Motion::Start, false, false},
    {QKeySequence::MoveToEndOfDocument, Motion::End, false, false},
    {QKeySequence::SelectNextChar, Motion::Right, true, false},
    {QKeySequence::SelectPreviousChar, Motion::Left, true, false},
    {QKeySequence::SelectNextWord, Motion::WordRight, true, false},
    {QKeySequence::SelectPreviousWord, Motion::WordLeft, true, false},
    {QKeySequence::SelectNextLine, Motion::Down, true, false},
    {QKeySequence::SelectPreviousLine, Motion::Up, true, false},
    {QKeySequence::SelectNextPage, Motion::Down, true, true},
    {QKeySequence::SelectPreviousPage, Motion::Up, true, true},
    {QKeySequence::SelectStartOfLine, Motion::LineStart, true, false},
    {QKeySequence::SelectEndOfLine, Motion::LineEnd, true, false},
    {QKeySequence::SelectStartOfBlock, Motion::LineStart, true, false},
    {QKeySequence::SelectEndOfBlock, Motion::LineEnd, true, false},
    {QKeySequence::SelectStartOfDocument, Motion::Start, true, false},
    {QKeySequence::SelectEndOfDocument, Motion::End, true, false},
};

// Text a key types, as a text box takes it: not Ctrl with a letter (AltGr, which is Ctrl+Alt on
// some systems, still types), and a tab is typed rather than moving the focus.
bool TypesText(const QKeyEvent& event) {
    // Keys such as arrows or F-keys bring no text and end here.
    const QString text = event.text();
    if (text.isEmpty()) {
        return false;
    }
    // The keypad flag is dropped, so digits from the number pad type like the main row.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Only exact Ctrl or Ctrl+Shift is refused; Ctrl+Alt, and Ctrl with any other extra modifier,
    // passes on to the character test.
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    const QChar c = text.at(0);
    // Only the first character, or the first surrogate pair, is judged; control characters such as
    // Backspace's or Enter's are refused here and left to CommandOf's tables.
    return c.isPrint() || c == QLatin1Char('\t') || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// Lookup order decides ties: the platform's standard sequences win first, then Backspace, and only
// then typed text, so a key that both matches a standard key and brings text acts as the command.
std::optional<KeyCommand> CommandOf(const QKeyEvent& event) {
    using Kind = KeyCommand::Kind;
    for (const KeyMotion& m : kMotions) {
        if (event.matches(m.key)) {
            return KeyCommand{Kind::Move, m.motion, m.select, m.page};
        }
    }
    const struct {
        QKeySequence::StandardKey key;
        KeyCommand command;
    } edits[] = {
        {QKeySequence::SelectAll, {Kind::SelectAll}},
        {QKeySequence::Undo, {Kind::Undo}},
        {QKeySequence::Redo, {Kind::Redo}},
        {QKeySequence::Cut, {Kind::Cut}},
        {QKeySequence::Copy, {Kind::Copy}},
        {QKeySequence::Paste, {Kind::Paste}},
        {QKeySequence::Delete, {Kind::Erase, Motion::Right}},
        {QKeySequence::DeleteStartOfWord, {Kind::Erase, Motion::WordLeft}},
        {QKeySequence::DeleteEndOfWord, {Kind::Erase, Motion::WordRight}},
        {QKeySequence::InsertParagraphSeparator, {Kind::NewLine}},
        {QKeySequence::InsertLineSeparator, {Kind::NewLine}},
    };
    // Delete and Backspace remove one character, the word keys one word, both through
    // BufferText::Erase with the matching motion.
    for (const auto& edit : edits) {
        if (event.matches(edit.key)) {
            return edit.command;
        }
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Backspace is matched by key code rather than by standard sequence, and Shift+Backspace
    // erases too; with Ctrl or Alt held it falls through and usually types nothing.
    if (event.key() == Qt::Key_Backspace && (modifiers & ~Qt::ShiftModifier) == 0) {
        return KeyCommand{Kind::Erase, Motion::Left};
    }
    if (TypesText(event)) {
        return KeyCommand{Kind::Type};
    }
    return std::nullopt;
}

// True for Latin-1 bytes that have a glyph: below 0x20, DEL 0x7F and the C1 range 0x80 to 0x9F are
// drawn as blanks instead.
bool Printable(unsigned char c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

}  // namespace

namespace {

// The box as assistive technology reads and edits it: an editable text of its lines.
class BufferBoxAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    // Offsets given to assistive technology are byte positions, since toPlainText turns each
    // Latin-1 byte into exactly one QChar.
    explicit BufferBoxAccessible(BufferBox* box)
        : QAccessibleWidget(box, QAccessible::EditableText), m_box(box) {}

    // Hands out the text and editable-text views of this same object; other interface types go to
    // the widget base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? m_box->toPlainText() : QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // There is at most one selection, reported as a start and end ordered whichever way the anchor
    // and caret lie, and as 0 to 0 when nothing is selected.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && m_box->Anchor() != m_box->Caret()) {
            *start = Offset(std::min(m_box->Anchor(), m_box->Caret()));
            *end = Offset(std::max(m_box->Anchor(), m_box->Caret()));
        }
    }
    int selectionCount() const override { return m_box->Anchor() != m_box->Caret() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Moving the caret onto itself with no extension collapses the anchor onto it and so drops the
    // selection.
    void removeSelection(int) override { m_box->SetCaret(m_box->Caret()); }
    // The index is ignored because the box has only one selection; start becomes the anchor and
    // end the caret.
    void setSelection(int, int start, int end) override {
        m_box->SetSelection(Position(start), Position(end));
    }
    int cursorPosition() const override { return Offset(m_box->Caret()); }
    void setCursorPosition(int position) override { m_box->SetCaret(Position(position)); }
    // A reversed range gives an empty string rather than a negative length.
    QString text(int start, int end) const override {
        return m_box->toPlainText().mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return Offset(m_box->Lines().size()); }
    // Qt wants screen coordinates, while CharacterRect works in viewport pixels.
    QRect characterRect(int offset) const override {
        const QRect rect = m_box->CharacterRect(Position(offset));
        return QRect(m_box->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Offset(
            m_box->PositionAt(m_box->viewport()->mapFromGlobal(point), BufferBox::Pick::Under));
    }
    void scrollToSubstring(int start, int) override { m_box->ScrollTo(Position(start)); }
    // No text attributes are kept, so each offset reports an empty run starting and ending there.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // All three edits go through ReplaceText and so through ByStudent, which means they emit Typed
    // and update the view like a keyboard edit.
    void deleteText(int start, int end) override {
        m_box->ReplaceText(Position(start), Position(end), {});
    }
    void insertText(int offset, const QString& text) override {
        m_box->ReplaceText(Position(offset), Position(offset), text);
    }
    void replaceText(int start, int end, const QString& text) override {
        m_box->ReplaceText(Position(start), Position(end), text);
    }

private:
    // Clamps a byte position to int, the type Qt's accessibility API uses.
    static int Offset(std::size_t position) {
        return static_cast<int>(std::min<std::size_t>(position, INT_MAX));
    }
    // Negative offsets become 0 and offsets past the end become the text's length, so every
    // position handed to the box lies in range.
    std::size_t Position(int offset) const {
        return std::min(static_cast<std::size_t>(std::max(offset, 0)), m_box->Lines().size());
    }

    BufferBox* m_box;
};

// Qt asks each installed factory with the object's meta-object class name; nullptr lets other
// factories or Qt's defaults serve every other widget.
QAccessibleInterface* BufferBoxAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tarvix::BufferBox") && object->isWidgetType()) {
        return new BufferBoxAccessible(static_cast<BufferBox*>(object));
    }
    return nullptr;
}

}  // namespace

// The static local's initializer runs once per process, so the accessibility factory is installed
// only once however many boxes are made.
BufferBox::BufferBox(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool kFactoryInstalled = [] {
        QAccessible::installFactory(BufferBoxAccessibleFactory);
        return true;
    }();
    (void)kFactoryInstalled;
    // StrongFocus takes focus from both Tab and clicks; the input-method attribute makes Qt send
    // inputMethodEvent and query inputMethodQuery.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // Cell size and scroll ranges must exist before the first paint or resize.
    UpdateMetrics();
}

// Turns typed or pasted text into the buffer's single-byte form, one byte per character where
// possible. For example "a\r\nb" and "a\rb" both become "a\nb", Unicode paragraph and line
// separators also become a newline, a surrogate pair becomes a single '?', and any other code unit
// above 0xFF, including a lone surrogate, becomes '?'.
std::string BufferBox::TypedLines(const QString& text) {
    std::string lines;
    lines.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r') {
            lines += '\n';
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
        } else if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            lines += '\n';
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            lines += '?';
            ++i;
        } else {
            lines += c <= 0xFF ? static_cast<char>(c) : '?';
        }
    }
    return lines;
}

// The reverse of the byte form: each byte maps to the Unicode character of the same value.
QString BufferBox::toPlainText() const {
    const std::string& lines = m_text.Lines();
    return QString::fromLatin1(lines.data(), static_cast<qsizetype>(lines.size()));
}

// Replaces the whole text and caret from the program; the scroll range is set before the caret is
// brought into view because setting a scroll bar value clamps it to the current range.
void BufferBox::Show(std::string lines, std::size_t caret) {
    m_text.Reset(std::move(lines), caret);
    UpdateScrollBars();
    EnsureCaretVisible();
    viewport()->update();
    NotifyAccessibility(true);
}

// Drops count bytes from the start of the text; the view stays at the same scroll value.
void BufferBox::ShowFrontTaken(std::size_t count) {
    m_text.TakeFront(count);
    UpdateScrollBars();
    viewport()->update();
    NotifyAccessibility(true);
}

void BufferBox::ShowAppended(std::string_view lines) {
    // A caret at the end stays at the end, and the end in view, as a terminal's does.
    const bool follow = m_text.Caret() == m_text.Lines().size() && !m_text.HasSelection();
    m_text.Append(lines);
    UpdateScrollBars();
    if (follow) {
        // Moves the caret to the new end by hand, since Append alone does not move it there.
        m_text.MoveCaret(m_text.Lines().size());
        EnsureCaretVisible();
    }
    viewport()->update();
    NotifyAccessibility(true);
}

// Moves the caret for the program without emitting CaretMoved or Typed.
void BufferBox::ShowCaret(std::size_t position) {
    m_text.MoveCaret(position);
    EnsureCaretVisible();
    viewport()->update();
}

// Runs a user command on m_text and then does only the follow-up its effects need. A changed
// revision counts as typing; a changed anchor alone, such as Shift moving with the caret in place,
// repaints the highlight but emits nothing. Scroll ranges are updated before EnsureCaretVisible so
// the new lines are in range when the scroll value is set.
template <typename Command>
void BufferBox::ByStudent(Command command) {
    const std::size_t revision = m_text.Revision();
    const std::size_t caret = m_text.Caret();
    const std::size_t anchor = m_text.Anchor();
    command();
    const bool typed = m_text.Revision() != revision;
    const bool moved = m_text.Caret() != caret;
    if (typed) {
        UpdateScrollBars();
    }
    if (typed || moved || m_text.Anchor() != anchor) {
        EnsureCaretVisible();
        RestartBlink();
        viewport()->update();
    }
    if (typed || moved) {
        NotifyAccessibility(typed);
    }
    if (typed) {
        emit Typed();
    }
    if (moved) {
        emit CaretMoved();
    }
}

// Does nothing when no assistive technology listens; otherwise it reports a text change when asked
// and then the caret position, clamped to int.
void BufferBox::NotifyAccessibility(bool textChanged) {
    if (!QAccessible::isActive()) {
        return;
    }
    if (textChanged) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
    QAccessibleTextCursorEvent caret(this,
                                     static_cast<int>(std::min<std::size_t>(Caret(), INT_MAX)));
    QAccessible::updateAccessibility(&caret);
}

// The first MoveCaret puts both anchor and caret at anchor, and the extending second move then
// carries only the caret, leaving the selection from anchor to caret.
void BufferBox::SetSelection(std::size_t anchor, std::size_t caret) {
    ByStudent([&] {
        m_text.MoveCaret(anchor);
        m_text.MoveCaret(caret, true);
    });
}

// Selecting from..to and then inserting replaces that range, since Insert writes over the
// selection, as cut relies on; from equal to to is a plain insert and empty text a plain delete.
void BufferBox::ReplaceText(std::size_t from, std::size_t to, const QString& text) {
    const std::string lines = TypedLines(text);
    ByStudent([&] {
        m_text.MoveCaret(from);
        m_text.MoveCaret(to, true);
        m_text.Insert(lines);
    });
}

// Returns the cell of a position in viewport pixels; for example column 3 with an 8-pixel cell and
// no horizontal scroll starts at kMargin + 24. A position past the end is clamped to the end.
QRect BufferBox::CharacterRect(std::size_t position) const {
    position = std::min(position, m_text.Lines().size());
    const auto row = static_cast<double>(m_text.LineOf(position)) - verticalScrollBar()->value();
    const double x = kMargin + static_cast<double>(m_text.Column(position)) * m_charWidth -
                     horizontalScrollBar()->value();
    return QRectF(x, kMargin + row * m_lineHeight, m_charWidth, m_lineHeight).toAlignedRect();
}

// Borrows the caret to reuse EnsureCaretVisible, then puts anchor and caret back in that order so
// the selection is the same as before. It bypasses ByStudent, so no signal is emitted.
void BufferBox::ScrollTo(std::size_t position) {
    const std::size_t caret = m_text.Caret();
    const std::size_t anchor = m_text.Anchor();
    m_text.MoveCaret(position);
    EnsureCaretVisible();
    m_text.MoveCaret(anchor);
    m_text.MoveCaret(caret, true);
    viewport()->update();
}

// A user-level reset: the caret goes to 0, and since the revision changes ByStudent emits Typed.
void BufferBox::setPlainText(const QString& text) {
    ByStudent([&] { m_text.Reset(TypedLines(text), 0); });
}

void BufferBox::SetCaret(std::size_t position) {
    ByStudent([&] { m_text.MoveCaret(position); });
}

void BufferBox::clear() {
    setPlainText(QString());
}

void BufferBox::undo() {
    ByStudent([this] { m_text.Undo(); });
}

void BufferBox::redo() {
    ByStudent([this] { m_text.Redo(); });
}

// Copies only a non-empty selection; the clipboard is left untouched otherwise.
void BufferBox::copy() const {
    if (m_text.HasSelection()) {
        const std::string_view selected = m_text.Selected();
        QGuiApplication::clipboard()->setText(
            QString::fromLatin1(selected.data(), static_cast<qsizetype>(selected.size())));
    }
}

// Copies before erasing so the clipboard gets the text that Insert({}) then removes.
void BufferBox::cut() {
    if (m_text.HasSelection()) {
        copy();
        ByStudent([this] { m_text.Insert({}); });
    }
}

// Pasted text is converted like typed text, so line endings become '\n' and characters beyond
// Latin-1 become '?'.
void BufferBox::paste() {
    InsertTyped(QGuiApplication::clipboard()->text());
}

void BufferBox::selectAll() {
    ByStudent([this] { m_text.SelectAll(); });
}

void BufferBox::InsertTyped(const QString& text) {
    const std::string lines = TypedLines(text);
    ByStudent([&] { m_text.Insert(lines); });
}

// The caller owns the returned menu; contextMenuEvent deletes it after exec. Entries are enabled
// from the current state when the menu is built, and Redo, Cut, Copy, Delete and Select All follow
// the same rule.
QMenu* BufferBox::createStandardContextMenu() {
    // Qt's own texts for a text box's menu, so that the installed translation gives them as in
    // every other text box.
    auto* menu = new QMenu(this);
    // A shortcut is appended after a tab only when the application allows shortcuts in context
    // menus and the entry has a standard key.
    const bool showKeys = !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus);
    auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        // Uses the QWidgetTextControl translation context so the labels match Qt's own text edits.
        QString label = QCoreApplication::translate("QWidgetTextControl", text);
        if (showKeys && key != QKeySequence::UnknownKey) {
            label += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
        }
        QAction* action = menu->addAction(label);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    const bool selection = m_text.HasSelection();
    add("&Undo", QKeySequence::Undo, m_text.CanUndo(), &BufferBox::undo);
    add("&Redo", QKeySequence::Redo, m_text.CanRedo(), &BufferBox::redo);
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, selection, &BufferBox::cut);
    add("&Copy", QKeySequence::Copy, selection, &BufferBox::copy);
    add("&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(),
        &BufferBox::paste);
    add("Delete", QKeySequence::UnknownKey, selection,
        [this] { ByStudent([this] { m_text.Insert({}); }); });
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, !m_text.Lines().empty(), &BufferBox::selectAll);
    return menu;
}

bool BufferBox::event(QEvent* event) {
    // Accepting a ShortcutOverride makes Qt deliver the key as a KeyPress to this box instead of
    // firing a window shortcut bound to the same sequence.
    if (event->type() == QEvent::ShortcutOverride) {
        // The box's own keys are not taken by a shortcut of the window.
        if (CommandOf(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        // A tab is typed, not a move to the next control.
        auto* key = static_cast<QKeyEvent*>(event);
        // The base event handler would use Tab to move focus before keyPressEvent ever sees it, so
        // a typing Tab is routed here first; Ctrl+Tab fails TypesText and still moves focus.
        if (key->key() == Qt::Key_Tab && TypesText(*key)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// An ignored key propagates to the parent widget, so keys the box has no command for stay usable
// elsewhere.
void BufferBox::keyPressEvent(QKeyEvent* event) {
    if (EditKey(*event)) {
        event->accept();
        return;
    }
    event->ignore();
}

bool BufferBox::EditKey(QKeyEvent& event) {
    const std::optional<KeyCommand> command = CommandOf(event);
    if (!command) {
        return false;
    }
    using Kind = KeyCommand::Kind;
    switch (command->kind) {
        case Kind::Move: {
            // Page keys move by as many lines as fit in the view.
            const auto lines = static_cast<std::size_t>(command->page ? VisibleLines() : 1);
            ByStudent([&] { m_text.Move(command->motion, command->select, lines); });
            break;
        }
        case Kind::Erase:
            ByStudent([&] { m_text.Erase(command->motion); });
            break;
        case Kind::NewLine:
            ByStudent([this] { m_text.Insert("\n"); });
            break;
        case Kind::Type:
            // Typed text goes through the same conversion as a paste, so a Tab inserts a '\t'
            // byte.
            InsertTyped(event.text());
            break;
        case Kind::SelectAll:
            selectAll();
            break;
        case Kind::Undo:
            undo();
            break;
        case Kind::Redo:
            redo();
            break;
        case Kind::Cut:
            cut();
            break;
        case Kind::Copy:
            copy();
            break;
        case Kind::Paste:
            paste();
            break;
    }
    return true;
}

// Only committed text is inserted; a pre-edit string is not drawn, and an event that carries only
// one is simply accepted.
void BufferBox::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) {
        InsertTyped(event->commitString());
    }
    event->accept();
}

// Reports the caret rectangle so the input method can place its window near the caret, and
// multi-line hints so Enter is delivered as a key.
QVariant BufferBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            return CaretRect().toAlignedRect();
        case Qt::ImHints:
            return int(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// Integer division drops a partly shown last line; the floor of 1 keeps page moves and the scroll
// range from using zero.
int BufferBox::VisibleLines() const {
    return std::max(1, (viewport()->height() - kMargin) / m_lineHeight);
}

// The cell width is the advance of 'M', and the paint code assumes a fixed-pitch font in which
// every character has that width. Both the width and the line height are at least 1, so later
// divisions by them cannot divide by zero.
void BufferBox::UpdateMetrics() {
    const QFontMetricsF metrics(font());
    m_charWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    m_lineHeight = std::max(1, QFontMetrics(font()).lineSpacing());
    m_ascent = QFontMetrics(font()).ascent();
    UpdateScrollBars();
    viewport()->update();
}

// Vertical values count lines: 50 lines with 20 visible give a range of 0 to 30, so the last line
// can sit at the bottom. Horizontal values count pixels: the content width is the widest line's
// cells plus a margin on each side plus one pixel for a caret at the end, less the viewport width.
// Each range is clamped to 0 through INT_MAX.
void BufferBox::UpdateScrollBars() {
    const auto lines = static_cast<long long>(m_text.LineCount());
    const int visible = VisibleLines();
    verticalScrollBar()->setRange(
        0, static_cast<int>(std::clamp<long long>(lines - visible, 0, INT_MAX)));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const double width = 2 * kMargin + static_cast<double>(m_text.Widest()) * m_charWidth + 1;
    horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<double>(
                                           std::ceil(width) - viewport()->width(), 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(static_cast<int>(std::ceil(m_charWidth)));
}

QRectF BufferBox::CaretRect() const {
    const std::size_t caret = m_text.Caret();
    const auto row = static_cast<double>(m_text.LineOf(caret)) - verticalScrollBar()->value();
    const double x = kMargin + static_cast<double>(m_text.Column(caret)) * m_charWidth -
                     horizontalScrollBar()->value();
    // The style's text cursor width is used, with at least one pixel so the caret is never
    // invisible.
    const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    return QRectF(x, kMargin + row * m_lineHeight, width, m_lineHeight);
}

void BufferBox::EnsureCaretVisible() {
    const std::size_t caret = m_text.Caret();
    const auto line = static_cast<long long>(m_text.LineOf(caret));
    const int first = verticalScrollBar()->value();
    const int visible = VisibleLines();
    if (line < first) {
        verticalScrollBar()->setValue(static_cast<int>(line));
    } else if (line >= first + visible) {
        verticalScrollBar()->setValue(static_cast<int>(line - visible + 1));
    }
    const double x = kMargin + static_cast<double>(m_text.Column(caret)) * m_charWidth;
    const int left = horizontalScrollBar()->value();
    const int width = viewport()->width();
    if (x - kMargin < left) {
        horizontalScrollBar()->setValue(static_cast<int>(std::floor(x - kMargin)));
    } else if (x + kMargin + 1 > left + width) {
        horizontalScrollBar()->setValue(static_cast<int>(std::ceil(x + kMargin + 1 - width)));
    }
}

// Maps a viewport point to a byte position; rows below the last line land on the last line.
// Nearest rounds, so 3.6 cells picks column 4, which places a click on a character's right half
// after it; Under floors the same value to the cell under the point, 3. Points left of the text
// clamp to column 0.
std::size_t BufferBox::PositionAt(QPoint point, Pick pick) const {
    const int row = std::max(0, (point.y() - kMargin) / m_lineHeight);
    const std::size_t line = std::min(
        static_cast<std::size_t>(verticalScrollBar()->value()) + static_cast<std::size_t>(row),
        m_text.LineCount() - 1);
    const double cells = (point.x() + horizontalScrollBar()->value() - kMargin) / m_charWidth;
    const double column = pick == Pick::Nearest ? std::round(cells) : std::floor(cells);
    return m_text.PositionAt(line, static_cast<std::size_t>(std::max(0.0, column)));
}

void BufferBox::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& colours = palette();
    const int first = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    // Only the columns that can show are laid out: the cell under the left edge through one past
    // the viewport width, so a partly visible cell at either edge is included.
    const auto firstColumn =
        static_cast<std::size_t>(std::max(0.0, std::floor((left - kMargin) / m_charWidth)));
    const auto lastColumn =
        firstColumn + static_cast<std::size_t>(std::ceil(viewport()->width() / m_charWidth)) + 1;
    const std::string& lines = m_text.Lines();
    const std::size_t selectionStart = m_text.SelectionStart();
    const std::size_t selectionEnd = m_text.SelectionEnd();
    auto columnX = [&](std::size_t column) {
        return kMargin + static_cast<double>(column) * m_charWidth - left;
    };
    // Rows stop at the viewport bottom or at the last line, whichever comes first.
    for (int row = 0; kMargin + row * m_lineHeight < viewport()->height(); ++row) {
        const auto line = static_cast<std::size_t>(first + row);
        if (line >= m_text.LineCount()) {
            break;
        }
        const double top = kMargin + row * m_lineHeight;
        const std::size_t start = m_text.LineStart(line);
        const std::size_t end = m_text.LineEnd(line);
        // The selection covers this line's break when it starts at or before the line end and runs
        // past it.
        if (selectionStart < selectionEnd && selectionStart <= end && selectionEnd > end) {
            // A selected line break shows as a little more than the line.
            const double from = columnX(m_text.Column(end));
            painter.fillRect(QRectF(from, top, m_charWidth / 2, m_lineHeight), colours.highlight());
        }
        // The cells in view as one run of text: a fixed-pitch font puts each character in its
        // column, a tab and a control character showing as blanks.
        std::size_t p = m_text.PositionAt(line, firstColumn);
        std::size_t column = m_text.Column(p);
        // When firstColumn falls inside a wide character such as a tab, the position found may
        // begin after it; stepping back one starts the run at that character so its blanks cover
        // the partly scrolled cell.
        if (p > start && column > firstColumn) {
            column = m_text.Column(--p);
        }
        const std::size_t runColumn = column;
        const std::size_t runStart = p;
        QString run;
        for (; p < end && column < lastColumn; ++p) {
            const auto c = static_cast<unsigned char>(lines[p]);
            // A tab runs to the next multiple of kTabWidth above its column, so it is a full
            // kTabWidth wide at column 0 and one cell wide at column kTabWidth - 1; every other
            // byte is one cell.
            const std::size_t next =
                c == '\t' ? (column / BufferText::kTabWidth + 1) * BufferText::kTabWidth
                          : column + 1;
            if (Printable(c)) {
                run += QChar(static_cast<char16_t>(c));
            } else {
                // A non-printable byte is drawn as blanks filling the cells it takes, so the
                // characters after it stay in their columns.
                run += QString(static_cast<qsizetype>(next - column), QLatin1Char(' '));
            }
            column = next;
        }
        const QPointF origin(columnX(runColumn), top + m_ascent);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(origin, run);
        // The run is drawn a second time in the highlighted text colour, clipped to the selected
        // cells, so selected characters change colour without splitting the run into pieces.
        if (selectionStart < selectionEnd && selectionStart < p && selectionEnd > runStart) {
            const double from = columnX(m_text.Column(std::max(selectionStart, runStart)));
            const double to = columnX(m_text.Column(std::min(selectionEnd, p)));
            painter.save();
            painter.setClipRect(QRectF(from, top, to - from, m_lineHeight));
            painter.fillRect(QRectF(from, top, to - from, m_lineHeight), colours.highlight());
            painter.setPen(colours.color(QPalette::HighlightedText));
            painter.drawText(origin, run);
            painter.restore();
        }
    }
    // The caret shows only with focus and in the visible half of the blink.
    if (hasFocus() && m_caretShown) {
        painter.fillRect(CaretRect(), colours.text());
    }
}

// Scroll ranges depend on the viewport size, so they are redone after the base class resizes it.
void BufferBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// A new font changes the cell size, and with it every scroll range and pixel position.
void BufferBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
    }
    QAbstractScrollArea::changeEvent(event);
}

void BufferBox::mousePressEvent(QMouseEvent* event) {
    // Clicks pick the nearest character boundary, the default Pick of PositionAt.
    const std::size_t position = PositionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        // Shift+click extends the selection from the current anchor; a plain click collapses it at
        // the click.
        const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
        ByStudent([&] { m_text.MoveCaret(position, extend); });
        m_dragging = true;
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
        const std::string lines =
            TypedLines(QGuiApplication::clipboard()->text(QClipboard::Selection));
        ByStudent([&] {
            m_text.MoveCaret(position);
            m_text.Insert(lines);
        });
    }
}

void BufferBox::mouseMoveEvent(QMouseEvent* event) {
    // The drag only extends while the left button stays down, and only if the press began in this
    // box.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        const std::size_t position = PositionAt(event->position().toPoint());
        ByStudent([&] { m_text.MoveCaret(position, true); });
    }
}

// On release a non-empty selection is placed in the primary selection, where the platform has one,
// for a later middle-click paste.
void BufferBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (m_text.HasSelection() && clipboard->supportsSelection()) {
            const std::string_view selected = m_text.Selected();
            clipboard->setText(
                QString::fromLatin1(selected.data(), static_cast<qsizetype>(selected.size())),
                QClipboard::Selection);
        }
    }
}

// The first press of the double click has already moved the caret; this widens the selection to
// the word at the point.
void BufferBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const std::size_t position = PositionAt(event->position().toPoint());
        ByStudent([&] { m_text.SelectWord(position); });
    }
}

void BufferBox::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is deleted when exec returns, so actions triggered from it have already run.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    menu->exec(event->globalPos());
}

void BufferBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Focus shows the caret at once and starts blinking.
    RestartBlink();
    viewport()->update();
}

void BufferBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The caret stays hidden while unfocused because paintEvent checks hasFocus.
    m_blink.stop();
    viewport()->update();
}

// Shows the caret at once after each edit or move. The timer toggles it every half of the flash
// time; a flash time below 2, which Qt uses to mean no blinking, or a box without focus leaves the
// caret steady.
void BufferBox::RestartBlink() {
    m_caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash >= 2) {
        m_blink.start(flash / 2, this);
    } else {
        m_blink.stop();
    }
}

void BufferBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        // Only the caret's rectangle is repainted on each blink.
        viewport()->update(CaretRect().toAlignedRect());
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

// paintEvent works from the scroll values, so any scroll repaints the whole viewport instead of
// moving pixels.
void BufferBox::scrollContentsBy(int, int) {
    viewport()->update();
}

}  // namespace tarvix
