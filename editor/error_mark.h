#pragma once

#include <QString>

namespace tarvix {

// An assembler error as the editor marks it: the line it names and what it says there.
struct ErrorMark {
    int line = 0;  // 1-based
    QString message;

    bool operator==(const ErrorMark&) const = default;
};

}  // namespace tarvix
