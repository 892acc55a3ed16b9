/*
 * Splits one source line into tokens, stopping at its end or at a ';' comment, and reports the
 * first lexical error. A Lexer walks the line with the one position m_pos: Run skips blanks and
 * calls Next for each token, and Next dispatches on the first byte to the number, character and
 * text readers. Each reader either moves m_pos past its token and returns an empty string, or
 * returns a message. Quoted and PrintableText shape source text for these messages.
 */
#include "assembler/source_lexer.h"

#include "core/hex_text.h"

namespace tarvix {

namespace {

bool IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsWordByte(unsigned char c) {
    return IsLetter(c) || IsDigit(c);
}

// Control bytes and DEL are shown by their hex code, so a message never carries them raw.
std::string DescribeByte(unsigned char c) {
    if (c < 0x20 || c == 0x7F) {
        return "con codice " + HexDigits(c, 2);
    }
    return "'" + std::string(1, static_cast<char>(c)) + "'";
}

constexpr std::int64_t kLargestNumber = 0xFFFF;

class Lexer {
public:
    explicit Lexer(std::string_view line) : m_line(line) {}

    LexedLine Run() {
        LexedLine out;
        // The End token is pushed even after an error, at the offset where lexing stopped; tokens
        // read before the error are kept.
        while (out.error.empty()) {
            SkipBlanks();
            if (m_pos >= m_line.size() || m_line[m_pos] == ';') {
                break;
            }
            Token token;
            token.begin = m_pos;
            out.error = Next(token);
            if (!out.error.empty()) {
                break;
            }
            token.end = m_pos;
            out.tokens.push_back(std::move(token));
        }
        Token end;
        end.begin = end.end = m_pos;
        out.tokens.push_back(end);
        return out;
    }

private:
    // Past the end this returns 0, which no classifier accepts, so one-byte lookahead needs no
    // bounds check.
    unsigned char At(std::size_t i) const {
        return i < m_line.size() ? static_cast<unsigned char>(m_line[i]) : 0;
    }
    bool Has(std::size_t i) const { return i < m_line.size(); }

    void SkipBlanks() {
        while (Has(m_pos) && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t')) {
            ++m_pos;
        }
    }

    std::size_t WordEnd(std::size_t from) const {
        while (Has(from) && IsWordByte(At(from))) {
            ++from;
        }
        return from;
    }

    std::string Next(Token& token) {
        const unsigned char c = At(m_pos);
        // A name starts with a letter or '_' and a number with a digit, so hex FF has to be
        // written 0FF or it reads as a name.
        if (IsLetter(c)) {
            token.kind = TokenKind::Name;
            m_pos = WordEnd(m_pos);
            return {};
        }
        if (IsDigit(c)) {
            return HexNumber(token);
        }
        switch (c) {
            case '#':
                return DecimalNumber(token);
            case '\'':
                return CharacterLiteral(token);
            case '"':
                return TextLiteral(token);
            case '$':
                // '$' followed by a letter, digit or '_' is taken as a $-prefixed hex number and
                // rejected; a lone '$' stands for the statement's address.
                if (IsWordByte(At(m_pos + 1))) {
                    const std::size_t end = WordEnd(m_pos + 1);
                    return "numero non valido " + Quoted(m_line.substr(m_pos, end - m_pos)) +
                           ": i numeri esadecimali si scrivono senza '$', come 0FF";
                }
                token.kind = TokenKind::Dollar;
                break;
            case '+':
                token.kind = TokenKind::Plus;
                break;
            case '-':
                token.kind = TokenKind::Minus;
                break;
            case ',':
                token.kind = TokenKind::Comma;
                break;
            case ':':
                token.kind = TokenKind::Colon;
                break;
            case '(':
                token.kind = TokenKind::LeftParen;
                break;
            case ')':
                token.kind = TokenKind::RightParen;
                break;
            default:
                return "carattere non previsto " + DescribeByte(c);
        }
        ++m_pos;
        return {};
    }

