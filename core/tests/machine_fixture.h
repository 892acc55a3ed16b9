/*
 * Test base that builds a Machine over its own MachineState, StringBuffers and IoChannel, and acts
 * as the machine's observer by recording each listing row it is asked to rebuild and counting
 * halts. The members are declared in the order state, buffers, io, machine, so they are built in
 * that order, which the constructor relies on. io needs state and buffers, and machine needs
 * state, io and the fixture itself.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/string_buffers.h"

namespace tarvix {

// A machine whose observer records what it was told.
class MachineFixture : public ::testing::Test, public MachineObserver {
protected:
    MachineFixture() : io(state, buffers), machine(state, io, *this) {}

    void RebuildListingRow(std::uint16_t address) override { rebuilt.push_back(address); }
    void HaltExecuted() override { ++halts; }

    // Bytes go to consecutive addresses starting at address. The 16-bit address wraps from FFFF to
    // 0000.
    void Poke(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) {
            state.Memory[address++] = b;
        }
    }
    // "ZNCV" with '.' for a clear flag.
    static std::string Flags(const MachineState& s) {
        return std::string{s.Z ? 'Z' : '.', s.N ? 'N' : '.', s.C ? 'C' : '.', s.V ? 'V' : '.'};
    }
    // Reads the four-letter form that Flags produces and expects all four positions to be present.
    static void SetFlags(MachineState& s, const std::string& flags) {
        s.Z = flags[0] == 'Z';
        s.N = flags[1] == 'N';
        s.C = flags[2] == 'C';
        s.V = flags[3] == 'V';
    }

    MachineState state;
    StringBuffers buffers;
    IoChannel io;
    Machine machine;
    std::vector<std::uint16_t> rebuilt;
    int halts = 0;
};

}  // namespace tarvix
