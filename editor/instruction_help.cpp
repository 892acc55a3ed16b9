/*
 * Turns the static instruction table and the directive texts here into help text, both for the
 * editor's tooltip over an operation or directive and for a Markdown reference card. HelpAt finds
 * the token under a column and hands its text to HelpText, which gathers every instruction form
 * with that mnemonic and falls back to a directive. FlagsText turns a four-character flag pattern
 * into a sentence. ReferenceCardMarkdown reuses the same syntax, help and flag texts in tables
 * grouped by opcode, then adds the keys and a table of printable characters, either in a Manual
 * form with examples or in a compact one.
 */
#include "editor/instruction_help.h"

#include <array>
#include <utility>
#include <vector>

#include "assembler/expression.h"
#include "assembler/operations.h"
#include "core/instruction_set.h"
#include "editor/source_tokens.h"

namespace tarvix {

namespace {

// Help for the seven directives, in the order the card lists them; the syntax of each is looked up
// by name through FindDirective.
constexpr std::array kDirectives = {
    DirectiveHelp{"BYTE", "un byte per ogni valore, nell'ordine",
                  "BYTE 0D, 0A, 00 ; a capo e il terminatore"},
    DirectiveHelp{"WORD", "una parola (2 byte, prima il basso) per ogni valore",
                  "WORD 1234, TABELLA ; i byte 34 12, poi l'indirizzo di TABELLA"},
    DirectiveHelp{"STRING", "i byte del testo, senza terminatore; \"\" nel testo è un \"",
                  "STRING \"Ciao\" ; i byte 43 69 61 6F"},
    DirectiveHelp{"SPACE", "tanti byte a zero quanti ne dice il numero",
                  "SPACE #10 ; 10 byte a zero, per esempio per i dati"},
    DirectiveHelp{"ORG", "byte a zero fino all'indirizzo dato, che deve essere più avanti",
                  "ORG 100 ; la riga seguente va all'indirizzo 0100"},
    DirectiveHelp{"START", "l'indirizzo da cui parte il programma; senza, 0000",
                  "START INIZIO ; l'esecuzione comincia da INIZIO"},
    DirectiveHelp{"EQU", "dà un nome a un valore; non occupa memoria",
                  "N EQU #10 ; N vale 10 decimale"},
};

// The positions of the flag pattern, in this order.
constexpr std::string_view kFlagLetters = "ZNCV";

// "Z", "Z e N", "Z, N e C".
std::string ListOf(const std::vector<char>& letters) {
    std::string text;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        text += i == 0 ? "" : i + 1 == letters.size() ? " e " : ", ";
        text += letters[i];
    }
    return text;
}

// Matches the upper-case name exactly and returns null when no directive has that name.
const DirectiveHelp* FindDirectiveHelp(std::string_view upperName) {
    for (const DirectiveHelp& help : kDirectives) {
        if (help.name == upperName) {
            return &help;
        }
    }
    return nullptr;
}

std::string_view DirectiveSyntax(std::string_view upperName) {
    const auto directive = FindDirective(upperName);
    // Returns an empty view when the name is not a known directive.
    return directive ? DirectiveUsage(*directive) : std::string_view();
}

std::string InstructionText(const InstructionInfo& info) {
    // Syntax, explanation, flags and example, each on its own line.
    std::string text(info.syntax);
    text.append("\n").append(info.help);
    text.append("\nFlag: ").append(FlagsText(info.flags));
    text.append("\nEsempio: ").append(info.example);
    return text;
}

std::string DirectiveText(const DirectiveHelp& help) {
    std::string text(DirectiveSyntax(help.name));
    text.append("\n").append(help.help);
    text.append("\nEsempio: ").append(help.example);
    return text;
}

// A Markdown table cell holds no bar.
std::string Code(std::string_view text) {
    return "`" + std::string(text) + "`";
}

}  // namespace

std::span<const DirectiveHelp> DirectiveHelps() {
    return kDirectives;
}

