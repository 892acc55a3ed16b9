#pragma once

#include <string_view>
#include <vector>

namespace tarvix {

// What the editor colours in a source line. Characters and strings share a kind: both are quoted
// text to the student.
enum class SourceTokenKind { Operation, Directive, Register, Number, String, Label, Comment };

struct SourceToken {
    SourceTokenKind kind = SourceTokenKind::Comment;
    int start = 0;  // in bytes of the line, one byte a character as the editor's Latin-1 text
    int length = 0;

    bool operator==(const SourceToken&) const = default;
};

// The coloured pieces of one line, in order; uncoloured text (names used as operands, commas,
// signs, anything the assembler would reject) has no token. The assembler's own lexer and tables
// decide what is a number, a string, an operation or a register, so a word the assembler does not
// know stays plain and the typo shows. Lines are independent: no text or comment spans a line
// break.
std::vector<SourceToken> TokenizeSourceLine(std::string_view line);

}  // namespace tarvix
