#include "tools/assembler/image_writer.h"

namespace tarvix {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string FormatImage(const AssemblyResult& result) {
    std::string image;
    image.reserve(6 + result.bytes.size() * 8);
    const std::uint16_t start = result.startAddress;
    for (int shift = 12; shift >= 0; shift -= 4) {
        image.push_back(kHexDigits[(start >> shift) & 0xF]);
    }
    image += "\r\n";
    for (std::size_t i = 0; i < result.bytes.size(); ++i) {
        image.push_back(kHexDigits[result.bytes[i] >> 4]);
        image.push_back(kHexDigits[result.bytes[i] & 0xF]);
        image += " | ";
        if (i < result.texts.size()) {
            image += result.texts[i];
        }
        image += "\r\n";
    }
    return image;
}

std::string FormatSuccessLine(const AssemblyResult& result) {
    std::string start;
    for (int shift = 12; shift >= 0; shift -= 4) {
        start.push_back(kHexDigits[(result.startAddress >> shift) & 0xF]);
    }
    return "OK: " + std::to_string(result.bytes.size()) + " bytes, start " + start;
}

std::string FormatErrorReport(const AssemblyResult& result) {
    std::string report;
    for (const AssemblyError& error : result.errors) {
        report += "ERROR AT LINE " + std::to_string(error.line) + ": " + error.message + "\n";
        report += error.sourceText + "\n";
    }
    const std::size_t count = result.errorCount;
    report += "Assembly failed: " + std::to_string(count) + (count == 1 ? " error" : " errors");
    if (count > result.errors.size()) {
        report += " (the first " + std::to_string(result.errors.size()) + " shown)";
    }
    report += ", no image written.\n";
    return report;
}

}  // namespace tarvix
