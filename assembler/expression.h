#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/source_lexer.h"

namespace tarvix {

// Terms joined by '+' and '-'. Every term is a number, a character, a name or '$'; values are
// added exactly and only brought into range where they are used.
struct Expression {
    struct Term {
        enum class Kind { Constant, Name, Here };
        Kind kind = Kind::Constant;
        bool negative = false;
        std::int64_t value = 0;
        std::string name;  // upper case; symbols are case-insensitive
        std::string spelling;
    };
    std::vector<Term> terms;
    std::string text;  // as written, for messages
};

// Parses the tokens [first, last) as one whole expression; returns an error message or "".
std::string ParseExpression(std::string_view line, const std::vector<Token>& tokens,
                            std::size_t first, std::size_t last, Expression& out);

enum class SymbolState { Known, Unknown, Failed };

struct SymbolValue {
    SymbolState state = SymbolState::Unknown;
    std::int64_t value = 0;
};

using SymbolLookup = std::function<SymbolValue(const std::string& upperName)>;

struct Evaluation {
    SymbolState state = SymbolState::Known;
    std::int64_t value = 0;
    std::string missingName;  // as the expression spells it, when Unknown or Failed
};

// here is the address of the statement, the value of '$'.
Evaluation Evaluate(const Expression& expression, std::int64_t here, const SymbolLookup& lookup);

std::string ToUpper(std::string_view text);
bool IsRegisterName(std::string_view upperName, int* number = nullptr);

}  // namespace tarvix
