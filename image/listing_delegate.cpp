/*
 * Paints each listing row by hand: the background, the row text after a left margin, the
 * breakpoint disc in that margin on a breakpoint row, and a dotted frame on the focused row. A
 * breakpoint row takes its background from the current theme, in a selected and an unselected
 * shade, instead of the palette's highlight or base. Row height and margin are fields that
 * SetScale rescales together with the disc, and it then tells the views to ask for sizes again.
 */
#include "image/listing_delegate.h"

#include <QPainter>

#include "resources/theme.h"

namespace tarvix {

ListingDelegate::ListingDelegate(const BreakpointList& breakpoints, QPixmap mark, QObject* parent)
    : QStyledItemDelegate(parent), m_breakpoints(breakpoints), m_mark(std::move(mark)) {}

QColor ListingDelegate::MarkedColor(bool selected) {
    const ThemeColours& theme = CurrentTheme();
    return QColor(selected ? theme.markedSelected : theme.marked);
}

void ListingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool marked = m_breakpoints.IsBreakpoint(index.row());
    const QPalette& palette = option.palette;

    // The save here and the restore at the end keep this row's pen, font and clip from carrying
    // over into the view's other painting.
    painter->save();
    QColor background =
        selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
    if (marked) {
        background = MarkedColor(selected);
    }
    painter->fillRect(option.rect, background);
    // The clip keeps a long row text from spilling into the neighbouring rows.
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    painter->setPen(selected ? palette.color(QPalette::HighlightedText)
                             : palette.color(QPalette::Text));
    // The text starts after the margin on every row, marked or not, so the columns line up from
    // row to row.
    const QRect textRect = option.rect.adjusted(m_markMargin, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    if (marked) {
        const qreal ratio = m_mark.devicePixelRatio();
        // The disc's size in logical pixels centres it: a 24-pixel disc at ratio 2 is 12 high, so
        // in a 15-pixel row its top is (15 - 12) / 2 = 1 below the row's.
        const QSize markSize = (QSizeF(m_mark.size()) / ratio).toSize();
        const int top = option.rect.top() + (option.rect.height() - markSize.height()) / 2;
        painter->drawPixmap(QPoint(option.rect.left(), top), m_mark);
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        QPen pen(painter->pen().color(), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // With a 1-pixel pen a rectangle covers one pixel more than its size, so shrinking by one
        // keeps the frame inside the row.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize ListingDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The width of '0' is used as a character width, so 130 of them at 7 pixels with the 18-pixel
    // margin ask for 928 pixels.
    const int charWidth = option.fontMetrics.horizontalAdvance(QLatin1Char('0'));
    return QSize(m_markMargin + charWidth * 130, m_rowHeight);
}

void ListingDelegate::SetScale(qreal scale, QPixmap mark) {
    // Both values are rounded, so scale 1.5 gives a row of 23 (22.5 rounded) and a margin of 27.
    m_rowHeight = qRound(kRowHeight * scale);
    m_markMargin = qRound(kMarkMargin * scale);
    m_mark = std::move(mark);
    // The invalid index means the size of every row may have changed.
    emit sizeHintChanged(QModelIndex());
}

}  // namespace tarvix
