#pragma once

#include <QListView>

namespace tarvix {

// The listing's list view. Every row has the same size and a rebuilt row keeps it, so a changed
// row only needs repainting; QListView would lay all 65536 rows out again for each one. A range
// of rows (a new image over the old) repaints what is in view: the base class would first work
// out the rectangle of every row in the range.
class ListingView : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override {
        if (topLeft == bottomRight) {
            QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        } else {
            viewport()->update();
        }
    }
};

}  // namespace tarvix
