#include "image/image_loader.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "image/listing_text.h"

namespace tarvix {

namespace {

// Splits at CR LF, lone LF or lone CR; a line end after the last line starts no further line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    bool Next(std::string_view& line) {
        if (m_pos >= m_text.size()) {
            return false;
        }
        std::size_t end = m_pos;
        while (end < m_text.size() && m_text[end] != '\n' && m_text[end] != '\r') {
            ++end;
        }
        line = m_text.substr(m_pos, end - m_pos);
        m_pos = end;
        if (m_pos < m_text.size()) {
            m_pos += m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n'
                         ? 2
                         : 1;
        }
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Hexadecimal text as the platform's conversion of "$" + field reads it; false when not a number.
bool ParseHex(std::string_view field, unsigned& value) {
    if (field.empty()) {
        return false;
    }
    value = 0;
    for (char c : field) {
        const int digit = HexValue(c);
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

std::string ConversionError(std::string_view field) {
    return "'$" + std::string(field) + "' is not a valid integer value";
}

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
    unsigned start = 0;
    if (!ParseHex(header, start)) {
        return Fail(LoadStatus::BadNumber, ConversionError(header), 1, state, listing);
    }

    listing.BeginReplace();
    std::size_t address = 0;
    std::string_view line;
    while (lines.Next(line)) {
        const int lineNumber = static_cast<int>(address) + 2;
        if (address == kMaxImageBytes) {
            return Fail(LoadStatus::InvalidFile, "File non valido", lineNumber, state, listing);
        }
        const std::string_view field = line.substr(0, 2);
        unsigned byte = 0;
        if (!ParseHex(field, byte)) {
            return Fail(LoadStatus::BadNumber, ConversionError(field), lineNumber, state, listing);
        }
        state.Memory[address] = static_cast<std::uint8_t>(byte);
        listing.AddImageRow(line.size() > 5 ? line.substr(5, kMaxListingText) : std::string_view());
        ++address;
    }
    std::fill(state.Memory.begin() + static_cast<std::ptrdiff_t>(address), state.Memory.end(), 0);
    listing.FinishReplace();
    state.PC = static_cast<std::uint16_t>(start);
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
