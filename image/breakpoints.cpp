#include "image/breakpoints.h"

#include <algorithm>
#include <cstdio>

namespace tarvix {

namespace {

std::string WithoutAmpersands(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

}  // namespace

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
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(index));
    return text;
}

std::optional<int> ParseHexInteger(std::string text) {
    text = WithoutAmpersands(std::move(text));
    if (text.empty() || text.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : text) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
        value = value << 4 | digit;
    }
    return static_cast<int>(value);
}

std::string HexConversionError(std::string text) {
    return "'$" + WithoutAmpersands(std::move(text)) + "' is not a valid integer value";
}

}  // namespace tarvix
