#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvix {

// Text as the machine and the files hold it. The machine's characters are single bytes,
// U+0000-U+00FF; suites and reports are UTF-8.

// Nullopt, with the first character that has no byte in refused, when the text holds a character
// above U+00FF. The text must be valid UTF-8.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8, char32_t& refused);
std::string Latin1ToUtf8(std::string_view latin1);

// Every line end (LF, CR LF or a lone CR) becomes CR LF, as a text box holds line breaks.
std::string ToCrLf(const std::string& text);

// File names as the programs take them from their command line and show them again. On Windows
// those are UTF-8 (the programs' manifest asks for it), which std::filesystem would read in the
// system's code page; elsewhere a name's bytes are the name.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace tarvix
