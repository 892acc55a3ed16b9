/*
 * Turns tarvix-grade's words into GradeArguments. Two passes over the raw words come before the
 * parser that ReadCommandLine drives. AmbiguousJoined refuses a joined -o or -j word that is also
 * an existing file. MarkDashNames prefixes kMarked to dash-led names after the suite, so the
 * parser takes them as FILE positionals; the marker is stripped afterwards. The text of -j and
 * --csv-separator is then checked here. FILE is split into the suite and the submissions.
 */
#include "grading/arguments.h"

#include <filesystem>
#include <system_error>

#include "cli/command_line.h"
#include "core/text.h"

namespace tarvix {

namespace {

constexpr unsigned kMaxThreads = 1024;

// Digits only and at most four of them, so std::stoul can neither throw nor overflow. "2048"
// passes the length test but fails the range, "0" fails the lower bound, and "+5" or "" fail the
// first test.
bool ParseThreads(const std::string& text, unsigned& threads) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    threads = static_cast<unsigned>(std::stoul(text));
    return threads >= 1 && threads <= kMaxThreads;
}

}  // namespace

// The option letters and names in this text must match those registered in ParseGradeArguments and
// listed in TakesValue and LooksLikeOption.
std::string GradeUsage() {
    return R"(Uso: tarvix-grade SUITE.toml CONSEGNA... [-o CARTELLA] [-j N] [--csv-separator ';']
                   [--grades-csv FILE]
     tarvix-grade --public SUITE.toml [-o FILE]

Corregge i programmi di una classe: esegue ogni prova della SUITE su ogni CONSEGNA,
come la esegue tarvix-run, e scrive i rapporti report.csv, report.json, report.xml
(JUnit) e report.html nella CARTELLA, e per ogni studente feedback/NOME.html e
feedback/NOME.txt da consegnargli.

CONSEGNA: un sorgente .axx (assemblato qui, come farebbe l'assembler), un file
eseguibile .exx, la cartella di uno studente che ne contiene uno (anche come la
esporta Moodle, "Nome Cognome_12345_assignsubmission_file_"), oppure il file .zip
di un'esportazione intera; nel rapporto ha il nome del file senza estensione o
quello della cartella.

Opzioni:
  -o, --output CARTELLA   dove scrivere i rapporti (se manca: tarvix-report), creata
                          se non c'è
  -j, --jobs N            quante prove eseguire insieme (se manca: una per core)
      --csv-separator C   il separatore di report.csv: , (se manca) oppure ';'
                          (per i fogli di calcolo in italiano; tra apici, perché
                          la shell non lo prenda per la fine del comando)
      --grades-csv FILE   scrive anche i voti da importare nella piattaforma del
                          corso: identificativo, nome completo, voto
      --public            scrive la SUITE senza le prove nascoste (hidden = true),
                          da dare agli studenti, nel FILE di -o o sull'uscita
                          standard; non corregge niente
  -h, --help              mostra questo testo
      --version           mostra la versione

Le opzioni si scrivono anche attaccate al valore (-j2, --jobs=2, --output=CARTELLA).
Un nome di file che comincia con un trattino va scritto dopo --: dopo -- ogni
argomento è un nome di file. Dopo la suite, un nome con il trattino che non è
un'opzione (come "-Nicolò De Luca.axx" da consegne/*) vale già come consegna.

Sull'uscita standard una tabella: consegna, punti, massimo (e il voto, se la suite
ha scale), poi le consegne uguali. Su un terminale, l'errore standard mostra
l'avanzamento.

Codice di uscita:
  0  tutte le consegne sono state corrette, qualunque sia il punteggio
  1  uso sbagliato
  2  non si è corretto niente: la suite non si può leggere (il file, la riga e il
     campo sbagliati sull'errore standard), oppure una consegna non esiste
  3  i rapporti non si possono scrivere (la tabella dei punti è già stata
     scritta sull'uscita standard)
)";
}

namespace {

// The options that take a value, as a word of their own or joined to it.
bool TakesValue(const std::string& arg) {
    // Only the separate-word form matches: "-j2" and "--jobs=2" carry their value and return
    // false, so the next word is not consumed. --public is a flag and is not listed.
    for (const char* option :
         {"-o", "-j", "--output", "--jobs", "--csv-separator", "--grades-csv"}) {
        if (arg == option) {
            return true;
        }
    }
    return false;
}

// Whether arg reads as an option of ours: a shell's glob can yield a student's file named
// "-Nicolò De Luca.axx", which is none, while "-j2" or "-ofolder" are.
bool LooksLikeOption(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return false;
    }
    if (arg[1] == '-' || arg.size() == 2) {
        return true;  // a long option or a letter, right or misspelt: the user is told
    }
    // A single dash with a longer word is ours only if its letter is a short option. For example,
    // "-j2" gives true and "-Nicolò De Luca.axx" gives false. A new short option needs its letter
    // here.
    return std::string_view("ojh").find(arg[1]) != std::string_view::npos;
}

// Names after the suite that begin with a dash and are no option are taken as submissions: each
// is marked, read as a name, and given back after parsing.
constexpr char kMarked[] = "\x1F";

// value means the previous word was an option expecting a value, so this word passes untouched
// even if it starts with a dash. names means "--" was seen, after which the parser already reads
// every word as a name. Dash words before the suite stay unmarked so the parser reports them. For
// example, {"S.toml", "-Nico.axx", "-j", "-3"} gives {"S.toml", "\x1F-Nico.axx", "-j", "-3"}.
std::vector<std::string> MarkDashNames(const std::vector<std::string>& args) {
    std::vector<std::string> marked;
    bool suiteSeen = false;
    bool value = false;
    bool names = false;
    for (const std::string& arg : args) {
        if (names || value) {
            value = false;
        } else if (arg == "--") {
            names = true;
        } else if (TakesValue(arg)) {
            value = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            if (suiteSeen && !LooksLikeOption(arg)) {
                // The marked copy replaces the word, and continue skips the unmarked push below.
                marked.push_back(kMarked + arg);
                continue;
            }
        } else {
            // Any plain word sets this, and the first one is the suite.
            suiteSeen = true;
        }
        marked.push_back(arg);
    }
    return marked;
}

// "-ornella.axx" reads as -o with "rnella.axx": when a file of that whole name exists, a glob
// most likely gave it, and guessing would drop a student or grade into the wrong folder.
bool AmbiguousJoined(const std::vector<std::string>& args, std::string& error) {
    // value skips the word that is the value of a preceding -o or -j. In "-o -ornella.axx", the
    // second word is the folder, not a candidate.
    bool value = false;
    for (const std::string& arg : args) {
        // After "--" every word is a name, so nothing further can be ambiguous.
        if (arg == "--") {
            return false;
        }
        const bool joined = arg.size() > 2 && (arg.starts_with("-o") || arg.starts_with("-j"));
        // The error_code overload keeps a failed lookup from throwing; it then counts as no such
        // file.
        std::error_code failed;
        if (!value && joined && std::filesystem::exists(PathFromUtf8(arg), failed)) {
            error = "'" + arg + "' può essere l'opzione " + arg.substr(0, 2) + " con il valore '" +
                    arg.substr(2) + "' oppure il file " + arg +
                    ": per il file scrivete -- prima delle consegne (tarvix-grade SUITE -- " + arg +
                    ")";
            return true;
        }
        // A word that was itself a value cannot also start a new value.
        value = !value && TakesValue(arg);
    }
    return false;
}

// Exactly one of the two characters; anything longer or different, such as a tab, is refused.
bool ParseSeparator(const std::string& text, char& separator) {
    if (text == "," || text == ";") {
        separator = text[0];
        return true;
    }
    return false;
}

}  // namespace

