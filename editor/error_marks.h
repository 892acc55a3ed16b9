#pragma once

#include <QString>
#include <vector>

namespace tarvix {

// An assembler error as the editor marks it: the line it names and what it says there.
struct ErrorMark {
    int line = 0;  // 1-based
    QString message;

    bool operator==(const ErrorMark&) const = default;
};

// The marks of an assembler output: one for each line that starts with "ERROR AT LINE", its
// number read as the window reads the first one (ErrorLineNumber) and its message the rest of
// that line after the number's colon. The source line the assembler echoes below each is not
// read, so an echoed line that itself holds the marker is no second mark. Only the marker and the
// layout are relied upon, never the wording of a message, which may be in any language.
std::vector<ErrorMark> ParseErrorMarks(const QString& output);

}  // namespace tarvix
