#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "suite/suite.h"

namespace tarvix::test {

// A folder of the running test's own: ctest runs tests side by side, each in a process of its
// own, and two of them must never write the same file.
inline std::filesystem::path TestDir() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir =
        std::filesystem::path(TARVIX_TEST_DIR) / "files" /
        (test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "suite");
    std::filesystem::create_directories(dir);
    return dir;
}

// A file under the test's own folder, its parent folders made; returns its path.
inline std::string TestFile(const std::string& name, const std::string& content) {
    const std::filesystem::path path = TestDir() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// A suite that must read; a failure shows why it did not.
inline Suite SuiteOf(const std::string& toml) {
    std::string error;
    std::optional<Suite> suite = ParseSuite(toml, "prova.toml", error);
    EXPECT_TRUE(suite.has_value()) << error;
    return suite.value_or(Suite{});
}

// The echo until the input runs dry, then R3 := R1 + R2 and its low byte at 2100.
inline constexpr char kEchoSumSource[] =
    "CICLO:  INB R4\n"
    "        TSTI\n"
    "        BNZ SOMMA\n"
    "        OUTB R4\n"
    "        BR CICLO\n"
    "SOMMA:  MOV R1, R3\n"
    "        ADD R2, R3\n"
    "        STB R3, 2100\n"
    "        HALT\n";

}  // namespace tarvix::test
