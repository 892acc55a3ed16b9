#pragma once

#include <QListView>

namespace tarvix {

// The listing's list view. Every row has the same size and a rebuilt row keeps it, so a changed
// row only needs repainting; QListView would lay all 65536 rows out again for each one.
class ListingView : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    }
};

}  // namespace tarvix
