#pragma once

#include <QString>
#include <vector>

#include "editor/error_mark.h"

namespace tarvix {

// The marks of an assembler output: one for each line that starts with "ERROR AT LINE", its
// number read as the window reads the first one (ErrorLineNumber) and its message the rest of
// that line after the number's colon. The source line the assembler echoes below each is not
// read, so an echoed line that itself holds the marker is no second mark. Only the marker and the
// layout are relied upon, never the wording of a message, which may be in any language.
std::vector<ErrorMark> ParseErrorMarks(const QString& output);

}  // namespace tarvix
