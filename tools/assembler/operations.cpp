/*
 * Holds the assembler's tables of operations and directives and the lookups over them. Each
 * operation row gives a name, its operand form, the opcode for its direct form, the opcode for its
 * (Rb) form and a usage text. Each directive row gives a name, its Directive value and a usage
 * text. The lookups are linear scans with exact comparison, so a name must already be upper case
 * to be found.
 */
#include "tools/assembler/operations.h"

#include <array>

namespace tarvix {

namespace {

using F = OperandForm;
using O = Opcode;

// Only the Load and Store rows have a different indirectOpcode; every other row repeats its
// opcode, so the field is never left unset. All names are distinct, so the first match
// FindOperation returns is the only one.
constexpr std::array kOperations = {
    OperationInfo{"MOV", F::TwoRegisters, O::MoveRegister, O::MoveRegister, "MOV Ra, Rb"},
    OperationInfo{"PUSH", F::Register, O::PushRegister, O::PushRegister, "PUSH Ra"},
    OperationInfo{"POP", F::Register, O::PopRegister, O::PopRegister, "POP Ra"},
    OperationInfo{"GETSP", F::Register, O::CopySpToRegister, O::CopySpToRegister, "GETSP Ra"},
    OperationInfo{"SETSP", F::Register, O::SetSpFromRegister, O::SetSpFromRegister, "SETSP Ra"},
    OperationInfo{"LDI", F::ValueRegister, O::LoadImmediateWord, O::LoadImmediateWord,
                  "LDI valore, Ra"},
    OperationInfo{"LDIB", F::ValueRegister, O::LoadImmediateByte, O::LoadImmediateByte,
                  "LDIB valore, Ra"},
    OperationInfo{"LD", F::Load, O::LoadWord, O::LoadWordIndirect,
                  "LD indirizzo, Ra o LD (Rb), Ra"},
    OperationInfo{"LDB", F::Load, O::LoadByte, O::LoadByteIndirect,
                  "LDB indirizzo, Ra o LDB (Rb), Ra"},
    OperationInfo{"ST", F::Store, O::StoreWord, O::StoreWordIndirect,
                  "ST Ra, indirizzo o ST Ra, (Rb)"},
    OperationInfo{"STB", F::Store, O::StoreByte, O::StoreByteIndirect,
                  "STB Ra, indirizzo o STB Ra, (Rb)"},
    OperationInfo{"ADD", F::TwoRegisters, O::Add, O::Add, "ADD Ra, Rb"},
    OperationInfo{"SUB", F::TwoRegisters, O::Subtract, O::Subtract, "SUB Ra, Rb"},
    OperationInfo{"AND", F::TwoRegisters, O::And, O::And, "AND Ra, Rb"},
    OperationInfo{"OR", F::TwoRegisters, O::Or, O::Or, "OR Ra, Rb"},
    OperationInfo{"XOR", F::TwoRegisters, O::Xor, O::Xor, "XOR Ra, Rb"},
    OperationInfo{"NOT", F::Register, O::Complement, O::Complement, "NOT Ra"},
    OperationInfo{"INC", F::Register, O::Increment, O::Increment, "INC Ra"},
    OperationInfo{"DEC", F::Register, O::Decrement, O::Decrement, "DEC Ra"},
    OperationInfo{"SHL", F::Register, O::ShiftLeft, O::ShiftLeft, "SHL Ra"},
    OperationInfo{"SHR", F::Register, O::ShiftRight, O::ShiftRight, "SHR Ra"},
    OperationInfo{"INW", F::Register, O::InputWord, O::InputWord, "INW Ra"},
    OperationInfo{"INB", F::Register, O::InputByte, O::InputByte, "INB Ra"},
    OperationInfo{"OUTW", F::Register, O::OutputWord, O::OutputWord, "OUTW Ra"},
    OperationInfo{"OUTB", F::Register, O::OutputByte, O::OutputByte, "OUTB Ra"},
    OperationInfo{"TSTI", F::None, O::TestInput, O::TestInput, "TSTI"},
    OperationInfo{"TSTO", F::None, O::TestOutput, O::TestOutput, "TSTO"},
    OperationInfo{"JMP", F::Address, O::Jump, O::Jump, "JMP indirizzo"},
    OperationInfo{"CALL", F::Address, O::Call, O::Call, "CALL indirizzo"},
    OperationInfo{"BR", F::Branch, O::Branch, O::Branch, "BR destinazione"},
    OperationInfo{"BZ", F::Branch, O::BranchIfZero, O::BranchIfZero, "BZ destinazione"},
    OperationInfo{"BNZ", F::Branch, O::BranchIfNotZero, O::BranchIfNotZero, "BNZ destinazione"},
    OperationInfo{"BN", F::Branch, O::BranchIfNegative, O::BranchIfNegative, "BN destinazione"},
    OperationInfo{"BNN", F::Branch, O::BranchIfNotNegative, O::BranchIfNotNegative,
                  "BNN destinazione"},
    OperationInfo{"BC", F::Branch, O::BranchIfCarry, O::BranchIfCarry, "BC destinazione"},
    OperationInfo{"BV", F::Branch, O::BranchIfOverflow, O::BranchIfOverflow, "BV destinazione"},
    OperationInfo{"RET", F::None, O::Return, O::Return, "RET"},
    OperationInfo{"HALT", F::None, O::Halt, O::Halt, "HALT"},
};

// Plays the same part for directives that OperationInfo plays for operations, but it is visible
// only in this file.
struct DirectiveInfo {
    std::string_view name;
    Directive directive;
    std::string_view usage;
};

// Each Directive enumerator appears exactly once, so DirectiveUsage finds a row for every declared
// value.
constexpr std::array kDirectives = {
    DirectiveInfo{"BYTE", Directive::Byte, "BYTE valore, ..."},
    DirectiveInfo{"WORD", Directive::Word, "WORD valore, ..."},
    DirectiveInfo{"STRING", Directive::String, "STRING \"testo\""},
    DirectiveInfo{"SPACE", Directive::Space, "SPACE numero"},
    DirectiveInfo{"ORG", Directive::Org, "ORG indirizzo"},
    DirectiveInfo{"START", Directive::Start, "START indirizzo"},
    DirectiveInfo{"EQU", Directive::Equ, "NOME EQU valore"},
};

}  // namespace

// The pointer points into a static table, so it stays valid for the whole run. A lower-case name
// such as "mov" gives nullptr.
const OperationInfo* FindOperation(std::string_view upperName) {
    for (const OperationInfo& info : kOperations) {
        if (info.name == upperName) {
            return &info;
        }
    }
    return nullptr;
}

// Gives std::nullopt for any name that is not in the directive table, including a name in lower
// case.
std::optional<Directive> FindDirective(std::string_view upperName) {
    for (const DirectiveInfo& info : kDirectives) {
        if (info.name == upperName) {
            return info.directive;
        }
    }
    return std::nullopt;
}

// This is the reverse lookup, from enum to text, over the same table.
std::string_view DirectiveUsage(Directive directive) {
    for (const DirectiveInfo& info : kDirectives) {
        if (info.directive == directive) {
            return info.usage;
        }
    }
    // This is reached only for a value outside the declared enumerators, such as one made by a
    // cast.
    return {};
}

}  // namespace tarvix
