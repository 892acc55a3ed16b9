#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/instruction_set.h"
#include "core/machine_state.h"

namespace tarvix {

// Memory full of instructions, most of them defined, with operands that often point near the
// ends of memory, so that wrapping fetches, words and stacks come up often; or random bytes.
// Filling 64 KB for every machine would take most of the test's time, so each machine starts
// from one of a few memories made once, with some bytes changed.
class MachineMaker {
public:
    explicit MachineMaker(std::uint64_t seed) : m_random(seed) {
        for (auto& memory : m_codeMemories) {
            FillWithInstructions(memory);
        }
        for (std::uint8_t& byte : *m_randomMemory) {
            byte = static_cast<std::uint8_t>(m_random());
        }
    }

    std::unique_ptr<MachineState> Make(bool code) {
        auto s = std::make_unique<MachineState>();
        s->Memory = code ? m_codeMemories[Below(m_codeMemories.size())] : *m_randomMemory;
        for (int i = 0; i < 64; ++i) {
            s->Memory[Address()] = static_cast<std::uint8_t>(m_random());
        }
        for (std::uint16_t& r : s->R) {
            r = Address();
        }
        s->PC = Address();
        s->SP = Address();
        s->IR = Word();
        s->OperandWord = Word();
        s->Z = Chance(2);
        s->N = Chance(2);
        s->C = Chance(2);
        s->V = Chance(2);
        for (bool& mark : s->ChangeMarks) {
            mark = Chance(2);
        }
        s->InputAvailable = Chance(2);
        s->StartAddress = Word();
        return s;
    }

    std::string Input() {
        std::string text(Below(64), '\0');
        for (char& c : text) {
            c = static_cast<char>(Chance(8) ? 0 : Below(256));
        }
        return text;
    }

    std::uint64_t Below(std::uint64_t n) { return m_random() % n; }
    bool Chance(unsigned oneIn) { return Below(oneIn) == 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(m_random()); }
    // Half the time within 8 bytes of either end of memory.
    std::uint16_t Address() {
        if (Chance(2)) {
            return Word();
        }
        const auto near = static_cast<std::uint16_t>(Below(8));
        return Chance(2) ? near : static_cast<std::uint16_t>(0xFFFF - near);
    }

private:
    using Memory = std::array<std::uint8_t, MachineState::kMemorySize>;

    void FillWithInstructions(Memory& memory) {
        // Every instruction but HALT, which comes rarely so that runs go on.
        static constexpr auto kOpcodes = [] {
            std::array<std::uint8_t, kInstructions.size() - 1> codes{};
            std::size_t n = 0;
            for (const InstructionInfo& info : kInstructions) {
                if (info.opcode != Opcode::Halt) {
                    codes[n++] = static_cast<std::uint8_t>(info.opcode);
                }
            }
            return codes;
        }();
        std::size_t at = 0;
        while (at < memory.size()) {
            std::uint8_t opcode = kOpcodes[Below(kOpcodes.size())];
            if (Chance(400)) {
                opcode = static_cast<std::uint8_t>(Opcode::Halt);
            } else if (Chance(50)) {
                opcode = static_cast<std::uint8_t>(Below(256));  // mostly undefined
            }
            std::uint8_t bytes[4] = {static_cast<std::uint8_t>(m_random()), opcode, 0, 0};
            const std::uint16_t operand = Address();
            bytes[2] = static_cast<std::uint8_t>(operand);
            bytes[3] = static_cast<std::uint8_t>(operand >> 8);
            for (int i = 0; i < InstructionLength(opcode) && at < memory.size(); ++i) {
                memory[at++] = bytes[i];
            }
        }
    }

    std::mt19937_64 m_random;
    std::vector<Memory> m_codeMemories = std::vector<Memory>(3);
    std::unique_ptr<Memory> m_randomMemory = std::make_unique<Memory>();
};

}  // namespace tarvix
