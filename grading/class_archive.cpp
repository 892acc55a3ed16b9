/*
 * Expands the .zip arguments into folders that the rest of grading treats as ordinary submissions.
 * Expand unpacks each archive into a fresh temporary folder and records the pair (folder, archive)
 * in m_unpacked. The destructor deletes those folders. ShowArchivePaths and ShownPaths use the
 * same pairs to put the archive's name back in place of the temporary folder. Unpack extracts only
 * .axx and .exx entries, within size limits, and refuses any name that leaves the folder. Without
 * libzip, any .zip argument makes Expand fail.
 */
#include "grading/class_archive.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "core/text.h"
#include "grading/grader.h"

#ifdef TARVIX_HAVE_LIBZIP
#include <zip.h>

#include <cstdlib>
#include <memory>
#endif

namespace tarvix {

namespace {

namespace fs = std::filesystem;

// Both sides are lowered through unsigned char, as std::tolower requires. For example, "ES.AXX"
// ends with ".axx".
bool EndsWithNoCase(const std::string& text, std::string_view end) {
    if (text.size() < end.size()) {
        return false;
    }
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// Everywhere, not only at line starts: a loader's message names the path mid-line.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement containing from is not replaced
    // again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

#ifdef TARVIX_HAVE_LIBZIP
// Beyond these an archive is no class's work: a zip bomb or the wrong file.
constexpr zip_uint64_t kMaxProgramSize = 16 * 1024 * 1024;
// The limit is on the sum of all extracted programs in one archive, 1 GiB, against 16 MiB for each
// program.
constexpr zip_uint64_t kMaxTotalSize = 1024 * 1024 * 1024;

bool IsProgram(const std::string& name) {
    return EndsWithNoCase(name, ".axx") || EndsWithNoCase(name, ".exx");
}

// A name inside the archive that stays inside the folder it is unpacked into.
bool SafeEntryName(const std::string& name) {
    // Absolute paths, backslashes and colons are refused: they could name a root, a separator or a
    // drive on some systems.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    // The name is split at each '/', and any part that is exactly ".." is refused. "a/../b" fails
    // while "a/..b" passes. Using <= also checks the empty part after a trailing slash.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool Unpack(const std::string& archive, const fs::path& into, std::vector<std::string>& tops,
            std::string& error) {
    int code = 0;
    // zip_discard closes the archive without writing anything back.
    std::unique_ptr<zip_t, decltype(&zip_discard)> zip(zip_open(archive.c_str(), ZIP_RDONLY, &code),
                                                       &zip_discard);
    if (!zip) {
        zip_error_t why;
        zip_error_init_with_code(&why, code);
        error = archive + ": impossibile leggere l'archivio zip (" + zip_error_strerror(&why) + ")";
        zip_error_fini(&why);
        return false;
    }
    std::set<std::string> seen;
    zip_uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // Names not marked UTF-8 are taken as the old zips' code page and converted: every name
        // in the reports is then valid UTF-8.
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME)) {
            // An entry without a readable name is skipped, not treated as an error.
            continue;
        }
        const std::string name = stat.name;
        // One bad name rejects the whole archive.
        if (!SafeEntryName(name)) {
            error = archive + ": il nome " + name + " esce dalla cartella dell'archivio";
            return false;
        }
        const std::size_t slash = name.find('/');
        const std::string top = name.substr(0, slash);
        // __MACOSX holds macOS metadata, not a student's work.
        if (top.empty() || top.starts_with("__MACOSX")) {
            continue;
        }
        const bool folder = slash != std::string::npos;
        const bool program = !name.ends_with('/') && IsProgram(name);
        // Entries repeat their top folder, so seen keeps each submission once. A top-level file
        // that is not a program is no submission.
        if ((folder || program) && seen.insert(top).second) {
            tops.push_back(top);
        }
        std::error_code made;
        // The top folder is made even if it holds no program, so that submission still exists to
        // be graded.
        fs::create_directories(PathFromUtf8(Utf8FromPath(into) + "/" + (folder ? top : "")), made);
        if (!program) {
            continue;
        }
        // Both sizes come from the entry's header and are checked before anything is read. total
        // counts only programs.
        if (stat.size > kMaxProgramSize || (total += stat.size) > kMaxTotalSize) {
            error = archive + ": " + name + " è troppo grande per essere un programma";
            return false;
        }
        const fs::path target = PathFromUtf8(Utf8FromPath(into) + "/" + name);
        fs::create_directories(target.parent_path(), made);
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
            zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0), &zip_fclose);
        // A read shorter than the declared size counts as a failure.
        std::string bytes(static_cast<std::size_t>(stat.size), '\0');
        if (!file ||
            zip_fread(file.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
            error = archive + ": impossibile estrarre " + name;
            return false;
        }
        std::ofstream out(target, std::ios::binary);
        if (!(out << bytes) || !out.flush()) {
            error = "impossibile scrivere " + Utf8FromPath(target);
            return false;
        }
    }
    // Submissions come in name order, not in archive order.
    std::sort(tops.begin(), tops.end());
    return true;
}
#endif

}  // namespace

