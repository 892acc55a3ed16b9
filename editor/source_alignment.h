#pragma once

#include <string_view>
#include <vector>

#include "image/memory_listing.h"

namespace tarvix {

// Which source line produced each listing row, for the execution mark in the editor.
//
// rowTexts are the non-empty row texts of an image in address order, as the image gives them or as
// the listing shows them (MemoryListing::ListingText); sourceLines are the editor's lines as 8-bit
// Latin-1 text. Both are walked in order and each row takes the next line whose text is the row's
// text: compared as the assembler writes it into the image (cut to 100 characters), with runs of
// blanks and control bytes as one blank and none at the ends. A row may also start with the
// labels of label-only lines above its own, as the assembler hands them on, and may end cut
// inside its line. So repeated lines such as "INC R1" go to their own occurrences, and blank,
// comment and label-only lines are passed over.
//
// Returns, for each row, its 1-based line, or 0 when no line further down matches it (the source
// was edited since the image was made); such a row does not move the walk on.
std::vector<int> AlignRowsToLines(const std::vector<std::string_view>& rowTexts,
                                  const std::vector<std::string_view>& sourceLines);

// The same for a loaded listing: for each of its MemoryListing::kRows addresses, the 1-based line
// of the source that produced the row there, or 0. The rows with source text are taken in address
// order, as AlignRowsToLines takes them.
std::vector<int> LineOfEachAddress(const MemoryListing& listing,
                                   const std::vector<std::string_view>& sourceLines);

}  // namespace tarvix
