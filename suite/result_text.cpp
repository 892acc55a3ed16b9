/*
 * Turns test results into report text that cannot break a page. Bytes from a program or a suite
 * are first made into safe UTF-8 by SafeUtf8 or SafeLatin1, then HTML-escaped by Escaped, and Html
 * does both steps. SideBySide splits the expected and the actual output into lines and draws them
 * as a table, using FirstDifference and HtmlLine to mark where the first differing line parts.
 * TestFailureDetails writes one plain line per difference. The order matters: Escaped recognises
 * the U+2400 symbols that SafeUtf8 produces, so text that skipped SafeUtf8 would keep its raw
 * control bytes.
 */
#include "suite/result_text.h"

#include <algorithm>

#include "core/hex_text.h"
#include "core/text.h"

namespace tarvix {

namespace {

// A missing line (nullopt) is shown as a fixed phrase instead of empty guillemets, so an empty
// line and an absent one read differently.
std::string Quoted(const std::optional<std::string>& line) {
    return line ? "«" + SafeLatin1(*line) + "»" : "(nessuna riga)";
}

// The value in HexDigits form, followed by its decimal in parentheses; callers use 4 digits for
// registers and 2 for memory bytes.
std::string Value(std::uint32_t value, std::size_t digits) {
    return HexDigits(value, digits) + " (" + std::to_string(value) + ")";
}

// The length of the well-formed UTF-8 character at text[at], or 0 when it is not one: a stray
// continuation byte, an overlong form, a surrogate, a code above U+10FFFF or a sequence cut short.
// Each byte of a malformed sequence then becomes one U+FFFD, as the reports have always shown it.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    // Reads without a bounds check: it is called with 0 only while at is inside the text, and with
    // higher offsets only after the length test below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // Leads 0x80-0xBF are continuation bytes, and 0xC0-0xC1 could only begin overlong two-byte
    // forms of ASCII, so all of them are refused here.
    if (lead < 0xC2) {
        return 0;
    } else if (lead < 0xE0) {
        // code starts with the payload bits of the lead byte; least is the smallest code point
        // that needs this many bytes, so anything below it is overlong.
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead < 0xF0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead < 0xF5) {
        // Leads from 0xF5 upwards could only begin codes above U+10FFFF.
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text, such as a lone 0xE2 as the last byte (1 byte
    // left, 3 needed), is malformed.
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds 6 bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, which is
        // at least 0x800, so the length is 3.
        code = code << 6 | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // E0 80 80 decodes to 0, which is below least 0x800, so this overlong form gives 0.
    return code < least || surrogate || code > 0x10FFFF ? 0 : length;
}

// Writes at most three bytes, so only codes below U+10000 can be encoded; this file passes only
// U+FFFD and U+2400-U+2421.
void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A line of output, its trailing blanks drawn so that they can be seen, and what follows the first
// difference from the other side's line marked.
std::string HtmlLine(std::string_view latin1, std::size_t markFrom = std::string_view::npos) {
    // For an empty or all-blank line, find_last_not_of gives npos and npos + 1 wraps to 0, so the
    // whole line is drawn as trailing blanks.
    const std::size_t kept = latin1.find_last_not_of(" \t") + 1;
    std::string html;
    // When markFrom is at or past kept (npos included), no diff span is added; a difference that
    // lies only in trailing blanks shows only through the trail span.
    if (markFrom < kept) {
        html = Escaped(SafeLatin1(latin1.substr(0, markFrom))) + "<span class=\"diff\">" +
               Escaped(SafeLatin1(latin1.substr(markFrom, kept - markFrom))) + "</span>";
    } else {
        html = Escaped(SafeLatin1(latin1.substr(0, kept)));
    }
    // Trailing spaces and tabs are appended raw, because they need neither SafeLatin1 nor
    // escaping.
    if (kept < latin1.size()) {
        html += "<span class=\"trail\" title=\"spazi alla fine della riga\">" +
                std::string(latin1.substr(kept)) + "</span>";
    }
    return html;
}

// Where two lines that differ part, byte by byte (letters in either case with ignoreCase); npos
// when no one place tells it: a pattern, or lines matched apart from blank ones.
std::size_t FirstDifference(const std::optional<std::string>& expected,
                            const std::optional<std::string>& actual, const Comparison& compare) {
    // There is no single place to mark when a side lacks the line, when blank lines were skipped,
    // or in contains and regex mode.
    if (!expected || !actual || compare.ignoreBlankLines ||
        (compare.mode != CompareMode::Lines && compare.mode != CompareMode::Exact)) {
        return std::string_view::npos;
    }
    const auto fold = [&](char c) { return compare.ignoreCase ? FoldedLatin1(c) : c; };
    // Returns the length of the common prefix. For "abc" against "abcd" it gives 3, which marks
    // the extra character on the longer side and nothing on the shorter one.
    const std::size_t common = std::min(expected->size(), actual->size());
    std::size_t at = 0;
    while (at < common && fold((*expected)[at]) == fold((*actual)[at])) {
        ++at;
    }
    return at;
}

}  // namespace

// Each pass of the loop either turns one bad byte into U+FFFD or handles one whole well-formed
// character, so at always moves forward.
std::string SafeUtf8(std::string_view utf8, bool keepLineEnds) {
    std::string safe;
    safe.reserve(utf8.size());
    // A byte order mark says nothing to a reader of the report.
    std::size_t at = utf8.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (at < utf8.size()) {
        const std::size_t length = Utf8Length(utf8, at);
        const auto code = static_cast<unsigned char>(utf8[at]);
        const bool lineEnd = code == '\r' || code == '\n';
        if (length == 0) {
            AppendUtf8(safe, 0xFFFD);
            ++at;
            continue;
        }
        // A control byte can only be a single-byte character here. 0x01 becomes U+2401, and DEL
        // becomes U+2421; tab passes, and CR and LF pass only with keepLineEnds.
        if ((code < 0x20 && code != '\t' && !(keepLineEnds && lineEnd)) || code == 0x7F) {
            AppendUtf8(safe, code == 0x7F ? 0x2421 : 0x2400 + code);
        } else {
            safe.append(utf8.substr(at, length));
        }
        at += length;
    }
    return safe;
}

std::string SafeLatin1(std::string_view latin1, bool keepLineEnds) {
    // Converts to UTF-8 first, so the same rules then apply to the machine's 8-bit text.
    return SafeUtf8(Latin1ToUtf8(latin1), keepLineEnds);
}

std::string Escaped(const std::string& safe) {
    std::string html;
    html.reserve(safe.size());
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const char c = safe[i];
        // U+2400-U+2421, the symbols SafeUtf8 gives control characters: many fonts lack them.
        if (c == '\xE2' && i + 2 < safe.size() && safe[i + 1] == '\x90' &&
            static_cast<unsigned char>(safe[i + 2]) >= 0x80 &&
            static_cast<unsigned char>(safe[i + 2]) <= 0xA1) {
            // The third byte minus 0x80 is the control's own value, so E2 90 8A is drawn as "0A";
            // 0x21 stands for DEL and is drawn as "7F".
            const unsigned code = static_cast<unsigned char>(safe[i + 2]) - 0x80u;
            const char digits[] = "0123456789ABCDEF";
            const unsigned byte = code == 0x21 ? 0x7F : code;
            html += std::string("<span class=\"ctl\">") + digits[byte >> 4] + digits[byte & 15] +
                    "</span>";
            // Skips the two continuation bytes that were already consumed.
            i += 2;
            continue;
        }
        // Escaping these four characters is enough for element text and double-quoted attributes;
        // single quotes pass through unchanged.
        switch (c) {
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '&':
                html += "&amp;";
                break;
            case '"':
                html += "&quot;";
                break;
            default:
                html += c;
        }
    }
    return html;
}

std::string Html(const std::string& utf8) {
    return Escaped(SafeUtf8(utf8));
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    // Only a count of exactly 1 takes the singular, so 0 takes the plural.
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Expected and actual output line by line, the first line where they part marked.
std::string SideBySide(const SuiteTest& test, const TestResult& result, std::size_t rowsShown) {
    // A test without expected output gets no expected column, so the table has two columns instead
    // of three.
    const std::vector<TextLine> expected =
        test.output ? SplitLines(*test.output) : std::vector<TextLine>();
    const std::vector<TextLine> actual = SplitLines(result.output);
    // marked is 1-based, and 0 marks no row; that is the case when there is no difference, and in
    // contains mode, where line is 0.
    const std::size_t marked = result.outputDifference ? result.outputDifference->line : 0;
    const std::size_t markFrom =
        result.outputDifference ? FirstDifference(result.outputDifference->expected,
                                                  result.outputDifference->actual, test.compare)
                                : std::string_view::npos;
    std::string html = "<table class=\"side\">\n<tr><th>riga</th>";
    html += test.output ? "<th>uscita attesa</th>" : "";
    html += "<th>uscita ottenuta</th></tr>\n";
    // The rows shown: all, or as many as asked, a few before the first difference and the rest
    // after it.
    const std::size_t rows = std::max(expected.size(), actual.size());
    std::size_t first = 0;
    std::size_t last = rows;
    if (rowsShown > 0 && rows > rowsShown) {
        first = marked > 0 ? marked - 1 - std::min(marked - 1, rowsShown / 4) : 0;
        first = std::min(first, rows - rowsShown);
        last = first + rowsShown;
    }
    // The row of omitted lines spans every text column, so its colspan follows whether the
    // expected column exists.
    const auto omitted = [&](std::size_t count) {
        return "<tr class=\"omitted\"><td class=\"line\">&#8230;</td><td colspan=\"" +
               std::to_string(test.output ? 2 : 1) + "\">" +
               Counted(count, "riga non mostrata", "righe non mostrate") + "</td></tr>\n";
    };
    if (first > 0) {
        html += omitted(first);
    }
    for (std::size_t i = first; i < last; ++i) {
        // When only one side has the marked line, the other side's cell stays empty, and the same
        // markFrom is applied to both sides.
        html += i + 1 == marked ? "<tr class=\"first-difference\">" : "<tr>";
        html += "<td class=\"line\">" + std::to_string(i + 1) + "</td>";
        if (test.output) {
            html +=
                "<td class=\"text\">" +
                (i < expected.size() ? HtmlLine(expected[i].content,
                                                i + 1 == marked ? markFrom : std::string_view::npos)
                                     : "") +
                "</td>";
        }
        html += "<td class=\"text\">" +
                (i < actual.size() ? HtmlLine(actual[i].content,
                                              i + 1 == marked ? markFrom : std::string_view::npos)
                                   : "") +
                "</td></tr>\n";
    }
    if (last < rows) {
        html += omitted(rows - last);
    }
    return html + "</table>\n";
}

std::string TestFailureDetails(const SuiteTest& test, const TestResult& result) {
    // The two limit outcomes return one line right away, without listing any differences; a passed
    // test or one that did not assemble returns empty text.
    switch (result.outcome) {
        case TestOutcome::Passed:
        case TestOutcome::NotAssembled:
            return {};
        case TestOutcome::StepLimit:
            return "nessun HALT entro " + std::to_string(test.maxSteps) + " istruzioni\n";
        case TestOutcome::OutputLimit:
            return "più di " + std::to_string(test.maxOutput) +
                   " caratteri scritti nel buffer di output\n";
        case TestOutcome::WrongOutput:
        case TestOutcome::WrongRegisters:
        case TestOutcome::WrongFlags:
        case TestOutcome::WrongMemory:
            break;
    }
    std::string details;
    // Differences are listed in a fixed order: output first, then registers, flags and memory,
    // each in the order the result holds them.
    if (const std::optional<LineDifference>& line = result.outputDifference) {
        if (line->notContained) {
            details += "l'uscita non contiene " + Quoted(line->expected) + "\n";
        } else {
            details += "uscita, riga " + std::to_string(line->line) + ": attesa " +
                       Quoted(line->expected) + ", ottenuta " + Quoted(line->actual) + "\n";
            // Adds a note explaining why a regex line that looks right still failed: lines longer
            // than kRegexMaxLine never match.
            if (test.compare.mode == CompareMode::Regex && line->actual &&
                line->actual->size() > kRegexMaxLine) {
                details += "(una riga di più di " + std::to_string(kRegexMaxLine) +
                           " caratteri non corrisponde mai a un'espressione regolare)\n";
            }
        }
    }
    for (const ValueDifference& d : result.registerDifferences) {
        // d.at is used as the register index, and RegisterName turns the PC and SP indices into
        // their names.
        details += RegisterName(static_cast<int>(d.at)) + ": atteso " + Value(d.expected, 4) +
                   ", ottenuto " + Value(d.actual, 4) + "\n";
    }
    for (const ValueDifference& d : result.flagDifferences) {
        // Flag values are printed in decimal, without the hex form used for registers and memory.
        details += std::string("flag ") + FlagName(d.at) + ": atteso " +
                   std::to_string(d.expected) + ", ottenuto " + std::to_string(d.actual) + "\n";
    }
    for (const ValueDifference& d : result.memoryDifferences) {
        details += "memoria " + HexDigits(d.at, 4) + ": atteso " + Value(d.expected, 2) +
                   ", ottenuto " + Value(d.actual, 2) + "\n";
    }
    return details;
}

}  // namespace tarvix
