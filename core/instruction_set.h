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
// (source first, destination after) and a line of help. The opcodes, the lengths, the run loop's
// list of operations, the assembler's mnemonics and the editor's colouring all come from here.
// An input or output instruction is followed by a word the processor reads and ignores.
// clang-format off
#define TARVIX_INSTRUCTIONS(X)                                                                    \
    /* Group 0, subgroup 0: registers and stack. */                                               \
    X(MoveRegister, 0x04, "MOV", 2, RegisterA, RegisterB,                                         \
      "copia Ra in Rb; Z e N secondo il valore")                                                  \
    X(PushRegister, 0x08, "PUSH", 2, RegisterA, None,                                             \
      "mette Ra nello stack, byte basso e poi alto; SP cresce di 2")                              \
    X(PopRegister, 0x09, "POP", 2, RegisterA, None,                                               \
      "toglie una parola dallo stack e la mette in Ra; SP cala di 2")                             \
    X(CopySpToRegister, 0x0D, "GETSP", 2, RegisterA, None,                                        \
      "copia SP in Ra; Z e N secondo il valore")                                                  \
    X(SetSpFromRegister, 0x0E, "SETSP", 2, RegisterA, None,                                       \
      "copia Ra in SP")                                                                           \
    /* Group 0, subgroup 1: immediate operand. */                                                 \
    X(LoadImmediateWord, 0x10, "LDI", 4, Word, RegisterA,                                         \
      "mette in Ra la parola che segue l'istruzione; Z e N")                                      \
    X(LoadImmediateByte, 0x11, "LDIB", 3, Byte, RegisterA,                                        \
      "mette in Ra il byte che segue l'istruzione; solo Z")                                       \
    /* Group 0, subgroup 2: absolute address. */                                                  \
    X(LoadWord, 0x20, "LD", 4, Address, RegisterA,                                                \
      "mette in Ra la parola all'indirizzo; Z e N")                                               \
    X(LoadByte, 0x21, "LDB", 4, Address, RegisterA,                                               \
      "mette in Ra il byte all'indirizzo; solo Z")                                                \
    X(StoreWord, 0x22, "ST", 4, RegisterA, Address,                                               \
      "scrive Ra all'indirizzo, byte basso per primo")                                            \
    X(StoreByte, 0x23, "STB", 4, RegisterA, Address,                                              \
      "scrive il byte basso di Ra all'indirizzo")                                                 \
    /* Group 0, subgroup 3: address in RB. */                                                     \
    X(LoadWordIndirect, 0x30, "LD", 2, IndirectB, RegisterA,                                      \
      "mette in Ra la parola all'indirizzo contenuto in Rb; Z e N")                               \
    X(LoadByteIndirect, 0x31, "LDB", 2, IndirectB, RegisterA,                                     \
      "mette in Ra il byte all'indirizzo contenuto in Rb; solo Z")                                \
    X(StoreWordIndirect, 0x32, "ST", 2, RegisterA, IndirectB,                                     \
      "scrive Ra all'indirizzo contenuto in Rb")                                                  \
    X(StoreByteIndirect, 0x33, "STB", 2, RegisterA, IndirectB,                                    \
      "scrive il byte basso di Ra all'indirizzo contenuto in Rb")                                 \
    /* Group 1: arithmetic and logic. */                                                          \
    X(Add, 0x40, "ADD", 2, RegisterA, RegisterB,                                                  \
      "Rb := Rb + Ra; Z, N, C (riporto) e V (overflow)")                                          \
    X(Subtract, 0x41, "SUB", 2, RegisterA, RegisterB,                                             \
      "Rb := Rb - Ra; Z, N, C (prestito) e V")                                                    \
    X(Complement, 0x42, "NOT", 2, RegisterA, None,                                                \
      "inverte tutti i bit di Ra; Z e N, C e V a 0")                                              \
    X(And, 0x43, "AND", 2, RegisterA, RegisterB,                                                  \
      "Rb := Rb AND Ra, bit a bit; Z e N, C e V a 0")                                             \
    X(Or, 0x44, "OR", 2, RegisterA, RegisterB,                                                    \
      "Rb := Rb OR Ra, bit a bit; Z e N, C e V a 0")                                              \
    X(Xor, 0x45, "XOR", 2, RegisterA, RegisterB,                                                  \
      "Rb := Rb XOR Ra, bit a bit; Z e N, C e V a 0")                                             \
    X(Increment, 0x48, "INC", 2, RegisterA, None,                                                 \
      "Ra := Ra + 1; Z, N, C e V")                                                                \
    X(Decrement, 0x49, "DEC", 2, RegisterA, None,                                                 \
      "Ra := Ra - 1; Z, N, C e V")                                                                \
    X(ShiftLeft, 0x4A, "SHL", 2, RegisterA, None,                                                 \
      "sposta Ra a sinistra di un bit; C prende il bit uscito")                                   \
    X(ShiftRight, 0x4B, "SHR", 2, RegisterA, None,                                                \
      "sposta Ra a destra di un bit; il bit uscito si perde, C a 0")                              \
    /* Group 2: input and output. */                                                              \
    X(InputWord, 0x80, "INW", 4, RegisterA, None,                                                 \
      "legge due caratteri dall'input in Ra; se non ce ne sono due Ra := 0000")                   \
    X(InputByte, 0x81, "INB", 4, RegisterA, None,                                                 \
      "legge un carattere dall'input in Ra; con l'input vuoto Ra := 0000")                        \
    X(OutputWord, 0x82, "OUTW", 4, RegisterA, None,                                               \
      "scrive nell'output il byte basso di Ra, poi quello alto")                                  \
    X(OutputByte, 0x83, "OUTB", 4, RegisterA, None,                                               \
      "scrive nell'output il byte basso di Ra")                                                   \
    X(TestInput, 0x84, "TSTI", 4, None, None,                                                     \
      "Z := 1 se l'ultima lettura ha ottenuto i suoi caratteri")                                  \
    X(TestOutput, 0x85, "TSTO", 4, None, None,                                                    \
      "Z := 1 sempre: l'output non va mai atteso")                                                \
    /* Group 3: control. */                                                                       \
    X(Jump, 0xC0, "JMP", 4, Address, None,                                                        \
      "salta all'indirizzo")                                                                      \
    X(Branch, 0xC1, "BR", 2, Displacement, None,                                                  \
      "salta sempre alla destinazione, da -126 a +129 byte")                                      \
    X(BranchIfZero, 0xC2, "BZ", 2, Displacement, None,                                            \
      "salta alla destinazione se Z = 1")                                                         \
    X(BranchIfNotZero, 0xC3, "BNZ", 2, Displacement, None,                                        \
      "salta alla destinazione se Z = 0")                                                         \
    X(BranchIfNegative, 0xC4, "BN", 2, Displacement, None,                                        \
      "salta alla destinazione se N = 1")                                                         \
    X(BranchIfNotNegative, 0xC5, "BNN", 2, Displacement, None,                                    \
      "salta alla destinazione se N = 0")                                                         \
    X(BranchIfCarry, 0xC6, "BC", 2, Displacement, None,                                           \
      "salta alla destinazione se C = 1")                                                         \
    X(BranchIfOverflow, 0xC7, "BV", 2, Displacement, None,                                        \
      "salta alla destinazione se V = 1")                                                         \
    X(Call, 0xC8, "CALL", 4, Address, None,                                                       \
      "mette nello stack l'indirizzo seguente e salta all'indirizzo")                             \
    X(Return, 0xC9, "RET", 2, None, None,                                                         \
      "toglie dallo stack l'indirizzo di ritorno e ci salta")                                     \
    X(Halt, 0xCF, "HALT", 2, None, None,                                                          \
      "ferma l'esecuzione continua; PC resta sull'HALT")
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
    std::string_view help;  // one line, in Italian
};

// In the order of their codes.
inline constexpr std::array kInstructions = {
#define TARVIX_INFO(name, code, mnemonic, length, first, second, help) \
    InstructionInfo{                                                   \
        Opcode::name, mnemonic, length, {OperandKind::first, OperandKind::second}, help},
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

constexpr bool TableIsConsistent() {
    for (std::size_t i = 0; i < kInstructions.size(); ++i) {
        if (!LengthFitsOperands(kInstructions[i])) {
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
