#include "grading/report.h"

#include <fstream>
#include <system_error>

#include "core/text.h"
#include "grading/report_text.h"
#include "image/image_loader.h"

namespace tarvix {

namespace {

namespace fs = std::filesystem;

// The set is written here first, inside the report folder so that renaming it into place never
// crosses file systems.
constexpr char kPending[] = ".tarvix-in-scrittura";
// In every feedback folder we write: one without it is the teacher's, and is never replaced.
constexpr char kFeedbackMark[] = ".tarvix-grade";

bool WriteFile(const fs::path& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
        error = "impossibile scrivere " + Utf8FromPath(path);
        return false;
    }
    return true;
}

bool Rename(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code failed;
    fs::rename(from, to, failed);
    if (failed) {
        error = "impossibile mettere al suo posto " + Utf8FromPath(to);
        return false;
    }
    return true;
}

// Moves each of names from one folder to another; on a failure moves back the ones it moved, so
// that either all moved or none. False also when the moving back fails: undone then says so.
bool MoveAll(const std::vector<std::string>& names, const fs::path& from, const fs::path& to,
             const RenameStep& rename, bool& undone) {
    undone = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!rename(from / names[i], to / names[i])) {
            while (i-- > 0) {
                undone = rename(to / names[i], from / names[i]) && undone;
            }
            return false;
        }
    }
    return true;
}

}  // namespace

bool RenameInPlace(const fs::path& from, const fs::path& to) {
    std::error_code failed;
    fs::rename(from, to, failed);
    return !failed;
}

std::string ReportName(const SubmissionResult& result) {
    return SafeUtf8(result.name);
}

bool PrepareReportFolder(const fs::path& folder, std::string& error) {
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (failed || !fs::is_directory(folder, failed)) {
        error = "impossibile creare la cartella " + Utf8FromPath(folder);
        return false;
    }
    const fs::path feedback = folder / "feedback";
    if (fs::exists(feedback, failed) && !fs::exists(feedback / kFeedbackMark, failed)) {
        error = Utf8FromPath(feedback) +
                " esiste già e non è una cartella scritta da tarvix-grade: scegliete un'altra "
                "cartella dei rapporti con -o o spostatela";
        return false;
    }
    const fs::path probe = folder / kPending;
    if (fs::exists(probe / "precedente", failed)) {
        error = "una scrittura interrotta ha lasciato i rapporti precedenti in " +
                Utf8FromPath(probe / "precedente") + ": spostateli prima di correggere";
        return false;
    }
    fs::remove_all(probe, failed);
    if (!fs::create_directory(probe, failed) || !WriteFile(probe / "prova", "", error)) {
        fs::remove_all(probe, failed);
        error = "impossibile scrivere nella cartella " + Utf8FromPath(folder);
        return false;
    }
    fs::remove_all(probe, failed);
    return true;
}

