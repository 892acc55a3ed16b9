/*
 * Turns an AssemblyResult into the three texts the assembler prints or writes: the image, the
 * one-line success summary and the error report. The image begins with the start address in four
 * hex digits, then gives each byte its own line of two hex digits, " | " and the source text tied
 * to that byte, with every line ended by CRLF.
 */
#include "tools/assembler/image_writer.h"

#include "core/hex_text.h"

namespace tarvix {

std::string FormatImage(const AssemblyResult& result) {
    std::string image;
    // This is only a size guess: 6 covers the address line, and about 8 per byte covers the
    // digits, separator and line end; the source texts can still make the string grow.
    image.reserve(6 + result.bytes.size() * 8);
    AppendHexDigits(image, result.startAddress, 4);
    image += "\r\n";
    for (std::size_t i = 0; i < result.bytes.size(); ++i) {
        AppendHexDigits(image, result.bytes[i], 2);
        image += " | ";
        // A byte with no text of its own still gets its line, like "69 | " for the second byte of
        // a STRING.
        if (i < result.texts.size()) {
            image += result.texts[i];
        }
        image += "\r\n";
    }
    return image;
}

std::string FormatSuccessLine(const AssemblyResult& result) {
    return "OK: " + std::to_string(result.bytes.size()) + " bytes, start " +
           HexDigits(result.startAddress, 4);
}

std::string FormatErrorReport(const AssemblyResult& result) {
    std::string report;
    for (const AssemblyError& error : result.errors) {
        report += "ERROR AT LINE " + std::to_string(error.line) + ": " + error.message + "\n";
        report += error.sourceText + "\n";
    }
    // errorCount counts every error found, while errors holds only those kept for display.
    const std::size_t count = result.errorCount;
    // One error reads "1 error"; any other count, zero included, takes the plural.
    report += "Assembly failed: " + std::to_string(count) + (count == 1 ? " error" : " errors");
    // For example, 31 errors with 20 kept adds " (the first 20 shown)".
    if (count > result.errors.size()) {
        report += " (the first " + std::to_string(result.errors.size()) + " shown)";
    }
    report += ", no image written.\n";
    return report;
}

}  // namespace tarvix
