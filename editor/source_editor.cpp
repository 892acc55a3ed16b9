#include "editor/source_editor.h"

#include <QAction>
#include <QHelpEvent>
#include <QInputDialog>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>
#include <algorithm>

#include "dialogs/dialogform.h"
#include "editor/find_bar.h"
#include "editor/instruction_help.h"

namespace tarvix {

namespace {

// An error mark rides on its block, so it moves with the line when lines come or go above it and
// is deleted with the block. It remembers the line's text to tell an edit of its own line from an
// edit that only touched the line's ends (Enter at its start or end).
class ErrorMarkData : public QTextBlockUserData {
public:
    ErrorMarkData(QString message, QString text)
        : m_message(std::move(message)), m_text(std::move(text)) {}

    QString m_message;
    QString m_text;
};

ErrorMarkData* MarkOf(const QTextBlock& block) {
    return dynamic_cast<ErrorMarkData*>(block.userData());
}

QColor Blend(const QColor& a, const QColor& b, double shareOfA) {
    const double s = shareOfA;
    return QColor::fromRgbF(a.redF() * s + b.redF() * (1 - s),
                            a.greenF() * s + b.greenF() * (1 - s),
                            a.blueF() * s + b.blueF() * (1 - s));
}

// From left to right: the error mark, the number, the execution arrow pointing into the text.
struct GutterColumns {
    int mark = 0;  // the side of a mark's square: one line high
    int errorLeft = 0;
    int numbersLeft = 0;
    int numbersWidth = 0;
    int arrowLeft = 0;
    int width = 0;
};

GutterColumns Columns(const QFontMetrics& metrics, int lineCount) {
    int digits = 1;
    for (int n = std::max(lineCount, 1); n >= 10; n /= 10) {
        ++digits;
    }
    GutterColumns c;
    c.mark = metrics.height();
    c.errorLeft = 2;
    c.numbersLeft = c.errorLeft + c.mark;
    // Two digits at least, so that a new source does not widen its gutter at its tenth line.
    c.numbersWidth = metrics.horizontalAdvance(QLatin1Char('9')) * std::max(digits, 2);
    c.arrowLeft = c.numbersLeft + c.numbersWidth + 2;
    c.width = c.arrowLeft + c.mark + 2;
    return c;
}

// Okabe-Ito vermilion and blue: the marks differ in shape (a round sign against an arrow) as well
// as in colour.
void DrawErrorMark(QPainter& painter, const QRectF& square) {
    const double d = square.height() * 0.7;
    const QRectF circle(square.center().x() - d / 2, square.center().y() - d / 2, d, d);
    painter.setPen(QPen(QColor(0x8A, 0x3C, 0x00), 1));
    painter.setBrush(QColor(0xD5, 0x5E, 0x00));
    painter.drawEllipse(circle);
    // An exclamation mark: a bar and a dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double w = d * 0.16;
    const double x = circle.center().x() - w / 2;
    painter.drawRect(QRectF(x, circle.top() + d * 0.2, w, d * 0.38));
    painter.drawRect(QRectF(x, circle.top() + d * 0.66, w, w));
}

void DrawExecutionMark(QPainter& painter, const QRectF& square) {
    const double h = square.height();
    const double left = square.left() + h * 0.1;
    const double mid = square.center().y();
    QPainterPath arrow;
    arrow.moveTo(left, mid - h * 0.14);
    arrow.lineTo(left + h * 0.45, mid - h * 0.14);
    arrow.lineTo(left + h * 0.45, mid - h * 0.34);
    arrow.lineTo(left + h * 0.85, mid);
    arrow.lineTo(left + h * 0.45, mid + h * 0.34);
    arrow.lineTo(left + h * 0.45, mid + h * 0.14);
    arrow.lineTo(left, mid + h * 0.14);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(0x00, 0x3F, 0x63), 1));
    painter.setBrush(QColor(0x00, 0x72, 0xB2));
    painter.drawPath(arrow);
}

}  // namespace

// The strip left of the text; the editor paints it and answers its tooltips.
class SourceGutter : public QWidget {
public:
    explicit SourceGutter(SourceEditor* editor) : QWidget(editor), m_editor(editor) {
        setObjectName("Gutter");
    }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->PaintGutter(event); }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip &&
            m_editor->ShowMarkToolTip(static_cast<QHelpEvent*>(event))) {
            return true;
        }
        return QWidget::event(event);
    }

