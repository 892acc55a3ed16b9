#pragma once

#include <cstdint>
#include <string_view>

#include "core/machine_state.h"

namespace tarvix {

// A source's statements without its comments, blanks, letter case and own names (labels and
// constants numbered in the order they are defined): two programs that differ only there get the
// same value. 0 for a source with no statement at all.
std::uint64_t SourceFingerprint(std::string_view source);

// The loaded memory and start address.
std::uint64_t ImageFingerprint(const MachineState& state);

}  // namespace tarvix
