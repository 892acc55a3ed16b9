// tarvix-card [--printed] FILE.md: writes the reference card, made from the instruction table, for
// the manual's build and for the copy in docs/manual that the repository shows; --printed, the
// card printed on its own, without the examples.
#include <fstream>
#include <iostream>
#include <string_view>

#include "editor/instruction_help.h"

int main(int argc, char** argv) {
    const bool printed = argc == 3 && std::string_view(argv[1]) == "--printed";
    if (argc != 2 && !printed) {
        std::cerr << "uso: tarvix-card [--printed] SCHEDA.md\n";
        return 2;
    }
    const char* name = argv[argc - 1];
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << tarvix::ReferenceCardMarkdown(printed ? tarvix::CardForm::Printed
                                                 : tarvix::CardForm::Manual);
    out.close();
    if (!out) {
        std::cerr << "tarvix-card: impossibile scrivere " << name << "\n";
        return 1;
    }
    return 0;
}
