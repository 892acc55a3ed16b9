#pragma once

#include <string>

namespace tarvix {

// What one command-line argument hands in: a source, an image, or a student's folder holding one.
struct SubmissionSource {
    std::string name;     // the file's base name, or the folder's name
    std::string program;  // the .axx or .exx to grade; empty when problem says why there is none
    std::string problem;
};

// A folder's source wins over images beside it (the window leaves NAME.exx next to NAME.axx);
// without a source, its one image. None, or two of the kind that counts, is a problem.
SubmissionSource FindSubmission(const std::string& argument);

}  // namespace tarvix
