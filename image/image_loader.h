#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/machine_state.h"
#include "image/memory_listing.h"

namespace tarvix {

enum class LoadStatus {
    Loaded,
    InvalidFile,  // missing, empty, a header that is not four characters, too many byte lines
    BadNumber,    // a header or byte field that is not hexadecimal
    CannotOpen,   // the file exists but cannot be read
};

struct LoadResult {
    LoadStatus status = LoadStatus::Loaded;
    // The text the user is shown: "File non valido", or the conversion or file error.
    std::string message;
    // The 1-based line of the file that stopped the load (BadNumber, too many lines), else 0.
    int line = 0;

    bool Ok() const { return status == LoadStatus::Loaded; }
};

constexpr int kMaxImageBytes = 0x10000;

// The whole file, byte for byte; false when it cannot be read.
bool ReadFileBytes(const std::filesystem::path& path, std::string& text);

// Reads an executable image into memory from address 0 and replaces every listing row. On success
// PC and StartAddress hold the header's address; on any failure memory is zero, every row empty
// and PC and StartAddress 0. InputAvailable is cleared either way. Registers, SP, IR and the flags
// are left alone.
LoadResult LoadImageText(std::string_view text, MachineState& state, MemoryListing& listing);
LoadResult LoadExecutableImage(const std::filesystem::path& path, MachineState& state,
                               MemoryListing& listing);

}  // namespace tarvix
