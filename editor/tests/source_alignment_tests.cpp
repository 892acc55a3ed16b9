/*
 * Tests AlignRowsToLines, which gives each text row of an assembled image the 1-based source line
 * it came from, or 0 when there is none. Rows come in two forms: as AssembleSource stores them
 * (ImageRowsOf), and as the memory listing shows them after FormatImage's output is loaded back
 * (ListingRowsOf). Both forms must align to the same lines. The cases cover repeated identical
 * lines, rows cut to kMaxImageTextLength, a source that does not fit, and edits that should lose
 * only the edited line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/machine_state.h"
#include "editor/source_alignment.h"
#include "image/image_loader.h"
#include "image/memory_listing.h"
#include "assembler/assembler.h"
#include "assembler/image_writer.h"

using namespace tarvix;

namespace {

// Splits on '\n' only. The loop runs while begin <= size, so a trailing newline yields a final
// empty line and an empty source yields one empty line, keeping line n at index n-1.
std::vector<std::string> SplitLines(const std::string& source) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin <= source.size()) {
        const std::size_t end = std::min(source.find('\n', begin), source.size());
        lines.push_back(source.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The views point into texts, which must outlive the returned vector.
std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
    return {texts.begin(), texts.end()};
}

// The rows of an image with a text, in address order, as the window's listing shows them after
// loading the image the assembler wrote.
struct Rows {
    std::vector<std::string> texts;
    std::vector<int> addresses;
};

Rows ListingRowsOf(const std::string& source) {
    const AssemblyResult result = AssembleSource(source);
    EXPECT_TRUE(result.Ok());
    MachineState state{};
    MemoryListing listing;
    EXPECT_TRUE(LoadImageText(FormatImage(result), state, listing).Ok());
    Rows rows;
    // Only addresses below the assembled size are read, and only those whose listing text has a
    // non-blank character count as rows.
    for (int address = 0; address < static_cast<int>(result.bytes.size()); ++address) {
        if (std::string text = listing.ListingText(static_cast<std::uint16_t>(address));
            text.find_first_not_of(' ') != std::string::npos) {
            rows.texts.push_back(std::move(text));
            rows.addresses.push_back(address);
        }
    }
    return rows;
}

// The rows exactly as the image carries them.
std::vector<std::string> ImageRowsOf(const std::string& source) {
    std::vector<std::string> rows;
    // Entries with an empty text are skipped, leaving only the rows.
    for (const std::string& text : AssembleSource(source).texts) {
        if (!text.empty()) {
            rows.push_back(text);
        }
    }
    return rows;
}

std::vector<int> Align(const std::vector<std::string>& rows, const std::string& source) {
    const std::vector<std::string> lines = SplitLines(source);
    return AlignRowsToLines(Views(rows), Views(lines));
}

const std::string kRepeated =
    "; counts to three\n"  // 1
    "        LDI     3, R2\n"
    "CICLO:  INC     R1\n"
    "        INC     R1\n"
    "\n"  // 5
    "        INC R1\n"
    "        DEC     R2              ; one less\n"
    "        DEC     R2\n"
    "        BNZ     CICLO\n"
    "FINE:\n"  // 10
    "DOPO:\n"
    "        INC     R1\n"
    "        HALT\n";

}  // namespace

TEST(SourceAlignment, RepeatedLinesGoToTheirOwnOccurrence) {
    const std::vector<int> expected{2, 3, 4, 6, 7, 8, 9, 12, 13};
    EXPECT_EQ(Align(ImageRowsOf(kRepeated), kRepeated), expected);
    // The listing's form of the same rows: label field, blanks collapsed.
    const Rows listed = ListingRowsOf(kRepeated);
    EXPECT_EQ(Align(listed.texts, kRepeated), expected);
    // The addresses show LDI taking four bytes and each other instruction two.
    EXPECT_EQ(listed.addresses, (std::vector<int>{0, 4, 6, 8, 10, 12, 14, 16, 18}));
}

TEST(SourceAlignment, RowsCutToAHundredCharacters) {
    const std::string comment(120, 'c');
    const std::string source =
        "        INC     R1      ; " + comment + "\n" +  //
        "        INC     R1      ; " + comment.substr(0, 90) + "d\n" +
        "LUNGA:\n"  // its label goes in front of the next row, which is cut earlier
        "        INC     R1      ; " +
        comment + "\n" + "        HALT\n";
    const std::vector<std::string> rows = ImageRowsOf(source);
    // The first row is cut to exactly kMaxImageTextLength characters.
    ASSERT_EQ(rows[0].size(), kMaxImageTextLength);
    EXPECT_EQ(Align(rows, source), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(Align(ListingRowsOf(source).texts, source), (std::vector<int>{1, 2, 4, 5}));
}

TEST(SourceAlignment, ASourceThatDoesNotFitGivesNoLines) {
    const std::vector<std::string> rows = ImageRowsOf(kRepeated);
    // When no row fits the source, or the source is empty, every row gets 0 and the result keeps
    // one entry per row; no rows give an empty result.
    EXPECT_EQ(Align(rows, "        NOP\n; something else\n"), std::vector<int>(rows.size(), 0));
    EXPECT_EQ(Align(rows, ""), std::vector<int>(rows.size(), 0));
    EXPECT_TRUE(Align({}, kRepeated).empty());
}

TEST(SourceAlignment, AnEditedLineLosesOnlyItsOwnRow) {
    std::string edited = kRepeated;
    edited.replace(edited.find("DEC     R2              ; one less"), 3, "SUB");
    EXPECT_EQ(Align(ImageRowsOf(kRepeated), edited),
              (std::vector<int>{2, 3, 4, 6, 0, 8, 9, 12, 13}));
    // A line added in between is passed over.
    const std::string added = "        INC     R1\n" + kRepeated;
    // One line put in front shifts every expected line by one.
    EXPECT_EQ(Align(ImageRowsOf(kRepeated), added),
              (std::vector<int>{3, 4, 5, 7, 8, 9, 10, 13, 14}));
}