// The suffix is compared in any case: "CLASSE.ZIP" counts.
bool IsArchive(const std::string& argument) {
    return EndsWithNoCase(argument, ".zip");
}

// Removal errors are ignored. Folders recorded by a failed Expand are removed too.
ClassArchives::~ClassArchives() {
    for (const auto& [folder, archive] : m_unpacked) {
        std::error_code ignored;
        fs::remove_all(PathFromUtf8(folder), ignored);
    }
}

bool ClassArchives::Expand(const std::vector<std::string>& arguments,
                           std::vector<std::string>& submissions, std::string& error) {
    for (const std::string& argument : arguments) {
        if (!IsArchive(argument)) {
            submissions.push_back(argument);
            continue;
        }
#ifdef TARVIX_HAVE_LIBZIP
        // mkdtemp replaces the trailing XXXXXX in place, making the name unique.
        std::string folder = Utf8FromPath(fs::temp_directory_path() / "tarvix-grade-XXXXXX");
        if (mkdtemp(folder.data()) == nullptr) {
            error = "impossibile creare una cartella temporanea per " + argument;
            return false;
        }
        // This is recorded before Unpack, so a partial extraction is still removed by the
        // destructor.
        m_unpacked.emplace_back(folder, argument);
        std::vector<std::string> tops;
        if (!Unpack(argument, PathFromUtf8(folder), tops, error)) {
            return false;
        }
        for (const std::string& top : tops) {
            submissions.push_back(folder + "/" + top);
        }
#else
        error = argument +
                ": questa versione di tarvix-grade non legge i file .zip; estraete l'archivio e "
                "date le cartelle delle consegne";
        return false;
#endif
    }
    return true;
}

// Loader messages can name the unpacked path mid-text, hence ReplaceAll over both fields.
void ClassArchives::ShowArchivePaths(std::vector<SubmissionResult>& results) const {
    for (SubmissionResult& result : results) {
        for (const auto& [folder, archive] : m_unpacked) {
            ReplaceAll(result.program, folder, archive);
            ReplaceAll(result.problem, folder, archive);
        }
    }
}

std::vector<std::string> ClassArchives::ShownPaths(
    const std::vector<std::string>& submissions) const {
    std::vector<std::string> shown = submissions;
    for (std::string& path : shown) {
        for (const auto& [folder, archive] : m_unpacked) {
            // Adding "/" keeps folder "…-Ab12" from matching "…-Ab123". For example,
            // "<folder>/Nome_1_/es.axx" becomes "classe.zip/Nome_1_/es.axx".
            if (path.starts_with(folder + "/")) {
                path = archive + path.substr(folder.size());
            }
        }
    }
    return shown;
}

}  // namespace tarvix
