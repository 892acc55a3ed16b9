#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvix {

// How an operand is written in a source, which also says where it goes in the encoding.
enum class OperandKind : std::uint8_t {
    None,
    RegisterA,     // Ra: the high half of the first byte
    RegisterB,     // Rb: the low half of the first byte
    IndirectB,     // (Rb): the address held in Rb
    Word,          // a value, in the word after the instruction word
    Byte,          // a value, in the byte after the instruction word
    Address,       // an address, in the word after the instruction word
    Displacement,  // a branch target, as a displacement in the first byte
};

// The instruction set, once: the enumerator, the second byte of the instruction word (group * 64 +
// subgroup * 16 + operation), the mnemonic, the length with the operand, the operands as written
// (source first, destination after), a line of help, the form as a source writes it, the flags
// and an example line of source. The opcodes, the lengths, the run loop's list of operations, the
// assembler's mnemonics, the editor's colouring, its tooltips and the manual's reference card all
// come from here. An input or output instruction is followed by a word the processor reads and
// ignores.
//
// The flags are Z, N, C and V in that order, one character each: the flag's letter when the
// instruction sets it from what it computed, '0' or '1' when it always leaves it so, '-' when it
// leaves it alone. The texts are Italian, in UTF-8.
// clang-format off
#define TARVIX_INSTRUCTIONS(X)                                                                    \
    /* Group 0, subgroup 0: registers and stack. */                                               \
    X(MoveRegister, 0x04, "MOV", 2, RegisterA, RegisterB,                                         \
      "copia Ra in Rb; Z e N secondo il valore", "MOV Ra, Rb", "ZN--",                            \
      "MOV R1, R2 ; R2 := R1")                                                                    \
    X(PushRegister, 0x08, "PUSH", 2, RegisterA, None,                                             \
      "mette Ra nello stack, byte basso e poi alto; SP cresce di 2", "PUSH Ra", "----",           \
      "PUSH R1 ; salva R1 nello stack")                                                           \
    X(PopRegister, 0x09, "POP", 2, RegisterA, None,                                               \
      "toglie una parola dallo stack e la mette in Ra; SP cala di 2", "POP Ra", "ZN--",           \
      "POP R1 ; riprende R1 dallo stack")                                                         \
    X(CopySpToRegister, 0x0D, "GETSP", 2, RegisterA, None,                                        \
      "copia SP in Ra; Z e N secondo il valore", "GETSP Ra", "ZN--",                              \
      "GETSP R5 ; R5 := SP")                                                                      \
    X(SetSpFromRegister, 0x0E, "SETSP", 2, RegisterA, None,                                       \
      "copia Ra in SP", "SETSP Ra", "----",                                                       \
      "SETSP R5 ; SP := R5")                                                                      \
    /* Group 0, subgroup 1: immediate operand. */                                                 \
    X(LoadImmediateWord, 0x10, "LDI", 4, Word, RegisterA,                                         \
      "mette in Ra la parola che segue l'istruzione; Z e N", "LDI valore, Ra", "ZN--",            \
      "LDI #1000, R1 ; R1 := 1000 decimale")                                                      \
    X(LoadImmediateByte, 0x11, "LDIB", 3, Byte, RegisterA,                                        \
      "mette in Ra il byte che segue l'istruzione; solo Z", "LDIB valore, Ra", "Z---",            \
      "LDIB 'A', R2 ; R2 := 0041")                                                                \
    /* Group 0, subgroup 2: absolute address. */                                                  \
    X(LoadWord, 0x20, "LD", 4, Address, RegisterA,                                                \
      "mette in Ra la parola all'indirizzo; Z e N", "LD indirizzo, Ra", "ZN--",                   \
      "LD CONTA, R1 ; R1 := la parola in CONTA")                                                  \
    X(LoadByte, 0x21, "LDB", 4, Address, RegisterA,                                               \
      "mette in Ra il byte all'indirizzo; solo Z", "LDB indirizzo, Ra", "Z---",                   \
      "LDB TASTO, R1 ; R1 := il byte in TASTO")                                                   \
    X(StoreWord, 0x22, "ST", 4, RegisterA, Address,                                               \
      "scrive Ra all'indirizzo, byte basso per primo", "ST Ra, indirizzo", "----",                \
      "ST R1, CONTA ; la parola R1 va in CONTA")                                                  \
    X(StoreByte, 0x23, "STB", 4, RegisterA, Address,                                              \
      "scrive il byte basso di Ra all'indirizzo", "STB Ra, indirizzo", "----",                    \
      "STB R1, TASTO ; il byte basso di R1 va in TASTO")                                          \
    /* Group 0, subgroup 3: address in RB. */                                                     \
    X(LoadWordIndirect, 0x30, "LD", 2, IndirectB, RegisterA,                                      \
      "mette in Ra la parola all'indirizzo contenuto in Rb; Z e N", "LD (Rb), Ra", "ZN--",        \
      "LD (R2), R1 ; R1 := la parola all'indirizzo R2")                                           \
    X(LoadByteIndirect, 0x31, "LDB", 2, IndirectB, RegisterA,                                     \
      "mette in Ra il byte all'indirizzo contenuto in Rb; solo Z", "LDB (Rb), Ra", "Z---",        \
      "LDB (R2), R1 ; R1 := il byte all'indirizzo R2")                                            \
    X(StoreWordIndirect, 0x32, "ST", 2, RegisterA, IndirectB,                                     \
      "scrive Ra all'indirizzo contenuto in Rb", "ST Ra, (Rb)", "----",                           \
      "ST R1, (R2) ; la parola R1 va all'indirizzo R2")                                           \
    X(StoreByteIndirect, 0x33, "STB", 2, RegisterA, IndirectB,                                    \
      "scrive il byte basso di Ra all'indirizzo contenuto in Rb", "STB Ra, (Rb)", "----",         \
      "STB R1, (R2) ; il byte basso di R1 va all'indirizzo R2")                                   \
    /* Group 1: arithmetic and logic. */                                                          \
    X(Add, 0x40, "ADD", 2, RegisterA, RegisterB,                                                  \
      "Rb := Rb + Ra; Z, N, C (riporto) e V (overflow)", "ADD Ra, Rb", "ZNCV",                    \
      "ADD R1, R2 ; R2 := R2 + R1")                                                               \
    X(Subtract, 0x41, "SUB", 2, RegisterA, RegisterB,                                             \
      "Rb := Rb - Ra; Z, N, C (prestito) e V", "SUB Ra, Rb", "ZNCV",                              \
      "SUB R1, R2 ; R2 := R2 - R1")                                                               \
    X(Complement, 0x42, "NOT", 2, RegisterA, None,                                                \
      "inverte tutti i bit di Ra; Z e N, C e V a 0", "NOT Ra", "ZN00",                            \
      "NOT R1 ; ogni bit a 0 va a 1 e viceversa")                                                 \
    X(And, 0x43, "AND", 2, RegisterA, RegisterB,                                                  \
      "Rb := Rb AND Ra, bit a bit; Z e N, C e V a 0", "AND Ra, Rb", "ZN00",                       \
      "AND R1, R2 ; R2 := R2 AND R1")                                                             \
    X(Or, 0x44, "OR", 2, RegisterA, RegisterB,                                                    \
      "Rb := Rb OR Ra, bit a bit; Z e N, C e V a 0", "OR Ra, Rb", "ZN00",                         \
      "OR R1, R2 ; R2 := R2 OR R1")                                                               \
    X(Xor, 0x45, "XOR", 2, RegisterA, RegisterB,                                                  \
      "Rb := Rb XOR Ra, bit a bit; Z e N, C e V a 0", "XOR Ra, Rb", "ZN00",                       \
      "XOR R1, R1 ; R1 := 0000")                                                                  \
    X(Increment, 0x48, "INC", 2, RegisterA, None,                                                 \
      "Ra := Ra + 1; Z, N, C e V", "INC Ra", "ZNCV",                                              \
      "INC R1 ; R1 := R1 + 1")                                                                    \
    X(Decrement, 0x49, "DEC", 2, RegisterA, None,                                                 \
      "Ra := Ra - 1; Z, N, C e V", "DEC Ra", "ZNCV",                                              \
      "DEC R3 ; R3 := R3 - 1")                                                                    \
    X(ShiftLeft, 0x4A, "SHL", 2, RegisterA, None,                                                 \
      "sposta Ra a sinistra di un bit; C prende il bit uscito", "SHL Ra", "ZNC0",                 \
      "SHL R1 ; R1 := R1 * 2")                                                                    \
    X(ShiftRight, 0x4B, "SHR", 2, RegisterA, None,                                                \
      "sposta Ra a destra di un bit; il bit uscito si perde, C a 0", "SHR Ra", "Z000",            \
      "SHR R1 ; R1 := R1 / 2, senza resto")                                                       \
    /* Group 2: input and output. */                                                              \
    X(InputWord, 0x80, "INW", 4, RegisterA, None,                                                 \
      "legge due caratteri dall'input in Ra; se non ce ne sono due Ra := 0000", "INW Ra", "ZN--", \
      "INW R1 ; due caratteri in R1")                                                             \
    X(InputByte, 0x81, "INB", 4, RegisterA, None,                                                 \
      "legge un carattere dall'input in Ra; con l'input vuoto Ra := 0000", "INB Ra", "Z0--",      \
      "INB R1 ; un carattere in R1")                                                              \
    X(OutputWord, 0x82, "OUTW", 4, RegisterA, None,                                               \
      "scrive nell'output il byte basso di Ra, poi quello alto", "OUTW Ra", "----",               \
      "OUTW R1 ; scrive i due caratteri di R1")                                                   \
    X(OutputByte, 0x83, "OUTB", 4, RegisterA, None,                                               \
      "scrive nell'output il byte basso di Ra", "OUTB Ra", "----",                                \
      "OUTB R1 ; scrive il carattere di R1")                                                      \
    X(TestInput, 0x84, "TSTI", 4, None, None,                                                     \
      "Z := 1 se l'ultima lettura ha ottenuto i suoi caratteri", "TSTI", "Z---",                  \
      "TSTI ; Z = 1 se l'ultima INB ha letto un carattere")                                       \
    X(TestOutput, 0x85, "TSTO", 4, None, None,                                                    \
      "Z := 1 sempre: l'output non va mai atteso", "TSTO", "1---",                                \
      "TSTO ; Z = 1")                                                                             \
    /* Group 3: control. */                                                                       \
    X(Jump, 0xC0, "JMP", 4, Address, None,                                                        \
      "salta all'indirizzo", "JMP indirizzo", "----",                                             \
      "JMP INIZIO ; continua da INIZIO")                                                          \
    X(Branch, 0xC1, "BR", 2, Displacement, None,                                                  \
      "salta sempre alla destinazione, da -126 a +129 byte", "BR destinazione", "----",           \
      "BR CICLO ; torna a CICLO")                                                                 \
    X(BranchIfZero, 0xC2, "BZ", 2, Displacement, None,                                            \
      "salta alla destinazione se Z = 1", "BZ destinazione", "----",                              \
      "BZ FINE ; a FINE se il risultato era 0")                                                   \
    X(BranchIfNotZero, 0xC3, "BNZ", 2, Displacement, None,                                        \
      "salta alla destinazione se Z = 0", "BNZ destinazione", "----",                             \
      "BNZ CICLO ; a CICLO se il risultato non era 0")                                            \
    X(BranchIfNegative, 0xC4, "BN", 2, Displacement, None,                                        \
      "salta alla destinazione se N = 1", "BN destinazione", "----",                              \
      "BN NEGATIVO ; a NEGATIVO se il risultato era negativo")                                    \
    X(BranchIfNotNegative, 0xC5, "BNN", 2, Displacement, None,                                    \
      "salta alla destinazione se N = 0", "BNN destinazione", "----",                             \
      "BNN POSITIVO ; a POSITIVO se il risultato era positivo o 0")                               \
    X(BranchIfCarry, 0xC6, "BC", 2, Displacement, None,                                           \
      "salta alla destinazione se C = 1", "BC destinazione", "----",                              \
      "BC RIPORTO ; a RIPORTO se la somma ha dato riporto")                                       \
    X(BranchIfOverflow, 0xC7, "BV", 2, Displacement, None,                                        \
      "salta alla destinazione se V = 1", "BV destinazione", "----",                              \
      "BV TROPPO ; a TROPPO in caso di overflow")                                                 \
    X(Call, 0xC8, "CALL", 4, Address, None,                                                       \
      "mette nello stack l'indirizzo seguente e salta all'indirizzo", "CALL indirizzo", "----",   \
      "CALL STAMPA ; esegue STAMPA e poi torna qui")                                              \
    X(Return, 0xC9, "RET", 2, None, None,                                                         \
      "toglie dallo stack l'indirizzo di ritorno e ci salta", "RET", "----",                      \
      "RET ; torna dopo la CALL")                                                                 \
    X(Halt, 0xCF, "HALT", 2, None, None,                                                          \
      "ferma l'esecuzione continua; PC resta sull'HALT", "HALT", "----",                          \
      "HALT ; fine del programma")
