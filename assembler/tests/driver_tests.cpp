// The program as the window runs it: "assembler TmpAsmFile" in the current directory, judged by
// its output's length and the image it leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "assembler/driver.h"
#include "assembler/tests/assembly_test_support.h"
#include "image/image_loader.h"

namespace tarvix::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Each test runs in its own new directory under the system temp directory, named after the test,
// with that directory made current, so bare names like "TmpAsmFile" resolve there just as they do
// when the window starts the program.
class Driver : public testing::Test {
protected:
    // The previous current directory is saved first so TearDown can return to it. remove_all
    // clears anything an earlier aborted run of the same test left behind, so every test starts
    // from an empty directory.
    void SetUp() override {
        m_previous = fs::current_path();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / (std::string("tarvix_asm_") + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    // The old directory is restored before the test directory is deleted, so later tests never run
    // inside a directory that no longer exists.
    void TearDown() override {
        fs::current_path(m_previous);
        fs::remove_all(m_dir);
    }

    // Binary mode writes "\r\n" and NUL bytes exactly as given, so line-end and control-byte cases
    // reach the assembler unchanged on every platform.
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // If the read fails, EXPECT_TRUE records a failure naming the path but does not abort, so the
    // caller's comparison still runs and reports what was read.
    static std::string Read(const fs::path& path) {
        std::string text;
        EXPECT_TRUE(ReadFileBytes(path, text)) << path;
        return text;
    }
    // RunAssembler runs in the same process with a string stream in place of the console. m_output
    // keeps the text for later expectations and for failure messages.
    int Run(const std::vector<std::string>& args) {
        std::ostringstream out;
        const int status = RunAssembler(args, out);
        m_output = out.str();
        return status;
    }

    fs::path m_previous;
    fs::path m_dir;
    // Holds the output of the most recent Run only; each call replaces it.
    std::string m_output;
};

TEST_F(Driver, AssemblesNameAxxIntoNameExxThatTheWindowLoads) {
    Write("TmpAsmFile.axx",
          "\t\tSTART\tMAIN\r\nMSG:\tSTRING\t\"Hi\"\r\n\t\tBYTE\t00\r\nMAIN:\r\n\tHALT\r\n");
    ASSERT_EQ(Run({"TmpAsmFile"}), 0) << m_output;
    // Five bytes: 'H' and 'i' at 0 and 1, the BYTE at 2, and HALT's two bytes at 3 and 4. So MAIN,
    // and with it the start, is 0003.
    EXPECT_EQ(m_output, "OK: 5 byte, partenza 0003\n");
    // A success line must stay within 36 characters as read back. The failure tests below require
    // more than 36, so the length alone tells the two apart.
    EXPECT_LE(ReadBackLength(m_output), 36u);

    const std::string image = Read("TmpAsmFile.exx");
    // The first line holds the start address. After that, each line is one byte in hex followed by
    // the text listed for it. Only a statement's first byte carries text, and the bare "MAIN:"
    // line is joined to the HALT that follows it.
    EXPECT_EQ(image,
              "0003\r\n"
              "48 | MSG:\tSTRING\t\"Hi\"\r\n"
              "69 | \r\n"
              "00 | \t\tBYTE\t00\r\n"
              "00 | MAIN:\tHALT\r\n"
              "CF | \r\n");

    auto state = std::make_unique<MachineState>();
    auto listing = std::make_unique<MemoryListing>();
    // The image is loaded the way the window loads it. PC and StartAddress both take the 0003 from
    // the first line.
    const LoadResult loaded = LoadImageText(image, *state, *listing);
    ASSERT_TRUE(loaded.Ok()) << loaded.message;
    EXPECT_EQ(state->PC, 3);
    EXPECT_EQ(state->StartAddress, 3);
    // Memory[0] is the first character of the STRING, and Memory[4] is HALT's operation byte CF.
    EXPECT_EQ(state->Memory[0], 'H');
    EXPECT_EQ(state->Memory[4], 0xCF);
    EXPECT_EQ(listing->ListingText(3), "MAIN:         HALT");  // the window pads the label
}

TEST_F(Driver, OtherWaysToNameTheFiles) {
    Write("prog.axx", "BYTE 1\n");
    // A name that already ends in .axx is used as it is, and the image takes the same stem with
    // .exx.
    ASSERT_EQ(Run({"prog.axx"}), 0) << m_output;
    EXPECT_TRUE(fs::exists("prog.exx"));

    Write("source.txt", "BYTE 2\n");
    // With -o, a source of any extension is read under its own name and the image goes where -o
    // says.
    ASSERT_EQ(Run({"-o", "out.exx", "source.txt"}), 0) << m_output;
    EXPECT_EQ(Read("out.exx"), "0000\r\n02 | BYTE 2\r\n");
    // The option may follow the name, and it accepts an absolute path. Here "prog" finds the
    // prog.axx written above.
    ASSERT_EQ(Run({"prog", "-o", (m_dir / "sub.exx").string()}), 0) << m_output;
    EXPECT_EQ(Read("sub.exx"), "0000\r\n01 | BYTE 1\r\n");
}

TEST_F(Driver, AnErrorLeavesNoImageAndNamesTheLine) {
    // A stale image is written first, so the test shows that a failure deletes an existing image
    // and does not merely skip writing one.
    Write("TmpAsmFile.exx", "0000\r\n00 | stale\r\n");
    Write("TmpAsmFile.axx", "\tHALT\r\n\tMOVE R1, R2\r\n");
    EXPECT_EQ(Run({"TmpAsmFile"}), 1);
    EXPECT_FALSE(fs::exists("TmpAsmFile.exx"));
    // The report gives the error with its line number, then the offending source line, then a
    // summary that uses the singular for one error.
    EXPECT_EQ(m_output,
              "ERROR AT LINE 2: operazione sconosciuta 'MOVE'\n"
              "\tMOVE R1, R2\n"
              "Assemblaggio non riuscito: 1 errore, nessun file eseguibile scritto.\n");
    EXPECT_EQ(WindowLineNumber(m_output), 2);
}

// Failures that name no line (a missing source, or a bad command line) must still print more than
// 36 characters so the window counts them as failures.
TEST_F(Driver, FailuresWithoutASourceLineAreLongEnoughToCountAsFailures) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"Missing"},
         "ERRORE: impossibile leggere il sorgente 'Missing.axx'\n"
         "Assemblaggio non riuscito, nessun file eseguibile scritto.\n"},
        {{}, "uso: assembler NOME"},
        {{"a", "b"}, "uso: assembler NOME"},
        {{"-x", "a"}, "uso: assembler NOME"},
        {{"-o"}, "uso: assembler NOME"},
    };
    for (const Case& c : cases) {
        // A stale image is put back before every case. Only the final run below checks that a
        // missing source removes it.
        Write("Missing.exx", "0000\r\n");
        EXPECT_EQ(Run(c.args), 1) << c.says;
        EXPECT_THAT(m_output, HasSubstr(c.says));
        // Covers all five cases: no name, two names, an unknown option, and -o without a value.
        EXPECT_GT(ReadBackLength(m_output), 36u) << m_output;
    }
    Run({"Missing"});
    EXPECT_FALSE(fs::exists("Missing.exx"));  // even a missing source leaves no stale image
}

