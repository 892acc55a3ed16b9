// The program as the window runs it: "assembler TmpAsmFile" in the current directory, judged by
// its output's length and the image it leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "image/image_loader.h"
#include "tools/assembler/driver.h"
#include "tools/assembler/tests/assembly_test_support.h"

namespace tarvix::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Each test runs in its own empty temporary directory, which is made the current directory, so the
// relative file names the driver is given resolve there.
class Driver : public testing::Test {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The directory takes the test's name, so each test gets a directory of its own.
        m_dir = fs::temp_directory_path() / (std::string("tarvix_asm_") + info->name());
        // Leftovers from an earlier run that did not finish are cleared before the test starts.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    void TearDown() override {
        // The old directory is restored first, so the directory being removed is no longer the
        // current one.
        fs::current_path(m_previous);
        fs::remove_all(m_dir);
    }

    static void Write(const fs::path& path, const std::string& text) {
        // Binary mode writes "\r\n" exactly as given, with no translation of line ends.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& path) {
        std::string text;
        // A failed read is recorded, and the test goes on with whatever text was read.
        EXPECT_TRUE(ReadFileBytes(path, text)) << path;
        return text;
    }
    int Run(const std::vector<std::string>& args) {
        std::ostringstream out;
        const int status = RunAssembler(args, out);
        // The output is kept, so assertions can print it when the status is wrong.
        m_output = out.str();
        return status;
    }

    fs::path m_previous;
    fs::path m_dir;
    std::string m_output;
};

TEST_F(Driver, AssemblesNameAxxIntoNameExxThatTheWindowLoads) {
    Write("TmpAsmFile.axx",
          "\t\tSTART\tMAIN\r\nMSG:\tSTRING\t\"Hi\"\r\n\t\tBYTE\t00\r\nMAIN:\r\n\tHALT\r\n");
    // "Hi" takes addresses 0 and 1 and BYTE 00 takes 2, so MAIN and the start are 0003 and the
    // image has 5 bytes.
    ASSERT_EQ(Run({"TmpAsmFile"}), 0) << m_output;
    EXPECT_EQ(m_output, "OK: 5 bytes, start 0003\n");
    EXPECT_LE(ReadBackLength(m_output), 36u);

    // The label MAIN on a line of its own is joined to the text of the HALT that follows, and tabs
    // stay as written.
    const std::string image = Read("TmpAsmFile.exx");
    EXPECT_EQ(image,
              "0003\r\n"
              "48 | MSG:\tSTRING\t\"Hi\"\r\n"
              "69 | \r\n"
              "00 | \t\tBYTE\t00\r\n"
              "00 | MAIN:\tHALT\r\n"
              "CF | \r\n");

    auto state = std::make_unique<MachineState>();
    auto listing = std::make_unique<MemoryListing>();
    const LoadResult loaded = LoadImageText(image, *state, *listing);
    ASSERT_TRUE(loaded.Ok()) << loaded.message;
    EXPECT_EQ(state->PC, 3);
    EXPECT_EQ(state->StartAddress, 3);
    EXPECT_EQ(state->Memory[0], 'H');
    EXPECT_EQ(state->Memory[4], 0xCF);
    EXPECT_EQ(listing->ListingText(3), "MAIN:         HALT");  // the window pads the label
}

// The source may be named with or without .axx, the output can be chosen with -o before or after
// the name, and the output name may be an absolute path.
TEST_F(Driver, OtherWaysToNameTheFiles) {
    Write("prog.axx", "BYTE 1\n");
    ASSERT_EQ(Run({"prog.axx"}), 0) << m_output;
    EXPECT_TRUE(fs::exists("prog.exx"));

    Write("source.txt", "BYTE 2\n");
    ASSERT_EQ(Run({"-o", "out.exx", "source.txt"}), 0) << m_output;
    EXPECT_EQ(Read("out.exx"), "0000\r\n02 | BYTE 2\r\n");
    ASSERT_EQ(Run({"prog", "-o", (m_dir / "sub.exx").string()}), 0) << m_output;
    EXPECT_EQ(Read("sub.exx"), "0000\r\n01 | BYTE 1\r\n");
}

TEST_F(Driver, AnErrorLeavesNoImageAndNamesTheLine) {
    // A stale image is written first so the test can check that a failed run removes it.
    Write("TmpAsmFile.exx", "0000\r\n00 | stale\r\n");
    Write("TmpAsmFile.axx", "\tHALT\r\n\tMOVE R1, R2\r\n");
    EXPECT_EQ(Run({"TmpAsmFile"}), 1);
    EXPECT_FALSE(fs::exists("TmpAsmFile.exx"));
    EXPECT_EQ(m_output,
              "ERROR AT LINE 2: unknown operation 'MOVE'\n"
              "\tMOVE R1, R2\n"
              "Assembly failed: 1 error, no image written.\n");
    // The report must let the window read back the line of the error.
    EXPECT_EQ(WindowLineNumber(m_output), 2);
}

TEST_F(Driver, FailuresWithoutASourceLineAreLongEnoughToCountAsFailures) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // These cases cover a missing source and wrong argument lists: none, too many, an unknown
    // option and -o with no value.
    const std::vector<Case> cases = {
        {{"Missing"}, "cannot read the source file 'Missing.axx'"},
        {{}, "usage: assembler NAME"},
        {{"a", "b"}, "usage: assembler NAME"},
        {{"-x", "a"}, "usage: assembler NAME"},
        {{"-o"}, "usage: assembler NAME"},
    };
    for (const Case& c : cases) {
        // A stale image is placed before every case, so each failure has something to remove.
        Write("Missing.exx", "0000\r\n");
        EXPECT_EQ(Run(c.args), 1) << c.says;
        EXPECT_THAT(m_output, HasSubstr(c.says));
        // The output must exceed 36 characters as counted by ReadBackLength, so that it counts as
        // a failure and not as a success line.
        EXPECT_GT(ReadBackLength(m_output), 36u) << m_output;
    }
    Run({"Missing"});
    EXPECT_FALSE(fs::exists("Missing.exx"));  // even a missing source leaves no stale image
}

TEST_F(Driver, NeverWritesTheImageOverTheSource) {
    Write("keep.axx", "BYTE 1\n");
    // Here -o names the source itself, which must be refused before anything is written.
    EXPECT_EQ(Run({"-o", "keep.axx", "keep.axx"}), 1);
    EXPECT_THAT(m_output, HasSubstr("would overwrite the source"));
    EXPECT_EQ(Read("keep.axx"), "BYTE 1\n");
}

}  // namespace
}  // namespace tarvix::test
