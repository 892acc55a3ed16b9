#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix {

enum class TokenKind {
    Name,       // a letter or '_', then letters, digits and '_'
    Number,     // hexadecimal, or decimal after '#'
    Character,  // 'A'
    Text,       // "text", with "" for a quote
    Dollar,
    Plus,
    Minus,
    Comma,
    Colon,
    LeftParen,
    RightParen,
    End,  // the end of the line or the start of a comment
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t begin = 0;  // offsets into the line
    std::size_t end = 0;
    std::int64_t value = 0;  // numbers and characters
    std::string bytes;       // the bytes of a text, quotes undone
};

struct LexedLine {
    // Always ends with an End token, also after an error: the tokens before it stay usable, so
    // the labels of a line with a bad character are still defined.
    std::vector<Token> tokens;
    std::string error;
};

LexedLine LexLine(std::string_view line);

// Source bytes safe to show in a message or an image: NUL and the other control bytes but tab
// become blanks, since a NUL ends the text of an image or of the captured output.
std::string PrintableText(std::string_view text);

// A token or operand as a message quotes it: in single quotes, texts longer than kLongestQuote
// shortened, so that a report stays short whatever the lines hold.
constexpr std::size_t kLongestQuote = 40;
std::string Quoted(std::string_view text);

}  // namespace tarvix
