#pragma once

#include <string>
#include <string_view>

namespace tarvix {

// A string typed by the student as one byte directive per character, "\t\tBYTE\t%3.3X\r\n" (the
// character's 8-bit code, upper-case, at least three digits), and "\t\tBYTE\t00\r\n" for the
// terminating zero when asked. The window's editor and the page insert the same block.
std::string ByteDirectiveBlock(std::string_view latin1, bool terminator);

}  // namespace tarvix
