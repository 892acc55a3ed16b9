/*
 * Turns one command-line argument into a SubmissionSource. A file is taken as the program when its
 * extension is .axx or .exx. A folder is scanned for its one source, or for its one image when it
 * holds no source. The name and folders come from shown when it is given, else from the argument,
 * and ReadPlatformName may then split a course platform's name into the student's name and number.
 * Every failure is put into problem as an Italian message, and program is then left empty.
 */
#include "grading/submission.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/text.h"

namespace tarvix {

namespace {

namespace fs = std::filesystem;

// Lowercases the extension byte by byte, so "ES.AXX" matches ".axx". The extension argument must
// already be lowercase and include its leading dot, as path::extension returns it.
bool HasExtension(const fs::path& path, std::string_view extension) {
    std::string own = Utf8FromPath(path.extension());
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, such as those in
    // UTF-8 names.
    std::transform(own.begin(), own.end(), own.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return own == extension;
}

// Joins the file names without their folders, so x/a.axx and x/b.axx give "a.axx, b.axx". No paths
// give an empty string.
std::string JoinNames(const std::vector<fs::path>& paths) {
    std::string names;
    for (const fs::path& path : paths) {
        names += (names.empty() ? "" : ", ") + Utf8FromPath(path.filename());
    }
    return names;
}

// The folder as it was typed and the file's name, joined with "/", which every system takes: a
// program found in a folder is then named alike in the reports on Linux and on Windows.
std::string InFolder(const std::string& folder, const fs::path& file) {
    // A folder typed with a trailing separator, such as "rossi/", has an empty file name, so no
    // second "/" is added. Both "rossi" and "rossi/" give "rossi/es.axx".
    const bool separated = !PathFromUtf8(folder).has_filename();
    return folder + (separated ? "" : "/") + Utf8FromPath(file.filename());
}

// Looks only at regular files directly inside the folder, not in its subfolders. It fills program
// or problem in found; the caller has already set found's name, id and folders.
SubmissionSource FromFolder(const std::string& argument, SubmissionSource found) {
    const fs::path folder = PathFromUtf8(argument);
    std::vector<fs::path> sources;
    std::vector<fs::path> images;
    std::error_code error;
    // Any error from opening or advancing the iterator ends the loop and leaves error set for the
    // check below.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        if (HasExtension(it->path(), ".axx")) {
            sources.push_back(it->path());
        } else if (HasExtension(it->path(), ".exx")) {
            images.push_back(it->path());
        }
    }
    if (error) {
        found.problem = "impossibile leggere la cartella";
        return found;
    }
    // Directory order is the file system's: sorted, the message is the same on every run.
    std::sort(sources.begin(), sources.end());
    std::sort(images.begin(), images.end());
    // A single source is taken even with images beside it, and an image counts only when there is
    // no source. esercizio.axx next to esercizio.exx picks the .axx, and a lone a.exx is picked
    // itself.
    if (sources.size() == 1 || (sources.empty() && images.size() == 1)) {
        // The program is named from the argument as typed, not from the absolute path.
        found.program = InFolder(argument, (sources.empty() ? images : sources).front());
    } else if (sources.size() > 1) {
        found.problem = "la cartella contiene più di un sorgente .axx (" + JoinNames(sources) +
                        "): non si sa quale correggere";
    } else if (images.size() > 1) {
        found.problem = "la cartella contiene più di un file eseguibile .exx (" +
                        JoinNames(images) + ") e nessun sorgente: non si sa quale correggere";
    } else {
        found.problem = "la cartella non contiene né un sorgente .axx né un file eseguibile .exx";
    }
    return found;
}

// Splits the parent of the absolute, normalised path into its folder names, without the root:
// /home/x/rossi.axx gives {"home", "x"}.
std::vector<std::string> Folders(const fs::path& path) {
    std::error_code error;
    std::vector<std::string> folders;
    const fs::path whole = fs::absolute(path, error).lexically_normal();
    for (const fs::path& part : whole.parent_path().relative_path()) {
        // Path iteration yields an empty element for a trailing separator; that element is
        // skipped.
        if (!part.empty()) {
            folders.push_back(Utf8FromPath(part));
        }
    }
    return folders;
}

}  // namespace

// folder is taken by value, so a caller may pass the same string as both folder and name, as
// FindSubmission does. On false, name and id are left untouched. The last mark is used, and the
// underscore just before it splits the name from the number. For "Anna_Maria
// Rossi_7_assignsubmission_onlinetext_" this gives "Anna_Maria Rossi" and "7".
bool ReadPlatformName(std::string folder, std::string& name, std::string& id) {
    constexpr std::string_view kMark = "_assignsubmission_";
    const std::size_t mark = folder.rfind(kMark);
    // A mark at 0 leaves no room for a name and a number. It also keeps mark - 1 below from
    // wrapping around.
    if (mark == std::string::npos || mark == 0) {
        return false;
    }
    const std::size_t underscore = folder.rfind('_', mark - 1);
    // Rejects a missing underscore, an empty name, an empty number, and any non-digit between the
    // underscore and the mark. For "Nome_x12_…", the first non-digit is x, not the mark.
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == mark ||
        folder.find_first_not_of("0123456789", underscore + 1) != mark) {
        return false;
    }
    name = folder.substr(0, underscore);
    id = folder.substr(underscore + 1, mark - underscore - 1);
    return true;
}

// The argument is used for every look at the disk; named is used only for the name and the
// folders.
SubmissionSource FindSubmission(const std::string& argument, const std::string& shown) {
    const fs::path path = PathFromUtf8(argument);
    const fs::path named = shown.empty() ? path : PathFromUtf8(shown);
    std::error_code error;
    // With an error code, a missing path yields a not-found status instead of throwing, so
    // is_directory and exists below are both false.
    const fs::file_status status = fs::status(path, error);
    SubmissionSource found;
    if (fs::is_directory(status)) {
        // "rossi/" and "." have no file name of their own.
        fs::path whole = fs::absolute(named, error).lexically_normal();
        if (whole.filename().empty()) {
            whole = whole.parent_path();
        }
        found.name = Utf8FromPath(whole.filename());
        found.folders = Folders(whole);
        // On a match, name shrinks to the student's name. Otherwise it stays the folder's name and
        // id stays empty.
        ReadPlatformName(found.name, found.name, found.id);
        return FromFolder(argument, std::move(found));
    }
    // The stem drops the extension: "rossi.axx" is named "rossi", and
    // "Nome_12_assignsubmission_file_es.axx" still reads as Nome and 12.
    found.name = Utf8FromPath(named.stem());
    found.folders = Folders(named);
    ReadPlatformName(found.name, found.name, found.id);
    // A file that exists but is neither .axx nor .exx is refused here, while a folder's other
    // files are just ignored.
    if (!fs::exists(status)) {
        found.problem = "il file o la cartella non esiste";
    } else if (!HasExtension(path, ".axx") && !HasExtension(path, ".exx")) {
        found.problem = "non è un sorgente .axx né un file eseguibile .exx";
    } else {
        found.program = argument;
    }
    return found;
}

}  // namespace tarvix
