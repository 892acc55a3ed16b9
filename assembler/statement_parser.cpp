/*
 * Takes one source line apart into a ParsedLine: labels, then an EQU constant, an operation or a
 * directive, and its operands as registers, (Rb), texts or unevaluated expressions. LineParser
 * lexes the line and collects the leading NAME: pairs; ParseStatement then decides what the
 * statement is, and ParseOperands splits the rest at commas, asks ExpectedKinds how many operands
 * of which kinds are due and parses each piece. The first fault stops the parse and is stored in
 * m_out.error. Views in the result point into the text, which must outlive it.
 */
#include "assembler/statement_parser.h"

#include <algorithm>
#include <utility>

#include "assembler/source_lexer.h"

namespace tarvix {

namespace {

// A token that can close an operand directly followed by one that can open one points to a missing
// comma.
bool EndsOperand(TokenKind k) {
    return k == TokenKind::Name || k == TokenKind::Number || k == TokenKind::Character ||
           k == TokenKind::Text || k == TokenKind::Dollar || k == TokenKind::RightParen;
}

bool StartsOperand(TokenKind k) {
    return k == TokenKind::Name || k == TokenKind::Number || k == TokenKind::Character ||
           k == TokenKind::Text || k == TokenKind::Dollar || k == TokenKind::LeftParen;
}

class LineParser {
public:
    LineParser(std::string_view text, ParsedLine& out) : m_text(text), m_out(out) {}

    void Run() {
        LexedLine lexed = LexLine(m_text);
        m_tokens = std::move(lexed.tokens);
        std::size_t i = 0;
        // i + 1 is always in range: the token list ends with End, so a Name is never its last
        // token.
        while (m_tokens[i].kind == TokenKind::Name && m_tokens[i + 1].kind == TokenKind::Colon) {
            // labelsBegin comes from the first label only, while labelsEnd moves to each colon, so
            // for A: B: the span runs from A through the second ':'.
            if (i == 0) {
                m_out.labelsBegin = m_tokens[i].begin;
            }
            m_out.labelsEnd = m_tokens[i + 1].end;
            m_out.labels.push_back(Spell(m_tokens[i]));
            i += 2;
        }
        // The labels are collected before the lexer's error is checked; nothing after them is
        // parsed.
        if (!lexed.error.empty()) {
            m_out.error = std::move(lexed.error);
            return;
        }
        ParseStatement(i);
    }

private:
    std::string_view Spell(const Token& t) const { return m_text.substr(t.begin, t.end - t.begin); }
    std::string_view Spell(std::size_t first, std::size_t last) const {
        return m_text.substr(m_tokens[first].begin, m_tokens[last - 1].end - m_tokens[first].begin);
    }

    bool Fail(std::string message) {
        m_out.error = std::move(message);
        return false;
    }

    void ParseStatement(std::size_t i) {
        const Token& first = m_tokens[i];
        if (first.kind == TokenKind::End) {
            return;  // labels only, or nothing
        }
        if (first.kind != TokenKind::Name) {
            Fail("attesa un'etichetta o un'operazione, trovato " + Quoted(Spell(first)));
            return;
        }
        const std::string upper = ToUpper(Spell(first));
        // Safe to read, since first is not End and End always comes last.
        const Token& second = m_tokens[i + 1];
        const bool secondIsEqu = second.kind == TokenKind::Name && ToUpper(Spell(second)) == "EQU";

        // EQU is valid only as NAME EQU value: labels before it, or EQU as the first word, are
        // errors. The constant keeps its name as written.
        if (secondIsEqu || upper == "EQU") {
            if (!m_out.labels.empty()) {
                Fail("una costante si scrive NOME EQU valore, senza ':' e senza etichette davanti");
            } else if (!secondIsEqu) {
                Fail("EQU va scritto dopo il nome della costante: NOME EQU valore");
            } else {
                m_out.directive = Directive::Equ;
                m_out.constantName = Spell(first);
                ParseOperands(i + 2, "EQU", DirectiveUsage(Directive::Equ));
            }
            return;
        }
        // Operations are tried before directives; the direct form stands until ExpectedKinds sees
        // '(' where the indirect operand goes.
        if (const OperationInfo* op = FindOperation(upper)) {
            m_out.operation = op;
            m_out.instruction = op->direct;
            ParseOperands(i + 1, op->name, op->usage);
            return;
        }
        if (const std::optional<Directive> directive = FindDirective(upper)) {
            m_out.directive = directive;
            ParseOperands(i + 1, upper, DirectiveUsage(*directive));
            return;
        }
        std::string message = "operazione sconosciuta " + Quoted(Spell(first));
        // A known mnemonic or directive right after an unknown name suggests a label missing its
        // ':'; the example is left out when the name would be shortened in its quote. A lone END
        // gets its own hint.
        if (second.kind == TokenKind::Name) {
            const std::string next = ToUpper(Spell(second));
            if (FindOperation(next) != nullptr || FindDirective(next)) {
                message += "; un'etichetta si scrive con ':' dopo il nome";
                if (Spell(first).size() <= kLongestQuote) {
                    message += ", come " + std::string(Spell(first)) + ":";
                }
            }
        } else if (second.kind == TokenKind::End && upper == "END") {
            message += "; il programma finisce semplicemente con la sua ultima riga";
        }
        Fail(message);
    }

