#pragma once

#include <string>
#include <vector>

namespace tarvix {

struct SubmissionResult;

// A course platform's export as one .zip: its folders (and programs at its top) unpacked into a
// folder of our own, each then a submission like any folder on the command line.
class ClassArchives {
public:
    ClassArchives() = default;
    ClassArchives(const ClassArchives&) = delete;
    ClassArchives& operator=(const ClassArchives&) = delete;
    ~ClassArchives();  // the unpacked files go

    // The arguments with each .zip replaced by what it holds, in the order of their names; false
    // with the reason when an archive cannot be read (or, where there is no zip library, is met).
    bool Expand(const std::vector<std::string>& arguments, std::vector<std::string>& submissions,
                std::string& error);

    // Paths in the results as the teacher knows them: "classe.zip/Nome_1_.../es.axx" instead of
    // the unpacked copy's.
    void ShowArchivePaths(std::vector<SubmissionResult>& results) const;
    // The expanded submissions as the reports name them, "turnoA.zip/es.axx", which do not
    // change from run to run as the unpacked copy's folder does.
    std::vector<std::string> ShownPaths(const std::vector<std::string>& submissions) const;

private:
    std::vector<std::pair<std::string, std::string>> m_unpacked;  // our folder, the archive
};

bool IsArchive(const std::string& argument);

}  // namespace tarvix