// The forms users of command-line tools expect: values attached, "--" before a name with a dash,
// help and the version with status 0; a second output is as wrong as an unknown option.
TEST_F(Driver, CommandLineForms) {
    // image names a file that must exist after the run. says is a prefix the output must start
    // with, and an empty prefix accepts any output.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* image;  // written, or nullptr
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"-o", "a.exx", "p"}, 0, "a.exx", ""},
        {{"-ob.exx", "p.axx"}, 0, "b.exx", ""},
        {{"--output=c.exx", "p"}, 0, "c.exx", ""},
        {{"--", "-q"}, 0, "-q.exx", ""},
        {{"--help"}, 0, nullptr, "uso: assembler NOME"},
        {{"p", "-h"}, 0, nullptr, "uso: assembler NOME"},
        {{"--version"}, 0, nullptr, "assembler "},
        {{"-o", "d.exx", "-o", "e.exx", "p"}, 1, nullptr, "uso: assembler NOME"},
        {{"--bogus", "p"}, 1, nullptr, "uso: assembler NOME"},
    };
    for (const Case& c : cases) {
        Write("p.axx", "BYTE 1\n");
        Write("-q.axx", "BYTE 2\n");
        EXPECT_EQ(Run(c.args), c.status) << c.args[0];
        // rfind with position 0 can only match at the start, so this is a starts-with test. An
        // empty says always yields 0.
        EXPECT_EQ(m_output.rfind(c.says, 0), 0u) << m_output;
        if (c.image != nullptr) {
            EXPECT_TRUE(fs::exists(c.image)) << c.image;
        }
        // No accepted case writes p.exx, because each one uses -o or names -q. d.exx and e.exx
        // show that the doubled -o wrote nothing.
        for (const char* unwanted : {"p.exx", "d.exx", "e.exx"}) {
            EXPECT_FALSE(fs::exists(unwanted)) << unwanted;
        }
    }
}