    std::string HexNumber(Token& token) {
        const std::size_t end = WordEnd(m_pos);
        const std::string_view text = m_line.substr(m_pos, end - m_pos);
        std::int64_t value = 0;
        // Every byte up to the word's end must be a hex digit, so 1G2 fails on G and a suffix such
        // as 12H fails on H.
        for (char digit : text) {
            const int v = HexDigitValue(digit);
            if (v < 0) {
                return "numero non valido " + Quoted(text) +
                       ": un numero esadecimale ha solo le cifre 0-9 e A-F e comincia con 0-9, "
                       "come 0FF (in decimale: #255)";
            }
            value = value * 16 + v;
            // Checked after each digit, so value never grows past 16 bits: 10000 reaches 65536 at
            // its fifth digit and fails, while 00FFFF stays at 65535.
            if (value > kLargestNumber) {
                return "numero " + Quoted(text) + " troppo grande: al massimo 0FFFF";
            }
        }
        token.kind = TokenKind::Number;
        token.value = value;
        m_pos = end;
        return {};
    }

    std::string DecimalNumber(Token& token) {
        const std::size_t end = WordEnd(m_pos + 1);
        const std::string_view text = m_line.substr(m_pos, end - m_pos);
        if (end == m_pos + 1) {
            return "dopo '#' ci vogliono cifre decimali, come #65";
        }
        std::int64_t value = 0;
        // The word can hold letters, as in #12A, which fail here instead of splitting into a
        // number and a name.
        for (char digit : text.substr(1)) {
            if (!IsDigit(static_cast<unsigned char>(digit))) {
                return "numero decimale non valido " + Quoted(text) + ": dopo '#' solo cifre 0-9";
            }
            value = value * 10 + (digit - '0');
            if (value > kLargestNumber) {
                return "numero " + Quoted(text) + " troppo grande: al massimo #65535";
            }
        }
        token.kind = TokenKind::Number;
        token.value = value;
        m_pos = end;
        return {};
    }

    std::string CharacterLiteral(Token& token) {
        if (!Has(m_pos + 1)) {
            return "carattere tra apici non chiuso: si scrive come 'A'";
        }
        const unsigned char c = At(m_pos + 1);
        const bool closedAfterOne = At(m_pos + 2) == '\'';
        std::size_t length = 3;
        // 'x' gives x with length 3; both '''' (length 4) and ''' (length 3) give the quote; ''
        // followed by anything else is empty. When the byte after x is not a quote, the message
        // depends on whether a quote appears later in the line.
        if (c == '\'' && closedAfterOne && At(m_pos + 3) == '\'') {
            length = 4;  // '''' as well as ''' is the quote itself
        } else if (c == '\'' && !closedAfterOne) {
            return "carattere vuoto '': tra gli apici va un carattere, come 'A'";
        } else if (!closedAfterOne) {
            if (m_line.find('\'', m_pos + 2) == std::string_view::npos) {
                return "carattere tra apici non chiuso: si scrive come 'A'";
            }
            return "tra apici singoli va un solo carattere; un testo si scrive con STRING "
                   "\"...\"";
        }
        token.kind = TokenKind::Character;
        token.value = c;
        m_pos += length;
        return {};
    }

    std::string TextLiteral(Token& token) {
        std::size_t i = m_pos + 1;
        while (true) {
            if (!Has(i)) {
                return "testo tra virgolette non chiuso: manca il '\"' finale";
            }
            // A doubled quote inside the text is one quote and does not end it: "a""b" yields the
            // bytes a"b.
            if (m_line[i] == '"') {
                if (Has(i + 1) && m_line[i + 1] == '"') {
                    token.bytes.push_back('"');
                    i += 2;
                    continue;
                }
                break;
            }
            token.bytes.push_back(m_line[i]);
            ++i;
        }
        token.kind = TokenKind::Text;
        m_pos = i + 1;
        return {};
    }

    std::string_view m_line;
    std::size_t m_pos = 0;
};

}  // namespace

LexedLine LexLine(std::string_view line) {
    return Lexer(line).Run();
}

std::string PrintableText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // Tab is kept, and any other byte below 0x20 or DEL becomes a blank one for one, so
        // offsets do not shift.
        if ((u < 0x20 && c != '\t') || u == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

std::string Quoted(std::string_view text) {
    // A longer text keeps its first kLongestQuote - 3 bytes plus "...", so the part between the
    // quotes is exactly kLongestQuote long: 37 bytes and three dots for 40.
    if (text.size() > kLongestQuote) {
        return "'" + PrintableText(text.substr(0, kLongestQuote - 3)) + "...'";
    }
    return "'" + PrintableText(text) + "'";
}

}  // namespace tarvix