private:
    SourceEditor* m_editor;
};

SourceEditor::SourceEditor(QWidget* parent) : QPlainTextEdit(parent) {
    m_gutter = new SourceGutter(this);
    m_findBar = new FindBar(this);
    m_findBar->hide();
    CreateActions();

    connect(this, &QPlainTextEdit::blockCountChanged, this, &SourceEditor::UpdateMargins);
    connect(this, &QPlainTextEdit::updateRequest, this, &SourceEditor::ScrollGutter);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &SourceEditor::TintCurrentLine);
    connect(document(), &QTextDocument::contentsChange, this,
            &SourceEditor::KeepMarksOfUneditedLines);
    connect(m_findBar, &FindBar::nextRequested, this, &SourceEditor::FindNext);
    connect(m_findBar, &FindBar::previousRequested, this, &SourceEditor::FindPrevious);
    connect(m_findBar, &FindBar::textEdited, this, &SourceEditor::FindAsTyped);
    connect(m_findBar, &FindBar::closed, this, &SourceEditor::CloseFind);

    UpdateMargins();
    TintCurrentLine();
}

void SourceEditor::CreateActions() {
    const auto add = [this](const char* name, const QString& text, const QList<QKeySequence>& keys,
                            void (SourceEditor::*slot)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    // Some desktops bind Ctrl+G to "find next" as well; here it goes to a line, and F3 finds.
    const QKeySequence goToLine(Qt::CTRL | Qt::Key_G);
    const auto findKeys = [&goToLine](QKeySequence::StandardKey key, const QKeySequence& f3) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        keys.removeAll(goToLine);
        if (!keys.contains(f3)) {
            keys.prepend(f3);
        }
        return keys;
    };
    add("FindAction", QStringLiteral("Trova..."), QKeySequence::keyBindings(QKeySequence::Find),
        &SourceEditor::ShowFind);
    add("FindNextAction", QStringLiteral("Trova successivo"),
        findKeys(QKeySequence::FindNext, QKeySequence(Qt::Key_F3)), &SourceEditor::FindNext);
    add("FindPreviousAction", QStringLiteral("Trova precedente"),
        findKeys(QKeySequence::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3)),
        &SourceEditor::FindPrevious);
    add("GoToLineAction", QStringLiteral("Vai alla riga..."), {goToLine}, &SourceEditor::GoToLine);
}

QWidget* SourceEditor::Gutter() const {
    return m_gutter;
}

int SourceEditor::GutterWidth() const {
    return Columns(QFontMetrics(font()), blockCount()).width;
}

std::vector<GutterRow> SourceEditor::GutterRows() const {
    std::vector<GutterRow> rows;
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid()) {
        return rows;
    }
    double top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int bottom = viewport()->height();
    for (; block.isValid() && top <= bottom; block = block.next()) {
        const double height = blockBoundingRect(block).height();
        if (block.isVisible()) {
            const int line = block.blockNumber() + 1;
            rows.push_back({line, qRound(top), qRound(height), MarkOf(block) != nullptr,
                            line == m_executionLine});
        }
        top += height;
    }
    return rows;
}

void SourceEditor::PaintGutter(QPaintEvent* event) {
    QPainter painter(m_gutter);
    const QPalette& colours = palette();
    const QColor background = colours.color(QPalette::Window);
    painter.fillRect(event->rect(), background);
    painter.setFont(font());
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const GutterColumns columns = Columns(metrics, blockCount());
    const QColor text = colours.color(QPalette::WindowText);
    const QColor number = Blend(text, background, 0.6);
    const int current = textCursor().blockNumber() + 1;
    for (const GutterRow& row : GutterRows()) {
        if (row.top > event->rect().bottom() || row.top + row.height < event->rect().top()) {
            continue;
        }
        painter.setPen(row.line == current ? text : number);
        painter.drawText(QRect(columns.numbersLeft, row.top, columns.numbersWidth, columns.mark),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(row.line));
        if (row.errorMark) {
            DrawErrorMark(painter, QRectF(columns.errorLeft, row.top, columns.mark, columns.mark));
        }
        if (row.executionMark) {
            DrawExecutionMark(painter,
                              QRectF(columns.arrowLeft, row.top, columns.mark, columns.mark));
        }
    }
}

