#include "image/breakpoints.h"

#include <algorithm>

#include "core/hex_text.h"

namespace tarvix {

bool BreakpointList::IsBreakpoint(int index) const {
    return std::find(m_entries.begin(), m_entries.end(), index) != m_entries.end();
}

void BreakpointList::Toggle(int index) {
    const auto found = std::find(m_entries.begin(), m_entries.end(), index);
    if (found != m_entries.end()) {
        m_entries.erase(found);
    } else {
        m_entries.push_back(index);
    }
}

std::string BookmarkCaption(int index) {
    return FormatHex(static_cast<unsigned>(index), 4);
}

}  // namespace tarvix