// clang-format on

// The second byte of an instruction word; the first holds RA * 16 + RB, or the displacement of a
// relative branch. Every other second byte is an instruction 2 bytes long that does nothing.
enum class Opcode : std::uint8_t {
#define TARVIX_OPCODE(name, code, ...) name = code,
    TARVIX_INSTRUCTIONS(TARVIX_OPCODE)
#undef TARVIX_OPCODE
};

struct InstructionInfo {
    Opcode opcode;
    std::string_view mnemonic;
    int length;  // bytes, the operand included
    std::array<OperandKind, 2> operands;
    std::string_view help;     // one line, in Italian
    std::string_view syntax;   // "LD indirizzo, Ra"
    std::string_view flags;    // "ZN--": see the table
    std::string_view example;  // a line of source that assembles to this instruction
};

// In the order of their codes.
inline constexpr std::array kInstructions = {
#define TARVIX_INFO(name, code, mnemonic_, length_, first, second, help_, syntax_, flags_, \
                    example_)                                                              \
    InstructionInfo{.opcode = Opcode::name,                                                \
                    .mnemonic = mnemonic_,                                                 \
                    .length = length_,                                                     \
                    .operands = {OperandKind::first, OperandKind::second},                 \
                    .help = help_,                                                         \
                    .syntax = syntax_,                                                     \
                    .flags = flags_,                                                       \
                    .example = example_},
    TARVIX_INSTRUCTIONS(TARVIX_INFO)