// Reads at most four characters, one per flag in ZNCV order: 0 and 1 fix the flag, - keeps it, and
// any other character means it follows the result; a shorter pattern leaves the missing flags out.
// For example, "xx0-" gives "Z e N secondo il risultato; C a 0; V invariato".
std::string FlagsText(std::string_view flags) {
    std::vector<char> computed;
    std::vector<char> zero;
    std::vector<char> one;
    std::vector<char> kept;
    for (std::size_t i = 0; i < kFlagLetters.size() && i < flags.size(); ++i) {
        const char letter = kFlagLetters[i];
        switch (flags[i]) {
            case '0':
                zero.push_back(letter);
                break;
            case '1':
                one.push_back(letter);
                break;
            case '-':
                kept.push_back(letter);
                break;
            default:
                computed.push_back(letter);
                break;
        }
    }
    // This holds only when all four flags are kept; a shorter pattern of dashes such as "--" falls
    // through and gives "Z e N invariati".
    if (kept.size() == kFlagLetters.size()) {
        return "nessuno cambia";
    }
    std::vector<std::string> parts;
    if (!computed.empty()) {
        parts.push_back(ListOf(computed) + " secondo il risultato");
    }
    if (!zero.empty()) {
        parts.push_back(ListOf(zero) + " a 0");
    }
    if (!one.empty()) {
        parts.push_back(ListOf(one) + " a 1");
    }
    if (!kept.empty()) {
        parts.push_back(ListOf(kept) + (kept.size() == 1 ? " invariato" : " invariati"));
    }
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

std::string HelpText(std::string_view name) {
    // Upper-casing makes the lookup ignore the case the student typed.
    const std::string upper = ToUpper(name);
    std::string text;
    for (const InstructionInfo& info : kInstructions) {
        if (info.mnemonic == upper) {
            // A mnemonic with several forms contributes each form, separated by a blank line.
            text += (text.empty() ? "" : "\n\n") + InstructionText(info);
        }
    }
    // Directives are consulted only when no instruction matched; an unknown name gives an empty
    // text.
    if (text.empty()) {
        if (const DirectiveHelp* help = FindDirectiveHelp(upper)) {
            text = DirectiveText(*help);
        }
    }
    return text;
}

std::string HelpAt(std::string_view line, int column) {
    for (const SourceToken& token : TokenizeSourceLine(line)) {
        // Token ranges are half-open, so a column just past a token's last character does not
        // select that token.
        if (column < token.start || column >= token.start + token.length) {
            continue;
        }
        if (token.kind == SourceTokenKind::Operation || token.kind == SourceTokenKind::Directive) {
            return HelpText(line.substr(token.start, token.length));
        }
        // The first token covering the column decides, so any other kind of token there gives no
        // help.
        return {};
    }
    return {};
}

namespace {

// The window's keys, as its key handling and its menus have them; the editor chapter lists the
// same with more words.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kKeys = {{
    {"F5", "compila"},
    {"Ctrl+T", "compila e verifica con le prove del docente"},
    {"F8", "esegue un'istruzione"},
    {"F7", "torna indietro di un'istruzione"},
    {"F9", "esegue fino al prossimo breakpoint"},
    {"F10", "esegue la `CALL` fino al ritorno (altrove un passo)"},
    {"Maiusc+F10", "esegue fino all'uscita dal sottoprogramma"},
    {"F4", "esegue fino alla riga del cursore"},
    {"Ctrl+O", "apre un sorgente"},
    {"Ctrl+S", "salva"},
    {"Ctrl+Maiusc+S", "salva con nome"},
    {"Ctrl+W, Ctrl+N", "chiude il sorgente; Ctrl+N ne apre uno nuovo"},
    {"Ctrl+Z, Ctrl+Y", "annulla e ripristina una modifica"},
    {"Ctrl+F, F3, Maiusc+F3", "cerca nel sorgente, avanti e indietro"},
    {"Ctrl+G", "va a una riga del sorgente"},
    {"Ctrl++, Ctrl+-, Ctrl+0", "ingrandisce, rimpicciolisce, dimensione normale"},
    {"Ctrl+Maiusc+L", "mostra o nasconde l'elenco \"Variabili\""},
}};

