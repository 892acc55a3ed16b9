/*
 * Parses a run of tokens into a flat list of signed terms (numbers, characters, $ and names)
 * joined by + and -, and evaluates that list against a location and a symbol lookup.
 * ParseExpression returns an error message, empty on success, and fills an Expression. Evaluate
 * adds up the terms and stops at the first name without a Known value, reporting its state and
 * spelling. ToUpper and IsRegisterName supply the case-insensitive name rules that the assembler
 * also uses.
 */
#include "assembler/expression.h"

namespace tarvix {

namespace {

bool IsSign(TokenKind kind) {
    return kind == TokenKind::Plus || kind == TokenKind::Minus;
}

std::string TokenText(std::string_view line, const Token& token) {
    return std::string(line.substr(token.begin, token.end - token.begin));
}

std::string Describe(std::string_view line, const Token& token) {
    if (token.kind == TokenKind::End) {
        return "fine riga";
    }
    return Quoted(TokenText(line, token));
}

}  // namespace

// Only ASCII letters change; other bytes pass through.
std::string ToUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Accepts R0 to R15 in two or three characters. R7 and R15 pass, while R16, R01 and R1A are
// ordinary names. number is filled only on success and only when it is non-null.
bool IsRegisterName(std::string_view upperName, int* number) {
    if (upperName.size() < 2 || upperName.size() > 3 || upperName[0] != 'R') {
        return false;
    }
    int value = 0;
    for (char c : upperName.substr(1)) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    // R0..R15 only as written: R01 or R16 are ordinary names.
    if (value > 15 || (upperName.size() == 3 && upperName[1] == '0')) {
        return false;
    }
    if (number != nullptr) {
        *number = value;
    }
    return true;
}

// tokens[last] must exist, such as an end or comma token, because it is read when the range runs
// out. An empty range gives "atteso un valore".
std::string ParseExpression(std::string_view line, const std::vector<Token>& tokens,
                            std::size_t first, std::size_t last, Expression& out) {
    out = Expression{};
    if (first < last) {
        out.text = std::string(
            line.substr(tokens[first].begin, tokens[last - 1].end - tokens[first].begin));
    }
    std::size_t i = first;
    while (true) {
        bool negative = false;
        bool hasSign = false;
        // Runs of signs fold together: "--5" is positive and "+-5" negative.
        while (i < last && IsSign(tokens[i].kind)) {
            negative = negative != (tokens[i].kind == TokenKind::Minus);
            hasSign = true;
            ++i;
        }
        // After the first term, every term needs a sign, so "1 2" fails, quoting "1" as the text
        // before.
        if (!out.terms.empty() && !hasSign) {
            const std::string_view before =
                line.substr(tokens[first].begin, tokens[i - 1].end - tokens[first].begin);
            return "atteso '+', '-' o ',' dopo " + Quoted(before) + ", trovato " +
                   Describe(line, tokens[i]);
        }
        if (i >= last) {
            const Token& at = tokens[last];
            return "atteso un valore, trovato " +
                   (at.kind == TokenKind::Comma ? std::string("','") : Describe(line, at));
        }
        const Token& token = tokens[i];
        Expression::Term term;
        term.negative = negative;
        switch (token.kind) {
            case TokenKind::Number:
            case TokenKind::Character:
                term.value = token.value;
                break;
            case TokenKind::Dollar:
                term.kind = Expression::Term::Kind::Here;
                break;
            case TokenKind::Name: {
                term.kind = Expression::Term::Kind::Name;
                term.spelling = TokenText(line, token);
                term.name = ToUpper(term.spelling);
                if (IsRegisterName(term.name)) {
                    return "atteso un valore, trovato il registro " + TokenText(line, token);
                }
                break;
            }
            case TokenKind::Text:
                if (token.bytes.size() == 1) {
                    return "un carattere singolo si scrive tra apici singoli, come 'A'";
                }
                return "un testo tra virgolette non si usa come valore; i testi vanno in una "
                       "direttiva "
                       "STRING";
            default:
                return "atteso un valore, trovato " + Describe(line, token);
        }
        out.terms.push_back(std::move(term));
        ++i;
        // Returns success right after a term that ends the range. Otherwise the loop goes round
        // and requires a sign.
        if (i >= last) {
            return {};
        }
    }
}

// For example, A+2-$ with A = 10 and here = 4 gives 8. An unresolved name leaves value as the
// partial sum of the terms before it.
Evaluation Evaluate(const Expression& expression, std::int64_t here, const SymbolLookup& lookup) {
    Evaluation result;
    for (const Expression::Term& term : expression.terms) {
        std::int64_t value = term.value;
        if (term.kind == Expression::Term::Kind::Here) {
            value = here;
        } else if (term.kind == Expression::Term::Kind::Name) {
            const SymbolValue symbol = lookup(term.name);
            if (symbol.state != SymbolState::Known) {
                result.state = symbol.state;
                result.missingName = term.spelling;
                return result;
            }
            value = symbol.value;
        }
        result.value += term.negative ? -value : value;
    }
    return result;
}

}  // namespace tarvix
