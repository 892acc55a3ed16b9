/*
 * Builds the fixed-width pieces of a listing row: the byte columns made from an address and a
 * byte, and the normalised source text that follows them on image rows. Both have a form that
 * writes into a buffer the caller owns, so that MemoryListing can fill one reserved string in
 * place when a row is drawn.
 */
#include "image/listing_text.h"

#include "core/hex_text.h"

namespace tarvix {

// out needs room for kByteColumnsWidth characters; nothing is NUL-terminated.
void FormatByteColumnsInto(std::uint16_t address, std::uint8_t byte, char* out) {
    WriteHexDigits(address, 4, out);
    out[4] = out[5] = ' ';
    WriteHexDigits(byte, 2, out + 6);
    out[8] = out[9] = ' ';
    ByteToBinary(byte).copy(out + 10, 8);
    out[18] = out[19] = ' ';
    // The decimal is right-aligned with blanks in place of leading zeros: 7 gives "  7", 42 gives
    // " 42", 200 gives "200".
    out[20] = byte >= 100 ? static_cast<char>('0' + byte / 100) : ' ';
    out[21] = byte >= 10 ? static_cast<char>('0' + byte / 10 % 10) : ' ';
    out[22] = static_cast<char>('0' + byte % 10);
    out[23] = out[24] = ' ';
    out[25] = ByteToAsciiChar(byte);
}

std::string FormatByteColumns(std::uint16_t address, std::uint8_t byte) {
    std::string text(kByteColumnsWidth, ' ');
    FormatByteColumnsInto(address, byte, text.data());
    return text;
}

std::string ByteToBinary(std::uint8_t byte) {
    std::string text(8, '0');
    for (int bit = 0; bit < 8; ++bit) {
        // Bit 7 goes first, so 0x05 gives "00000101".
        if ((byte >> (7 - bit)) & 1) {
            text[bit] = '1';
        }
    }
    return text;
}

char ByteToAsciiChar(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
}

void AppendNormalizedListingText(std::string_view raw, std::string& out) {
    const std::size_t colon = raw.find(':');
    // A label needs a text that starts with a non-blank and holds a colon somewhere in it.
    const bool hasLabel = !raw.empty() && raw.front() != ' ' && colon != std::string_view::npos;

    if (!hasLabel) {
        out.append(kLabelFieldWidth, ' ');
    }
    const std::size_t collapsedStart = out.size();
    // Starting from a non-blank keeps one leading blank, and a run of blanks or tabs becomes a
    // single blank.
    char previous = '*';
    for (char c : raw) {
        if (c == '\t') {
            c = ' ';
        }
        if (c != ' ' || previous != ' ') {
            out.push_back(c);
        }
        previous = c;
    }
    if (!hasLabel) {
        return;
    }
    // Pad the label and its colon to the field; p counts from 1 in the raw text.
    const std::size_t p = colon + 1;
    // A label whose colon falls at raw position 13 or later gets no padding.
    if (p >= kLabelFieldWidth) {
        return;
    }
    const std::size_t collapsedLength = out.size() - collapsedStart;
    // For "LOOP: ADD", p is 5, so 8 blanks go in after "LOOP:" and " ADD" starts just past the
    // 13-character field. Collapsing blanks inside the label can make the collapsed text shorter
    // than p, hence the minimum.
    const std::size_t kept = p < collapsedLength ? p : collapsedLength;
    out.insert(collapsedStart + kept, kLabelFieldWidth - p, ' ');
    const std::size_t restStart = collapsedStart + kept + (kLabelFieldWidth - p);
    if (out.size() - restStart > kMaxListingText) {
        out.resize(restStart + kMaxListingText);
    }
}

std::string NormalizeListingText(std::string_view raw) {
    std::string out;
    // Collapsing only shrinks the text and padding adds at most the field, so this reserve is
    // enough.
    out.reserve(kLabelFieldWidth + raw.size());
    AppendNormalizedListingText(raw, out);
    return out;
}

}  // namespace tarvix