bool SourceEditor::ShowMarkToolTip(QHelpEvent* event) {
    // The whole row of a marked line answers, not only its small sign.
    for (const GutterRow& row : GutterRows()) {
        if (event->pos().y() >= row.top && event->pos().y() < row.top + row.height) {
            const ErrorMarkData* mark = MarkOf(document()->findBlockByNumber(row.line - 1));
            if (mark == nullptr) {
                break;
            }
            QToolTip::showText(event->globalPos(), mark->m_message, m_gutter,
                               QRect(0, row.top, m_gutter->width(), row.height));
            return true;
        }
    }
    QToolTip::hideText();
    return false;  // the editor's own tooltip, if it has one
}

bool SourceEditor::ShowTextToolTip(QHelpEvent* event) {
    // The character under the mouse: the caret position nearest to it is on either side.
    const QTextCursor cursor = cursorForPosition(event->pos());
    const QRect caret = cursorRect(cursor);
    if (event->pos().y() < caret.top() || event->pos().y() > caret.bottom()) {
        return false;  // below the last line
    }
    int column = cursor.positionInBlock();
    if (caret.left() > event->pos().x()) {
        --column;
    }
    const QTextBlock block = cursor.block();
    // A line the assembler refused says why first: its message is what the student needs.
    if (const ErrorMarkData* mark = MarkOf(block)) {
        QToolTip::showText(event->globalPos(), mark->m_message, viewport());
        return true;
    }
    const std::string help = HelpAt(block.text().toLatin1().toStdString(), column);
    if (help.empty()) {
        return false;
    }
    QToolTip::showText(event->globalPos(), QString::fromUtf8(help), viewport());
    return true;
}

bool SourceEditor::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (ShowTextToolTip(static_cast<QHelpEvent*>(event))) {
            return true;
        }
        QToolTip::hideText();
    }
    return QPlainTextEdit::viewportEvent(event);
}

void SourceEditor::UpdateMargins() {
    const int bottom = m_findBar->isHidden() ? 0 : m_findBar->sizeHint().height();
    const QMargins wanted(GutterWidth(), 0, 0, bottom);
    if (viewportMargins() != wanted) {
        setViewportMargins(wanted);
    }
    LayOutChildren();
}

void SourceEditor::LayOutChildren() {
    // The gutter and the bar fill the viewport's margins, left of it and below it.
    const QRect view = viewport()->geometry();
    const int gutter = viewportMargins().left();
    m_gutter->setGeometry(view.left() - gutter, view.top(), gutter, view.height());
    if (!m_findBar->isHidden()) {
        m_findBar->setGeometry(view.left() - gutter, view.bottom() + 1, view.width() + gutter,
                               viewportMargins().bottom());
    }
}

void SourceEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    LayOutChildren();
}

void SourceEditor::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A zoom of the window sets a larger font: the gutter's digits and marks grow with it.
        UpdateMargins();
        m_gutter->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        TintCurrentLine();
    }
}

void SourceEditor::ScrollGutter(const QRect& rect, int dy) {
    if (dy != 0) {
        m_gutter->scroll(0, dy);
    } else {
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    }
}

void SourceEditor::TintCurrentLine() {
    // A touch of the selection colour over the page: lighter than any selection, and the text
    // keeps its contrast (L* about 97 on the default light palette).
    QTextEdit::ExtraSelection line;
    line.format.setBackground(
        Blend(palette().color(QPalette::Highlight), palette().color(QPalette::Base), 0.06));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    line.cursor.clearSelection();
    setExtraSelections({line});
    m_gutter->update();  // the current line's number is drawn darker
}

void SourceEditor::SetErrorMarks(const std::vector<ErrorMark>& marks) {
    ClearErrorMarks();
    for (const ErrorMark& mark : marks) {
        QTextBlock block = document()->findBlockByNumber(mark.line - 1);
        if (mark.line < 1 || !block.isValid()) {
            continue;
        }
        if (ErrorMarkData* existing = MarkOf(block)) {
            existing->m_message += QLatin1Char('\n') + mark.message;
        } else {
            block.setUserData(new ErrorMarkData(mark.message, block.text()));
        }
    }
    m_gutter->update();
}

void SourceEditor::ClearErrorMarks() {
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (MarkOf(block) != nullptr) {
            block.setUserData(nullptr);
        }
    }
    m_gutter->update();
}

std::vector<ErrorMark> SourceEditor::ErrorMarks() const {
    std::vector<ErrorMark> marks;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (const ErrorMarkData* mark = MarkOf(block)) {
            marks.push_back({block.blockNumber() + 1, mark->m_message});
        }
    }
    return marks;
}

