#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "suite/suite.h"
#include "suite/test_run.h"

namespace tarvix {

// Text that XML and a browser can hold: each byte of a broken UTF-8 sequence becomes U+FFFD, a
// leading byte order mark is dropped, and a control character its visible symbol
// (U+2400-U+2421), so that a program's output cannot break a report or hide in it. Tabs stay; CR
// and LF stay only with keepLineEnds.
std::string SafeUtf8(std::string_view utf8, bool keepLineEnds = false);
// The same for the machine's 8-bit text.
std::string SafeLatin1(std::string_view latin1, bool keepLineEnds = false);

// What went wrong in a test that ran, in words, one line a difference: the first differing line
// of the output, each register, flag and byte, or the limit reached. Safe as above, lines ending
// in LF; empty for a test passed or not run.
std::string TestFailureDetails(const SuiteTest& test, const TestResult& result);

// HTML for the grader's pages and the student's check: text made safe and escaped, and the
// expected and actual output side by side.
std::string Html(const std::string& utf8);
// Escaped text already made safe; the symbols of control characters drawn as boxed codes, which
// every font can show.
std::string Escaped(const std::string& safe);
// The table of the two outputs; with rowsShown, only that many rows around the first difference
// (a flood of lines would take the window seconds to lay out), the others counted.
std::string SideBySide(const SuiteTest& test, const TestResult& result, std::size_t rowsShown = 0);
// "1 consegna", "2 consegne".
std::string Counted(std::size_t count, const char* one, const char* many);

}  // namespace tarvix
