#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/instruction_set.h"

namespace tarvix {

// A mnemonic of the instruction set, with its one or two forms.
struct OperationInfo {
    std::string_view name;
    const InstructionInfo* direct;
    // LD, LDB, ST and STB also take an address in a register, (Rb); null for the others.
    const InstructionInfo* indirect;
    // Which operand is (Rb) in the indirect form.
    std::size_t indirectOperand;
    std::string usage;  // how it is written, as messages show it: "LD indirizzo, Ra o LD (Rb), Ra"
};

enum class Directive { Byte, Word, String, Space, Org, Start, Equ };

// Both take the name in upper case.
const OperationInfo* FindOperation(std::string_view upperName);
std::optional<Directive> FindDirective(std::string_view upperName);
std::string_view DirectiveUsage(Directive directive);

// The mnemonics that take (Rb), as a message lists them: "LD, LDB, ST e STB".
const std::string& IndirectMnemonics();

}  // namespace tarvix
