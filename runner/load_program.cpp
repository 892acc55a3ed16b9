#include <cerrno>
#include <cstdio>
#include <system_error>

#include "image/image_loader.h"
#include "assembler/assembler.h"
#include "assembler/driver.h"
#include "assembler/image_writer.h"
#include "runner/runner.h"

namespace tarvix {

namespace {

// The reasons a student or a teacher meets, in their words; the rest by number. Every message
// stays 7-bit, so that a terminal in any code page shows it as written.
struct OpenFailure {
    std::errc code;
    const char* reason;
};

constexpr OpenFailure kOpenFailures[] = {
    {std::errc::no_such_file_or_directory, "il file non esiste"},
    {std::errc::permission_denied, "permesso negato"},
    {std::errc::operation_not_permitted, "permesso negato"},
    {std::errc::is_a_directory, "il nome indica una cartella, non un file"},
    {std::errc::not_a_directory, "una parte del percorso non indica una cartella"},
    {std::errc::filename_too_long, "nome troppo lungo"},
    {std::errc::too_many_symbolic_link_levels, "troppi collegamenti simbolici"},
    {std::errc::io_error, "errore di lettura dal disco"},
};

std::string OpenFailureReason(int error) {
    const std::error_condition condition = std::generic_category().default_error_condition(error);
    for (const OpenFailure& failure : kOpenFailures) {
        if (condition == failure.code) {
            return failure.reason;
        }
    }
    return "errore di sistema " + std::to_string(error);
}

// The whole file; false with the reason when it cannot be opened or read to its end.
bool ReadProgramFile(const std::string& path, std::string& text, std::string& reason) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = OpenFailureReason(errno);
        return false;
    }
    char chunk[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, count);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;  // a directory opens, and fails only when it is read
    std::fclose(file);
    if (failed) {
        reason = OpenFailureReason(error);
    }
    return !failed;
}

// A failed load of nothing: memory, PC and the listing as after any other failed load.
bool NoProgram(HeadlessMachine& machine) {
    LoadImageText({}, machine.State(), machine.Listing());
    return false;
}

}  // namespace

bool LoadProgram(const std::string& path, HeadlessMachine& machine, std::string& error) {
    std::string text;
    std::string reason;
    if (!ReadProgramFile(path, text, reason)) {
        error = "Impossibile aprire " + path + ": " + reason;
        return NoProgram(machine);
    }
    if (HasSourceExtension(path)) {
        const AssemblyResult assembled = AssembleSource(text);
        if (!assembled.Ok()) {
            std::string report = FormatErrorReport(assembled);
            report.pop_back();  // its last line end
            error = path + ": il sorgente non si assembla\n" + report;
            return NoProgram(machine);
        }
        text = FormatImage(assembled);
    }
    const LoadResult loaded = LoadImageText(text, machine.State(), machine.Listing());
    if (loaded.Ok()) {
        return true;
    }
    error = path;
    if (loaded.line > 0) {
        error += ": riga " + std::to_string(loaded.line);
    }
    error += ": " + loaded.message;
    return false;
}

}  // namespace tarvix
