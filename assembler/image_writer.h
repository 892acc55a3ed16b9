#pragma once

#include <string>

#include "assembler/assembler.h"

namespace tarvix {

// The executable image: the start address as four hex digits, then "HH | text" for every byte
// from address 0, each line ending in CR LF.
std::string FormatImage(const AssemblyResult& result);

// The one line printed on success, without its line end. Read back with CR LF it stays within
// the 36 characters by which the window tells success from failure.
std::string FormatSuccessLine(const AssemblyResult& result);

// Every reported error as "ERROR AT LINE n: message" and the source line, then a summary line;
// always longer than 36 characters. Lines end in '\n'.
std::string FormatErrorReport(const AssemblyResult& result);

}  // namespace tarvix
