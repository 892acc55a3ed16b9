#include "grading/arguments.h"

#include "cli/command_line.h"

namespace tarvix {

namespace {

constexpr unsigned kMaxThreads = 1024;

bool ParseThreads(const std::string& text, unsigned& threads) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    threads = static_cast<unsigned>(std::stoul(text));
    return threads >= 1 && threads <= kMaxThreads;
}

}  // namespace

std::string GradeUsage() {
    return R"(Uso: tarvix-grade SUITE.toml CONSEGNA... [-o CARTELLA] [-j N]

Corregge i programmi di una classe: esegue ogni prova della SUITE su ogni CONSEGNA,
come la esegue tarvix-run, e scrive i rapporti report.csv, report.json, report.xml
(JUnit) e report.html nella CARTELLA.

CONSEGNA: un sorgente .axx (assemblato qui, come farebbe l'assembler), un file
eseguibile .exx, oppure la cartella di uno studente che ne contiene uno; nel
rapporto ha il nome del file senza estensione o quello della cartella.

Opzioni:
  -o, --output CARTELLA   dove scrivere i rapporti (se manca: tarvix-report), creata
                          se non c'è
  -j, --jobs N            quante prove eseguire insieme (se manca: una per core)
  -h, --help              mostra questo testo
      --version           mostra la versione

Le opzioni si scrivono anche attaccate al valore (-j2, --jobs=2, --output=CARTELLA);
dopo -- ogni argomento è un nome di file, anche se comincia con un trattino.

Sull'uscita standard una tabella: consegna, punti, massimo. Su un terminale,
l'errore standard mostra l'avanzamento.

Stato di uscita:
  0  tutte le consegne sono state corrette, qualunque sia il punteggio
  1  uso sbagliato
  2  la suite non si può leggere (il file, la riga e il campo sbagliati
     sull'errore standard)
  3  i rapporti non si possono scrivere
)";
}

std::optional<GradeArguments> ParseGradeArguments(const std::vector<std::string>& args,
                                                  std::string& error, CommandLineEnd& end) {
    GradeArguments parsed;
    std::string threads;
    std::vector<std::string> files;
    CLI::App app;
    app.add_option("-o,--output", parsed.reportFolder)->take_last();
    CLI::Option* jobs = app.add_option("-j,--jobs", threads)->take_last();
    app.add_option("FILE", files);
    end = ReadCommandLine(app, args, error);
    if (end != CommandLineEnd::Read) {
        return std::nullopt;
    }
    end = CommandLineEnd::Wrong;
    if (*jobs && !ParseThreads(threads, parsed.threads)) {
        error = "numero di prove insieme non valido: '" + threads + "' (da 1 a " +
                std::to_string(kMaxThreads) + ")";
        return std::nullopt;
    }
    if (files.size() < 2) {
        error = files.empty() ? "mancano la suite e le consegne" : "manca almeno una consegna";
        return std::nullopt;
    }
    parsed.suitePath = files.front();
    parsed.submissions.assign(files.begin() + 1, files.end());
    end = CommandLineEnd::Read;
    return parsed;
}

}  // namespace tarvix
