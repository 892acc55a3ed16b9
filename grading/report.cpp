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

}  // namespace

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
    const fs::path probe = folder / kPending;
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
                  std::string& error) {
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
    // Renaming a file over a file does not fail; over anything else it would, half-way through.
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
    // The previous feedback goes aside, not away, until the new set is in place.
    const fs::path oldFeedback = pending / "feedback-precedente";
    if (fs::exists(folder / "feedback", failed) &&
        !Rename(folder / "feedback", oldFeedback, error)) {
        fs::remove_all(pending, failed);
        return false;
    }
    if (!Rename(pending / "feedback", folder / "feedback", error)) {
        Rename(oldFeedback, folder / "feedback", error);
        return false;
    }
    for (const auto& [name, text] : reports) {
        if (!Rename(pending / name, folder / name, error)) {
            return false;
        }
    }
    fs::remove_all(pending, failed);
    return true;
}

bool MayReplace(const fs::path& path, const std::string& onlyReplace, std::string& error) {
    std::error_code failed;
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
