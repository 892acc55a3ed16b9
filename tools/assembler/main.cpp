/*
 * Runs the assembler on the command-line arguments, writing to standard output, and exits with its
 * status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "assembler/driver.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
    tarvix::UseUtf8Console();
    // When argc is 0 the range is empty, so no program name is skipped that is not there.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = tarvix::RunAssembler(args, std::cout);
    std::cout.flush();
    return status;
}
