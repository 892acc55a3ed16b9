/*
 * Implements the command-line assembler. It reads the arguments, derives the source and image
 * paths, and refuses to run when the image would be the source. It then reads the source as raw
 * bytes, assembles it, and either writes the image or prints the error report. On every failure
 * after the paths are known, except the overwrite check, a file already at the image path is
 * removed, so an old image does not survive a failed run.
 */
#include "assembler/driver.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "assembler/assembler.h"
#include "assembler/image_writer.h"
#include "cli/command_line.h"
#include "core/text.h"

namespace tarvix {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "uso: assembler NOME           legge NOME.axx e scrive NOME.exx\n"
    "     assembler NOME.axx       lo stesso\n"
    "     assembler -o USCITA.exx SORGENTE.axx\n"
    "     assembler --version\n";

struct Paths {
    fs::path source;
    fs::path image;
};

// NAME and NAME.axx both mean the source NAME.axx and the image NAME.exx.
Paths PathsFor(const std::string& name) {
    const std::string base = HasSourceExtension(name) ? name.substr(0, name.size() - 4) : name;
    return {PathFromUtf8(base + ".axx"), PathFromUtf8(base + ".exx")};
}

// A directory is rejected before opening. Binary mode hands CR bytes to the assembler, which
// splits CR, LF and CRLF itself.
bool ReadWhole(const fs::path& path, std::string& text) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        return false;
    }
    text = std::move(bytes).str();
    return true;
}

// The stream is closed before checking, so an error while flushing also counts as failure.
bool WriteWhole(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

// A directory at that path is left alone, and errors are ignored through ec.
void RemoveStaleImage(const fs::path& image) {
    std::error_code ec;
    if (!fs::is_directory(image, ec)) {
        fs::remove(image, ec);
    }
}

// image is null only when nothing should be removed: the image path is the source itself.
int Fail(std::ostream& out, const std::string& message, const fs::path* image) {
    if (image != nullptr) {
        RemoveStaleImage(*image);
    }
    out << "ERRORE: " << message
        << "\nAssemblaggio non riuscito, nessun file eseguibile scritto.\n";
    return 1;
}

}  // namespace

// Only ASCII letters are lower-cased, so "x.AXX" counts but other case mappings do not.
bool HasSourceExtension(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    std::string ext(name.substr(name.size() - 4));
    for (char& c : ext) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return ext == ".axx";
}

int RunAssembler(const std::vector<std::string>& args, std::ostream& out) {
    std::vector<std::string> outputs;
    std::vector<std::string> names;
    CLI::App app;
    // Each -o takes exactly one value. Repeated -o options are gathered and rejected below.
    app.add_option("-o,--output", outputs)->expected(1)->allow_extra_args(false)->take_all();
    app.add_option("SORGENTE", names);
    std::string error;
    switch (ReadCommandLine(app, args, error)) {
        case CommandLineEnd::Help:
            out << kUsage;
            return 0;
        case CommandLineEnd::Version:
            out << VersionLine("assembler");
            return 0;
        case CommandLineEnd::Wrong:
            out << kUsage;
            return 1;
        case CommandLineEnd::Read:
            break;
    }
    // One source, and at most one output: the window reads only the usage and the status.
    if (names.size() != 1 || names[0].empty() || outputs.size() > 1) {
        out << kUsage;
        return 1;
    }
    const std::string output = outputs.empty() ? std::string() : outputs.front();
    const std::string& input = names[0];
    Paths paths = PathsFor(input);
    if (!output.empty()) {
        paths.image = PathFromUtf8(output);
        std::error_code ec;
        // For example, with "-o out.exx prog.txt" the source is prog.txt if that file exists, and
        // prog.txt.axx otherwise.
        if (!HasSourceExtension(input) && fs::is_regular_file(PathFromUtf8(input), ec)) {
            paths.source = PathFromUtf8(input);  // with -o the source may have any name
        }
    }
    std::error_code ec;
    // Checked only when the image exists. If equivalent reports an error, such as a missing
    // source, the result is false and the run goes on to the read, which then fails.
    if (fs::exists(paths.image, ec) && fs::equivalent(paths.source, paths.image, ec)) {
        return Fail(
            out,
            "il file eseguibile sovrascriverebbe il sorgente '" + Utf8FromPath(paths.source) + "'",
            nullptr);
    }

    std::string source;
    if (!ReadWhole(paths.source, source)) {
        return Fail(out, "impossibile leggere il sorgente '" + Utf8FromPath(paths.source) + "'",
                    &paths.image);
    }
    const AssemblyResult result = AssembleSource(source);
    if (!result.Ok()) {
        RemoveStaleImage(paths.image);
        out << FormatErrorReport(result);
        return 1;
    }
    if (!WriteWhole(paths.image, FormatImage(result))) {
        return Fail(out,
                    "impossibile scrivere il file eseguibile '" + Utf8FromPath(paths.image) + "'",
                    &paths.image);
    }
    out << FormatSuccessLine(result) << "\n";
    return 0;
}

}  // namespace tarvix
