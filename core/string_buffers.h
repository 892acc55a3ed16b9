#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/io_channel.h"

namespace tarvix {

// Character buffers held as plain strings, for running without a window. Taking input advances an
// offset instead of erasing, so reading a large input is linear; there is no caret.
class StringBuffers : public CharacterBuffers {
public:
    StringBuffers() = default;
    explicit StringBuffers(std::string input) : m_input(std::move(input)) {}

    std::size_t InputSize() const override { return m_input.size() - m_taken; }
    std::uint8_t InputAt(std::size_t index) const override {
        return static_cast<std::uint8_t>(m_input[m_taken + index]);
    }
    std::size_t InputCaret() const override { return 0; }
    void TakeInput(std::size_t count, std::size_t caret) override;
    FrontInput TakeFront(std::size_t count) override;
    void AppendOutput(std::uint8_t character) override;
    void PutBackInput(const std::uint8_t* characters, std::size_t count,
                      std::size_t caret) override;
    // Characters written so far. Output a sink has taken cannot be called back: restoring to a
    // mark before it keeps it.
    std::size_t OutputMark() const override;
    void RestoreOutput(std::size_t mark) override;

    std::string RemainingInput() const { return m_input.substr(m_taken); }
    // Everything written, unless a sink took it.
    const std::string& Output() const { return m_output; }

    // Called with the output a line at a time, as each line ends (or a long line fills a block),
    // so that a runner can pass it on as it comes without a call per character.
    void SetOutputSink(std::function<void(std::string_view)> sink) { m_sink = std::move(sink); }
    // Passes on the start of a line that has not ended yet.
    void FlushOutput();

private:
    void AppendAndPassOn(std::uint8_t character);

    std::string m_input;
    std::size_t m_taken = 0;
    std::string m_output;
    std::function<void(std::string_view)> m_sink;
    // With a sink: the output not passed on yet.
    std::array<char, 4096> m_pending;
    std::size_t m_pendingSize = 0;
    // Characters the sink has taken.
    std::size_t m_passedOn = 0;
};

}  // namespace tarvix
