#pragma once

#include <cstdint>

namespace tarvix {

// The second byte of an instruction word: group * 64 + subgroup * 16 + operation.
// The first byte holds RA * 16 + RB, or the displacement of a relative branch.
enum class Opcode : std::uint8_t {
    // Group 0, subgroup 0: registers and stack.
    MoveRegister = 0x04,
    PushRegister = 0x08,
    PopRegister = 0x09,
    CopySpToRegister = 0x0D,
    SetSpFromRegister = 0x0E,
    // Group 0, subgroup 1: immediate operand.
    LoadImmediateWord = 0x10,
    LoadImmediateByte = 0x11,
    // Group 0, subgroup 2: absolute address.
    LoadWord = 0x20,
    LoadByte = 0x21,
    StoreWord = 0x22,
    StoreByte = 0x23,
    // Group 0, subgroup 3: address in RB.
    LoadWordIndirect = 0x30,
    LoadByteIndirect = 0x31,
    StoreWordIndirect = 0x32,
    StoreByteIndirect = 0x33,
    // Group 1: arithmetic and logic.
    Add = 0x40,
    Subtract = 0x41,
    Complement = 0x42,
    And = 0x43,
    Or = 0x44,
    Xor = 0x45,
    Increment = 0x48,
    Decrement = 0x49,
    ShiftLeft = 0x4A,
    ShiftRight = 0x4B,
    // Group 2: input and output, each followed by an unused operand word.
    InputWord = 0x80,
    InputByte = 0x81,
    OutputWord = 0x82,
    OutputByte = 0x83,
    TestInput = 0x84,
    TestOutput = 0x85,
    // Group 3: control.
    Jump = 0xC0,
    Branch = 0xC1,
    BranchIfZero = 0xC2,
    BranchIfNotZero = 0xC3,
    BranchIfNegative = 0xC4,
    BranchIfNotNegative = 0xC5,
    BranchIfCarry = 0xC6,
    BranchIfOverflow = 0xC7,
    Call = 0xC8,
    Return = 0xC9,
    Halt = 0xCF,
};

// Bytes an instruction occupies, operand included; undefined encodings are 2 bytes long.
constexpr int InstructionLength(std::uint8_t opcode) {
    switch (opcode) {
        case 0x11:
            return 3;
        case 0x10:
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x80:
        case 0x81:
        case 0x82:
        case 0x83:
        case 0x84:
        case 0x85:
        case 0xC0:
        case 0xC8:
            return 4;
        default:
            return 2;
    }
}

}  // namespace tarvix
