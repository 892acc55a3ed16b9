/*
 * Keeps the 65536 listing rows: a kind and a count of writes for each row, and all image texts
 * stored one after another in a single string with start offsets. A load goes through
 * BeginReplace, then AddImageRow once per image byte, then FinishReplace or AbandonReplace, and
 * these send the observer RowsAboutToBeReplaced and then RowsReplaced. A machine write marks its
 * row Rebuilt, and an undo counts it back. Each of these changes is sent to the observer at once,
 * or, while notices are held, widened into a single range that is sent on release. Row text is
 * built on request from the kind, the raw text and the current memory.
 */
#include "image/memory_listing.h"

#include <algorithm>

#include "image/listing_text.h"

namespace tarvix {

MemoryListing::MemoryListing()
    : m_kind(kRows, RowKind::Empty), m_writes(kRows, 0), m_start(kRows + 1, 0) {}

std::string_view MemoryListing::RawText(std::uint16_t address) const {
    // The offsets only mean something for rows below m_imageRows, and the callers ask only for
    // Image rows.
    return std::string_view(m_texts).substr(m_start[address],
                                            m_start[address + 1] - m_start[address]);
}

std::string MemoryListing::ListingText(std::uint16_t address) const {
    if (m_kind[address] != RowKind::Image) {
        return {};
    }
    return NormalizeListingText(RawText(address));
}

std::string MemoryListing::RowText(std::uint16_t address, const MachineState& state) const {
    switch (m_kind[address]) {
        case RowKind::Empty:
            return {};
        case RowKind::Rebuilt:
            return FormatByteColumns(address, state.Memory[address]);
        case RowKind::Image: {
            const std::string_view raw = RawText(address);
            std::string text;
            // The reserve covers the byte columns, two blanks, the label field and the raw text,
            // which normalising never makes longer than the field plus itself.
            text.reserve(kByteColumnsWidth + 2 + kLabelFieldWidth + raw.size());
            // The string is sized first so that the columns can be written straight into its
            // buffer.
            text.resize(kByteColumnsWidth);
            FormatByteColumnsInto(address, state.Memory[address], text.data());
            text += "  ";
            AppendNormalizedListingText(raw, text);
            return text;
        }
    }
    return {};
}

std::string MemoryListing::DisplayText(std::uint16_t address, const MachineState& state) const {
    // Unlike RowText, which returns nothing for an Empty row, the display shows such a row as its
    // memory byte.
    if (m_kind[address] == RowKind::Empty) {
        return FormatByteColumns(address, state.Memory[address]);
    }
    return RowText(address, state);
}

void MemoryListing::RebuildListingRow(std::uint16_t address) {
    // Before any load there are no rows, and writes are not counted.
    if (!m_hasRows) {
        return;
    }
    m_kind[address] = RowKind::Rebuilt;
    // The count makes RestoreListingRow give the row back only after its last write is undone: two
    // writes and one undo leave it Rebuilt.
    ++m_writes[address];
    Notify(address);
}

void MemoryListing::Notify(std::uint16_t address) {
    if (m_holding) {
        // Held writes at 0x200, 0x100 and 0x180 widen the range to 0x100..0x200.
        m_heldFirst = std::min<int>(m_heldFirst, address);
        m_heldLast = std::max<int>(m_heldLast, address);
    } else if (m_observer != nullptr) {
        m_observer->RowRebuilt(address);
    }
}

void MemoryListing::ReleaseNotices() {
    m_holding = false;
    // A first above the last means nothing changed while held, so nothing is sent.
    if (m_heldFirst <= m_heldLast && m_observer != nullptr) {
        m_observer->RowRangeRebuilt(static_cast<std::uint16_t>(m_heldFirst),
                                    static_cast<std::uint16_t>(m_heldLast));
    }
    m_heldFirst = kRows;
    m_heldLast = -1;
}

void MemoryListing::RestoreListingRow(std::uint16_t address) {
    // A count already at zero means the write was never counted, for instance one made before the
    // load, so the row stays as it is.
    if (!m_hasRows || m_writes[address] == 0 || --m_writes[address] > 0) {
        return;
    }
    // A row goes back to Image only if the loaded image reached it.
    m_kind[address] = address < m_imageRows ? RowKind::Image : RowKind::Empty;
    Notify(address);
}

void MemoryListing::Clear() {
    if (m_observer != nullptr) {
        m_observer->RowsAboutToBeReplaced(0);
    }
    m_hasRows = false;
    m_kind.assign(kRows, RowKind::Empty);
    std::fill(m_writes.begin(), m_writes.end(), 0);
    m_texts.clear();
    m_imageRows = 0;
    if (m_observer != nullptr) {
        m_observer->RowsReplaced();
    }
}

void MemoryListing::BeginReplace(std::size_t rawTextBytes) {
    if (m_observer != nullptr) {
        m_observer->RowsAboutToBeReplaced(kRows);
    }
    m_texts.clear();
    // A large size hint is capped at 65536 rows of at most kMaxListingText characters each.
    m_texts.reserve(std::min(rawTextBytes, std::size_t{kRows} * kMaxListingText));
    m_imageRows = 0;
    // Row 0's text starts at offset 0. Each AddImageRow then sets the end of the row it adds.
    m_start[0] = 0;
    m_replacing = true;
}

void MemoryListing::AppendRawText(std::string_view rawText) {
    m_texts.append(rawText);
}

void MemoryListing::FinishReplace() {
    std::fill(m_kind.begin(), m_kind.begin() + static_cast<std::ptrdiff_t>(m_imageRows),
              RowKind::Image);
    std::fill(m_kind.begin() + static_cast<std::ptrdiff_t>(m_imageRows), m_kind.end(),
              RowKind::Empty);
    // A new image starts with no writes counted on any row.
    std::fill(m_writes.begin(), m_writes.end(), 0);
    m_hasRows = true;
    m_replacing = false;
    if (m_observer != nullptr) {
        m_observer->RowsReplaced();
    }
}

void MemoryListing::AbandonReplace() {
    // Without a BeginReplace before it, the about-to-replace notice is sent here, so that the
    // observer still sees a pair.
    if (!m_replacing && m_observer != nullptr) {
        m_observer->RowsAboutToBeReplaced(kRows);
    }
    // With no image rows left, FinishReplace makes all 65536 rows Empty while RowCount stays
    // 65536.
    m_imageRows = 0;
    m_texts.clear();
    FinishReplace();
}

}  // namespace tarvix