    // The operand kinds the statement expects, given its pieces.
    std::vector<Operand::Kind> ExpectedKinds(
        const std::vector<std::pair<std::size_t, std::size_t>>& pieces) {
        using K = Operand::Kind;
        auto indirect = [&](std::size_t piece) {
            return piece < pieces.size() &&
                   m_tokens[pieces[piece].first].kind == TokenKind::LeftParen;
        };
        // No operation means a directive, since ParseStatement sets one of the two before calling
        // ParseOperands.
        if (m_out.operation == nullptr) {
            switch (*m_out.directive) {
                case Directive::Byte:
                case Directive::Word:
                    // BYTE and WORD take as many values as there are pieces, but at least one, so
                    // a bare BYTE reports that 1 operand is required and 0 were given.
                    return std::vector<K>(std::max<std::size_t>(pieces.size(), 1), K::Value);
                case Directive::String:
                    return {K::Text};
                case Directive::Space:
                case Directive::Org:
                case Directive::Start:
                case Directive::Equ:
                    return {K::Value};
            }
        }
        const OperationInfo& op = *m_out.operation;
        // For operations with an indirect form, a '(' at the start of the operand in
        // indirectOperand's place selects that form, and the expected operands then come from its
        // list with None slots dropped.
        if (op.indirect != nullptr && indirect(op.indirectOperand)) {
            m_out.instruction = op.indirect;
        }
        std::vector<K> kinds;
        kinds.reserve(m_out.instruction->operands.size());
        for (OperandKind kind : m_out.instruction->operands) {
            switch (kind) {
                case OperandKind::None:
                    break;
                case OperandKind::RegisterA:
                case OperandKind::RegisterB:
                    kinds.push_back(K::Register);
                    break;
                case OperandKind::IndirectB:
                    kinds.push_back(K::Indirect);
                    break;
                case OperandKind::Word:
                case OperandKind::Byte:
                case OperandKind::Address:
                case OperandKind::Displacement:
                    kinds.push_back(K::Value);
                    break;
            }
        }
        return kinds;
    }

