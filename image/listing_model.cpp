/*
 * Exposes a MemoryListing as a Qt list model over one column. It registers itself as the listing's
 * observer for its whole lifetime and turns the listing's notices into dataChanged signals or a
 * model reset. Each row's text is made on request from the listing and from the machine state,
 * both held by reference.
 */
#include "image/listing_model.h"

namespace tarvix {

ListingModel::ListingModel(MemoryListing& listing, const MachineState& state, QObject* parent)
    : QAbstractListModel(parent), m_listing(listing), m_state(state) {
    m_listing.SetObserver(this);
}

ListingModel::~ListingModel() {
    // Unregistering stops the listing from calling into a destroyed model.
    m_listing.SetObserver(nullptr);
}

int ListingModel::rowCount(const QModelIndex& parent) const {
    // A list model has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_listing.RowCount();
}

QVariant ListingModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_listing.RowCount()) {
        return {};
    }
    // The machine's text is 8-bit, one byte a character.
    return QString::fromLatin1(
        m_listing.DisplayText(static_cast<std::uint16_t>(index.row()), m_state));
}

void ListingModel::RowRebuilt(std::uint16_t address) {
    const QModelIndex changed = index(address);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListingModel::RowRangeRebuilt(std::uint16_t first, std::uint16_t last) {
    emit dataChanged(index(first), index(last), {Qt::DisplayRole});
}

void ListingModel::RowsAboutToBeReplaced(int rowsAfter) {
    // Only a change of count needs a reset: 0 to 65536 on a first load, 65536 to 0 on Clear. A new
    // image over an old one keeps 65536 rows.
    m_resetting = rowsAfter != m_listing.RowCount();
    if (m_resetting) {
        beginResetModel();
    }
}

void ListingModel::RowsReplaced() {
    if (m_resetting) {
        m_resetting = false;
        endResetModel();
    } else if (const int rows = m_listing.RowCount(); rows > 0) {
        emit dataChanged(index(0), index(rows - 1), {Qt::DisplayRole});
    }
}

}  // namespace tarvix
