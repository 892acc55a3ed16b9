#include "editor/source_tokens.h"

#include <string>

#include "core/instruction_set.h"
#include "assembler/expression.h"
#include "assembler/operations.h"
#include "assembler/source_lexer.h"

namespace tarvix {

namespace {

// A token of the assembler's lexer, in offsets of the whole line. A piece the lexer refused is
// kept as an End piece, so that no label or operation pattern reaches across it.
struct Piece {
    TokenKind kind = TokenKind::End;
    std::size_t begin = 0;
    std::size_t end = 0;
};

bool IsWordByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::size_t SkipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    return at;
}

// Where a piece the lexer refused ends, so that the rest of the line is still coloured: a bad
// number is skipped as a whole word, anything else a byte at a time.
std::size_t RefusedEnd(std::string_view line, std::size_t at) {
    const char c = line[at];
    std::size_t end = at + 1;
    if ((c >= '0' && c <= '9') || c == '#' || c == '$') {
        while (end < line.size() && IsWordByte(line[end])) {
            ++end;
        }
    }
    return end;
}

struct LexedPieces {
    std::vector<Piece> pieces;
    std::size_t commentBegin = std::string_view::npos;
};

// The assembler's lexer, started again after every piece it refuses: a student's half-typed line
// is lexed as far as it goes.
LexedPieces LexPieces(std::string_view line) {
    LexedPieces out;
    std::size_t from = 0;
    while (true) {
        const LexedLine lexed = LexLine(line.substr(from));
        std::size_t after = from;
        for (std::size_t i = 0; i + 1 < lexed.tokens.size(); ++i) {
            const Token& t = lexed.tokens[i];
            out.pieces.push_back({t.kind, from + t.begin, from + t.end});
            after = from + t.end;
        }
        const std::size_t stop = SkipBlanks(line, after);
        if (lexed.error.empty()) {
            if (stop < line.size()) {
                out.commentBegin = stop;  // the lexer stops only at the end or at a ';'
            }
            return out;
        }
        if (stop >= line.size()) {
            return out;  // nothing refused after all
        }
        if (line[stop] == '"') {
            // A text without its closing quote runs to the end of the line, as the assembler
            // reads it: a ';' in it does not start a comment.
            out.pieces.push_back({TokenKind::Text, stop, line.size()});
            return out;
        }
        from = RefusedEnd(line, stop);
        out.pieces.push_back({TokenKind::End, stop, from});
    }
}

class Classifier {
public:
    Classifier(std::string_view line, const std::vector<Piece>& pieces)
        : m_line(line), m_pieces(pieces) {}

    // The statement as the assembler's parser reads it: labels, then the operation, directive or
    // NAME EQU, then operands.
    std::vector<SourceToken> Run() {
        std::size_t i = 0;
        while (Is(i, TokenKind::Name) && Is(i + 1, TokenKind::Colon)) {
            Emit(SourceTokenKind::Label, m_pieces[i].begin, m_pieces[i + 1].end);
            i += 2;
        }
        if (Is(i, TokenKind::Name)) {
            const std::string upper = ToUpper(Spell(i));
            if (Is(i + 1, TokenKind::Name) && ToUpper(Spell(i + 1)) == "EQU") {
                Emit(SourceTokenKind::Label, i);
                Emit(SourceTokenKind::Directive, ++i);
            } else if (FindMnemonic(upper) != nullptr) {
                Emit(SourceTokenKind::Operation, i);
            } else if (FindDirective(upper)) {
                Emit(SourceTokenKind::Directive, i);
            }
            ++i;
        }
        for (; i < m_pieces.size(); ++i) {
            switch (m_pieces[i].kind) {
                case TokenKind::Name:
                    if (IsRegisterName(ToUpper(Spell(i)))) {
                        Emit(SourceTokenKind::Register, i);
                    }
                    break;
                case TokenKind::Number:
                    Emit(SourceTokenKind::Number, i);
                    break;
                case TokenKind::Character:
                case TokenKind::Text:
                    Emit(SourceTokenKind::String, i);
                    break;
                default:
                    break;
            }
        }
        return std::move(m_out);
    }

private:
    bool Is(std::size_t i, TokenKind kind) const {
        return i < m_pieces.size() && m_pieces[i].kind == kind;
    }
    std::string_view Spell(std::size_t i) const {
        return m_line.substr(m_pieces[i].begin, m_pieces[i].end - m_pieces[i].begin);
    }
    void Emit(SourceTokenKind kind, std::size_t begin, std::size_t end) {
        m_out.push_back({kind, static_cast<int>(begin), static_cast<int>(end - begin)});
    }
    void Emit(SourceTokenKind kind, std::size_t i) {
        Emit(kind, m_pieces[i].begin, m_pieces[i].end);
    }

    std::string_view m_line;
    const std::vector<Piece>& m_pieces;
    std::vector<SourceToken> m_out;
};

}  // namespace

std::vector<SourceToken> TokenizeSourceLine(std::string_view line) {
    const LexedPieces lexed = LexPieces(line);
    std::vector<SourceToken> tokens = Classifier(line, lexed.pieces).Run();
    if (lexed.commentBegin != std::string_view::npos) {
        tokens.push_back({SourceTokenKind::Comment, static_cast<int>(lexed.commentBegin),
                          static_cast<int>(line.size() - lexed.commentBegin)});
    }
    return tokens;
}

}  // namespace tarvix
