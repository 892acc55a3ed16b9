#include "tools/manual/manual_pages.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "tools/manual/manual_tables.h"

namespace tarvix {

namespace {

using KeepsWithNext = std::function<bool(const QTextBlock&)>;

constexpr int kShortTableRows = 6;

int PageAt(const QTextDocument& doc, qreal y) {
    return static_cast<int>(std::floor(y / doc.pageSize().height()));
}

// Qt never cuts a line; it moves the whole line to the next page, so a row's lines say where the
// row went.
std::pair<int, int> RowRange(const QTextDocument& doc, QTextTable* table, int row) {
    int first = INT_MAX;
    int last = INT_MIN;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            const QTextBlock block = it.currentBlock();
            if (!block.isValid()) {
                continue;
            }
            const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
            for (int line = 0; line < block.layout()->lineCount(); ++line) {
                const int page = PageAt(doc, top + block.layout()->lineAt(line).y());
                first = std::min(first, page);
                last = std::max(last, page);
            }
        }
    }
    return {first, last};
}

void Tables(QTextFrame* frame, QList<QTextTable*>& tables) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            tables.append(table);
        }
        Tables(child, tables);
    }
}

// Blocks and frames each have their own page break policy.
template <typename Format>
bool StartsPage(const Format& format) {
    return format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

// The first of a run of blocks that keep with the next starts a page; false when it does already,
// for then moving cannot help.
bool BreakBefore(QTextBlock block, const KeepsWithNext& keepsWithNext) {
    while (block.previous().isValid() && keepsWithNext(block.previous())) {
        block = block.previous();
    }
    QTextBlockFormat format = block.blockFormat();
    if (StartsPage(format)) {
        return false;
    }
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(block).setBlockFormat(format);
    return true;
}

bool BreakBefore(QTextTable* table, const KeepsWithNext& keepsWithNext) {
    QTextTableFormat format = table->format();
    if (StartsPage(format)) {
        return false;
    }
    const QTextBlock before = table->document()->findBlock(table->firstPosition()).previous();
    if (before.isValid() && keepsWithNext(before)) {
        return BreakBefore(before, keepsWithNext);
    }
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    table->setFormat(format);
    return true;
}

// Only the first cut is mended here: a table split off goes on later in the document, where the
// caller meets it in turn.
void KeepRows(const QTextDocument& doc, QTextTable* table, const KeepsWithNext& keepsWithNext) {
    const int headers = table->format().headerRowCount();
    // A short table is read at a glance: it moves whole rather than go on over the page. One
    // taller than a page still goes on, as any other.
    if (table->rows() - headers <= kShortTableRows &&
        RowRange(doc, table, 0).first != RowRange(doc, table, table->rows() - 1).second) {
        BreakBefore(table, keepsWithNext);
    }
    for (int row = 0; row < table->rows(); ++row) {
        const auto [first, last] = RowRange(doc, table, row);
        // The second row cut, or on a later page than the first: the first row would stand alone
        // at the foot of the page under its header, so the table moves instead, where it is not
        // at the top of a page already.
        if (row == headers + 1 && (first != last || first > RowRange(doc, table, headers).first) &&
            BreakBefore(table, keepsWithNext)) {
            row = -1;
            continue;
        }
        if (first == last) {
            continue;
        }
        if (row > headers) {
            SplitTable(table, row);
            return;
        }
        // The header or the first row is cut: rather than leave a header without rows, the
        // whole table moves, and everything in it must be looked at again.
        if (BreakBefore(table, keepsWithNext)) {
            row = -1;
        }
    }
}

// A paragraph cut by the end of a page leaves at least two of its lines on each side: one line
// alone at a page's foot moves on with the rest, and one alone at the top of the next takes the
// line before it along, the paragraph becoming two with nothing to tell them apart. A list item
// or a short paragraph moves whole instead. The block must be in the document's own frame.
void KeepLinesTogether(const QTextDocument& doc, const QTextBlock& block,
                       const KeepsWithNext& keepsWithNext) {
    const QTextLayout* layout = block.layout();
    const int lines = layout ? layout->lineCount() : 0;
    if (lines < 2) {
        return;
    }
    const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
    const int firstPage = PageAt(doc, top + layout->lineAt(0).y());
    int onFirstPage = 0;
    while (onFirstPage < lines && PageAt(doc, top + layout->lineAt(onFirstPage).y()) == firstPage) {
        ++onFirstPage;
    }
    const int after = lines - onFirstPage;
    if (after == 0 || (onFirstPage >= 2 && after >= 2)) {
        return;
    }
    if (onFirstPage == 1 || onFirstPage == 2 || block.textList()) {
        BreakBefore(block, keepsWithNext);
        return;
    }
    QTextBlockFormat format = block.blockFormat();
    QTextBlockFormat rest = format;
    format.setBottomMargin(0);
    rest.setTopMargin(0);
    rest.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor cursor(block);
    cursor.setBlockFormat(format);
    cursor.setPosition(block.position() + layout->lineAt(onFirstPage - 1).textStart());
    cursor.insertBlock(rest);
}

}  // namespace

