#include "image/listing_labels.h"

#include <string_view>

#include "core/hex_text.h"
#include "image/listing_text.h"

namespace tarvix {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The name before the first ':' when nothing but a word comes before it; empty otherwise (an
// instruction, a comment, a ':' inside a string).
std::string_view LabelOf(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) {
        ++begin;
    }
    std::size_t end = begin;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != ':' && text[end] != ';' &&
           text[end] != '\'' && text[end] != '"') {
        ++end;
    }
    std::size_t colon = end;
    while (colon < text.size() && IsBlank(text[colon])) {
        ++colon;
    }
    if (end == begin || colon >= text.size() || text[colon] != ':') {
        return {};
    }
    const char first = text[begin];
    if (first >= '0' && first <= '9') {
        return {};
    }
    return text.substr(begin, end - begin);
}

}  // namespace

std::vector<ProgramLabel> ListingLabels(const MemoryListing& listing) {
    std::vector<ProgramLabel> labels;
    for (int row = 0; row < listing.RowCount(); ++row) {
        const auto address = static_cast<std::uint16_t>(row);
        if (listing.Kind(address) != RowKind::Image) {
            continue;
        }
        // The labels of label-only lines above the row come first, as the assembler hands them
        // on: each names this address.
        const std::string text = listing.ListingText(address);
        std::string_view rest = text;
        for (std::string_view name = LabelOf(rest); !name.empty(); name = LabelOf(rest)) {
            labels.push_back({std::string(name), address});
            rest.remove_prefix(rest.find(':', static_cast<std::size_t>(name.data() - rest.data())) +
                               1);
        }
    }
    return labels;
}

std::array<std::string, kValueColumns> LabelValueTexts(const MachineState& state,
                                                       std::uint16_t address) {
    const std::uint8_t byte = state.Memory[address];
    const std::uint16_t word = state.ReadWord(address);
    return {HexDigits(byte, 2), std::to_string(byte), std::string(1, ByteToAsciiChar(byte)),
            HexDigits(word, 4), std::to_string(word)};
}

}  // namespace tarvix
