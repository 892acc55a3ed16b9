#pragma once

#include <array>
#include <cstdint>

namespace tarvix {

// The whole simulated processor. One instance lives for the life of the program; everything that
// reads or writes the machine is handed a reference to it.
struct MachineState {
    static constexpr std::size_t kMemorySize = 0x10000;
    static constexpr std::uint16_t kInitialSP = 0xF000;

    std::array<std::uint8_t, kMemorySize> Memory{};
    std::array<std::uint16_t, 16> R{};
    std::uint16_t PC = 0;
    std::uint16_t SP = 0;
    std::uint16_t IR = 0;
    std::uint16_t OperandWord = 0;
    bool Z = false;
    bool N = false;
    bool C = false;
    bool V = false;
    std::array<bool, 16> ChangeMarks{};
    bool InputAvailable = false;
    std::uint16_t StartAddress = 0;

    // Little-endian; a word at 0xFFFF takes its second byte from 0x0000.
    std::uint16_t ReadWord(std::uint16_t address) const {
        return static_cast<std::uint16_t>(Memory[address] |
                                          Memory[static_cast<std::uint16_t>(address + 1)] << 8);
    }
    void WriteWord(std::uint16_t address, std::uint16_t word) {
        Memory[address] = static_cast<std::uint8_t>(word);
        Memory[static_cast<std::uint16_t>(address + 1)] = static_cast<std::uint8_t>(word >> 8);
    }

    void SetZN(std::uint16_t result) {
        Z = result == 0;
        N = (result & 0x8000) != 0;
    }

    // Sequential fetches run through the ring 0x0000..0xFFFE: 0xFFFE is followed by 0x0000, and
    // 0xFFFF (reachable only by a jump) by 0x0001.
    void IncrementPC() { PC = PC >= 0xFFFE ? static_cast<std::uint16_t>(PC - 0xFFFE) : PC + 1; }
    void IncrementSP() { SP = SP >= 0xFFFE ? 0 : SP + 1; }
    void DecrementSP() { SP = SP == 0 ? 0xFFFE : SP - 1; }
};

// PC 0, IR 0 and SP kInitialSP, as at start-up and again when an image is loaded or closed.
// Nothing else is touched.
void ResetStartUpRegisters(MachineState& state);

}  // namespace tarvix