int PageOf(const QTextDocument& doc, const QTextBlock& block) {
    qreal top = doc.documentLayout()->blockBoundingRect(block).top();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        top += layout->lineAt(0).y();
    }
    return PageAt(doc, top);
}

QList<RowPages> TableRowPages(const QTextDocument& doc) {
    QList<QTextTable*> tables;
    Tables(doc.rootFrame(), tables);
    QList<RowPages> rows;
    for (int table = 0; table < tables.size(); ++table) {
        for (int row = 0; row < tables[table]->rows(); ++row) {
            const auto [first, last] = RowRange(doc, tables[table], row);
            rows.append({table, row, first, last});
        }
    }
    return rows;
}

QStringList PlacementFaults(const QTextDocument& doc) {
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const QPaintDevice* device = layout->paintDevice();
    const qreal scale = device ? device->logicalDpiY() / 96.0 : 1.0;
    const QTextFrameFormat root = doc.rootFrame()->frameFormat();
    const qreal pageHeight = doc.pageSize().height();
    const qreal right = doc.pageSize().width() - root.rightMargin() * scale;
    const qreal top = root.topMargin() * scale;
    const qreal bottom = pageHeight - root.bottomMargin() * scale;
    constexpr qreal kTolerance = 1;
    QStringList faults;
    const auto fault = [&faults](const char* what, int page, const QString& text) {
        faults.append(QStringLiteral("%1 on page %2: %3")
                          .arg(QLatin1String(what))
                          .arg(page)
                          .arg(text.left(40) + text.right(40)));
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.length() > 1 && (!block.layout() || block.layout()->lineCount() == 0)) {
            fault("a block not laid out", PageAt(doc, layout->blockBoundingRect(block).top()),
                  block.text());
        }
        if (doc.frameAt(block.position()) != doc.rootFrame() || !block.layout()) {
            continue;
        }
        const QRectF area = layout->blockBoundingRect(block);
        const bool picture = block.text() == QString(QChar::ObjectReplacementCharacter);
        for (int n = 0; n < block.layout()->lineCount(); ++n) {
            const QTextLine line = block.layout()->lineAt(n);
            const qreal lineTop = area.top() + line.y();
            const int page = PageAt(doc, lineTop);
            const qreal onPage = lineTop - page * pageHeight;
            // An empty line draws nothing: the one after a table stands beside it.
            if (line.naturalTextWidth() > 0 &&
                area.left() + line.x() + line.naturalTextWidth() > right + kTolerance) {
                fault("a line past the column", page, block.text());
            }
            if (picture &&
                (onPage < top - kTolerance || onPage + line.height() > bottom + kTolerance)) {
                fault("a picture in the margin", page, block.text());
            }
        }
    }
    QList<QTextTable*> tables;
    Tables(doc.rootFrame(), tables);
    for (QTextTable* table : tables) {
        const QRectF area = layout->frameBoundingRect(table);
        if (area.right() > right + kTolerance) {
            const QTextBlock first = doc.findBlock(table->firstPosition());
            fault("a table past the column", PageOf(doc, first), first.text());
        }
    }
    return faults;
}

// One pass in the order of the document is enough: the layout follows each change before the
// next block is measured, and a page break moves only what follows it, reaching back at most to
// the start of a run that keeps together, which has just been looked at.
void Paginate(QTextDocument& doc, const KeepsWithNext& keepsWithNext, int from) {
    for (QTextBlock block = doc.findBlock(from); block.isValid(); block = block.next()) {
        // Qt's incremental relayout after a change above has been seen to leave a block after a
        // table with no lines: never drawn, and measured as nothing. It is laid out now.
        if (block.length() > 1 && block.layout() && block.layout()->lineCount() == 0) {
            doc.markContentsDirty(block.position(), block.length());
        }
        if (auto* table = qobject_cast<QTextTable*>(doc.frameAt(block.position()));
            table && table->firstPosition() == block.position()) {
            KeepRows(doc, table, keepsWithNext);
            block = doc.findBlock(table->firstPosition());
        }
        if (doc.frameAt(block.position()) == doc.rootFrame()) {
            KeepLinesTogether(doc, block, keepsWithNext);
        }
        if (keepsWithNext(block) && block.next().isValid() &&
            PageOf(doc, block) != PageOf(doc, block.next())) {
            BreakBefore(block, keepsWithNext);
        }
    }
}

}  // namespace tarvix
