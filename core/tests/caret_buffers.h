#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/io_channel.h"

namespace tarvix {

// A buffer with a caret whose input is erased from the front, as a text box holds it, to check
// where the caret goes and what undoing a read or a write puts back.
class CaretBuffers : public CharacterBuffers {
public:
    CaretBuffers(std::string input, std::size_t caret) : text(std::move(input)), caret(caret) {}
    std::size_t InputSize() const override { return text.size(); }
    std::uint8_t InputAt(std::size_t i) const override {
        return static_cast<std::uint8_t>(text[i]);
    }
    std::size_t InputCaret() const override { return caret; }
    void TakeInput(std::size_t count, std::size_t newCaret) override {
        text.erase(0, count);
        caret = std::min(newCaret, text.size());
    }
    void AppendOutput(std::uint8_t c) override { output.push_back(static_cast<char>(c)); }
    void PutBackInput(const std::uint8_t* characters, std::size_t count,
                      std::size_t newCaret) override {
        text.insert(0, reinterpret_cast<const char*>(characters), count);
        caret = newCaret;
    }
    std::size_t OutputMark() const override { return output.size(); }
    void RestoreOutput(std::size_t mark) override { output.resize(mark); }

    std::string text;
    std::size_t caret;
    std::string output;
};

}  // namespace tarvix
