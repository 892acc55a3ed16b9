#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace tarvix {

enum class CommandLineEnd { Read, Help, Version, Wrong };

// Reads args, the arguments after the program's name, with app, whose options the program has
// added: -j2 and -j 2, --jobs=2 and --jobs 2, a lone "-" as a name, "--" before names that begin
// with a dash. -h/--help and --version are added here and win over anything else on the line.
// On Wrong, error holds what to tell the user: "opzione sconosciuta X" or "l'opzione X richiede
// un valore", X as the user wrote it.
CommandLineEnd ReadCommandLine(CLI::App& app, const std::vector<std::string>& args,
                               std::string& error);

// "PROGRAM VERSION", the line --version prints.
std::string VersionLine(std::string_view program);

// On Windows the console shows the programs' UTF-8 text (names such as "Nicolò") as UTF-8 until
// the program ends, then goes back to its own code page; elsewhere nothing to do.
void UseUtf8Console();

}  // namespace tarvix
