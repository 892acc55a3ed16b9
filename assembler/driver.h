#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix {

// Whether a file name ends in ".axx", in any case: the name of a source rather than an image.
bool HasSourceExtension(std::string_view name);

// The whole program without its entry point: args are the command-line arguments after the
// program name, out is standard output. Returns the exit status: 0 with the image written, 1
// with nothing written (an image already there under the output name is removed).
int RunAssembler(const std::vector<std::string>& args, std::ostream& out);

}  // namespace tarvix
