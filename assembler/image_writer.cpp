/*
 * Turns an AssemblyResult into output text: the executable image with one line per byte, a
 * one-line success summary, or an error report ending in a count. The three functions only read
 * the result and share no state.
 */
#include "assembler/image_writer.h"

#include "core/hex_text.h"

namespace tarvix {

std::string FormatImage(const AssemblyResult& result) {
    std::string image;
    // Only a size hint: each byte line needs at least seven characters (two digits, " | ", CR LF)
    // before its text.
    image.reserve(6 + result.bytes.size() * 8);
    AppendHexDigits(image, result.startAddress, 4);
    image += "\r\n";
    for (std::size_t i = 0; i < result.bytes.size(); ++i) {
        AppendHexDigits(image, result.bytes[i], 2);
        image += " | ";
        // texts may be shorter than bytes; a byte without a text leaves its line ending in " | ".
        if (i < result.texts.size()) {
            image += result.texts[i];
        }
        image += "\r\n";
    }
    return image;
}

std::string FormatSuccessLine(const AssemblyResult& result) {
    return "OK: " + std::to_string(result.bytes.size()) + " byte, partenza " +
           HexDigits(result.startAddress, 4);
}

std::string FormatErrorReport(const AssemblyResult& result) {
    std::string report;
    for (const AssemblyError& error : result.errors) {
        report += "ERROR AT LINE " + std::to_string(error.line) + ": " + error.message + "\n";
        report += error.sourceText + "\n";
    }
    const std::size_t count = result.errorCount;
    report += "Assemblaggio non riuscito: " + std::to_string(count) +
              (count == 1 ? " errore" : " errori");
    // errorCount can exceed the stored errors, and the summary then says how many are shown.
    if (count > result.errors.size()) {
        report += " (mostrati i primi " + std::to_string(result.errors.size()) + ")";
    }
    report += ", nessun file eseguibile scritto.\n";
    return report;
}

}  // namespace tarvix
