#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine_state.h"

namespace tarvix {

// Told when rows change, so that a view repaints what it must and nothing more.
class ListingObserver {
public:
    virtual ~ListingObserver() = default;
    virtual void RowRebuilt(std::uint16_t address) = 0;
    // Rows first..last may have changed (notices held back during a fast run).
    virtual void RowRangeRebuilt(std::uint16_t first, std::uint16_t last) {
        for (int row = first; row <= last; ++row) {
            RowRebuilt(static_cast<std::uint16_t>(row));
        }
    }
    // Before all rows are replaced: rowsAfter is what RowCount() will be once they are.
    virtual void RowsAboutToBeReplaced(int rowsAfter) { (void)rowsAfter; }
    // All rows were replaced at once, or the listing was emptied.
    virtual void RowsReplaced() = 0;
};

enum class RowKind : std::uint8_t {
    Empty,    // no stored text: shown as the byte columns of memory
    Image,    // byte columns, two spaces and the text the image gave
    Rebuilt,  // byte columns only: the program wrote the byte
};

// The 65536 listing rows, row n for memory byte n. Only the image texts are stored; byte columns
// always follow from memory, so a row never shows a stale byte.
class MemoryListing {
public:
    static constexpr int kRows = 0x10000;

    MemoryListing();

    bool HasRows() const { return m_hasRows; }
    int RowCount() const { return m_hasRows ? kRows : 0; }
    RowKind Kind(std::uint16_t address) const { return m_kind[address]; }
    // The text an image row shows after its byte columns (NormalizeListingText of what the image
    // gave); empty for any other row.
    std::string ListingText(std::uint16_t address) const;

    // The row's stored text: empty for an empty row.
    std::string RowText(std::uint16_t address, const MachineState& state) const;
    // What the listing shows: an empty row is drawn as its byte columns.
    std::string DisplayText(std::uint16_t address, const MachineState& state) const;

    // After the machine wrote the byte: the row keeps only its byte columns. Does nothing while the
    // listing holds no rows.
    void RebuildListingRow(std::uint16_t address);
    // A write undone, newest first: once every write since the load is undone the row shows what
    // the image gave again, its text included.
    void RestoreListingRow(std::uint16_t address);
    // While held, rebuilt and restored rows are only noted; releasing tells the observer once of
    // the range they span. A run at full speed writes millions of bytes between two refreshes.
    void HoldNotices() { m_holding = true; }
    void ReleaseNotices();

    // The listing holds no rows at all (start-up, or a closed source).
    void Clear();

    // Replacing all rows: Begin, one AddImageRow per image byte from address 0, then Finish, which
    // makes every further row empty. Abandon instead of Finish leaves every row empty. A row's raw
    // text (at most kMaxListingText characters) is kept as it came and normalised only when the
    // row is shown, so that a load costs no more than a copy of the texts; with rawTextBytes, at
    // least as much as all of them, the copy is made once.
    void BeginReplace(std::size_t rawTextBytes = 0);
    void AddImageRow(std::string_view rawText) {
        if (m_imageRows == kRows) {
            return;
        }
        if (!rawText.empty()) {  // most rows have none: the bytes after an instruction's first
            AppendRawText(rawText);
        }
        ++m_imageRows;
        m_start[m_imageRows] = static_cast<std::uint32_t>(m_texts.size());
    }
    void FinishReplace();
    void AbandonReplace();

    void SetObserver(ListingObserver* observer) { m_observer = observer; }

private:
    void Notify(std::uint16_t address);
    std::string_view RawText(std::uint16_t address) const;
    // Out of line on purpose: inlined into the loader, where a text is known to be at most 100
    // bytes, GCC copied it with rep movsq, which took longer than the rest of the load.
    void AppendRawText(std::string_view rawText);

    bool m_hasRows = false;
    std::vector<RowKind> m_kind;
    // Writes to each row since the load; a row is Rebuilt while its count is above zero.
    std::vector<std::uint32_t> m_writes;
    // Raw texts of the image rows, back to back; row n's runs from m_start[n] to m_start[n + 1].
    std::string m_texts;
    std::vector<std::uint32_t> m_start;
    std::size_t m_imageRows = 0;
    bool m_replacing = false;
    ListingObserver* m_observer = nullptr;
    bool m_holding = false;
    // The rows changed while notices were held: none while first > last.
    int m_heldFirst = kRows;
    int m_heldLast = -1;
};

}  // namespace tarvix
