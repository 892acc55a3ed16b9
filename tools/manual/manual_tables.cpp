#include "tools/manual/manual_tables.h"

#include <QAbstractTextDocumentLayout>
#include <QList>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>

namespace tarvix {

namespace {

// Qt lays a word out in a column exactly its width only most of the time: the rounding of its
// fixed-point widths has been seen to push the last letter of a header onto a line of its own.
constexpr qreal kRoundingPx = 2;

// What a column asks for, in device pixels with the cell padding: room for its longest word, for
// its header's longest word, and for its widest paragraph on one line.
struct ColumnNeed {
    qreal word = 0;
    qreal headerWord = 0;
    qreal line = 0;
};

struct TextExtent {
    qreal word = 0;
    qreal line = 0;
};

// A cell's paragraphs laid out on their own, with the formats they have in the document: the
// table's layout may already have fallen back to breaking anywhere, and then its own widths say
// nothing about the words.
TextExtent MeasureCell(const QTextTableCell& cell, const QFont& font, QPaintDevice* device,
                       qreal scale) {
    TextExtent extent;
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        if (!block.isValid()) {
            continue;
        }
        QTextLayout layout(block.text(), font, device);
        layout.setFormats(block.textFormats());
        layout.beginLayout();
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
        const QTextBlockFormat format = block.blockFormat();
        const qreal margins = (format.leftMargin() + format.rightMargin()) * scale;
        extent.word = std::max(extent.word, layout.minimumWidth() + margins + kRoundingPx);
        extent.line = std::max(extent.line, layout.maximumWidth() + margins + kRoundingPx);
    }
    return extent;
}

qreal Sum(const QList<ColumnNeed>& needs, qreal ColumnNeed::*member) {
    qreal sum = 0;
    for (const ColumnNeed& need : needs) {
        sum += need.*member;
    }
    return sum;
}

void CopyCell(const QTextTableCell& from, QTextTableCell to) {
    QTextCursor source = from.firstCursorPosition();
    const QTextBlockFormat paragraph = source.blockFormat();
    source.setPosition(from.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QTextCursor target = to.firstCursorPosition();
    target.setBlockFormat(paragraph);
    target.insertFragment(source.selection());
    to.setFormat(from.format());
}

}  // namespace

void FitColumns(QTextTable* table, qreal width) {
    QTextDocument* doc = table->document();
    QPaintDevice* device = doc->documentLayout()->paintDevice();
    const qreal scale = device ? device->logicalDpiY() / 96.0 : 1.0;
    const QTextTableFormat format = table->format();
    const int columns = table->columns();
    const qreal padding = 2 * format.cellPadding() * scale;
    QList<ColumnNeed> needs(columns);
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < columns; ++column) {
            const TextExtent text =
                MeasureCell(table->cellAt(row, column), doc->defaultFont(), device, scale);
            ColumnNeed& need = needs[column];
            need.word = std::max(need.word, text.word + padding);
            need.line = std::max(need.line, text.line + padding);
            if (row < format.headerRowCount()) {
                need.headerWord = std::max(need.headerWord, text.word + padding);
            }
        }
    }
    // Every column has a border on each side, the table one around them all.
    const qreal available = (width - (2 * columns + 2) * format.border() -
                             (columns + 1) * format.cellSpacing() - 2 * format.padding()) *
                            scale;
    if (Sum(needs, &ColumnNeed::line) <= available) {
        return;
    }
    qreal ColumnNeed::*least = &ColumnNeed::word;
    if (Sum(needs, least) > available) {
        least = &ColumnNeed::headerWord;
        if (Sum(needs, least) > available) {
            return;  // nothing can keep the words whole: Qt breaks them where it must
        }
    }
    // What is left beyond the words goes in equal shares to the columns whose text would still
    // wrap, none getting more than it can fill: short columns stay on one line and the long ones
    // take the wrapping, as Qt shares out a table's width itself. Each round either fills a
    // column or gives away all that is left.
    QList<qreal> widths;
    for (const ColumnNeed& need : needs) {
        widths.append(need.*least);
    }
    qreal spare = available - Sum(needs, least);
    while (spare > 0.5) {
        QList<qsizetype> wrapping;
        for (qsizetype column = 0; column < columns; ++column) {
            if (widths[column] < needs[column].line) {
                wrapping.append(column);
            }
        }
        if (wrapping.isEmpty()) {
            break;
        }
        const qreal share = spare / wrapping.size();
        for (const qsizetype column : wrapping) {
            const qreal grown = std::min(share, needs[column].line - widths[column]);
            widths[column] += grown;
            spare -= grown;
        }
    }
    QList<QTextLength> lengths;
    for (const qreal dots : widths) {
        lengths.append(QTextLength(QTextLength::FixedLength, dots / scale));
    }
    QTextTableFormat fitted = format;
    fitted.setColumnWidthConstraints(lengths);
    table->setFormat(fitted);
}

QTextTable* SplitTable(QTextTable* table, int row) {
    const int columns = table->columns();
    const int moved = table->rows() - row;
    const int headers = std::min(table->format().headerRowCount(), row);
    QTextTableFormat format = table->format();
    format.setHeaderRowCount(headers);
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor cursor(table->document());
    cursor.beginEditBlock();
    // Just after the table's end: the new table follows it with nothing in between.
    cursor.setPosition(table->lastPosition() + 1);
    QTextTable* rest = cursor.insertTable(headers + moved, columns, format);
    for (int to = 0; to < headers + moved; ++to) {
        const int from = to < headers ? to : row + to - headers;
        for (int column = 0; column < columns; ++column) {
            CopyCell(table->cellAt(from, column), rest->cellAt(to, column));
        }
    }
    table->removeRows(row, moved);
    cursor.endEditBlock();
    return rest;
}

}  // namespace tarvix
