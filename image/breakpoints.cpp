/*
 * Keeps the marked rows in a vector in the order they were marked, and copies those that are
 * memory addresses into an AddressSet; Toggle keeps the two in step.
 */
#include "image/breakpoints.h"

#include <algorithm>

#include "core/hex_text.h"

namespace tarvix {

bool BreakpointList::IsBreakpoint(int index) const {
    return std::find(m_entries.begin(), m_entries.end(), index) != m_entries.end();
}

void BreakpointList::Toggle(int index) {
    const auto found = std::find(m_entries.begin(), m_entries.end(), index);
    // Only 0 to 0xFFFF go into the address set; -1, meaning no row, is kept in the vector alone.
    const bool isAddress = index >= 0 && index < 0x10000;
    if (found != m_entries.end()) {
        m_entries.erase(found);
        if (isAddress) {
            m_addresses.Erase(static_cast<std::uint16_t>(index));
        }
    } else {
        m_entries.push_back(index);
        if (isAddress) {
            m_addresses.Insert(static_cast<std::uint16_t>(index));
        }
    }
}

std::string BookmarkCaption(int index) {
    return FormatHex(static_cast<unsigned>(index), 4);
}

}  // namespace tarvix
