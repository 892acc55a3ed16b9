/*
 * Tests the runner's command-line parsing, the HeadlessMachine it runs programs on, loading a
 * program from an image or a source, and the built tool run as a separate process. The parsing
 * tests call ParseRunArguments directly on tables of argument lists and check the options, the
 * CommandLineEnd and the exact error text. The machine tests load kEchoImage with LoadImageText,
 * run it, and read back its state, listing and JSON. The tool tests write files under
 * TARVIX_TEST_DIR with TestFile, run the executable at TARVIX_RUN_PATH through RunTool, and
 * compare the exit status and the combined output. Several tests write files with the same name,
 * so each test writes its file again before it uses it.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "assembler/driver.h"
#include "cli/command_line.h"
#include "core/text.h"
#include "image/image_loader.h"
#include "runner/runner.h"
#include "testing/echo_image.h"
#include "testing/run_command.h"

namespace tarvix {
namespace {

using Outcome = CommandOutcome;

// Binary mode writes CR LF in content to the file unchanged. An existing file with this name is
// overwritten. The full path is returned so that callers can pass it to the tool or to
// LoadProgram.
std::string TestFile(const std::string& name, const std::string& content) {
    const std::string path = std::string(TARVIX_TEST_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// The tool's path is quoted and 2>&1 is added, so the shell merges standard error into the
// captured output. Expected texts therefore hold error messages and program output together.
// Arguments reach the shell as given, so callers must quote paths themselves.
Outcome RunTool(const std::string& arguments) {
    return RunCommand(std::string("\"") + TARVIX_RUN_PATH + "\" " + arguments + " 2>&1");
}

// The source of kEchoImage, with a label on a line of its own and a start address.
constexpr char kEchoSource[] =
    "\tSTART LOOP\r\n"
    "LOOP:\r\n\tINB R1\r\n\tTSTI\r\n\tBZ OUT\r\n\tHALT\r\n"
    "OUT:\tOUTB R1\t; one character\r\n\tBR LOOP\r\n";

// A line that parses must leave error empty and end at Read. A wrong line must set end to Wrong
// and leave the exact message in error.
TEST(RunnerArgumentsTest, Table) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {{"a.exx"}, true, ""},
        {{"-i", "x", "-n", "5", "-s", "-", "-l", "0000-00ff", "a.exx"}, true, ""},
        {{}, false, "manca il programma da eseguire"},
        {{"-i", "x", "-f", "y", "a.exx"},
         false,
         "l'input si indica una volta sola, con -i oppure con -f"},
        {{"-n", "lots", "a.exx"}, false, "numero di istruzioni non valido: 'lots'"},
        {{"-l", "0010-0001", "a.exx"},
         false,
         "intervallo di indirizzi non valido: '0010-0001' (si scrive come 0000-001F)"},
        {{"-l", "10000-10001", "a.exx"},
         false,
         "intervallo di indirizzi non valido: '10000-10001' (si scrive come 0000-001F)"},
        {{"--bogus", "a.exx"}, false, "opzione sconosciuta --bogus"},
        {{"a.exx", "b.exx"}, false, "si esegue un solo programma alla volta"},
        {{"a.exx", "-s"}, false, "l'opzione -s richiede un valore"},
    };
    for (const Case& c : cases) {
        std::string error;
        CommandLineEnd end{};
        const auto options = ParseRunArguments(c.args, error, end);
        // Printing error on a mismatch shows the parser's reason when a line that should parse is
        // rejected.
        EXPECT_EQ(options.has_value(), c.ok) << error;
        EXPECT_EQ(end, c.ok ? CommandLineEnd::Read : CommandLineEnd::Wrong);
        EXPECT_EQ(error, c.error);
    }
}

// Sets the same options through short names, long names, values attached with = or directly after
// the letter, and defaults. The range ffff-FFFF shows that hex digits are read in either case and
// that a range may hold a single address, with from equal to to.
TEST(RunnerArgumentsTest, BothNamesSetTheSameOptions) {
    std::string error;
    CommandLineEnd help{};
    const auto shortNames = ParseRunArguments(
        {"-f", "in.txt", "-n", "9999999999999999999", "-s", "-", "-l", "ffff-FFFF", "-"}, error,
        help);
    ASSERT_TRUE(shortNames) << error;
    EXPECT_EQ(shortNames->inputFile, "in.txt");
    EXPECT_FALSE(shortNames->inputText);
    EXPECT_EQ(shortNames->maxSteps, 9999999999999999999u);
    EXPECT_EQ(shortNames->stateFile, "-");
    EXPECT_TRUE(shortNames->listing);
    EXPECT_EQ(shortNames->listingFrom, 0xFFFF);
    EXPECT_EQ(shortNames->listingTo, 0xFFFF);
    EXPECT_EQ(shortNames->imagePath, "-");  // a lone dash is a file name

    // An empty --input value still counts as given: inputText holds an empty string, not nullopt.
    // The range 0-1f shows that fewer than four digits are accepted.
    const auto longNames = ParseRunArguments(
        {"--input", "", "--max-steps", "0", "--state", "s.json", "--listing", "0-1f", "a.exx"},
        error, help);
    ASSERT_TRUE(longNames) << error;
    EXPECT_EQ(longNames->inputText, "");
    EXPECT_FALSE(longNames->inputFile);
    EXPECT_EQ(longNames->maxSteps, 0u);
    EXPECT_EQ(longNames->stateFile, "s.json");
    EXPECT_EQ(longNames->listingFrom, 0x0000);
    EXPECT_EQ(longNames->listingTo, 0x001F);
    EXPECT_EQ(longNames->imagePath, "a.exx");

    // Values attached to their options, and a program whose name begins with a dash after "--".
    const auto attached = ParseRunArguments(
        {"-n100", "--state=s.json", "-l0-1", "--input=a b", "--", "-p.exx"}, error, help);
    ASSERT_TRUE(attached) << error;
    EXPECT_EQ(attached->maxSteps, 100u);
    EXPECT_EQ(attached->stateFile, "s.json");
    EXPECT_EQ(attached->listingTo, 0x0001);
    EXPECT_EQ(attached->inputText, "a b");
    EXPECT_EQ(attached->imagePath, "-p.exx");

    // Only the program name is given, so every optional field must stay unset and maxSteps must
    // keep its default.
    const auto defaults = ParseRunArguments({"a.exx"}, error, help);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->maxSteps, 10'000'000u);
    EXPECT_FALSE(defaults->listing || defaults->stateFile || defaults->inputText ||
                 defaults->inputFile);
}

// The errors the first table leaves out, and help or the version asked for anywhere before "--":
// either wins over a wrong line, as it does for command-line tools.
TEST(RunnerArgumentsTest, EveryOptionAndItsErrors) {
    struct Case {
        std::vector<std::string> args;
        CommandLineEnd end;
        std::string error;
    };
    constexpr CommandLineEnd kWrong = CommandLineEnd::Wrong;
    constexpr CommandLineEnd kHelp = CommandLineEnd::Help;
    const std::string range = "intervallo di indirizzi non valido: ";
    const std::string example = " (si scrive come 0000-001F)";
    const std::string steps = "numero di istruzioni non valido: ";
    const std::string once = "l'input si indica una volta sola, con -i oppure con -f";
    // The cases fall into groups: an option at the end of the line with no value, input given
    // twice in either form, step counts that are empty, negative, too large or have trailing
    // characters, malformed ranges, unknown options, and the order rules between help, version and
    // "--".
    const Case cases[] = {
        {{"a.exx", "-i"}, kWrong, "l'opzione -i richiede un valore"},
        {{"a.exx", "--input-file"}, kWrong, "l'opzione --input-file richiede un valore"},
        {{"a.exx", "--max-steps"}, kWrong, "l'opzione --max-steps richiede un valore"},
        {{"a.exx", "-l"}, kWrong, "l'opzione -l richiede un valore"},
        {{"-i", "x", "-i", "y", "a.exx"}, kWrong, once},
        {{"--input-file", "y", "--input", "x", "a.exx"}, kWrong, once},
        {{"-n", "", "a.exx"}, kWrong, steps + "''"},
        {{"-n", "-5", "a.exx"}, kWrong, steps + "'-5'"},
        {{"-n", "12345678901234567890", "a.exx"}, kWrong, steps + "'12345678901234567890'"},
        {{"-n1x", "a.exx"}, kWrong, steps + "'1x'"},
        {{"-l", "0010", "a.exx"}, kWrong, range + "'0010'" + example},
        {{"-l", "0-", "a.exx"}, kWrong, range + "'0-'" + example},
        {{"--listing", "00G0-0010", "a.exx"}, kWrong, range + "'00G0-0010'" + example},
        {{"-l", "+1-2", "a.exx"}, kWrong, range + "'+1-2'" + example},
        {{"-x", "a.exx"}, kWrong, "opzione sconosciuta -x"},
        {{"--bogus=1", "a.exx"}, kWrong, "opzione sconosciuta --bogus=1"},
        {{"--version=x", "a.exx"}, kWrong, "l'opzione --version non vuole un valore"},
        {{"--", "-x", "a.exx"}, kWrong, "si esegue un solo programma alla volta"},
        {{"--", "--help"}, CommandLineEnd::Read, ""},  // a program named --help
        {{"--bogus", "--help"}, kHelp, ""},
        {{"-h", "--bogus"}, kHelp, ""},
        {{"a.exx", "b.exx", "-h"}, kHelp, ""},
        {{"-s", "-h"}, kWrong, "manca il programma da eseguire"},  // -h names the state file
        {{"a.exx", "--version"}, CommandLineEnd::Version, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        CommandLineEnd end{};
        const auto options = ParseRunArguments(c.args, error, end);
        // args[0] is printed with each check so a failure can be traced to its case.
        EXPECT_EQ(options.has_value(), c.end == CommandLineEnd::Read) << c.args[0];
        EXPECT_EQ(end, c.end) << c.args[0];
        // The message is compared only for Wrong. For Help, Version and Read these cases leave the
        // content of error unchecked.
        if (c.end == kWrong) {
            EXPECT_EQ(error, c.error) << c.args[0];
        }
    }
}

// Input "hi\n" becomes "hi\r\n" through ToCrLf in the constructor, which is why four characters
// are echoed. SP is checked before any run, so the value comes from the constructor's
// ResetStartUpRegisters.
TEST(HeadlessMachineTest, StartsAsAfterAnAssemblyAndRunsToTheHalt) {
    HeadlessMachine machine("hi\n");
    ASSERT_TRUE(LoadImageText(kEchoImage, machine.State(), machine.Listing()).Ok());
    EXPECT_EQ(machine.State().SP, 0xF000);
    // Run(1000) returns true only when the program reaches a HALT within 1000 instructions.
    EXPECT_TRUE(machine.Run(1000));
    EXPECT_EQ(machine.Buffers().Output(), "hi\r\n");
    EXPECT_EQ(machine.State().PC, 0x000A);
    // 4 characters x 5 instructions, then INB, TSTI, BNZ and the halt.
    EXPECT_EQ(machine.Steps(), 24u);

    std::ostringstream json;
    WriteStateJson(json, machine);
    const std::string text = json.str();
    // Each key is searched as a substring that includes the ": " and ", " spacing WriteStateJson
    // writes, so a change in that spacing also fails here.
    for (const char* key : {"\"pc\": 10,", "\"sp\": 61440,", "\"ir\": 52992,", "\"operand\": 0,",
                            "\"start\": 0,", "\"r\": [0, 0, ", "\"z\": false,", "\"n\": false,",
                            "\"c\": false,", "\"v\": false,", "\"input_available\": false,",
                            "\"halted\": true,", "\"steps\": 24,", "\"memory\": \"108100000084"}) {
        EXPECT_NE(text.find(key), std::string::npos) << key;
    }
    // Adding 11 skips the text "memory": " itself. The length check then expects the whole memory
    // as one string of 131072 characters, two for each of the 64 KiB bytes.
    const auto memoryStart = text.find("\"memory\": \"") + 11;
    EXPECT_EQ(text.find('"', memoryStart) - memoryStart, 131072u);
}

// The output as the state file's last key, a JSON string: CR LF escaped, a byte of 80 and above
// the Latin-1 character it is, in UTF-8; kept even while a sink passes it on.
TEST(HeadlessMachineTest, StateJsonEndsWithTheOutput) {
    // The input byte E8 and a double quote check the non-ASCII conversion and the JSON escaping in
    // one run.
    HeadlessMachine machine("\xE8\"\n");
    ASSERT_TRUE(LoadImageText(kEchoImage, machine.State(), machine.Listing()).Ok());
    std::string passedOn;
    machine.SetOutputSink([&passedOn](std::string_view text) { passedOn += text; });
    EXPECT_TRUE(machine.Run(1000));
    EXPECT_EQ(passedOn, "\xE8\"\r\n");
    // The sink received the output, and Output() still holds all of it, so passing output on does
    // not empty the buffer.
    EXPECT_EQ(machine.Output(), passedOn);

    std::ostringstream json;
    WriteStateJson(json, machine);
    const std::string text = json.str();
    // rfind takes the last ", "output"", so this checks the file's tail: the object closes right
    // after the output, followed by one line end.
    EXPECT_EQ(text.substr(text.rfind(", \"output\"")), ", \"output\": \"\xC3\xA8\\\"\\r\\n\"}\n");
    // ordered_json keeps the keys in the order they appear in the file, so the list below checks
    // the order WriteStateJson writes them.
    const auto state = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : state.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"pc", "sp", "ir", "operand", "start", "r", "z", "n",
                                              "c", "v", "input_available", "halted", "steps",
                                              "memory", "output"}));
    EXPECT_EQ(state["output"], "\u00E8\"\r\n");
}

// A source runs as the image the assembler writes for it: the same memory, start and listing.
TEST(LoadProgramTest, ASourceLoadsAsTheAssemblersImage) {
    // The upper-case extension .AXX shows that the source check ignores case.
    const std::string source = TestFile("Echo.AXX", kEchoSource);  // any case
    const std::string image = std::string(TARVIX_TEST_DIR) + "/echo_assembled.exx";
    std::ostringstream said;
    // The same source text is assembled by RunAssembler into a separate image file, so the two
    // load paths can be compared.
    ASSERT_EQ(RunAssembler({"-o", image, TestFile("echo_assembled.axx", kEchoSource)}, said), 0)
        << said.str();

    auto fromSource = std::make_unique<HeadlessMachine>("");
    auto fromImage = std::make_unique<HeadlessMachine>("");
    std::string error;
    ASSERT_TRUE(LoadProgram(source, *fromSource, error)) << error;
    ASSERT_TRUE(LoadProgram(image, *fromImage, error)) << error;
    EXPECT_EQ(fromSource->State().Memory, fromImage->State().Memory);
    EXPECT_EQ(fromSource->State().PC, 0x0000);
    EXPECT_EQ(fromSource->State().StartAddress, fromImage->State().StartAddress);
    // The display rows for the first 0x14 addresses must match between the two machines, not only
    // the memory bytes.
    for (std::uint16_t a = 0; a < 0x14; ++a) {
        EXPECT_EQ(fromSource->Listing().DisplayText(a, fromSource->State()),
                  fromImage->Listing().DisplayText(a, fromImage->State()))
            << a;
    }
    EXPECT_EQ(fromSource->Listing().ListingText(0), "LOOP:         INB R1");
}

// A file that does not open says which and why, and leaves no program behind.
TEST(LoadProgramTest, AFileThatCannotBeOpenedSaysWhy) {
    // Each case first loads a valid image, so a failed load has to clear an existing program
    // rather than leave an already empty machine empty.
    const std::string dir = TARVIX_TEST_DIR;
    const std::string plain = TestFile("plain.exx", kEchoImage);
    struct Case {
        std::string path;
        std::string reason;
    };
    // A directory, and a path that goes through a regular file, give different reasons. none.axx
    // shows that a source gets the same open error before any assembly is tried.
    const Case cases[] = {
        {dir + "/none.exx", "il file non esiste"},
        {dir + "/none.axx", "il file non esiste"},
        {dir, "il nome indica una cartella, non un file"},
        {plain + "/inside.exx", "una parte del percorso non indica una cartella"},
    };
    for (const Case& c : cases) {
        HeadlessMachine machine("");
        std::string error;
        ASSERT_TRUE(LoadProgram(plain, machine, error)) << error;
        EXPECT_FALSE(LoadProgram(c.path, machine, error));
        EXPECT_EQ(error, "Impossibile aprire " + c.path + ": " + c.reason);
        // Byte 1 and the row at address 0 are checked to confirm that the program loaded before
        // the failed load is gone.
        EXPECT_EQ(machine.State().Memory[1], 0) << c.path;
        EXPECT_EQ(machine.Listing().Kind(0), RowKind::Empty) << c.path;
    }
}

// The rows of the bytes a run wrote show their byte columns once the run is over, by a store and
// by a push; the rest keep what the image gave them.
TEST(HeadlessMachineTest, RowsOfWrittenBytesAreRebuiltWhenTheRunEnds) {
    HeadlessMachine machine("");
    // Each byte sits on its own row, and a row with text after the bar names an instruction. The
    // run stores R1 at 0020 and pushes it.
    const char* image =
        "0000\r\n"
        "10 | LDI 1234, R1\r\n10 |\r\n34 |\r\n12 |\r\n"
        "10 | ST R1, 0020\r\n22 |\r\n20 |\r\n00 |\r\n"
        "10 | PUSH R1\r\n08 |\r\n"
        "00 | HALT\r\nCF |\r\n";
    ASSERT_TRUE(LoadImageText(image, machine.State(), machine.Listing()).Ok());
    EXPECT_TRUE(machine.Run(100));
    for (std::uint16_t written : {0x0020, 0x0021, 0xF000, 0xF001}) {
        EXPECT_EQ(machine.Listing().Kind(written), RowKind::Rebuilt) << std::hex << written;
    }
    for (std::uint16_t kept : {0x0000, 0x0004, 0x000B}) {
        EXPECT_EQ(machine.Listing().Kind(kept), RowKind::Image) << std::hex << kept;
    }
    // Address 0022 lies next to the stored bytes but was not written, so it stays Empty: only the
    // bytes a run actually wrote are rebuilt.
    EXPECT_EQ(machine.Listing().Kind(0x0022), RowKind::Empty);
    // The rebuilt row at 0021 starts with its address and its byte column, in the same layout as
    // an image row.
    EXPECT_EQ(machine.Listing().DisplayText(0x0021, machine.State()).substr(0, 10), "0021  12  ");
}

TEST(RunnerToolTest, ExitStatusesAndOutput) {
    const std::string echo = TestFile("echo.exx", kEchoImage);
    // loop.exx never reaches a HALT, so -n 100 ends with exit 3. bad.exx has a third line that is
    // not hex, so loading fails with exit 2.
    const std::string loop = TestFile("loop.exx", "0000\r\nFE |\r\nC1 |\r\n");
    const std::string bad = TestFile("bad.exx", "0000\r\n41 |\r\nXY |\r\n");

    Outcome run = RunTool("-i \"ab\" \"" + echo + "\"");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ab");

    const std::string input = TestFile("input.txt", "x\ny");
    // The input file's "x\ny" is echoed with CR LF. The listing of rows 0000-0001 is printed after
    // the program's output.
    run = RunTool("-f \"" + input + "\" -l 0000-0001 \"" + echo + "\"");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "x\r\ny"
              "0000  10  00010000   16  .  LOOP:" +
                  std::string(9, ' ') +
                  "INB R1\n"
                  "0001  81  10000001  129  .  " +
                  std::string(13, ' ') + "\n");

    run = RunTool("-n 100 \"" + loop + "\"");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "tarvix-run: raggiunto il limite di 100 istruzioni prima di un HALT\n");

    run = RunTool("\"" + bad + "\"");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("bad.exx: riga 3: '$XY' is not a valid integer value"),
              std::string::npos)
        << run.out;

    const std::string none = std::string(TARVIX_TEST_DIR) + "/none.exx";
    run = RunTool("\"" + none + "\"");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "tarvix-run: Impossibile aprire " + none + ": il file non esiste\n");

    // An empty file is not a valid image, so it fails to load with exit 2 rather than running
    // nothing.
    run = RunTool("\"" + TestFile("empty.exx", "") + "\"");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("empty.exx: File non valido"), std::string::npos) << run.out;

    run = RunTool("-x");
    EXPECT_EQ(run.status, 1);
    // --version and --help exit with status 0, even though ParseRunArguments returns nullopt for
    // them.
    run = RunTool("--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("tarvix-run ", 0), 0u) << run.out;
    run = RunTool("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--max-steps"), std::string::npos);
    // 7-bit only, as every message here: a terminal in any code page shows it as written.
    for (char c : run.out) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << run.out;
    }
}

// A source given instead of an image runs; one with errors runs nothing and shows the assembler's
// report.
TEST(RunnerToolTest, RunsASourceOrShowsItsErrors) {
    const std::string source = TestFile("echo.axx", kEchoSource);
    Outcome run = RunTool("-i \"ab\" \"" + source + "\"");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ab");

    const std::string state = std::string(TARVIX_TEST_DIR) + "/echo.json";
    // The byte E8 passes through the command line as input. In the state file's output it must
    // read back as the character U+00E8.
    run = RunTool("-i \"\xE8\" -s \"" + state + "\" \"" + source + "\"");
    EXPECT_EQ(run.status, 0);
    std::ifstream json(state, std::ios::binary);
    EXPECT_EQ(nlohmann::json::parse(json)["output"], "\u00E8");

    // The first line assembles and the second names an unknown operation. The expected output is a
    // line naming the file, followed by the assembler's report with the source line echoed.
    const std::string bad = TestFile("wrong.axx", "\tHALT\r\n\tMOVE R1, R2\r\n");
    run = RunTool("\"" + bad + "\"");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "tarvix-run: " + bad +
                  ": il sorgente non si assembla\n"
                  "ERROR AT LINE 2: operazione sconosciuta 'MOVE'\n"
                  "\tMOVE R1, R2\n"
                  "Assemblaggio non riuscito: 1 errore, nessun file eseguibile scritto.\n");
}

// Images no assembler wrote: the tool runs them or names the file and the line at fault, exit 2.
TEST(RunnerToolTest, HostileImages) {
    std::string tooLong = "0000\r\n";
    for (int i = 0; i <= 0x10000; ++i) {
        tooLong += "00 |\r\n";
    }
    // Bytes 255 down to 1, with CR and LF replaced by 'x', so the file is a single line with no
    // line end.
    std::string binary;
    for (int b = 255; b > 0; --b) {
        binary.push_back(static_cast<char>(b == '\r' || b == '\n' ? 'x' : b));
    }
    const std::string halt = "00 | HALT\r\nCF |\r\n";
    struct Case {
        const char* name;
        std::string image;
        int status;
        std::string said;  // in the output
    };
    const Case cases[] = {
        {"h65537.exx", tooLong, 2, "h65537.exx: riga 65538: File non valido"},
        {"hline.exx", "0000\r\n00 | " + std::string(10 << 20, 'x') + "\r\nCF |\r\n", 0, ""},
        {"hbinary.exx", binary, 2, "hbinary.exx: File non valido"},
        {"hgarbage.exx", "0000\r\n" + halt + binary, 2,
         "hgarbage.exx: riga 4: '$\xFF\xFE' is not a valid integer value"},
        {"hnul.exx", "0000\r\n" + halt + std::string(1, '\0') + binary, 0, ""},
    };
    for (const Case& c : cases) {
        const std::string path = TestFile(c.name, c.image);
        const Outcome run = RunTool("-n 10 \"" + path + "\"");
        std::remove(path.c_str());  // megabytes, written again on every run
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.out;
        // An empty expected string matches any output, since find("") returns 0, so only the
        // status is checked in those cases.
        EXPECT_NE(run.out.find(c.said), std::string::npos) << c.name << ": " << run.out;
    }
}

// A megabyte of input, echoed character by character to the end, from a file or from standard
// input. The step limit allows for a linear read only by a wide margin of safety.
TEST(RunnerToolTest, ReadsAMegabyteOfInput) {
    std::string input;
    // Lines are added until the text reaches at least 1 MiB. Each line ends with the byte E8 and a
    // line feed.
    for (int line = 0; input.size() < (1 << 20); ++line) {
        input += "riga " + std::to_string(line) + ": abcdefghijklmnopqrstuvwxyz\xE8\n";
    }
    const std::string file = TestFile("megabyte.txt", input);
    const std::string echo = TestFile("echo.exx", kEchoImage);
    // The echo's output is the input with its line ends made CR LF, as the machine's input buffer
    // gives them to the program.
    const std::string expected = ToCrLf(input);
    // The same input is read from a named file and, with "-f -", from standard input redirected by
    // the shell.
    for (const std::string& how : {"-f \"" + file + "\"", "-f - < \"" + file + "\""}) {
        const Outcome run = RunTool("-n 20000000 " + how + " \"" + echo + "\"");
        EXPECT_EQ(run.status, 0) << how;
        EXPECT_EQ(run.out.size(), expected.size()) << how;
        // EXPECT_TRUE on == reports a mismatch without printing two megabyte-long strings.
        EXPECT_TRUE(run.out == expected) << how;
    }
    std::remove(file.c_str());
}

}  // namespace
}  // namespace tarvix
