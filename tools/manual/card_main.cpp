// tarvix-card FILE.md: writes the reference card, made from the instruction table, for the
// manual's build, and for the copy in docs/manual that the repository shows.
#include <fstream>
#include <iostream>

#include "editor/instruction_help.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "uso: tarvix-card SCHEDA.md\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << tarvix::ReferenceCardMarkdown();
    out.close();
    if (!out) {
        std::cerr << "tarvix-card: impossibile scrivere " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