// A character of the table, UTF-8, as code: the prose's typographic quotes must not touch it,
// and it reads as typed. A backtick takes a longer fence; a pipe, in a table, is escaped text.
std::string CardCharacter(unsigned code) {
    switch (code) {
        case 0x20:
            return "*spazio*";
        case 0x60:
            return "`` ` ``";
        case 0x7c:
            return "\\|";  // a code span would keep the escape
        case 0xa0:
            return "*nbsp*";  // the space that does not break a line
        case 0xad:
            return "*shy*";  // the hyphen shown only where a line breaks
        default:
            break;
    }
    std::string text = "`";
    // Codes under 80 take one byte, and 80 to FF are written as two UTF-8 bytes, E9 giving C3 A9,
    // so the Markdown is UTF-8 while the codes shown are Latin-1.
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else {
        text += static_cast<char>(0xc0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3f));
    }
    return text + "`";
}

// The table of characters: a row a first digit; side by side, the ASCII rows beside the Latin-1
// ones, for a printed card half as tall.
std::string CharacterTable(bool sideBySide) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    // The header has an empty corner cell and the sixteen second digits once per block, so the
    // side-by-side table is 34 columns wide.
    const unsigned blocks = sideBySide ? 2 : 1;
    std::string table = "|";
    for (unsigned block = 0; block < blocks; ++block) {
        table += " |";
        for (const char digit : kDigits) {
            table.append(" ").append(1, digit).append(" |");
        }
    }
    table += "\n|";
    for (unsigned block = 0; block < blocks; ++block) {
        table += "---|";
        for (std::size_t column = 0; column < kDigits.size(); ++column) {
            table += "---|";
        }
    }
    table += "\n";
    const auto appendRow = [&table](unsigned row) {
        table.append(" **").append(1, kDigits[row]).append("** |");
        for (unsigned column = 0; column < 16; ++column) {
            const unsigned code = row * 16 + column;
            table += ' ';
            // 7F has no glyph and is left as an empty cell.
            if (code != 0x7f) {
                table += CardCharacter(code);
            }
            table += " |";
        }
    };
    // Rows 0, 1, 8 and 9 hold control codes and are left out; the six ASCII rows come first, then
    // the six Latin-1 ones.
    static constexpr unsigned kRows[] = {2, 3, 4, 5, 6, 7, 0xa, 0xb, 0xc, 0xd, 0xe, 0xf};
    if (sideBySide) {
        for (std::size_t row = 0; row < 6; ++row) {
            table += "|";
            // Row 2 is paired with row A, 3 with B, and so on, on one table line.
            appendRow(kRows[row]);
            appendRow(kRows[row + 6]);
            table += "\n";
        }
    } else {
        for (const unsigned row : kRows) {
            table += "|";
            appendRow(row);
            table += "\n";
        }
    }
    return table;
}

}  // namespace

