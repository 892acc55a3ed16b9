#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

#include "image/breakpoints.h"

namespace tarvix {

// Draws one listing row: breakpoint colours, the text after an 18-pixel margin and, on a
// breakpoint row, the red disc in that margin.
class ListingDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 15;
    static constexpr int kMarkMargin = 18;

    ListingDelegate(const BreakpointList& breakpoints, QPixmap mark, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QColor MarkedColor(bool selected);

    // Rows and the margin enlarged by scale (1 as built), for the window's zoom; mark is the disc
    // drawn at that size. Rows stay uniform at every scale.
    void SetScale(qreal scale, QPixmap mark);
    int RowHeight() const { return m_rowHeight; }

private:
    const BreakpointList& m_breakpoints;
    QPixmap m_mark;
    int m_rowHeight = kRowHeight;
    int m_markMargin = kMarkMargin;
};

}  // namespace tarvix