TEST_F(Driver, NeverWritesTheImageOverTheSource) {
    Write("keep.axx", "BYTE 1\n");
    // When -o names the source itself, the run fails with status 1 before anything is written, and
    // the source bytes stay as they were.
    EXPECT_EQ(Run({"-o", "keep.axx", "keep.axx"}), 1);
    EXPECT_EQ(m_output,
              "ERRORE: il file eseguibile sovrascriverebbe il sorgente 'keep.axx'\n"
              "Assemblaggio non riuscito, nessun file eseguibile scritto.\n");
    EXPECT_EQ(Read("keep.axx"), "BYTE 1\n");
}

// Sources as students pass them around: a megabyte of them, one endless line, or bytes that are
// not text at all. Each gives an image, or at most 20 errors that name their lines, in an output
// short enough for the window to show.
TEST_F(Driver, HostileSourcesGiveAnImageOrAtMostTwentyErrors) {
    // 1 << 20 is 1048576. Each builder loop stops on the first append that reaches the limit, so
    // the sources are just over a megabyte.
    constexpr std::size_t kMegabyte = 1 << 20;
    std::string lines;
    while (lines.size() < kMegabyte) {
        lines += "\tINC R1\t; one line of many, up to a megabyte of source\r\n";
    }
    std::string errors;
    while (errors.size() < kMegabyte) {
        errors += "\tMOVE R1, R2\r\n";
    }
    std::string values;
    while (values.size() < kMegabyte) {
        // Appended to "\tBYTE 1" below, this makes a single BYTE statement with about half a
        // million operands.
        values += ",1";
    }
    std::string everyByte;
    for (int b = 0; b < 256; ++b) {
        everyByte.push_back(static_cast<char>(b));
    }
    std::string garbage(kMegabyte, '\0');
    // A fixed seed gives the same garbage on every run, so a failure can be reproduced.
    std::mt19937 random(2024);
    for (char& c : garbage) {
        c = static_cast<char>(random());
    }
    struct Case {
        const char* name;
        std::string source;
        // 0 means the source must assemble. Otherwise it is the line the window must find in the
        // first error.
        std::size_t firstErrorLine;  // 0: assembles
    };
    const Case cases[] = {
        {"a megabyte of lines", lines + "\tHALT\r\n", 0},
        {"a megabyte of errors", errors, 1},
        {"one comment line of a megabyte", "; " + std::string(kMegabyte, 'x') + "\r\n\tHALT", 0},
        {"one name of a megabyte", "\tJMP " + std::string(kMegabyte, 'A'), 1},
        {"one statement of a megabyte", "\tHALT\n\tBYTE 1" + values, 2},
        {"a megabyte of commas", "\tBYTE 1" + std::string(kMegabyte, ','), 1},
        {"every byte 0-255", everyByte, 1},
        {"CR without LF", "\tINC R1\r\tINC R1\r\tMOVE R1, R2\r\tHALT", 3},
        {"NUL inside a line", std::string("\tINC R1\r\n\tHA\0LT\r\n", 17), 2},
        {"a megabyte of binary garbage", garbage, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("TmpAsmFile.axx", c.source);
        const int status = Run({"TmpAsmFile"});
        if (c.firstErrorLine == 0) {
            // Outputs are cut to 400 characters here so that a megabyte of input cannot flood the
            // failure message.
            ASSERT_EQ(status, 0) << m_output.substr(0, 400);
            EXPECT_LE(ReadBackLength(m_output), 36u) << m_output;
            auto state = std::make_unique<MachineState>();
            auto listing = std::make_unique<MemoryListing>();
            EXPECT_TRUE(LoadImageText(Read("TmpAsmFile.exx"), *state, *listing).Ok());
            continue;
        }
        ASSERT_EQ(status, 1);
        EXPECT_FALSE(fs::exists("TmpAsmFile.exx"));
        EXPECT_EQ(WindowLineNumber(m_output), static_cast<long>(c.firstErrorLine)) << m_output;
        std::size_t reported = 0;
        // Each search starts one past the previous match, so every "ERROR AT LINE " is counted
        // once.
        for (std::size_t at = m_output.find("ERROR AT LINE "); at != std::string::npos;
             at = m_output.find("ERROR AT LINE ", at + 1)) {
            ++reported;
        }
        EXPECT_GE(reported, 1u);
        EXPECT_LE(reported, 20u);
        // Every line of the report is cut, so even a megabyte line gives a short report.
        EXPECT_LT(m_output.size(), 20 * 2 * 400u) << m_output.substr(0, 400);
        EXPECT_GT(ReadBackLength(m_output), 36u);
    }
}

}  // namespace
}  // namespace tarvix::test
