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
    static constexpr unsigned NextPC(unsigned pc) { return pc >= 0xFFFE ? pc - 0xFFFE : pc + 1; }
    void IncrementPC() { PC = static_cast<std::uint16_t>(NextPC(PC)); }
    static constexpr unsigned NextSP(unsigned sp) { return sp >= 0xFFFE ? 0 : sp + 1; }
    void IncrementSP() { SP = static_cast<std::uint16_t>(NextSP(SP)); }
    void DecrementSP() { SP = SP == 0 ? 0xFFFE : SP - 1; }
};

// PC 0, IR 0 and SP kInitialSP, as at start-up and again when an image is loaded or closed.
// Nothing else is touched.
void ResetStartUpRegisters(MachineState& state);

}  // namespace tarvix
