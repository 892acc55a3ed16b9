/*
 * Tests the runner at three levels: ParseRunArguments on fixed argument lists, HeadlessMachine
 * driven in-process on a loaded image, and the built tool run as a child process whose exit status
 * and combined output are checked. The tool tests depend on TARVIX_TEST_DIR and TARVIX_RUN_PATH,
 * write their images and inputs as files there, and run the tool through a shell pipe.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "image/image_loader.h"
#include "testing/echo_image.h"
#include "tools/tarvix-run/runner.h"

#ifdef _WIN32
// Windows names the pipe functions with a leading underscore; POSIX instead needs sys/wait.h to
// decode the status pclose returns.
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#endif

namespace tarvix {
namespace {

// The tool's exit status, -1 when it could not be read as an exit code, and everything it printed
// to standard output and standard error.
struct Outcome {
    int status;
    std::string out;
};

// Written in binary mode so "\r\n" line ends reach the file unchanged; the temporary stream is
// closed at the end of the statement, before the path is returned, and any existing file of that
// name is replaced.
std::string TestFile(const std::string& name, const std::string& content) {
    const std::string path = std::string(TARVIX_TEST_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

Outcome RunTool(const std::string& arguments) {
    // The path is quoted against spaces, and "2>&1" folds error messages into the same pipe so
    // tests can search them in out.
    const std::string command = std::string("\"") + TARVIX_RUN_PATH + "\" " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    Outcome outcome{-1, {}};
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        outcome.out.append(chunk, n);
    }
    const int raw = pclose(pipe);
#ifdef _WIN32
    outcome.status = raw;
#else
    // On POSIX pclose yields a wait status: WEXITSTATUS gives the exit code, and a child ended by
    // a signal counts as -1.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    return outcome;
}

TEST(RunnerArgumentsTest, Table) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {{"a.exx"}, true, ""},
        {{"-i", "x", "-n", "5", "-s", "-", "-l", "0000-00ff", "a.exx"}, true, ""},
        {{}, false, "no image given"},
        {{"-i", "x", "-f", "y", "a.exx"}, false, "give the input once, with -i or with -f"},
        {{"-n", "lots", "a.exx"}, false, "'lots' is not a number of steps"},
        {{"-l", "0010-0001", "a.exx"},
         false,
         "'0010-0001' is not a range of addresses such as 0000-001F"},
        {{"-l", "10000-10001", "a.exx"},
         false,
         "'10000-10001' is not a range of addresses such as 0000-001F"},
        {{"--bogus", "a.exx"}, false, "unknown option --bogus"},
        {{"a.exx", "b.exx"}, false, "only one image can be run"},
        {{"a.exx", "-s"}, false, "option -s needs a value"},
    };
    for (const Case& c : cases) {
        std::string error;
        bool help = false;
        const auto options = ParseRunArguments(c.args, error, help);
        EXPECT_EQ(options.has_value(), c.ok) << error;
        // Errors must match exactly; for the accepted cases the parser must leave error empty.
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    bool help = false;
    // Help after an image still ends parsing without options, with helpAsked set and no error.
    EXPECT_FALSE(ParseRunArguments({"a.exx", "--help"}, error, help));
    EXPECT_TRUE(help);
}

TEST(RunnerArgumentsTest, BothNamesSetTheSameOptions) {
    std::string error;
    bool help = false;
    const auto shortNames = ParseRunArguments(
        {"-f", "in.txt", "-n", "9999999999999999999", "-s", "-", "-l", "ffff-FFFF", "-"}, error,
        help);
    ASSERT_TRUE(shortNames) << error;
    EXPECT_EQ(shortNames->inputFile, "in.txt");
    EXPECT_FALSE(shortNames->inputText);
    // The parser accepts this value but rejects 12345678901234567890 below, so its upper bound
    // lies between the two numbers.
    EXPECT_EQ(shortNames->maxSteps, 9999999999999999999u);
    EXPECT_EQ(shortNames->stateFile, "-");
    EXPECT_TRUE(shortNames->listing);
    EXPECT_EQ(shortNames->listingFrom, 0xFFFF);
    EXPECT_EQ(shortNames->listingTo, 0xFFFF);
    EXPECT_EQ(shortNames->imagePath, "-");  // a lone dash is a file name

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

    const auto defaults = ParseRunArguments({"a.exx"}, error, help);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->maxSteps, 10'000'000u);
    EXPECT_FALSE(defaults->listing || defaults->stateFile || defaults->inputText ||
                 defaults->inputFile);
}

// The errors the first table leaves out, and help asked for before or after other arguments.
TEST(RunnerArgumentsTest, EveryOptionAndItsErrors) {
    struct Case {
        std::vector<std::string> args;
        // The value helpAsked must hold after parsing.
        bool help;
        std::string error;
    };
    const std::string range = " is not a range of addresses such as 0000-001F";
    const Case cases[] = {
        {{"a.exx", "-i"}, false, "option -i needs a value"},
        {{"a.exx", "--input-file"}, false, "option --input-file needs a value"},
        {{"a.exx", "--max-steps"}, false, "option --max-steps needs a value"},
        {{"a.exx", "-l"}, false, "option -l needs a value"},
        {{"-i", "x", "-i", "y", "a.exx"}, false, "give the input once, with -i or with -f"},
        {{"--input-file", "y", "--input", "x", "a.exx"},
         false,
         "give the input once, with -i or with -f"},
        {{"-n", "", "a.exx"}, false, "'' is not a number of steps"},
        {{"-n", "-5", "a.exx"}, false, "'-5' is not a number of steps"},
        {{"-n", "12345678901234567890", "a.exx"},
         false,
         "'12345678901234567890' is not a number of steps"},
        {{"-l", "0010", "a.exx"}, false, "'0010'" + range},
        {{"-l", "0-", "a.exx"}, false, "'0-'" + range},
        {{"--listing", "00G0-0010", "a.exx"}, false, "'00G0-0010'" + range},
        {{"-l", "+1-2", "a.exx"}, false, "'+1-2'" + range},
        {{"-x", "a.exx"}, false, "unknown option -x"},
        {{"--bogus", "--help"}, false, "unknown option --bogus"},
        {{"-h", "--bogus"}, true, ""},
        {{"a.exx", "b.exx", "-h"}, false, "only one image can be run"},
        {{"-s", "-h"}, false, "no image given"},  // -h is the state file's name here
    };
    for (const Case& c : cases) {
        std::string error;
        // Started at the opposite of the expected value, so each case proves the parser writes
        // helpAsked instead of leaving it as it was.
        bool help = !c.help;
        EXPECT_FALSE(ParseRunArguments(c.args, error, help)) << c.args[0];
        EXPECT_EQ(help, c.help) << c.args[0];
        EXPECT_EQ(error, c.error) << c.args[0];
    }
}

TEST(HeadlessMachineTest, StartsAsAfterAnAssemblyAndRunsToTheHalt) {
    HeadlessMachine machine("hi\n");
    ASSERT_TRUE(LoadImageText(kEchoImage, machine.State(), machine.Listing()).Ok());
    EXPECT_EQ(machine.State().SP, 0xF000);
    EXPECT_TRUE(machine.Run(1000));
    // The input's '\n' is echoed as "\r\n".
    EXPECT_EQ(machine.Buffers().Output(), "hi\r\n");
    EXPECT_EQ(machine.State().PC, 0x000A);
    // 4 characters x 5 instructions, then INB, TSTI, BNZ and the halt.
    EXPECT_EQ(machine.Steps(), 24u);

    std::ostringstream json;
    WriteStateJson(json, machine);
    const std::string text = json.str();
    // ir 52992 is 0xCF00, the HALT byte CF as the image shows it, and sp 61440 is 0xF000, the
    // value the loader left.
    for (const char* key : {"\"pc\": 10,", "\"sp\": 61440,", "\"ir\": 52992,", "\"operand\": 0,",
                            "\"start\": 0,", "\"r\": [0, 0, ", "\"z\": false,", "\"n\": false,",
                            "\"c\": false,", "\"v\": false,", "\"input_available\": false,",
                            "\"halted\": true,", "\"steps\": 24,", "\"memory\": \"108100000084"}) {
        EXPECT_NE(text.find(key), std::string::npos) << key;
    }
    // 11 is the length of `"memory": "`; the memory text then holds two hex digits for each of the
    // 65536 bytes, 131072 characters.
    const auto memoryStart = text.find("\"memory\": \"") + 11;
    EXPECT_EQ(text.find('"', memoryStart) - memoryStart, 131072u);
}

// The rows of the bytes a run wrote show their byte columns once the run is over, by a store and
// by a push; the rest keep what the image gave them.
TEST(HeadlessMachineTest, RowsOfWrittenBytesAreRebuiltWhenTheRunEnds) {
    HeadlessMachine machine("");
    // The first line is the start address; each following line is one byte, in hex, then "|" and
    // the source text, so LDI fills 0000-0003, ST 0004-0007, PUSH 0008-0009 and HALT 000A-000B.
    const char* image =
        "0000\r\n"
        "10 | LDI 1234, R1\r\n10 |\r\n34 |\r\n12 |\r\n"
        "10 | ST R1, 0020\r\n22 |\r\n20 |\r\n00 |\r\n"
        "10 | PUSH R1\r\n08 |\r\n"
        "00 | HALT\r\nCF |\r\n";
    ASSERT_TRUE(LoadImageText(image, machine.State(), machine.Listing()).Ok());
    EXPECT_TRUE(machine.Run(100));
    // ST writes R1 at 0020-0021, and PUSH writes it at F000-F001.
    for (std::uint16_t written : {0x0020, 0x0021, 0xF000, 0xF001}) {
        EXPECT_EQ(machine.Listing().Kind(written), RowKind::Rebuilt) << std::hex << written;
    }
    // 000B, HALT's second byte, is the last row the image gave; 0022 was neither loaded nor
    // written, so it stays empty.
    for (std::uint16_t kept : {0x0000, 0x0004, 0x000B}) {
        EXPECT_EQ(machine.Listing().Kind(kept), RowKind::Image) << std::hex << kept;
    }
    EXPECT_EQ(machine.Listing().Kind(0x0022), RowKind::Empty);
    // The high byte 12 of 1234 landed at 0021, after the low byte at 0020.
    EXPECT_EQ(machine.Listing().DisplayText(0x0021, machine.State()).substr(0, 10), "0021  12  ");
}

TEST(RunnerToolTest, ExitStatusesAndOutput) {
    const std::string echo = TestFile("echo.exx", kEchoImage);
    const std::string loop = TestFile("loop.exx", "0000\r\nFE |\r\nC1 |\r\n");
    const std::string bad = TestFile("bad.exx", "0000\r\n41 |\r\nXY |\r\n");

    Outcome run = RunTool("-i \"ab\" \"" + echo + "\"");
    EXPECT_EQ(run.status, 0);
    // No newline in the input, so none in the echo.
    EXPECT_EQ(run.out, "ab");

    const std::string input = TestFile("input.txt", "x\ny");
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

    run = RunTool("\"" + bad + "\"");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("bad.exx: line 3: '$XY' is not a valid integer value"),
              std::string::npos)
        << run.out;

    run = RunTool("\"" + std::string(TARVIX_TEST_DIR) + "/none.exx\"");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("none.exx: File non valido"), std::string::npos) << run.out;

    // An unknown option exits 1, kUsage; help exits 0 and prints the usage text.
    run = RunTool("-x");
    EXPECT_EQ(run.status, 1);
    run = RunTool("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--max-steps"), std::string::npos);
}

// Images no assembler wrote: the tool runs them or names the file and the line at fault, exit 2.
TEST(RunnerToolTest, HostileImages) {
    std::string tooLong = "0000\r\n";
    for (int i = 0; i <= 0x10000; ++i) {
        tooLong += "00 |\r\n";
    }
    std::string binary;
    // Bytes 255 down to 1 with CR and LF replaced, so the file is one long line holding every
    // other byte except NUL.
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
        {"h65537.exx", tooLong, 2, "h65537.exx: line 65538: File non valido"},
        {"hline.exx", "0000\r\n00 | " + std::string(10 << 20, 'x') + "\r\nCF |\r\n", 0, ""},
        {"hbinary.exx", binary, 2, "hbinary.exx: File non valido"},
        {"hgarbage.exx", "0000\r\n" + halt + binary, 2,
         "hgarbage.exx: line 4: '$\xFF\xFE' is not a valid integer value"},
        {"hnul.exx", "0000\r\n" + halt + std::string(1, '\0') + binary, 0, ""},
    };
    for (const Case& c : cases) {
        const std::string path = TestFile(c.name, c.image);
        // Ten steps are enough for every image here that should halt.
        const Outcome run = RunTool("-n 10 \"" + path + "\"");
        std::remove(path.c_str());  // megabytes, written again on every run
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << c.name << ": " << run.out;
    }
}

// A megabyte of input, echoed character by character to the end, from a file or from standard
// input. The step limit allows for a linear read only by a wide margin of safety.
TEST(RunnerToolTest, ReadsAMegabyteOfInput) {
    std::string input;
    // Lines are added until there is at least 1 MiB; each holds a byte above 0x7F so bytes outside
    // ASCII must come through unchanged.
    for (int line = 0; input.size() < (1 << 20); ++line) {
        input += "riga " + std::to_string(line) + ": abcdefghijklmnopqrstuvwxyz\xE8\n";
    }
    const std::string file = TestFile("megabyte.txt", input);
    const std::string echo = TestFile("echo.exx", kEchoImage);
    // The echo turns each '\n' into "\r\n".
    const std::string expected = ToCrLf(input);
    // Once with the file named, once through "-f -" with the shell redirecting the file into
    // standard input.
    for (const std::string& how : {"-f \"" + file + "\"", "-f - < \"" + file + "\""}) {
        const Outcome run = RunTool("-n 20000000 " + how + " \"" + echo + "\"");
        EXPECT_EQ(run.status, 0) << how;
        // Sizes first for a short message; EXPECT_TRUE on the comparison avoids printing both
        // megabyte strings when they differ.
        EXPECT_EQ(run.out.size(), expected.size()) << how;
        EXPECT_TRUE(run.out == expected) << how;
    }
    std::remove(file.c_str());
}

}  // namespace
}  // namespace tarvix
