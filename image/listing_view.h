#pragma once

#include <QItemSelectionModel>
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
    // Exactly one row stays selected: a Ctrl+click on the selected row would otherwise leave
    // none, and the row commands would then act on no row.
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override {
        const QItemSelectionModel::SelectionFlags command =
            QListView::selectionCommand(index, event);
        if (index.isValid() && command.testFlag(QItemSelectionModel::Deselect)) {
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        }
        return command;
    }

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
