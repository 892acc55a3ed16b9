// The listing rows. NormalizeListingText is compared with the rule written out step by step; then
// a listing is filled with random rows and put through random writes, rebuilds, reloads and
// clears, and every row it shows must still be its byte columns, read back from memory, followed
// by nothing or by the text of its kind.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "image/listing_text.h"
#include "image/memory_listing.h"

namespace {

using namespace tarvix;

// The normalisation as the listing's rule states it, for a raw text of at most 100 characters.
std::string ReferenceNormalize(const std::string& raw) {
    // A text counts as a label when it does not start with a space and has a colon anywhere. A
    // leading tab is not a space here, so "\tX:" counts as a label.
    const std::size_t colon = raw.find(':');
    const bool label = !raw.empty() && raw[0] != ' ' && colon != std::string::npos;
    std::string collapsed;
    // The '*' start lets a leading blank through; after that a run of blanks, with tabs turned
    // into spaces, shrinks to one space.
    char previous = '*';
    for (char c : raw) {
        c = c == '\t' ? ' ' : c;
        if (c != ' ' || previous != ' ') {
            collapsed += c;
        }
        previous = c;
    }
    if (!label) {
        // A text that is not a label is pushed right by a whole label field.
        return std::string(kLabelFieldWidth, ' ') + collapsed;
    }
    const std::size_t p = colon + 1;
    // A label whose colon ends at or past kLabelFieldWidth gets no padding.
    if (p >= kLabelFieldWidth) {
        return collapsed;
    }
    // The label is padded out to kLabelFieldWidth and the rest is capped at kMaxListingText. For
    // example "A: x" gives "A:", then kLabelFieldWidth - 2 spaces, then " x" with its leading
    // blank kept.
    const std::string rest = p < collapsed.size() ? collapsed.substr(p, kMaxListingText) : "";
    return collapsed.substr(0, p) + std::string(kLabelFieldWidth - p, ' ') + rest;
}

// Builds the expected columns from the byte itself. For byte 0x41 at 0x0010 this gives "0010  41
// 01000001   65  A"; a byte outside 0x20 to 0x7E shows '.'.
void CheckColumns(const std::string& text, std::uint16_t address, std::uint8_t byte) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04X  %02X  ", address, byte);
    std::string columns = expected;
    for (int bit = 7; bit >= 0; --bit) {
        columns += (byte >> bit) & 1 ? '1' : '0';
    }
    std::snprintf(expected, sizeof expected, "  %3d  %c", byte,
                  byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.');
    columns += expected;
    FUZZ_CHECK(columns.size() == kByteColumnsWidth);
    FUZZ_CHECK(text.compare(0, kByteColumnsWidth, columns) == 0);
}

// DisplayText always starts with columns read from current memory. RowText is empty for Empty,
// only the columns for Rebuilt, and the columns, two spaces and the text for Image.
void CheckRow(const MemoryListing& listing, const MachineState& state, std::uint16_t address) {
    const std::uint8_t byte = state.Memory[address];
    const std::string shown = listing.DisplayText(address, state);
    const std::string row = listing.RowText(address, state);
    CheckColumns(shown, address, byte);
    switch (listing.Kind(address)) {
        case RowKind::Empty:
            FUZZ_CHECK(row.empty() && shown.size() == kByteColumnsWidth);
            FUZZ_CHECK(listing.ListingText(address).empty());
            break;
        case RowKind::Rebuilt:
            FUZZ_CHECK(row == shown && row.size() == kByteColumnsWidth);
            break;
        case RowKind::Image:
            FUZZ_CHECK(listing.HasRows());
            FUZZ_CHECK(row == shown);
            FUZZ_CHECK(row.substr(kByteColumnsWidth) ==
                       "  " + std::string(listing.ListingText(address)));
            FUZZ_CHECK(listing.ListingText(address).size() <= kLabelFieldWidth + kMaxListingText);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static auto* state = new MachineState;
    static auto* listing = new MemoryListing;
    // The objects are shared between inputs, so each input starts from zeroed memory and an empty
    // listing.
    state->Memory.fill(0);
    listing->Clear();

    std::vector<std::string> texts;  // what the image rows were given, by address
    // Every address that gets a row or a memory write is checked again after the last step.
    std::vector<bool> touched(MemoryListing::kRows, false);
    while (in.remaining_bytes() > 0) {
        // Each step takes an operation from 0 to 5; 5 falls to the default case, which checks one
        // random row.
        switch (in.ConsumeIntegralInRange(0, 5)) {
            case 0: {  // a new image of random rows
                const std::size_t rows = in.ConsumeIntegralInRange<std::size_t>(0, 300);
                listing->BeginReplace();
                texts.clear();
                for (std::size_t r = 0; r < rows; ++r) {
                    // The raw text is at most kMaxListingText long, so the reference rule applies
                    // to it.
                    texts.push_back(in.ConsumeRandomLengthString(kMaxListingText));
                    FUZZ_CHECK(NormalizeListingText(texts.back()) ==
                               ReferenceNormalize(texts.back()));
                    listing->AddImageRow(texts.back());
                }
                if (in.ConsumeBool()) {
                    listing->FinishReplace();
                } else {
                    // After an abandoned replace texts is empty, so the loop checks nothing and
                    // only address 0 must be Empty.
                    listing->AbandonReplace();
                    texts.clear();
                }
                for (std::size_t r = 0; r < texts.size(); ++r) {
                    const auto address = static_cast<std::uint16_t>(r);
                    FUZZ_CHECK(listing->Kind(address) == RowKind::Image);
                    FUZZ_CHECK(listing->ListingText(address) == ReferenceNormalize(texts[r]));
                    touched[r] = true;
                }
                FUZZ_CHECK(listing->Kind(static_cast<std::uint16_t>(texts.size())) ==
                           RowKind::Empty);
                break;
            }
            case 1: {  // the program writes a byte
                const auto address = in.ConsumeIntegral<std::uint16_t>();
                state->Memory[address] = in.ConsumeIntegral<std::uint8_t>();
                // The rebuilt row becomes Rebuilt only if the listing has rows; a cleared listing
                // leaves it Empty.
                listing->RebuildListingRow(address);
                FUZZ_CHECK(listing->Kind(address) ==
                           (listing->HasRows() ? RowKind::Rebuilt : RowKind::Empty));
                touched[address] = true;
                break;
            }
            case 2:  // the source is closed
                listing->Clear();
                texts.clear();
                // After Clear the listing has no rows, unlike a loaded listing, which has kRows.
                FUZZ_CHECK(listing->RowCount() == 0);
                break;
            case 3: {  // memory changes without a rebuild: the columns still follow it
                const auto address = in.ConsumeIntegral<std::uint16_t>();
                // No rebuild happens here, so the row's kind stays as it was while its columns
                // must follow the new byte.
                state->Memory[address] = in.ConsumeIntegral<std::uint8_t>();
                touched[address] = true;
                break;
            }
            case 4: {  // any raw text, also longer than an image line holds
                const std::string raw = in.ConsumeRandomLengthString(400);
                const std::string normalized = NormalizeListingText(raw);
                // The reference only covers texts up to kMaxListingText; a longer text is only
                // checked to hold no tab.
                if (raw.size() <= kMaxListingText) {
                    FUZZ_CHECK(normalized == ReferenceNormalize(raw));
                }
                FUZZ_CHECK(normalized.find('\t') == std::string::npos);
                break;
            }
            default: {
                const auto address = in.ConsumeIntegral<std::uint16_t>();
                CheckRow(*listing, *state, address);
                break;
            }
        }
    }
    // After the last step, each touched address is checked against the final memory and listing.
    for (std::size_t a = 0; a < touched.size(); ++a) {
        if (touched[a]) {
            CheckRow(*listing, *state, static_cast<std::uint16_t>(a));
        }
    }
    // 0xFFFF, the last address, is always checked, even if no step touched it.
    CheckRow(*listing, *state, 0xFFFF);
    return 0;
}
