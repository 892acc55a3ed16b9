// Any bytes as assembly source. The assembler must always answer with errors or an image, keep
// its promises about both, and the image it would write must load back into exactly the bytes,
// start address and listing texts it assembled.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "image/image_loader.h"
#include "image/listing_text.h"
#include "assembler/assembler.h"
#include "assembler/image_writer.h"

namespace {

using namespace tarvix;

// Text that would end a line or the whole text of an image or of the captured output.
bool BreaksALine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::size_t LineCount(std::string_view source) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < source.size();) {
        const std::size_t end = std::min(source.find_first_of("\r\n", i), source.size());
        ++lines;
        i = source.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const AssemblyResult result = AssembleSource(source);

    FUZZ_CHECK(result.Ok() == (result.errorCount == 0));
    FUZZ_CHECK(result.errors.size() == std::min(result.errorCount, kMaxReportedErrors));
    const std::size_t lines = LineCount(source);
    std::size_t previousLine = 0;
    for (const AssemblyError& error : result.errors) {
        FUZZ_CHECK(error.line >= 1 && error.line <= lines);
        FUZZ_CHECK(error.line > previousLine);  // one error a line, in source order
        previousLine = error.line;
        FUZZ_CHECK(!error.message.empty() && !BreaksALine(error.message));
        FUZZ_CHECK(error.sourceText.size() <= kMaxImageTextLength);
        FUZZ_CHECK(!BreaksALine(error.sourceText));
    }

    if (!result.Ok()) {
        FUZZ_CHECK(result.bytes.empty() && result.texts.empty() && result.startAddress == 0);
        // The window tells a failure by an output longer than 36 characters.
        FUZZ_CHECK(FormatErrorReport(result).size() > 36);
        return 0;
    }
    FUZZ_CHECK(FormatSuccessLine(result).size() + 2 <= 36);
    FUZZ_CHECK(result.bytes.size() <= kMaxProgramBytes);
    FUZZ_CHECK(result.texts.size() == result.bytes.size());
    for (const std::string& text : result.texts) {
        FUZZ_CHECK(text.size() <= kMaxImageTextLength && !BreaksALine(text));
    }

    static auto* state = new MachineState;
    static auto* listing = new MemoryListing;
    const LoadResult loaded = LoadImageText(FormatImage(result), *state, *listing);
    FUZZ_CHECK(loaded.Ok());
    FUZZ_CHECK(state->PC == result.startAddress);
    FUZZ_CHECK(std::equal(result.bytes.begin(), result.bytes.end(), state->Memory.begin()));
    FUZZ_CHECK(std::all_of(state->Memory.begin() + static_cast<std::ptrdiff_t>(result.bytes.size()),
                           state->Memory.end(), [](std::uint8_t b) { return b == 0; }));
    for (std::size_t a = 0; a < result.bytes.size(); ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        FUZZ_CHECK(listing->Kind(address) == RowKind::Image);
        FUZZ_CHECK(listing->ListingText(address) == NormalizeListingText(result.texts[a]));
    }
    return 0;
}
