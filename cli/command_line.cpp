#include "cli/command_line.h"

#include <algorithm>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvix {

namespace {

// CLI11 names the option by its longest name ("--max-steps: 1 required TEXT missing"); the user
// is told the name typed, the last one given on the line.
std::string TypedName(const CLI::App& app, const std::vector<std::string>& args,
                      const std::string& message) {
    const std::string name = message.substr(0, message.find(':'));
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr) {
        return name;
    }
    const auto typed = std::find_if(args.rbegin(), args.rend(), [&](const std::string& arg) {
        return arg.size() > 1 && arg[0] == '-' && option->check_name(arg);
    });
    return typed != args.rend() ? *typed : name;
}

// CLI11's "Could not convert: --version = x": only a flag given a value gets there, every other
// option taking its value as text.
std::string FlagName(const std::string& message) {
    const std::string::size_type from = message.find(": ");
    const std::string::size_type to = message.find(" = ");
    return from != std::string::npos && to != std::string::npos && to > from
               ? message.substr(from + 2, to - from - 2)
               : message;
}

// Whether help is asked for among the options, before any "--".
bool AsksForHelp(const std::vector<std::string>& args) {
    const auto end = std::find(args.begin(), args.end(), "--");
    return std::any_of(args.begin(), end,
                       [](const std::string& arg) { return arg == "-h" || arg == "--help"; });
}

}  // namespace

CommandLineEnd ReadCommandLine(CLI::App& app, const std::vector<std::string>& args,
                               std::string& error) {
    // The programs' help is their own text, in Italian.
    app.set_help_flag();
    bool help = false;
    bool version = false;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    app.allow_extras();
    // CLI11 reads the arguments from the back of the list.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        error = "l'opzione " + TypedName(app, args, e.what()) + " richiede un valore";
        return AsksForHelp(args) ? CommandLineEnd::Help : CommandLineEnd::Wrong;
    } catch (const CLI::ConversionError& e) {
        error = "l'opzione " + FlagName(e.what()) + " non vuole un valore";
        return CommandLineEnd::Wrong;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return CommandLineEnd::Wrong;
    }
    if (help) {
        return CommandLineEnd::Help;
    }
    if (version) {
        return CommandLineEnd::Version;
    }
    for (const std::string& extra : app.remaining()) {
        if (extra != "--") {
            error = "opzione sconosciuta " + extra;
            return CommandLineEnd::Wrong;
        }
    }
    return CommandLineEnd::Read;
}

std::string VersionLine(std::string_view program) {
    return std::string(program) + " " TARVIX_VERSION "\n";
}

void UseUtf8Console() {
#ifdef _WIN32
    static const UINT previous = GetConsoleOutputCP();
    if (previous != 0 && SetConsoleOutputCP(CP_UTF8)) {
        std::atexit([] { SetConsoleOutputCP(previous); });
    }
#endif
}

}  // namespace tarvix
