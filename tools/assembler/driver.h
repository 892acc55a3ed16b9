#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvix {

// The whole program without its entry point: args are the command-line arguments after the
// program name, out is standard output. Returns the exit status: 0 with the image written, 1
// with nothing written (an image already there under the output name is removed).
int RunAssembler(const std::vector<std::string>& args, std::ostream& out);

}  // namespace tarvix
