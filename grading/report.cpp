#include "grading/report.h"

#include <fstream>
#include <system_error>

#include "core/text.h"

namespace tarvix {

bool WriteReports(const std::filesystem::path& folder, const Suite& suite,
                  const std::vector<SubmissionResult>& results, std::string& error) {
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    if (created) {
        error = "impossibile creare la cartella " + Utf8FromPath(folder);
        return false;
    }
    using Writer = std::string (*)(const Suite&, const std::vector<SubmissionResult>&);
    const std::pair<const char*, Writer> reports[] = {{"report.csv", &CsvReport},
                                                      {"report.json", &JsonReport},
                                                      {"report.xml", &JUnitReport},
                                                      {"report.html", &HtmlReport}};
    for (const auto& [name, write] : reports) {
        const std::filesystem::path path = folder / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << write(suite, results);
        if (!out.flush()) {
            error = "impossibile scrivere " + Utf8FromPath(path);
            return false;
        }
    }
    return true;
}

}  // namespace tarvix
