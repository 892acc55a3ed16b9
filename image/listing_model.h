#pragma once

#include <QAbstractListModel>

#include "core/machine_state.h"
#include "image/memory_listing.h"

namespace tarvix {

// The listing as a list model: 65536 rows (or none), each row's text made when it is asked for,
// so only the rows in view cost anything.
class ListingModel : public QAbstractListModel, public ListingObserver {
    Q_OBJECT

public:
    ListingModel(MemoryListing& listing, const MachineState& state, QObject* parent = nullptr);
    ~ListingModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void RowRebuilt(std::uint16_t address) override;
    void RowRangeRebuilt(std::uint16_t first, std::uint16_t last) override;
    void RowsAboutToBeReplaced(int rowsAfter) override;
    void RowsReplaced() override;

private:
    // A replacement that keeps the number of rows changes only their data: the view repaints
    // instead of laying 65536 rows out again, which a reset would make it do.
    bool m_resetting = false;
    MemoryListing& m_listing;
    const MachineState& m_state;
};

}  // namespace tarvix