void SourceEditor::KeepMarksOfUneditedLines(int position, int removed, int added) {
    Q_UNUSED(removed);
    // The blocks the change touched. A mark whose line still reads as it did stays; one whose
    // text moved to another touched block (Enter at the start of its line) goes with the text;
    // the others go, as their lines were edited. Marks of lines removed went with their blocks.
    const QTextBlock first = document()->findBlock(position);
    QTextBlock last = document()->findBlock(position + added);
    if (!first.isValid()) {
        return;
    }
    if (!last.isValid()) {
        last = document()->lastBlock();
    }
    std::vector<std::pair<QString, QString>> moved;  // message and text
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (const ErrorMarkData* mark = MarkOf(block);
            mark != nullptr && mark->m_text != block.text()) {
            moved.emplace_back(mark->m_message, mark->m_text);
            block.setUserData(nullptr);
        }
        if (block == last) {
            break;
        }
    }
    for (const auto& [message, text] : moved) {
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            if (MarkOf(block) == nullptr && block.text() == text) {
                block.setUserData(new ErrorMarkData(message, text));
                break;
            }
            if (block == last) {
                break;
            }
        }
    }
    if (!moved.empty()) {
        m_gutter->update();
    }
}

void SourceEditor::SetExecutionLine(int line) {
    m_executionLine = line >= 1 && line <= blockCount() ? line : 0;
    if (m_executionLine != 0) {
        ScrollToLine(m_executionLine);
    }
    m_gutter->update();
}

void SourceEditor::ScrollToLine(int line) {
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    const QRectF where = blockBoundingGeometry(block).translated(contentOffset());
    if (block.isVisible() && where.top() >= 0 && where.bottom() <= viewport()->height()) {
        return;
    }
    // The scroll bar counts lines: put the line in the middle, the caret stays where it is.
    const int linesInView = viewport()->height() / std::max(1, fontMetrics().height());
    verticalScrollBar()->setValue(block.firstLineNumber() - linesInView / 2);
}

void SourceEditor::ShowFind() {
    const QTextCursor cursor = textCursor();
    const QString selected = cursor.selectedText();
    m_findBar->Open(selected.contains(QChar::ParagraphSeparator) ? QString() : selected);
    UpdateMargins();
}

void SourceEditor::FindNext() {
    Find(false);
}

void SourceEditor::FindPrevious() {
    Find(true);
}

bool SourceEditor::Find(bool backward) {
    const QString text = m_findBar->Text();
    if (text.isEmpty()) {
        ShowFind();
        return false;
    }
    QTextDocument::FindFlags flags;
    if (backward) {
        flags |= QTextDocument::FindBackward;
    }
    if (m_findBar->CaseSensitive()) {
        flags |= QTextDocument::FindCaseSensitively;
    }
    if (find(text, flags)) {
        m_findBar->SetHint({});
        return true;
    }
    // Round the end of the text to the other end.
    QTextCursor from(document());
    if (backward) {
        from.movePosition(QTextCursor::End);
    }
    const QTextCursor wrapped = document()->find(text, from, flags);
    if (wrapped.isNull()) {
        m_findBar->SetHint(QStringLiteral("Non trovato"));
        return false;
    }
    setTextCursor(wrapped);
    m_findBar->SetHint(backward ? QStringLiteral("Ricominciato dalla fine")
                                : QStringLiteral("Ricominciato dall'inizio"));
    return true;
}

void SourceEditor::FindAsTyped() {
    if (m_findBar->Text().isEmpty()) {
        m_findBar->SetHint({});
        return;
    }
    // From the start of the current match, so that a longer text keeps the match it refines.
    QTextCursor from = textCursor();
    from.setPosition(from.selectionStart());
    setTextCursor(from);
    Find(false);
}

void SourceEditor::CloseFind() {
    UpdateMargins();
    setFocus(Qt::ShortcutFocusReason);
}

void SourceEditor::GoToLine() {
    bool ok = false;
    const int line = QInputDialog::getInt(
        this, QStringLiteral("Vai alla riga"), QStringLiteral("Riga (1-%1):").arg(blockCount()),
        textCursor().blockNumber() + 1, 1, blockCount(), 1, &ok, kModalDialogFlags);
    if (!ok) {
        return;
    }
    setTextCursor(QTextCursor(document()->findBlockByNumber(line - 1)));
    setFocus(Qt::OtherFocusReason);
}

}  // namespace tarvix
