/*
 * Builds the table of operations from kInstructions once, folding a second entry with the same
 * mnemonic into the indirect form of the first, and keeps a fixed table of directives.
 * FindOperation and IndirectMnemonics read the folded table through Operations(), whose
 * function-local static makes the first call build it. FindDirective and DirectiveUsage scan
 * kDirectives in order. Names are compared exactly, so callers must pass them in upper case.
 */
#include "assembler/operations.h"

#include <array>
#include <vector>

namespace tarvix {

namespace {

// Joins the mnemonic and the placeholders of its used operands, the first after a blank and the
// rest after ", "; None slots are skipped.
std::string Usage(const InstructionInfo& info) {
    std::string usage(info.mnemonic);
    const char* separator = " ";
    for (OperandKind kind : info.operands) {
        if (kind != OperandKind::None) {
            usage.append(separator).append(instruction_set_detail::OperandPlaceholder(kind));
            separator = ", ";
        }
    }
    return usage;
}

// The operations of the instruction set, each mnemonic once, built on first use.
const std::vector<OperationInfo>& Operations() {
    static const std::vector<OperationInfo> operations = [] {
        std::vector<OperationInfo> list;
        for (const InstructionInfo& info : kInstructions) {
            OperationInfo* known = nullptr;
            for (OperationInfo& op : list) {
                if (op.name == info.mnemonic) {
                    known = &op;
                }
            }
            // The first entry for a mnemonic becomes its direct form; a later entry with the same
            // mnemonic becomes the indirect form, and its usage is appended after " o ".
            if (known == nullptr) {
                list.push_back({info.mnemonic, &info, nullptr, 0, Usage(info)});
                continue;
            }
            known->indirect = &info;
            // The indirect operand is the first when the entry's first operand is IndirectB,
            // otherwise it is taken to be the second.
            known->indirectOperand = info.operands[0] == OperandKind::IndirectB ? 0 : 1;
            known->usage += " o " + Usage(info);
        }
        return list;
    }();
    return operations;
}

struct DirectiveInfo {
    std::string_view name;
    Directive directive;
    std::string_view usage;
};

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

const OperationInfo* FindOperation(std::string_view upperName) {
    for (const OperationInfo& info : Operations()) {
        if (info.name == upperName) {
            return &info;
        }
    }
    return nullptr;
}

const std::string& IndirectMnemonics() {
    static const std::string list = [] {
        std::vector<std::string_view> names;
        for (const OperationInfo& info : Operations()) {
            if (info.indirect != nullptr) {
                names.push_back(info.name);
            }
        }
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The first name gets no separator, the last " e " and the others ", "; three names A,
            // B, C give "A, B e C".
            text += i == 0 ? "" : i + 1 == names.size() ? " e " : ", ";
            text += names[i];
        }
        return text;
    }();
    return list;
}

std::optional<Directive> FindDirective(std::string_view upperName) {
    for (const DirectiveInfo& info : kDirectives) {
        if (info.name == upperName) {
            return info.directive;
        }
    }
    return std::nullopt;
}

std::string_view DirectiveUsage(Directive directive) {
    for (const DirectiveInfo& info : kDirectives) {
        if (info.directive == directive) {
            return info.usage;
        }
    }
    // Every Directive value has a row in kDirectives, so this is reached only for values outside
    // the enum.
    return {};
}

}  // namespace tarvix
