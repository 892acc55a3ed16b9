// What a student is told: each error with its line, in source order, and the output contract
// the window relies on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "assembler/image_writer.h"
#include "assembler/tests/assembly_test_support.h"

namespace tarvix::test {
namespace {

using testing::HasSubstr;

// The table of what the assembler says, one error kind a row: the whole message, in Italian.
struct ErrorCase {
    // KindName returns this as the test's name suffix, so it must be a valid identifier that is
    // unique within its instantiation.
    const char* kind;  // the test's name
    const char* source;
    // The 1-based line that the single error must be reported on.
    std::size_t line;
    // The exact, complete message text, compared character for character.
    const char* message;
};

// A failing case is described by its source text, which shows the line that caused it.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.source;
}

std::string KindName(const testing::TestParamInfo<ErrorCase>& info) {
    return info.param.kind;
}

class Rejects : public testing::TestWithParam<ErrorCase> {};

// Every row must fail with exactly one error, on its line and with its message, leave no bytes,
// and survive the report path that the window reads.
TEST_P(Rejects, WithItsLineAndMessage) {
    const AssemblyResult r = AssembleSource(GetParam().source);
    ASSERT_FALSE(r.Ok());
    ASSERT_EQ(r.errors.size(), 1u) << r.errors[1].message;
    EXPECT_EQ(r.errors[0].line, GetParam().line);
    EXPECT_EQ(r.errors[0].message, GetParam().message);
    EXPECT_TRUE(r.bytes.empty());
    // 7-bit only, accents too: the window reads the output as Latin-1 and a terminal as UTF-8 or
    // as a DOS code page, and a letter written in this UTF-8 file would be two bytes.
    for (char c : r.errors[0].message) {
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << r.errors[0].message;
    }

    // The formatted report must read back longer than 36 characters, so the window counts it as a
    // failure. The window's line parser must recover the same line number.
    const std::string report = FormatErrorReport(r);
    EXPECT_GT(ReadBackLength(report), 36u) << report;
    EXPECT_EQ(WindowLineNumber(report), static_cast<long>(GetParam().line)) << report;
}

// In LongLabelWithoutColon the 42-character name is shown as its first 37 characters plus "...",
// and the "come NAME:" example is left out. In OperandsInTheWrongOrder, LDI's source comes first,
// so a register there is reported as a value that was expected.
INSTANTIATE_TEST_SUITE_P(
    Statements, Rejects,
    testing::Values(
        ErrorCase{"UnknownOperation", "; first\n\tMOVE R1, R2", 2, "operazione sconosciuta 'MOVE'"},
        ErrorCase{"LabelWithoutColon", "LOOP ADD R1, R2", 1,
                  "operazione sconosciuta 'LOOP'; un'etichetta si scrive con ':' dopo il nome, "
                  "come LOOP:"},
        ErrorCase{"LongLabelWithoutColon", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_ABCDEFGHIJKLMNO HALT", 1,
                  "operazione sconosciuta 'ABCDEFGHIJKLMNOPQRSTUVWXYZ_ABCDEFGHIJ...'; "
                  "un'etichetta si scrive con ':' dopo il nome"},
        ErrorCase{"EndOfProgram", "\tEND", 1,
                  "operazione sconosciuta 'END'; il programma finisce semplicemente con la sua "
                  "ultima riga"},
        ErrorCase{"NeitherLabelNorOperation", "12 HALT", 1,
                  "attesa un'etichetta o un'operazione, trovato '12'"},
        ErrorCase{"TooFewOperands", "MOV R1", 1,
                  "MOV richiede 2 operandi, ma ne ha 1; si scrive MOV Ra, Rb"},
        ErrorCase{"OperandsWhereThereAreNone", "HALT R1", 1, "HALT non ha operandi"},
        ErrorCase{"TooManyOperands", "PUSH R1, R2", 1,
                  "troppi operandi per PUSH (trovati 2); si scrive PUSH Ra"},
        ErrorCase{"MissingOperandBeforeComma", "MOV R1,, R2", 1,
                  "manca un operando prima di ','; si scrive MOV Ra, Rb"},
        ErrorCase{"MissingOperandAfterComma", "BYTE 1,", 1,
                  "manca un operando dopo l'ultima ','; si scrive BYTE valore, ..."},
        ErrorCase{"RegisterExpected", "PUSH 5", 1,
                  "atteso un registro R0-R15, trovato '5'; si scrive PUSH Ra"},
        ErrorCase{"NoSuchRegister", "INC R16", 1,
                  "atteso un registro R0-R15, trovato 'R16'; si scrive INC Ra"},
        ErrorCase{"OperandsInTheWrongOrder", "LDI R1, 5", 1,
                  "atteso un valore, trovato il registro R1; si scrive LDI valore, Ra (prima la "
                  "sorgente, poi la destinazione)"},
        ErrorCase{"RegisterInAnExpression", "WORD 1 + r2", 1,
                  "atteso un valore, trovato il registro r2; si scrive WORD valore, ..."},
        ErrorCase{"ExpressionCutShort", "BYTE 1 +", 1,
                  "atteso un valore, trovato fine riga; si scrive BYTE valore, ..."},
        ErrorCase{"UnclosedParenthesis", "LD (R1, R2", 1,
                  "atteso un registro tra parentesi, come (R1), trovato '(R1'; si scrive LD "
                  "indirizzo, Ra o LD (Rb), Ra"},
        ErrorCase{"ValueInParentheses", "LDI (5), R1", 1,
                  "tra parentesi va solo un registro, in LD, LDB, ST e STB: '(5)'; si scrive LDI "
                  "valore, Ra"},
        ErrorCase{"MissingComma", "LDI 5 R1", 1,
                  "manca ',' tra '5' e 'R1'; si scrive LDI valore, Ra"},
        ErrorCase{"MissingOperator", "BYTE 1 2", 1,
                  "atteso '+', '-' o ',' dopo '1', trovato '2'; si scrive BYTE valore, ..."},
        ErrorCase{"TextExpected", "STRING Hello", 1,
                  "atteso un testo tra virgolette, trovato 'Hello'; si scrive STRING \"testo\""},
        ErrorCase{"TextAsAValue", "BYTE \"AB\"", 1,
                  "un testo tra virgolette non si usa come valore; i testi vanno in una direttiva "
                  "STRING; si scrive BYTE valore, ..."},
        ErrorCase{"CharacterInDoubleQuotes", "BYTE \"A\"", 1,
                  "un carattere singolo si scrive tra apici singoli, come 'A'; si scrive BYTE "
                  "valore, ..."},
        ErrorCase{"ConstantWithALabel", "X: EQU 5", 1,
                  "una costante si scrive NOME EQU valore, senza ':' e senza etichette davanti"},
        ErrorCase{"ConstantWithoutAName", "EQU 5", 1,
                  "EQU va scritto dopo il nome della costante: NOME EQU valore"},
        ErrorCase{"ConstantWithoutAValue", "N EQU", 1,
                  "EQU richiede 1 operando, ma ne ha 0; si scrive NOME EQU valore"}),
    KindName);

// A hexadecimal number must begin with a digit, and '#' marks a decimal one. WORD 10000 is
// hexadecimal 65536, one past 0FFFF, and #65536 is one past #65535. The control byte 01 is named
// by its hex code, because printing it would put a control character into the report.
INSTANTIATE_TEST_SUITE_P(
    Tokens, Rejects,
    testing::Values(
        ErrorCase{"LetterInANumber", "BYTE 12G", 1,
                  "numero non valido '12G': un numero esadecimale ha solo le cifre 0-9 e A-F e "
                  "comincia con 0-9, come 0FF (in decimale: #255)"},
        ErrorCase{"CStyleHexadecimal", "BYTE 0x41", 1,
                  "numero non valido '0x41': un numero esadecimale ha solo le cifre 0-9 e A-F e "
                  "comincia con 0-9, come 0FF (in decimale: #255)"},
        ErrorCase{"DollarHexadecimal", "BYTE $41", 1,
                  "numero non valido '$41': i numeri esadecimali si scrivono senza '$', come 0FF"},
        ErrorCase{"HexadecimalTooLarge", "WORD 10000", 1,
                  "numero '10000' troppo grande: al massimo 0FFFF"},
        ErrorCase{"DecimalTooLarge", "WORD #65536", 1,
                  "numero '#65536' troppo grande: al massimo #65535"},
        ErrorCase{"HashWithoutDigits", "BYTE #", 1,
                  "dopo '#' ci vogliono cifre decimali, come #65"},
        ErrorCase{"LetterInADecimal", "BYTE #1A", 1,
                  "numero decimale non valido '#1A': dopo '#' solo cifre 0-9"},
        ErrorCase{"EmptyCharacter", "BYTE ''", 1,
                  "carattere vuoto '': tra gli apici va un carattere, come 'A'"},
        ErrorCase{"TwoCharacters", "BYTE 'AB'", 1,
                  "tra apici singoli va un solo carattere; un testo si scrive con STRING \"...\""},
        ErrorCase{"UnclosedCharacter", "BYTE 'A", 1,
                  "carattere tra apici non chiuso: si scrive come 'A'"},
        ErrorCase{"UnclosedText", "STRING \"abc", 1,
                  "testo tra virgolette non chiuso: manca il '\"' finale"},
        ErrorCase{"UnexpectedCharacter", "BYTE 1 @ 2", 1, "carattere non previsto '@'"},
        ErrorCase{"ControlCharacter", "BYTE 1\x01", 1, "carattere non previsto con codice 01"}),
    KindName);

INSTANTIATE_TEST_SUITE_P(
    NamesAndRanges, Rejects,
    testing::Values(
        ErrorCase{"LabelDefinedTwice", "A: HALT\nB: HALT\na: HALT", 3,
                  "nome 'a' definito due volte: la prima volta alla riga 1"},
        ErrorCase{"ConstantThenLabel", "N EQU 1\nN: HALT", 2,
                  "nome 'N' definito due volte: la prima volta alla riga 1"},
        ErrorCase{"RegisterAsLabel", "R1: HALT", 1,
                  "'R1' indica un registro: non si usa come etichetta"},
        ErrorCase{"OperationAsLabel", "add: HALT", 1,
                  "'add' indica un'operazione: non si usa come etichetta"},
        ErrorCase{"OperationAsConstant", "HALT EQU 1", 1,
                  "'HALT' indica un'operazione: non si usa come costante"},
        ErrorCase{"UnknownName", "JMP NOWHERE", 1, "nome sconosciuto 'NOWHERE'"},
        ErrorCase{"NameLikeARegister", "BYTE R16", 1,
                  "nome sconosciuto 'R16' (i registri sono R0-R15)"},
        ErrorCase{"NameLikeAHexadecimal", "LDI FF, R1", 1,
                  "nome sconosciuto 'FF' (un numero esadecimale comincia con una cifra: 0FF)"},
        ErrorCase{"BranchTooFarForward", "BR LOOP\nSPACE 8A\nLOOP: HALT", 1,
                  "destinazione 'LOOP' troppo lontana: dista 140 byte; un salto relativo arriva "
                  "da -126 a +129 (per salti lunghi si usa JMP)"},
        ErrorCase{"BranchTooFarBack", "LOOP: SPACE 7F\nBNZ LOOP", 2,
                  "destinazione 'LOOP' troppo lontana: dista -127 byte; un salto relativo arriva "
                  "da -126 a +129 (per salti lunghi si usa JMP)"},
        ErrorCase{"ByteTooLarge", "BYTE 100", 1,
                  "il valore 100 (#256) non sta in un byte: un byte va da -80 a 0FF (da #-128 a "
                  "#255)"},
        ErrorCase{"ByteTooSmall", "BYTE -81", 1,
                  "il valore -81 (#-129) non sta in un byte: un byte va da -80 a 0FF (da #-128 a "
                  "#255)"},
        ErrorCase{"ImmediateByteTooLarge", "LDIB 'A' + 0FF, R1", 1,
                  "il valore 140 (#320) non sta in un byte: un byte va da -80 a 0FF (da #-128 a "
                  "#255)"},
        ErrorCase{"ConstantOutOfRange", "BIG EQU 0FFFF + 1", 1,
                  "costante 'BIG' fuori dai limiti: vale 10000, ma una costante va da -0FFFF a "
                  "0FFFF"},
        ErrorCase{"ConstantOutOfRangeOnceItsLabelIsKnown", "BIG EQU -0FFFF - L\nBYTE 0\nL: HALT", 1,
                  "costante 'BIG' fuori dai limiti: vale -10000, ma una costante va da -0FFFF a "
                  "0FFFF"},
        ErrorCase{"OrgBackwards", "BYTE 1\nORG 0", 2,
                  "ORG 0000 tornerebbe indietro: il programma ha raggiunto l'indirizzo 0001"},
        ErrorCase{"OrgOutOfRange", "ORG -1", 1,
                  "ORG richiede un indirizzo da 0 a 0FFFF, trovato -1"},
        ErrorCase{"SpaceOutOfRange", "SPACE 0 - 1", 1,
                  "SPACE richiede un numero di byte da 0 a 0FFFF, trovato -1"},
        ErrorCase{"OrgUsesANameFromBelow", "ORG L\nL: HALT", 1,
                  "'L' viene definito nelle righe seguenti, ma ORG richiede un valore noto sulla "
                  "sua riga"},
        ErrorCase{"SpaceUsesALabelFromBelow", "N EQU L\nSPACE N\nL: HALT", 2,
                  "'N' dipende da un'etichetta delle righe seguenti, ma SPACE richiede un valore "
                  "noto sulla sua riga"},
        ErrorCase{"SpaceUsesAnUnknownName", "SPACE MISSING", 1, "nome sconosciuto 'MISSING'"},
        ErrorCase{"StartTwice", "START 0\nSTART 1", 2,
                  "START compare due volte: la prima alla riga 1"},
        ErrorCase{"ProgramTooLarge", "SPACE 0FFFF\nHALT", 2,
                  "il programma supera i 65536 byte: questa riga va oltre l'indirizzo 0FFFF"}),
    KindName);

// A and B refer to each other, so each gets its own error on its own line. C names something that
// does not exist. D and the BYTE fail only through C, so they add nothing, and the count stays at
// 3.
TEST(Constants, CirclesAndMissingNamesAreReportedOnTheirOwnLines) {
    const AssemblyResult r = AssembleSource("A EQU B + 1\nB EQU A\nC EQU NONE\nD EQU C\nBYTE D");
    ASSERT_EQ(r.errorCount, 3u);  // D and the BYTE only repeat C's fault
    EXPECT_EQ(r.errors[0].line, 1u);
    EXPECT_EQ(r.errors[0].message,
              "impossibile calcolare il valore di 'A': le sue definizioni EQU si richiamano in "
              "circolo");
    EXPECT_EQ(r.errors[1].line, 2u);
    EXPECT_EQ(r.errors[2].line, 3u);
    EXPECT_EQ(r.errors[2].message, "nome sconosciuto 'NONE'");
}

TEST(Report, EveryErrorInSourceOrderWithItsLineAtMostTwenty) {
    std::string source = "X EQU Y\n";  // found only after the first pass
    for (int i = 0; i < 30; ++i) {
        source += i % 2 == 0 ? "MOVE R1, R2\n" : "JMP NOWHERE\n";
    }
    source += "HALT\n";
    const AssemblyResult r = AssembleSource(source);
    // 1 + 30 errors gives 31 in total. errors stores at most 20, while errorCount keeps the full
    // count for the summary.
    EXPECT_EQ(r.errorCount, 31u);
    ASSERT_EQ(r.errors.size(), 20u);
    EXPECT_EQ(r.errors[0].line, 1u);
    for (std::size_t i = 1; i < r.errors.size(); ++i) {
        EXPECT_EQ(r.errors[i].line, i + 1);
    }
    // sourceText holds the line without its line end.
    EXPECT_EQ(r.errors[1].sourceText, "MOVE R1, R2");

    const std::string report = FormatErrorReport(r);
    EXPECT_EQ(report.substr(0, report.find('\n')), "ERROR AT LINE 1: nome sconosciuto 'Y'");
    EXPECT_THAT(report, HasSubstr("ERROR AT LINE 2: operazione sconosciuta 'MOVE'\nMOVE R1, R2\n"
                                  "ERROR AT LINE 3: nome sconosciuto 'NOWHERE'\nJMP NOWHERE\n"));
    EXPECT_THAT(report, HasSubstr("ERROR AT LINE 20:"));
    EXPECT_THAT(report, testing::Not(HasSubstr("ERROR AT LINE 21:")));
    // The summary gives the full count and says that only the first twenty are shown.
    EXPECT_THAT(report, HasSubstr("\nAssemblaggio non riuscito: 31 errori (mostrati i primi 20), "
                                  "nessun file eseguibile scritto.\n"));
}

// The window shows a report whole up to 6000 characters: twenty of the longest messages, on
// lines numbered with six digits and cut to 100 characters, still fit.
TEST(Report, TheLongestFitsTheWindowsMessage) {
    // 200000 empty lines push the 25 faulty lines to 200001 to 200025, so every line number has
    // six digits.
    std::string source(200000, '\n');
    const std::string a(60, 'A');
    const std::string b(60, 'B');
    const std::string comment = " ; " + std::string(100, 'c') + "\n";
    // Each faulty line carries 60-character tokens and a 100-character comment, so both the
    // message and the echoed source need cutting.
    for (int i = 0; i < 25; ++i) {
        source += i % 2 == 0 ? "\tSTB R1, " + a + " " + b + comment
                             : "\tBYTE 1" + std::string(60, 'G') + comment;
    }
    const std::string report = FormatErrorReport(AssembleSource(source));
    EXPECT_THAT(report, HasSubstr("ERROR AT LINE 200020: "));
    EXPECT_LE(ReadBackLength(report), 6000u) << report;
}

TEST(Report, LineNumbersCountEveryKindOfLineEnd) {
    const AssemblyResult r = AssembleSource("HALT\r\n\rHALT\n\r\nBAD\r\n");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, 5u);
}

