// Any bytes as an executable image. The loader is checked against a plain reading of the format:
// the same verdict, start address and bytes, the rows it promises, and on failure a cleared
// machine that keeps nothing of the program loaded before.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "image/image_loader.h"
#include "image/listing_text.h"

namespace {

using namespace tarvix;

// Reads a field of hex digits of either case as an unsigned value; an empty field or any other
// character gives nullopt.
std::optional<unsigned> Hex(std::string_view field) {
    if (field.empty()) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : field) {
        // Upper-case A to F are shifted to lower case before the lookup, so "0A" and "0a" both
        // give 10.
        const auto digit = std::string_view("0123456789abcdef")
                               .find(static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
        if (digit == std::string_view::npos) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

// The reference verdict for one input: whether it should load, the start address, and the byte and
// raw text for each address from 0.
struct Expected {
    bool ok = false;
    unsigned start = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string_view> texts;
};

Expected ReadImage(std::string_view text) {
    // Everything from the first NUL on is dropped, as if the image ended there.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    std::vector<std::string_view> lines;
    // CR LF, a lone CR or a lone LF each end a line, and a final break does not add an empty line.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", i), text.size());
        lines.push_back(text.substr(i, end - i));
        i = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    }
    Expected expected;
    // The header must be exactly four hex digits, and at most kMaxImageBytes byte lines may
    // follow. For example "00A0" gives start 0xA0.
    if (lines.empty() || lines[0].size() != 4 || lines.size() - 1 > kMaxImageBytes) {
        return expected;
    }
    const auto start = Hex(lines[0]);
    if (!start) {
        return {};
    }
    for (std::size_t k = 1; k < lines.size(); ++k) {
        // The byte is the first two characters of the line, so a line holding a single hex digit
        // such as "4" still reads as byte 4.
        const auto byte = Hex(lines[k].substr(0, 2));
        if (!byte) {
            return {};
        }
        expected.bytes.push_back(static_cast<std::uint8_t>(*byte));
        // The text starts after the two digits and three more characters, whatever they are, and
        // is cut to 100 characters; a line of five characters or fewer has no text.
        expected.texts.push_back(lines[k].size() > 5 ? lines[k].substr(5, 100)
                                                     : std::string_view());
    }
    expected.ok = true;
    expected.start = *start;
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // These live across inputs, so each load starts over the previous input's leftovers as well as
    // the fills below.
    static auto* state = new MachineState;
    static auto* listing = new MemoryListing;

    // Traces of an earlier program, which a load replaces whole.
    FUZZ_CHECK(LoadImageText("00A0\r\n41 | OLD: BYTE 41\r\n", *state, *listing).Ok());
    // Memory, R3, SP and the input flag are set to known values so the checks can tell what a load
    // clears and what it keeps.
    state->Memory.fill(0x77);
    state->R[3] = 0x3333;
    state->SP = 0x1234;
    state->InputAvailable = true;

    const LoadResult result = LoadImageText(text, *state, *listing);
    const Expected expected = ReadImage(text);

    FUZZ_CHECK(result.Ok() == expected.ok);
    FUZZ_CHECK(!result.message.empty() || result.Ok());
    // Pending input is dropped and R3 and SP are kept, whether the load succeeds or fails.
    FUZZ_CHECK(!state->InputAvailable);
    FUZZ_CHECK(state->R[3] == 0x3333 && state->SP == 0x1234);
    FUZZ_CHECK(listing->RowCount() == MemoryListing::kRows);
    FUZZ_CHECK(state->PC == state->StartAddress);
    // On failure expected.start is 0, so PC must have been reset to 0.
    FUZZ_CHECK(state->PC == expected.start);

    const std::size_t count = expected.bytes.size();
    const auto imageEnd = state->Memory.begin() + static_cast<std::ptrdiff_t>(count);
    // After a failure count is 0, so all memory must be zero, with nothing left of the 0x77 fill
    // or the earlier image.
    FUZZ_CHECK(std::equal(state->Memory.begin(), imageEnd, expected.bytes.begin()));
    FUZZ_CHECK(std::all_of(imageEnd, state->Memory.end(), [](std::uint8_t b) { return b == 0; }));
    for (std::size_t a = 0; a < count; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        FUZZ_CHECK(listing->Kind(address) == RowKind::Image);
        FUZZ_CHECK(listing->ListingText(address) == NormalizeListingText(expected.texts[a]));
        // An image row is its byte columns, two spaces, then the normalised text.
        FUZZ_CHECK(listing->RowText(address, *state) ==
                   FormatByteColumns(address, state->Memory[a]) + "  " +
                       std::string(listing->ListingText(address)));
    }
    // Beyond the image, and everywhere after a failure, no row keeps a text.
    for (const std::size_t a : {count, count + 1, std::size_t{0xA0}, std::size_t{0xFFFF}}) {
        // The probes only count if they are inside memory and at or past the end of the image.
        if (a < MachineState::kMemorySize && a >= count) {
            FUZZ_CHECK(listing->Kind(static_cast<std::uint16_t>(a)) == RowKind::Empty);
        }
    }
    return 0;
}
