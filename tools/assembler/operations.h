#pragma once

#include <optional>
#include <string_view>

#include "core/opcodes.h"

namespace tarvix {

// How the operands of an operation are written; the encoding follows from it and the opcode.
enum class OperandForm {
    None,           // RET; TSTI also carries the unused word 0000
    Register,       // PUSH Ra; INB Ra also carries the unused word 0000
    TwoRegisters,   // ADD Ra, Rb
    ValueRegister,  // LDI value, Ra (a word) and LDIB value, Ra (a byte)
    Load,           // LD addr, Ra or LD (Rb), Ra
    Store,          // ST Ra, addr or ST Ra, (Rb)
    Address,        // JMP addr
    Branch,         // BR target
};

struct OperationInfo {
    std::string_view name;
    OperandForm form;
    Opcode opcode;
    Opcode indirectOpcode;  // the (Rb) form of loads and stores
    std::string_view usage;
};

enum class Directive { Byte, Word, String, Space, Org, Start, Equ };

// Both take the name in upper case.
const OperationInfo* FindOperation(std::string_view upperName);
std::optional<Directive> FindDirective(std::string_view upperName);
std::string_view DirectiveUsage(Directive directive);

}  // namespace tarvix
