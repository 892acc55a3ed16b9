/*
 * Turns each byte of a Latin-1 string into a BYTE directive line with three upper-case hex digits,
 * and can add a zero byte line at the end.
 */
#include "editor/byte_directives.h"

namespace tarvix {

std::string ByteDirectiveBlock(std::string_view latin1, bool terminator) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string block;
    block.reserve(latin1.size() * 11 + 10);
    for (const char c : latin1) {
        const auto code = static_cast<unsigned char>(c);
        block += "\t\tBYTE\t0";
        // A fixed leading 0 and the two nibbles make three digits: 'A', 41, becomes 041.
        block += kHex[code >> 4];
        block += kHex[code & 0xF];
        block += "\r\n";
    }
    if (terminator) {
        block += "\t\tBYTE\t00\r\n";
    }
    return block;
}

}  // namespace tarvix
