#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/expression.h"
#include "assembler/operations.h"

namespace tarvix {

struct Operand {
    enum class Kind { Register, Indirect, Value, Text };
    Kind kind = Kind::Value;
    int reg = 0;            // Register, and the register of Indirect
    Expression expression;  // Value
    std::string bytes;      // Text
};

// One source line taken apart, nothing evaluated yet. Views point into the line's text.
struct ParsedLine {
    std::vector<std::string_view> labels;
    // Where the labels stand in the line, for the listing text.
    std::size_t labelsBegin = 0;
    std::size_t labelsEnd = 0;

    const OperationInfo* operation = nullptr;
    const InstructionInfo* instruction =
        nullptr;  // the form the operands chose: LD (R1) or LD addr
    std::optional<Directive> directive;
    std::string_view constantName;  // the NAME of NAME EQU value
    std::vector<Operand> operands;

    std::string error;  // the first fault found; the labels before it are still valid

    bool Blank() const {
        return labels.empty() && operation == nullptr && !directive && error.empty();
    }
};

ParsedLine ParseSourceLine(std::string_view text);

}  // namespace tarvix
