/*
 * Turns tarvix-run's arguments into RunOptions and writes a finished machine's state as one JSON
 * line. ParseRunArguments lets CLI::App collect raw strings, hands parsing to ReadCommandLine,
 * then checks them in turn. It allows one input source at most, a decimal step count, a
 * hexadecimal address range and exactly one program, and only then copies the values into the
 * options. WriteStateJson gathers registers, flags, counters, memory as hex text and the program's
 * output into an ordered object. It prints the object through WriteOneLine, which walks the value
 * recursively.
 */
#include "runner/runner.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string_view>
#include <utility>

#include "cli/command_line.h"
#include "core/hex_text.h"
#include "core/text.h"

namespace tarvix {

namespace {

// At most 19 digits, so value * 10 + digit stays below 10^19 and cannot overflow 64 bits. Only
// plain digits count, so "-1", "+5" and "1e3" fail while "007" gives 7.
bool ParseCount(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text.size() > 19) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// DA-A in hexadecimal, both ends included; false when it is not a range of addresses.
bool ParseRange(const std::string& text, RunOptions& options) {
    // Splits at the first dash, so "0000-001F" gives 0 to 0x1F. A second dash falls into the end
    // half, which ParseHexField<4> must then accept.
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        return false;
    }
    const std::optional<std::uint32_t> from =
        ParseHexField<4>(std::string_view(text).substr(0, dash));
    const std::optional<std::uint32_t> to =
        ParseHexField<4>(std::string_view(text).substr(dash + 1));
    // Equal ends are allowed, so "0010-0010" lists one row.
    if (!from || !to || *from > *to) {
        return false;
    }
    // options is changed only once both ends have parsed and are in order.
    options.listing = true;
    options.listingFrom = static_cast<std::uint16_t>(*from);
    options.listingTo = static_cast<std::uint16_t>(*to);
    return true;
}

}  // namespace

std::string RunnerUsage() {
    return R"(Uso: tarvix-run [-i TESTO | -f FILE] [-n MAX_ISTRUZIONI] [-s FILE_STATO] [-l DA-A] PROGRAMMA

Esegue un programma Tarvix senza la finestra, come la finestra lo esegue dopo una
compilazione riuscita: registri e flag a 0, SP F000, IR 0, poi il programma viene
caricato (PC e l'indirizzo di partenza dalla prima riga del file eseguibile).

PROGRAMMA: un file eseguibile (.exx) oppure un sorgente (.axx, anche in maiuscolo),
che viene prima assemblato come farebbe l'assembler; se contiene errori, i
messaggi dell'assembler vanno sull'errore standard e non si esegue niente.

Opzioni:
  -i, --input TESTO       il testo del buffer di input prima dell'esecuzione
  -f, --input-file FILE   il testo del buffer di input letto da FILE ("-": l'ingresso
                          standard). Ogni fine riga (LF, CR LF o CR) diventa CR LF,
                          come nel buffer di input della finestra.
  -n, --max-steps N       si ferma dopo N istruzioni (se manca: 10000000)
  -s, --state FILE        scrive lo stato finale in FILE come un solo oggetto JSON
                          ("-": l'uscita standard, dopo l'uscita del programma):
                          pc, sp, ir, operand, start, r[16], z, n, c, v,
                          input_available, halted, steps, memory (131072 cifre
                          esadecimali), output (l'uscita del programma come testo)
  -l, --listing DA-A      alla fine stampa le righe del listato da DA ad A (indirizzi
                          esadecimali, compresi), come le mostra la finestra
  -h, --help              mostra questo testo
      --version           mostra la versione

Le opzioni si scrivono anche attaccate al valore (-n100, --max-steps=100). Dopo --
ogni argomento e' un nome di file, anche se comincia con un trattino.

Ogni carattere che il programma scrive va subito sull'uscita standard (un byte 0
non scrive niente). L'esecuzione finisce dopo il primo HALT eseguito.

Codice di uscita:
  0  il programma ha eseguito un HALT
  1  uso sbagliato
  2  impossibile caricare il programma: il file non si apre, non contiene un
     programma valido o il sorgente ha errori; il motivo va sull'errore
     standard, con la riga sbagliata o con i messaggi dell'assembler
  3  raggiunto il limite di istruzioni prima di un HALT (una riga sull'errore
     standard lo dice)
)";
}

