#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvix {

// What the student reads about a directive of the assembler, beside its form as the assembler's
// messages write it.
struct DirectiveHelp {
    std::string_view name;  // upper case
    std::string_view help;
    std::string_view example;
};

// Every directive the editor colours, in the order the language chapter lists them.
std::span<const DirectiveHelp> DirectiveHelps();

// The flags column of the instruction table in words: "Z e N secondo il risultato; C e V a 0".
std::string FlagsText(std::string_view flags);

// The tooltip of a mnemonic (every form of it: LD has two) or of a directive, in any case;
// empty for any other word. Plain UTF-8 text, a line for each item, a blank line between forms.
std::string HelpText(std::string_view name);

// The tooltip for the character at column (0-based, a byte a character as the editor's Latin-1
// text) of a source line: the help of the operation or directive written there, and nothing over
// a label, a register, a number, a string, a comment or a word the assembler does not know.
std::string HelpAt(std::string_view line, int column);

// The manual's reference card, Markdown, made from the same texts as the tooltips. The printed
// card leaves the examples out, so that it fits on two pages.
enum class CardForm { Manual, Printed };
std::string ReferenceCardMarkdown(CardForm form = CardForm::Manual);

}  // namespace tarvix