bool WriteReports(const fs::path& folder, const Suite& suite,
                  const std::vector<SubmissionResult>& results, const ReportOptions& options,
                  std::string& error, const RenameStep& rename) {
    if (!PrepareReportFolder(folder, error)) {
        return false;
    }
    const fs::path pending = folder / kPending;
    std::error_code failed;
    fs::create_directories(pending / "feedback", failed);
    const std::pair<const char*, std::string> reports[] = {
        {"report.csv", CsvReport(suite, results, options.csvSeparator)},
        {"report.json", JsonReport(suite, results)},
        {"report.xml", JUnitReport(suite, results)},
        {"report.html", HtmlReport(suite, results)}};
    bool written = !failed;
    for (const auto& [name, text] : reports) {
        written = written && WriteFile(pending / name, text, error);
    }
    written = written && WriteFile(pending / "feedback" / kFeedbackMark,
                                   "Cartella scritta da tarvix-grade: la prossima correzione la "
                                   "sostituisce.\n",
                                   error);
    const std::vector<std::string> names = FeedbackNames(results);
    for (std::size_t s = 0; written && s < results.size(); ++s) {
        const fs::path base = pending / "feedback" / PathFromUtf8(names[s]);
        written = WriteFile(fs::path(base) += ".txt", FeedbackText(suite, results[s]), error) &&
                  WriteFile(fs::path(base) += ".html", FeedbackHtml(suite, results[s]), error);
    }
    if (!written) {
        if (error.empty()) {
            error = "impossibile scrivere nella cartella " + Utf8FromPath(folder);
        }
        fs::remove_all(pending, failed);
        return false;
    }
    // What is not of the kind we write is not ours: it is never moved, nor deleted.
    for (const auto& [name, text] : reports) {
        if (fs::exists(folder / name, failed) && !fs::is_regular_file(folder / name, failed)) {
            error = Utf8FromPath(folder / name) + " non è un file: non si può sostituire";
            fs::remove_all(pending, failed);
            return false;
        }
    }
    if (fs::exists(folder / "feedback", failed) && !fs::is_directory(folder / "feedback", failed)) {
        error = Utf8FromPath(folder / "feedback") + " non è una cartella: non si può sostituire";
        fs::remove_all(pending, failed);
        return false;
    }
    // Two phases: the previous set goes aside whole, then the new one comes in whole; a failure
    // in either puts the previous set back, so that the folder never holds files of two runs.
    const fs::path previous = pending / "precedente";
    fs::create_directory(previous, failed);
    std::vector<std::string> present;
    std::vector<std::string> targets = {"feedback"};
    for (const auto& [name, text] : reports) {
        targets.emplace_back(name);
    }
    for (const std::string& name : targets) {
        if (!failed && fs::exists(folder / name, failed)) {
            present.push_back(name);
        }
    }
    bool restored = true;
    if (!failed && MoveAll(present, folder, previous, rename, restored)) {
        if (MoveAll(targets, pending, folder, rename, restored)) {
            fs::remove_all(pending, failed);
            return true;
        }
        bool ignored = true;
        restored = restored && MoveAll(present, previous, folder, rename, ignored);
    }
    if (!restored) {
        // Nothing is deleted: the previous set stays where it was moved, for the teacher.
        error = "impossibile sostituire i rapporti in " + Utf8FromPath(folder) +
                "; quelli precedenti sono in " + Utf8FromPath(previous);
        return false;
    }
    error = "impossibile sostituire i rapporti in " + Utf8FromPath(folder) +
            " (un file è aperto in un altro programma?): sono rimasti quelli precedenti";
    fs::remove_all(pending, failed);
    return false;
}

bool MayReplace(const fs::path& path, const std::string& onlyReplace, std::string& error) {
    std::error_code failed;
    // Its folder is not made: a mistyped one is told before a class is graded for nothing.
    const fs::path parent = path.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, failed)) {
        error = "la cartella " + Utf8FromPath(parent) + " di " + Utf8FromPath(path) + " non esiste";
        return false;
    }
    if (!fs::exists(path, failed)) {
        return true;
    }
    std::string text;
    if (!onlyReplace.empty() && fs::is_regular_file(path, failed) && ReadFileBytes(path, text)) {
        const std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        const std::size_t end = text.find_first_of("\r\n", start);
        if (text.substr(start, end == std::string::npos ? end : end - start) == onlyReplace) {
            return true;
        }
    }
    error = Utf8FromPath(path) +
            " esiste già e non è un file scritto da tarvix-grade: scegliete un altro nome o "
            "cancellatelo";
    return false;
}

bool WriteWholeFile(const fs::path& path, const std::string& text, const std::string& onlyReplace,
                    std::string& error) {
    if (!MayReplace(path, onlyReplace, error)) {
        return false;
    }
    fs::path pending = path;
    pending += ".tarvix-in-scrittura";
    if (!WriteFile(pending, text, error)) {
        std::error_code ignored;
        fs::remove(pending, ignored);
        return false;
    }
    return Rename(pending, path, error);
}

}  // namespace tarvix