std::optional<RunOptions> ParseRunArguments(const std::vector<std::string>& args,
                                            std::string& error, CommandLineEnd& end) {
    RunOptions options;
    std::vector<std::string> inputText;
    std::vector<std::string> inputFile;
    std::string maxSteps;
    std::string stateFile;
    std::string listing;
    std::vector<std::string> programs;
    CLI::App app;
    // -i and -f are counted, not replaced: the input is given once.
    CLI::Option* input =
        app.add_option("-i,--input", inputText)->expected(1)->allow_extra_args(false)->take_all();
    CLI::Option* file = app.add_option("-f,--input-file", inputFile)
                            ->expected(1)
                            ->allow_extra_args(false)
                            ->take_all();
    // A repeated -n keeps its last value, as -s and -l do below.
    CLI::Option* steps = app.add_option("-n,--max-steps", maxSteps)->take_last();
    CLI::Option* state = app.add_option("-s,--state", stateFile)->take_last();
    CLI::Option* range = app.add_option("-l,--listing", listing)->take_last();
    // Every positional argument lands here, so a second program is refused below with its own
    // message.
    app.add_option("PROGRAMMA", programs);
    // Any end but Read returns at once, leaving end as ReadCommandLine set it.
    end = ReadCommandLine(app, args, error);
    if (end != CommandLineEnd::Read) {
        return std::nullopt;
    }
    // From here end stays Wrong unless every check passes; the checks run in order, and only the
    // first failure's message is kept.
    end = CommandLineEnd::Wrong;
    if (inputText.size() + inputFile.size() > 1) {
        error = "l'input si indica una volta sola, con -i oppure con -f";
    } else if (*steps && !ParseCount(maxSteps, options.maxSteps)) {
        error = "numero di istruzioni non valido: '" + maxSteps + "'";
    } else if (*range && !ParseRange(listing, options)) {
        error = "intervallo di indirizzi non valido: '" + listing + "' (si scrive come 0000-001F)";
    } else if (programs.empty()) {
        error = "manca il programma da eseguire";
    } else if (programs.size() > 1) {
        error = "si esegue un solo programma alla volta";
    } else {
        // By the check above, the two vectors hold at most one entry between them.
        if (*input) {
            options.inputText = inputText.front();
        }
        if (*file) {
            options.inputFile = inputFile.front();
        }
        if (*state) {
            options.stateFile = stateFile;
        }
        options.imagePath = programs.front();
        end = CommandLineEnd::Read;
        return options;
    }
    return std::nullopt;
}

namespace {

// The layout the state file has always had, ", " and ": " between items on one line, so that
// a consumer that compares text sees only the new key; escaping is the library's.
void WriteOneLine(std::ostream& out, const nlohmann::ordered_json& value) {
    // Empty before the first item and ", " after, so {"a":1,"b":[2,3]} prints as {"a": 1, "b": [2,
    // 3]}.
    const char* separator = "";
    if (value.is_object()) {
        out << '{';
        for (const auto& item : value.items()) {
            // The key is dumped as a JSON string, so the library quotes and escapes it.
            out << separator << nlohmann::ordered_json(item.key()).dump() << ": ";
            WriteOneLine(out, item.value());
            separator = ", ";
        }
        out << '}';
    } else if (value.is_array()) {
        out << '[';
        for (const nlohmann::ordered_json& element : value) {
            out << separator;
            WriteOneLine(out, element);
            separator = ", ";
        }
        out << ']';
    } else {
        out << value.dump();
    }
}

}  // namespace

void WriteStateJson(std::ostream& out, HeadlessMachine& machine) {
    const MachineState& s = machine.State();
    // Two hex digits per byte, so the string is twice the memory's size and starts as all zeros.
    std::string memory(s.Memory.size() * 2, '0');
    for (std::size_t i = 0; i < s.Memory.size(); ++i) {
        WriteHexDigits(s.Memory[i], 2, &memory[2 * i]);
    }
    // ordered_json keeps insertion order, so the keys come out in the order listed here.
    const nlohmann::ordered_json state = {
        {"pc", s.PC},
        {"sp", s.SP},
        {"ir", s.IR},
        {"operand", s.OperandWord},
        {"start", s.StartAddress},
        {"r", s.R},
        {"z", s.Z},
        {"n", s.N},
        {"c", s.C},
        {"v", s.V},
        {"input_available", s.InputAvailable},
        {"halted", machine.Halted()},
        {"steps", machine.Steps()},
        {"memory", std::move(memory)},
        {"output", Latin1ToUtf8(machine.Output())},
    };
    WriteOneLine(out, state);
    out << '\n';
}

}  // namespace tarvix
