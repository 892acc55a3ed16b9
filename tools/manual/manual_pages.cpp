#include "tools/manual/manual_pages.h"

#include <QAbstractTextDocumentLayout>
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

// One pass in the order of the document is enough: the layout follows each change before the
// next block is measured, and a page break moves only what follows it, reaching back at most to
// the start of a run that keeps together, which has just been looked at.
void Paginate(QTextDocument& doc, const KeepsWithNext& keepsWithNext) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (auto* table = qobject_cast<QTextTable*>(doc.frameAt(block.position()));
            table && table->firstPosition() == block.position()) {
            KeepRows(doc, table, keepsWithNext);
            block = doc.findBlock(table->firstPosition());
        }
        if (keepsWithNext(block) && block.next().isValid() &&
            PageOf(doc, block) != PageOf(doc, block.next())) {
            BreakBefore(block, keepsWithNext);
        }
    }
}

}  // namespace tarvix