std::optional<GradeArguments> ParseGradeArguments(const std::vector<std::string>& args,
                                                  std::string& error, CommandLineEnd& end) {
    GradeArguments parsed;
    std::string threads;
    std::string separator;
    std::vector<std::string> files;
    CLI::App app;
    // take_last keeps the last of repeated options. -j and the separator are read as strings so
    // their own checks below can give the messages shown.
    CLI::Option* output = app.add_option("-o,--output", parsed.reportFolder)->take_last();
    CLI::Option* jobs = app.add_option("-j,--jobs", threads)->take_last();
    CLI::Option* csv = app.add_option("--csv-separator", separator)->take_last();
    app.add_option("--grades-csv", parsed.gradesCsv)->take_last();
    app.add_flag("--public", parsed.publicSuite);
    app.add_option("FILE", files);
    // Runs on the raw words, before marking changes them.
    if (AmbiguousJoined(args, error)) {
        end = CommandLineEnd::Wrong;
        return std::nullopt;
    }
    end = ReadCommandLine(app, MarkDashNames(args), error);
    if (end != CommandLineEnd::Read) {
        return std::nullopt;
    }
    for (std::string& file : files) {
        if (file.starts_with(kMarked)) {
            // kMarked is one character, so erasing one removes exactly the marker.
            file.erase(0, 1);
        }
    }
    // Set before the checks so that each early return below reports a wrong line.
    end = CommandLineEnd::Wrong;
    // This tells an explicit -o from the default folder name already held in reportFolder.
    parsed.outputGiven = output->count() > 0;
    if (*jobs && !ParseThreads(threads, parsed.threads)) {
        error = "numero di prove insieme non valido: '" + threads + "' (da 1 a " +
                std::to_string(kMaxThreads) + ")";
        return std::nullopt;
    }
    if (*csv && !ParseSeparator(separator, parsed.csvSeparator)) {
        error = "separatore non valido: '" + separator + "' (si può usare , oppure ;)";
        return std::nullopt;
    }
    if (parsed.publicSuite) {
        if (files.size() != 1) {
            error = files.empty() ? "manca la suite" : "con --public si scrive solo la suite";
            return std::nullopt;
        }
    } else if (files.size() < 2) {
        error = files.empty() ? "mancano la suite e le consegne" : "manca almeno una consegna";
        return std::nullopt;
    }
    // With --public the submissions stay empty; otherwise there is at least one, by the checks
    // above.
    parsed.suitePath = files.front();
    parsed.submissions.assign(files.begin() + 1, files.end());
    end = CommandLineEnd::Read;
    return parsed;
}

}  // namespace tarvix