#undef TARVIX_INFO
};

namespace instruction_set_detail {

// The operand that follows the instruction word fixes its length; input and output carry an
// unused word instead.
constexpr bool LengthFitsOperands(const InstructionInfo& info) {
    int length = 2;
    for (OperandKind kind : info.operands) {
        if (kind == OperandKind::Word || kind == OperandKind::Address) {
            length = 4;
        } else if (kind == OperandKind::Byte) {
            length = 3;
        }
    }
    const auto group = static_cast<unsigned>(info.opcode) >> 6;
    return info.length == length || (group == 2 && length == 2 && info.length == 4);
}

// How the assembler's messages name each kind of operand; the syntax spells the same names.
constexpr std::string_view OperandPlaceholder(OperandKind kind) {
    switch (kind) {
        case OperandKind::None:
            return {};
        case OperandKind::RegisterA:
            return "Ra";
        case OperandKind::RegisterB:
            return "Rb";
        case OperandKind::IndirectB:
            return "(Rb)";
        case OperandKind::Word:
        case OperandKind::Byte:
            return "valore";
        case OperandKind::Address:
            return "indirizzo";
        case OperandKind::Displacement:
            return "destinazione";
    }
    return {};
}

// The syntax is the mnemonic and the operands' placeholders in their order, so that the tooltip
// cannot teach an order the assembler refuses.
constexpr bool SyntaxFitsOperands(const InstructionInfo& info) {
    std::string_view rest = info.syntax;
    if (!rest.starts_with(info.mnemonic)) {
        return false;
    }
    rest.remove_prefix(info.mnemonic.size());
    std::string_view separator = " ";
    for (OperandKind kind : info.operands) {
        if (kind == OperandKind::None) {
            continue;
        }
        const std::string_view placeholder = OperandPlaceholder(kind);
        if (!rest.starts_with(separator) ||
            !rest.substr(separator.size()).starts_with(placeholder)) {
            return false;
        }
        rest.remove_prefix(separator.size() + placeholder.size());
        separator = ", ";
    }
    return rest.empty();
}

constexpr bool FlagsAreWellFormed(std::string_view flags) {
    constexpr std::string_view kLetters = "ZNCV";
    if (flags.size() != kLetters.size()) {
        return false;
    }
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] != kLetters[i] && flags[i] != '0' && flags[i] != '1' && flags[i] != '-') {
            return false;
        }
    }
    return true;
}