TEST(Report, ShowsControlBytesOfTheLineAsBlanks) {
    // The explicit length 8 keeps the NUL and the 'x' after it. The NUL is echoed as a blank,
    // giving two blanks before x.
    const AssemblyResult r = AssembleSource(std::string("BAD ; \0x", 8));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].sourceText, "BAD ;  x");
}

TEST(SuccessLine, FitsThe36CharacterLimitAtItsLongest) {
    // SPACE 0FFFF fills 0 to FFFE, and BYTE 0 lands at FFFF. That makes 65536 bytes and the start
    // FFFF, the largest count and address the success line can show.
    const AssemblyResult r = AssembleSource("START 0FFFF\nSPACE 0FFFF\nBYTE 0");
    ASSERT_TRUE(r.Ok());
    const std::string line = FormatSuccessLine(r) + "\n";
    EXPECT_EQ(line, "OK: 65536 byte, partenza FFFF\n");
    EXPECT_LE(ReadBackLength(line), 36u);
}

// Any bytes give an image or errors, never a crash or a hang; checked on random lines and on
// damaged copies of a real program.
TEST(Robustness, RandomAndDamagedSources) {
    const std::string program =
        "START MAIN\nMSG: STRING \"Ciao\"\"!\"\nN EQU END - MSG\nMAIN: LDI MSG, R1\n"
        "LOOP: LDB (R1), R2\n BZ END ; done\n OUTB R2\n INC R1\n BR LOOP\nEND: HALT\n"
        "BYTE 'A', #10, -1\nWORD $, N\nSPACE 2\nORG 40\n";
    // A fixed seed makes every round reproducible.
    std::mt19937 random(12345);
    const std::string alphabet = "RrLDIBSTAXJMP0123456789#$'\",;:()+- \t\r\nEQUORG\x00\xE8\xFF";
    for (int round = 0; round < 3000; ++round) {
        std::string source = program;
        // Between 1 and 8 edits are made to each copy of the program.
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // at may equal size, so an insert can append at the end. The replace and erase
            // branches below therefore check at first.
            const std::size_t at = random() % (source.size() + 1);
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0:
                    source.insert(at, 1, c);
                    break;
                case 1:
                    if (at < source.size())
                        source[at] = c;
                    break;
                default:
                    if (at < source.size())
                        source.erase(at, 1 + random() % 5);
                    break;
            }
        }
        // Every third round throws the edits away and uses up to 63 random bytes.
        if (round % 3 == 0) {
            source.resize(random() % 64);
            for (char& c : source) {
                c = static_cast<char>(random());
            }
        }
        const AssemblyResult r = AssembleSource(source);
        if (r.Ok()) {
            // A success must fit the 64 KiB address space, keep one listing text per byte, and
            // produce a success line that reads back within 36 characters.
            EXPECT_LE(r.bytes.size(), 0x10000u);
            EXPECT_EQ(r.texts.size(), r.bytes.size());
            EXPECT_LE(ReadBackLength(FormatSuccessLine(r)), 36u);
        } else {
            // A failure keeps at most twenty errors, and its report must read back longer than 36
            // characters.
            EXPECT_LE(r.errors.size(), 20u);
            EXPECT_GT(ReadBackLength(FormatErrorReport(r)), 36u);
        }
    }
}

TEST(Robustness, LongLinesAndLongChainsOfConstants) {
    // This builds one line holding a single expression of 100001 terms.
    std::string sum = "WORD 0";
    for (int i = 0; i < 100000; ++i) {
        sum += "+1";
    }
    EXPECT_EQ(BytesOf(sum), Hex({0xA0, 0x86}));  // 100000 = 0x186A0, wrapped

    // Each constant uses the next: resolved after the first pass without deep recursion.
    std::string chain = "BYTE C0\n";
    // C0 to C19999 each name the next constant, and only C20000 has a value, 2A. The BYTE uses C0
    // before any of them is defined.
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        chain += "C" + std::to_string(i) + " EQU C" + std::to_string(i + 1) + "\n";
    }
    chain += "C" + std::to_string(n) + " EQU 2A\n";
    EXPECT_EQ(BytesOf(chain), Hex({0x2A}));
}

}  // namespace
}  // namespace tarvix::test
