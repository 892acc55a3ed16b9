/*
 * Tests that the help tables behind the editor agree with the assembler and the highlighter.
 * AssembleExample assembles each instruction's and directive's example on its own: it lexes the
 * line and appends an empty label for every later name that is not a register, directive or
 * operation, so the example's own bytes come first and the labels add none. Further tests fix the
 * wording FlagsText gives for flag patterns, how HelpText lays out a mnemonic with several forms,
 * and where along a line HelpAt answers. The last test checks that the reference card stored in
 * the repository matches ReferenceCardMarkdown byte for byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "assembler/assembler.h"
#include "assembler/expression.h"
#include "assembler/operations.h"
#include "assembler/source_lexer.h"
#include "core/instruction_set.h"
#include "editor/instruction_help.h"
#include "editor/source_tokens.h"

using namespace tarvix;

namespace {

// The example line, then a label for each name it uses after its first word, so that it
// assembles alone; the labels follow it, so the example's bytes come first.
AssemblyResult AssembleExample(std::string_view example) {
    // The example is indented like an instruction line, while the labels appended below start at
    // column 0.
    std::string source = "        " + std::string(example) + "\n";
    const LexedLine lexed = LexLine(example);
    EXPECT_TRUE(lexed.error.empty()) << example;
    // Index 0 is skipped because it is the example's first word, the mnemonic or directive itself,
    // which needs no label.
    for (std::size_t i = 1; i < lexed.tokens.size(); ++i) {
        const Token& t = lexed.tokens[i];
        // The name is upper-cased before the checks, so the lookups and the label both use the
        // upper-case form whatever case the example uses.
        const std::string name = ToUpper(example.substr(t.begin, t.end - t.begin));
        // Only a name that is neither a register, nor a directive, nor an operation gets a label
        // line, so an operand such as a register is left as written.
        if (t.kind == TokenKind::Name && !IsRegisterName(name) && !FindDirective(name) &&
            FindOperation(name) == nullptr) {
            source += name + ":\n";
        }
    }
    return AssembleSource(source);
}

std::string FirstError(const AssemblyResult& result) {
    // Gives an empty message when there are no errors, so the failure output can always stream it.
    return result.errors.empty() ? std::string() : result.errors.front().message;
}

}  // namespace

TEST(InstructionHelp, EveryExampleAssemblesToItsInstruction) {
    for (const InstructionInfo& info : kInstructions) {
        const AssemblyResult result = AssembleExample(info.example);
        ASSERT_TRUE(result.Ok()) << info.example << ": " << FirstError(result);
        // ASSERT stops the loop at the first short encoding, so the bytes are never read past what
        // the example produced.
        ASSERT_GE(result.bytes.size(), static_cast<std::size_t>(info.length)) << info.example;
        // The opcode is expected in the second byte of each example's encoding.
        EXPECT_EQ(result.bytes[1], static_cast<std::uint8_t>(info.opcode)) << info.example;
        // The labels the example names come after it and produce nothing.
        EXPECT_EQ(result.bytes.size(), static_cast<std::size_t>(info.length)) << info.example;
    }
}

TEST(InstructionHelp, EveryDirectiveExampleAssemblesAndIsColouredAsItsDirective) {
    for (const DirectiveHelp& help : DirectiveHelps()) {
        const AssemblyResult result = AssembleExample(help.example);
        EXPECT_TRUE(result.Ok()) << help.example << ": " << FirstError(result);
        // Set only if some token is coloured as a directive and spells exactly the help's name;
        // the comparison is case-sensitive.
        bool coloured = false;
        for (const SourceToken& token : TokenizeSourceLine(help.example)) {
            coloured |= token.kind == SourceTokenKind::Directive &&
                        help.example.substr(token.start, token.length) == help.name;
        }
        EXPECT_TRUE(coloured) << help.example;
        // Each directive in the help list must also have a non-empty HelpText under its name.
        EXPECT_FALSE(HelpText(help.name).empty()) << help.name;
    }
}

TEST(InstructionHelp, FlagsInWords) {
    // Each pattern has four positions, for Z, N, C and V: a letter means set by the result, 0 or 1
    // a fixed value, and - unchanged. As the expected wordings show, flags treated alike are
    // joined into one group and the groups are separated by semicolons.
    const std::pair<const char*, const char*> cases[] = {
        {"ZNCV", "Z, N, C e V secondo il risultato"},
        {"ZN00", "Z e N secondo il risultato; C e V a 0"},
        {"Z000", "Z secondo il risultato; N, C e V a 0"},
        {"Z0--", "Z secondo il risultato; N a 0; C e V invariati"},
        {"Z---", "Z secondo il risultato; N, C e V invariati"},
        {"1---", "Z a 1; N, C e V invariati"},
        {"ZNC0", "Z, N e C secondo il risultato; V a 0"},
        {"----", "nessuno cambia"},
    };
    for (const auto& [flags, words] : cases) {
        EXPECT_EQ(FlagsText(flags), words) << flags;
    }
}

TEST(InstructionHelp, AMnemonicShowsEveryFormInTheTablesOrder) {
    // A lower-case "ld" must still find LD, as "Byte" finds BYTE below, so the lookup ignores
    // case.
    const std::string ld = HelpText("ld");
    const auto direct = ld.find("LD indirizzo, Ra\n");
    // The blank line before the indirect form shows that forms are separated by an empty line; the
    // direct form must come first, in the table's order.
    const auto indirect = ld.find("\n\nLD (Rb), Ra\n");
    ASSERT_NE(direct, std::string::npos) << ld;
    ASSERT_NE(indirect, std::string::npos) << ld;
    EXPECT_LT(direct, indirect);
    // No LDB text may appear, so the lookup takes whole mnemonics, not every entry that starts
    // with them.
    EXPECT_EQ(ld.find("LDB"), std::string::npos) << "LDB is another mnemonic";
    EXPECT_EQ(HelpText("ADD"),
              "ADD Ra, Rb\nRb := Rb + Ra; Z, N, C (riporto) e V (overflow)\n"
              "Flag: Z, N, C e V secondo il risultato\nEsempio: ADD R1, R2 ; R2 := R2 + R1");
    EXPECT_EQ(HelpText("Byte").rfind("BYTE valore, ...\n", 0), 0u);
    // MOVE is not an operation and R1 is a register, so both get an empty text.
    EXPECT_EQ(HelpText("MOVE"), "");
    EXPECT_EQ(HelpText("R1"), "");
}

TEST(InstructionHelp, OnlyOperationsAndDirectivesHaveHelp) {
    // Three lines whose comment, string and constant all hold words that look like mnemonics or
    // names, to show that help comes only from the operation or directive field.
    const std::string line = "CICLO:  LDB     (R1), R2  ; LDB letto";
    const std::string text = "MSG:    STRING  \"HALT; RET\"";
    const std::string constant = "N       EQU     #10";
    const struct {
        const std::string& line;
        std::string_view over;  // the first occurrence of this text, at its first character
        int offset;             // ... plus this
        // Empty means no help is expected at that column; otherwise the help must begin with this
        // line followed by a line break.
        std::string_view helpStarts;
    } cases[] = {
        {line, "LDB ", 0, "LDB indirizzo, Ra"},
        {line, "LDB ", 2, "LDB indirizzo, Ra"},
        {line, "LDB ", 3, ""},  // the blank after it
        {line, "CICLO", 0, ""},
        {line, "R1", 0, ""},
        {line, "; LDB", 3, ""},  // a mnemonic in a comment
        {text, "STRING", 5, "STRING \"testo\""},
        {text, "HALT", 0, ""},  // a mnemonic in a string
        {text, "MSG", 0, ""},
        {constant, "EQU", 1, "NOME EQU valore"},
        {constant, "N ", 0, ""},
        {constant, "#10", 0, ""},
    };
    for (const auto& c : cases) {
        // The column is the first occurrence plus the offset. For example, "LDB " starts at column
        // 8 after "CICLO:" and two blanks, so offset 3 gives column 11, the blank after the
        // mnemonic, which gets no help.
        const int column = static_cast<int>(c.line.find(c.over)) + c.offset;
        const std::string help = HelpAt(c.line, column);
        if (c.helpStarts.empty()) {
            EXPECT_EQ(help, "") << c.line << " at " << column;
        } else {
            EXPECT_EQ(help.rfind(std::string(c.helpStarts) + "\n", 0), 0u)
                << c.line << " at " << column << ": " << help;
        }
    }
    // A column before the line and one just past its end give an empty text.
    EXPECT_EQ(HelpAt(line, -1), "");
    EXPECT_EQ(HelpAt(line, static_cast<int>(line.size())), "");
}

// The manual lays out the card made while building; the copy in docs/manual, which the repository
// shows, must say the same: after a change of the table, rewrite it with
//   BUILD/tools/manual/tarvix-card docs/manual/scheda.md
TEST(InstructionHelp, TheRepositorysReferenceCardIsTheTables) {
    const std::string card = ReferenceCardMarkdown();
    // TARVIX_REFERENCE_CARD is a macro naming the stored card's path; binary mode keeps its line
    // endings, so the comparison is byte for byte.
    std::ifstream file(TARVIX_REFERENCE_CARD, std::ios::binary);
    ASSERT_TRUE(file) << TARVIX_REFERENCE_CARD << " is missing";
    std::stringstream stored;
    stored << file.rdbuf();
    EXPECT_EQ(stored.str(), card) << TARVIX_REFERENCE_CARD
        " differs from the instruction table; rewrite it with "
        "BUILD/tools/manual/tarvix-card docs/manual/scheda.md";
    // Every instruction's texts are on the card.
    for (const InstructionInfo& info : kInstructions) {
        // Each instruction's help text appears verbatim, and its example inside back quotes as
        // inline code.
        EXPECT_NE(card.find(std::string(info.help)), std::string::npos) << info.syntax;
        EXPECT_NE(card.find("`" + std::string(info.example) + "`"), std::string::npos)
            << info.syntax;
    }
}
