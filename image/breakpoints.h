#pragma once

#include <string>
#include <vector>

#include "core/address_set.h"

namespace tarvix {

// Listing rows where a continuous run stops, in the order they were marked. Row indexes are ints:
// with no row selected the index is -1, which can be toggled like any other and marks no row.
class BreakpointList {
public:
    bool IsBreakpoint(int index) const;
    void Toggle(int index);
    void Clear() {
        m_entries.clear();
        m_addresses.Clear();
    }
    const std::vector<int>& Entries() const { return m_entries; }
    // The marked rows that are memory addresses, for a run that checks every instruction.
    const AddressSet& Addresses() const { return m_addresses; }

private:
    std::vector<int> m_entries;
    AddressSet m_addresses;
};

// A bookmark's caption: the row index as "%4.4x" writes it ("FFFFFFFF" for no row).
std::string BookmarkCaption(int index);

}  // namespace tarvix
