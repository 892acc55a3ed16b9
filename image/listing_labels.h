#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine_state.h"
#include "image/memory_listing.h"

namespace tarvix {

// A label of the program and the address it names.
struct ProgramLabel {
    std::string name;
    std::uint16_t address = 0;
    bool operator==(const ProgramLabel&) const = default;
};

// The labels the image's rows start their source text with ("SOMMA:  WORD 0", or "FINE: HALT"
// for a label alone on the line above), in address order. Read from the rows as the image gave
// them, so that it works for an image made elsewhere; call it after a load, before the program
// rewrites any row.
std::vector<ProgramLabel> ListingLabels(const MemoryListing& listing);

// What the list of values shows for an address: the byte in hexadecimal, in decimal and as a
// character, then the word there (low byte first) in hexadecimal and in decimal.
enum LabelValueColumn { kByteHex, kByteDecimal, kByteChar, kWordHex, kWordDecimal, kValueColumns };
std::array<std::string, kValueColumns> LabelValueTexts(const MachineState& state,
                                                       std::uint16_t address);

}  // namespace tarvix
