#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvix {

// A set of memory addresses, one bit each: a run asks it before every instruction, so a lookup is
// a shift and a mask whatever the number of addresses in it.
class AddressSet {
public:
    bool Contains(std::uint16_t address) const {
        // Widened first, so that a caller's index needs no narrowing in between.
        const std::size_t index = address;
        return (m_bits[index / 64] >> (index % 64)) & 1U;
    }
    void Insert(std::uint16_t address) { m_bits[address >> 6] |= Bit(address); }
    void Erase(std::uint16_t address) { m_bits[address >> 6] &= ~Bit(address); }
    void Clear() { m_bits.fill(0); }

private:
    static std::uint64_t Bit(std::uint16_t address) { return std::uint64_t{1} << (address & 63); }

    std::array<std::uint64_t, 0x10000 / 64> m_bits{};
};

}  // namespace tarvix
