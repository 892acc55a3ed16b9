#pragma once

#include <string>
#include <vector>

namespace tarvix {

// What one command-line argument hands in: a source, an image, or a student's folder holding one.
struct SubmissionSource {
    std::string name;     // the file's base name, or the folder's name
    std::string program;  // the .axx or .exx to grade; empty when problem says why there is none
    std::string problem;
    std::string id;  // a course platform's number for the student, from the folder's name
    // The folders of the whole path, outermost first, to tell apart two submissions of one name.
    std::vector<std::string> folders;
};

// A folder as Moodle exports it, "Nome Cognome_12345_assignsubmission_file_" (or a file named
// so, with the student's file name after it): the name and the number; false for any other.
bool ReadPlatformName(std::string folder, std::string& name, std::string& id);

// A folder's source wins over images beside it (the window leaves NAME.exx next to NAME.axx);
// without a source, its one image. None, or two of the kind that counts, is a problem.
// The name and folders come from shown when it is given: the path the teacher knows, not the
// unpacked copy's.
SubmissionSource FindSubmission(const std::string& argument, const std::string& shown = "");

}  // namespace tarvix
