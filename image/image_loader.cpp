#include "image/image_loader.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <system_error>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "core/hex_text.h"
#include "image/listing_text.h"

namespace tarvix {

namespace {

// The first CR or LF in [from, end), or end. Sixteen bytes at a time where the host has SSE2 (every
// x86-64): a line costs a compare or two instead of a call per kind of line end, which is what
// keeps a load near the cost of a plain memchr split.
const char* FindLineEnd(const char* from, const char* end) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int ends =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (ends != 0) {
            return from + std::countr_zero(static_cast<unsigned>(ends));
        }
    }
#endif
    while (from != end && *from != '\r' && *from != '\n') {
        ++from;
    }
    return from;
}

// Splits at CR LF, lone LF or lone CR; a line end after the last line starts no further line.
class LineReader {
public:
    explicit LineReader(std::string_view text)
        : m_pos(text.data()), m_end(text.data() + text.size()) {}

    bool Next(std::string_view& line) {
        if (m_pos == m_end) {
            return false;
        }
        const char* stop = FindLineEnd(m_pos, m_end);
        line = std::string_view(m_pos, static_cast<std::size_t>(stop - m_pos));
        m_pos = stop;
        if (m_pos != m_end) {
            m_pos += *m_pos == '\r' && m_pos + 1 != m_end && m_pos[1] == '\n' ? 2 : 1;
        }
        return true;
    }

private:
    const char* m_pos;
    const char* m_end;
};

LoadResult Fail(LoadStatus status, std::string message, int line, MachineState& state,
                MemoryListing& listing) {
    std::fill(state.Memory.begin(), state.Memory.end(), 0);
    state.PC = 0;
    state.StartAddress = 0;
    listing.AbandonReplace();
    return LoadResult{status, std::move(message), line};
}

}  // namespace

LoadResult LoadImageText(std::string_view text, MachineState& state, MemoryListing& listing) {
    state.InputAvailable = false;
    text = text.substr(0, text.find('\0'));

    LineReader lines(text);
    std::string_view header;
    if (!lines.Next(header) || header.size() != 4) {
        return Fail(LoadStatus::InvalidFile, "File non valido", 0, state, listing);
    }
    // The header is one to four hexadecimal digits, a byte field one or two, nothing else; a
    // field that is not a number is quoted as it stands.
    const std::optional<std::uint32_t> start = ParseHexField<4>(header);
    if (!start) {
        return Fail(LoadStatus::BadNumber, InvalidIntegerMessage(header), 1, state, listing);
    }

    listing.BeginReplace(text.size());
    std::size_t address = 0;
    std::string_view line;
    while (lines.Next(line)) {
        const int lineNumber = static_cast<int>(address) + 2;
        if (address == kMaxImageBytes) {
            return Fail(LoadStatus::InvalidFile, "File non valido", lineNumber, state, listing);
        }
        const std::string_view field = line.substr(0, 2);
        const std::optional<std::uint32_t> byte = ParseHexField<2>(field);
        if (!byte) {
            return Fail(LoadStatus::BadNumber, InvalidIntegerMessage(field), lineNumber, state,
                        listing);
        }
        state.Memory[address] = static_cast<std::uint8_t>(*byte);
        listing.AddImageRow(line.size() > 5 ? line.substr(5, kMaxListingText) : std::string_view());
        ++address;
    }
    std::fill(state.Memory.begin() + static_cast<std::ptrdiff_t>(address), state.Memory.end(), 0);
    listing.FinishReplace();
    state.PC = static_cast<std::uint16_t>(*start);
    state.StartAddress = state.PC;
    return LoadResult{};
}

bool ReadFileBytes(const std::filesystem::path& path, std::string& text) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return false;
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return false;
    }
    const std::streamoff size = file.tellg();
    if (size < 0) {
        return false;
    }
    text.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    return static_cast<bool>(file.read(text.data(), size));
}

LoadResult LoadExecutableImage(const std::filesystem::path& path, MachineState& state,
                               MemoryListing& listing) {
    std::error_code error;
    std::string text;
    if (!std::filesystem::exists(path, error)) {
        state.InputAvailable = false;
        return Fail(LoadStatus::InvalidFile, "File non valido", 0, state, listing);
    }
    if (!ReadFileBytes(path, text)) {
        state.InputAvailable = false;
        return Fail(LoadStatus::CannotOpen, "Cannot open file " + path.string(), 0, state, listing);
    }
    return LoadImageText(text, state, listing);
}

}  // namespace tarvix
