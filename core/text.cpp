/*
 * Converts between the machine's one-byte characters and UTF-8, rewrites line ends as CR LF, and
 * turns UTF-8 file names into std::filesystem paths and back. Latin1ToUtf8 writes one or two bytes
 * per character, and Utf8ToLatin1 reads such text back, stopping at the first character above
 * U+00FF. The two path functions choose per platform how a name's bytes reach the path.
 */
#include "core/text.h"

namespace tarvix {

std::optional<std::string> Utf8ToLatin1(std::string_view utf8, char32_t& refused) {
    std::string out;
    // Each input byte yields at most one output byte, so the input's size is always room enough.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // The sequence length comes from the lead byte alone: 0xF0 and above means four bytes,
        // 0xE0 and above three, anything else two.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // 0x7F shifted right by the length keeps only the lead's payload bits: for the lead 0xC3,
        // 0x7F >> 2 is 0x1F, which leaves 0x03.
        char32_t code = lead & (0x7F >> length);
        // The second bound stops the loop at the end of the text, whatever the lead announced.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            // Each following byte adds six bits: after 0xC3, the byte 0xA9 gives 0x03 << 6 | 0x29
            // = 0xE9.
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        // The first code point above 0xFF ends the conversion; the partial output is dropped and
        // refused holds that code point.
        if (code > 0xFF) {
            refused = code;
            return std::nullopt;
        }
        out.push_back(static_cast<char>(code));
        i += length;
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            // A byte from 0x80 to 0xFF becomes two bytes: 0xE9 gives 0xC0 | 0x03 = 0xC3, then 0x80
            // | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | byte >> 6));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

std::string ToCrLf(const std::string& text) {
    std::string out;
    // One extra byte per eight is only a guess at how many CRs get added; the string grows if more
    // are needed.
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // CR followed by LF is a single line end, so the LF is skipped rather than written a
            // second time: "a\r\nb" stays the same and "a\rb" becomes "a\r\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
#ifdef _WIN32
    // Wrapping the bytes in std::u8string makes the path read them as UTF-8 instead of in the
    // system's code page.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(utf8);
#endif
}

std::string Utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    // The path's native bytes come back unchanged.
    return path.string();
#endif
}

}  // namespace tarvix