    bool ParseOperands(std::size_t first, std::string_view name, std::string_view usage) {
        std::size_t end = first;
        while (m_tokens[end].kind != TokenKind::End) {
            ++end;
        }
        // Split at commas: each piece is one operand.
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        // No tokens give no pieces rather than one empty piece; an empty slot between commas or
        // after the last one, as in BYTE 1,,2 or BYTE 1,, fails at once.
        if (first < end) {
            std::size_t begin = first;
            for (std::size_t k = first; k <= end; ++k) {
                if (k == end || m_tokens[k].kind == TokenKind::Comma) {
                    if (k == begin) {
                        return Fail(std::string("manca un operando ") +
                                    (k == end ? "dopo l'ultima ','" : "prima di ','") +
                                    "; si scrive " + std::string(usage));
                    }
                    pieces.emplace_back(begin, k);
                    begin = k + 1;
                }
            }
        }
        const std::vector<Operand::Kind> kinds = ExpectedKinds(pieces);
        const std::string write = "; si scrive " + std::string(usage);
        // The operand count is reported only when no adjacent pair of operand tokens is found.
        if (pieces.size() < kinds.size()) {
            // Two operands with nothing between them, as in LDI 5 R1: a comma was forgotten.
            for (std::size_t k = first; k + 1 < end; ++k) {
                if (EndsOperand(m_tokens[k].kind) && StartsOperand(m_tokens[k + 1].kind)) {
                    return Fail("manca ',' tra " + Quoted(Spell(m_tokens[k])) + " e " +
                                Quoted(Spell(m_tokens[k + 1])) + write);
                }
            }
            return Fail(std::string(name) + " richiede " + std::to_string(kinds.size()) +
                        (kinds.size() == 1 ? " operando" : " operandi") + ", ma ne ha " +
                        std::to_string(pieces.size()) + write);
        }
        // Pieces given to an operation with no operands get a short message without usage.
        if (pieces.size() > kinds.size()) {
            if (kinds.empty()) {
                return Fail(std::string(name) + " non ha operandi");
            }
            return Fail("troppi operandi per " + std::string(name) + " (trovati " +
                        std::to_string(pieces.size()) + ")" + write);
        }
        // Operands are parsed in order and the first failure ends the parse, leaving the later
        // operands at their defaults.
        m_out.operands.resize(kinds.size());
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (!ParseOperand(pieces[k].first, pieces[k].second, kinds[k], write,
                              m_out.operands[k])) {
                return false;
            }
        }
        return true;
    }

    bool IsRegister(std::size_t k, int* number) const {
        return m_tokens[k].kind == TokenKind::Name &&
               IsRegisterName(ToUpper(Spell(m_tokens[k])), number);
    }

    bool ParseOperand(std::size_t first, std::size_t last, Operand::Kind kind,
                      const std::string& write, Operand& out) {
        const std::string_view written = Spell(first, last);
        out.kind = kind;
        switch (kind) {
            case Operand::Kind::Register:
                // A register operand is exactly one Name token that IsRegisterName accepts; the
                // call also stores its number in out.reg.
                if (last - first == 1 && IsRegister(first, &out.reg)) {
                    return true;
                }
                return Fail("atteso un registro R0-R15, trovato " + Quoted(written) + write);
            case Operand::Kind::Indirect:
                // Indirect needs exactly three tokens: '(', a register and ')'; the '(' itself is
                // not checked again here.
                if (last - first == 3 && IsRegister(first + 1, &out.reg) &&
                    m_tokens[first + 2].kind == TokenKind::RightParen) {
                    return true;
                }
                return Fail("atteso un registro tra parentesi, come (R1), trovato " +
                            Quoted(written) + write);
            case Operand::Kind::Text:
                if (last - first == 1 && m_tokens[first].kind == TokenKind::Text) {
                    out.bytes = m_tokens[first].bytes;
                    return true;
                }
                return Fail("atteso un testo tra virgolette, trovato " + Quoted(written) + write);
            case Operand::Kind::Value:
                break;
        }
        // A value cannot start with '(': parentheses hold only a register, in the operations
        // IndirectMnemonics lists.
        if (m_tokens[first].kind == TokenKind::LeftParen) {
            return Fail("tra parentesi va solo un registro, in " + IndirectMnemonics() + ": " +
                        Quoted(written) + write);
        }
        const std::string error = ParseExpression(m_text, m_tokens, first, last, out.expression);
        if (!error.empty()) {
            // A single register name where a value is due gets an extra hint on operand order
            // after the expression's error.
            const bool lone = last - first == 1 && IsRegister(first, nullptr);
            return Fail(error + write + (lone ? " (prima la sorgente, poi la destinazione)" : ""));
        }
        return true;
    }

    std::string_view m_text;
    ParsedLine& m_out;
    std::vector<Token> m_tokens;
};

}  // namespace

// Blank() is true on the result for an empty line and for a line holding only a comment.
ParsedLine ParseSourceLine(std::string_view text) {
    ParsedLine line;
    LineParser(text, line).Run();
    return line;
}

}  // namespace tarvix