std::string ReferenceCardMarkdown(CardForm form) {
    // Only the Manual form has examples; the other form saves paper by putting two keys and two
    // character blocks on each line.
    const bool examples = form == CardForm::Manual;
    std::string card =
        "# Scheda delle istruzioni\n"
        "\n"
        "Questa scheda raccoglie in poche pagine tutte le istruzioni del processore e le "
        "direttive dell'assembler, con la forma in cui si scrivono, che cosa fanno, i flag che "
        "cambiano" +
        std::string(examples ? " e un esempio" : "") +
        ". Sono gli stessi testi che l'editor mostra quando il mouse si "
        "ferma su un'operazione o su una direttiva.\n"
        "\n"
        "Gli operandi vanno prima la sorgente, poi la destinazione. Ra e Rb sono registri da "
        "`R0` a `R15`, (Rb) è l'indirizzo contenuto in Rb, *valore* e *indirizzo* sono "
        "espressioni, *destinazione* è un'etichetta a non più di 126 byte prima o 129 dopo il "
        "salto. Nella colonna dei flag, \"secondo il risultato\" vuol dire che il flag può "
        "andare a 1 o a 0 a seconda di quello che l'istruzione ha calcolato.\n";
    static constexpr std::array<std::string_view, 4> kGroups = {
        "Trasferimento di dati", "Aritmetica e logica", "Ingresso e uscita", "Controllo"};
    // Starting past the last group forces a heading before the first instruction.
    std::size_t group = kGroups.size();
    for (const InstructionInfo& info : kInstructions) {
        // The top two bits of the opcode select the group, and a heading is written whenever the
        // group changes, so the order of the instruction table decides how the sections run.
        const std::size_t itsGroup = static_cast<std::size_t>(info.opcode) >> 6;
        if (itsGroup != group) {
            group = itsGroup;
            card.append("\n## ").append(kGroups[group]).append("\n\n");
            card += examples ? "| istruzione | che cosa fa | flag | esempio |\n|---|---|---|---|\n"
                             : "| istruzione | che cosa fa | flag |\n|---|---|---|\n";
        }
        // Uses the same syntax, help and flag text as the tooltip, so the card and the editor
        // agree.
        card += "| " + Code(info.syntax) + " | " + std::string(info.help) + " | " +
                FlagsText(info.flags) + (examples ? " | " + Code(info.example) : "") + " |\n";
    }
    card +=
        "\n## Le direttive\n"
        "\n"
        "Le direttive non sono istruzioni del processore: dicono all'assembler che cosa mettere "
        "in memoria, e non cambiano nessun flag.\n"
        "\n";
    card += examples ? "| direttiva | che cosa fa | esempio |\n|---|---|---|\n"
                     : "| direttiva | che cosa fa |\n|---|---|\n";
    for (const DirectiveHelp& help : kDirectives) {
        card += "| " + Code(DirectiveSyntax(help.name)) + " | " + std::string(help.help) +
                (examples ? " | " + Code(help.example) : "") + " |\n";
    }
    card += "\n## I tasti\n\n";
    if (examples) {
        card += "| tasto | comando |\n|---|---|\n";
        for (const auto& [keys, command] : kKeys) {
            card += "| " + std::string(keys) + " | " + std::string(command) + " |\n";
        }
    } else {
        // Two keys a row: half the height on paper.
        card += "| tasto | comando | tasto | comando |\n|---|---|---|---|\n";
        // With 17 keys, half is 9: rows 0 to 7 pair with keys 9 to 16, and row 8 gets empty right
        // cells.
        const std::size_t half = (kKeys.size() + 1) / 2;
        for (std::size_t row = 0; row < half; ++row) {
            const auto& [keys, command] = kKeys[row];
            card += "| " + std::string(keys) + " | " + std::string(command) + " | ";
            if (row + half < kKeys.size()) {
                const auto& [more, its] = kKeys[row + half];
                card += std::string(more) + " | " + std::string(its) + " |\n";
            } else {
                card += " |  |\n";
            }
        }
    }
    // The compact form adds a sentence saying where rows A to F went, and asks CharacterTable for
    // the side-by-side layout.
    card +=
        "\n## I caratteri\n"
        "\n"
        "I caratteri da 20 a 7E sono quelli ASCII, da A0 a FF quelli Latin-1 (ISO 8859-1), la "
        "codifica dei file sorgente. La riga dà la prima cifra esadecimale del codice, la colonna "
        "la seconda: `A` è 41, `a` è 61, `é` è E9." +
        std::string(examples ? "" : " Le righe da A a F sono a destra di quelle da 2 a 7.") +
        "\n\n" + CharacterTable(!examples);
    return card;
}

}  // namespace tarvix