constexpr bool TableIsConsistent() {
    for (std::size_t i = 0; i < kInstructions.size(); ++i) {
        if (!LengthFitsOperands(kInstructions[i]) || !SyntaxFitsOperands(kInstructions[i]) ||
            !FlagsAreWellFormed(kInstructions[i].flags) ||
            !kInstructions[i].example.starts_with(kInstructions[i].mnemonic)) {
            return false;
        }
        if (i > 0 && kInstructions[i - 1].opcode >= kInstructions[i].opcode) {
            return false;  // in order of codes, each once
        }
    }
    return true;
}
static_assert(TableIsConsistent());

constexpr std::array<std::uint8_t, 256> kLengths = [] {
    std::array<std::uint8_t, 256> lengths{};
    lengths.fill(2);
    for (const InstructionInfo& info : kInstructions) {
        lengths[static_cast<std::uint8_t>(info.opcode)] = static_cast<std::uint8_t>(info.length);
    }
    return lengths;
}();

}  // namespace instruction_set_detail

// Bytes an instruction occupies, operand included; undefined encodings are 2 bytes long.
constexpr int InstructionLength(std::uint8_t opcode) {
    return instruction_set_detail::kLengths[opcode];
}

// The instruction with this second byte; null for an undefined encoding.
constexpr const InstructionInfo* FindInstruction(std::uint8_t code) {
    for (const InstructionInfo& info : kInstructions) {
        if (static_cast<std::uint8_t>(info.opcode) == code) {
            return &info;
        }
    }
    return nullptr;
}

// The first instruction, in the order of codes, written with this mnemonic (given in upper case);
// null when there is none. LD, LDB, ST and STB each have a second form with (Rb) after it.
constexpr const InstructionInfo* FindMnemonic(std::string_view upperMnemonic) {
    for (const InstructionInfo& info : kInstructions) {
        if (info.mnemonic == upperMnemonic) {
            return &info;
        }
    }
    return nullptr;
}

}  // namespace tarvix
