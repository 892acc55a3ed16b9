#include <gtest/gtest.h>

#include <vector>

#include "image/image_loader.h"
#include "image/memory_listing.h"

namespace tarvix {
namespace {

class RecordingObserver : public ListingObserver {
public:
    void RowRebuilt(std::uint16_t address) override { rebuilt.push_back(address); }
    void RowsReplaced() override { ++replaced; }
    std::vector<std::uint16_t> rebuilt;
    int replaced = 0;
};

TEST(MemoryListingTest, ImageRebuiltAndEmptyRows) {
    MachineState state;
    MemoryListing listing;
    RecordingObserver observer;
    listing.SetObserver(&observer);
    ASSERT_TRUE(LoadImageText("0000\r\n41 | L1: BYTE 41\r\n42 | \r\n", state, listing).Ok());
    EXPECT_EQ(observer.replaced, 1);
    EXPECT_EQ(listing.RowCount(), 0x10000);

    EXPECT_EQ(listing.RowText(0, state),
              "0000  41  01000001   65  A  L1:" + std::string(11, ' ') + "BYTE 41");
    EXPECT_EQ(listing.RowText(1, state), "0001  42  01000010   66  B  " + std::string(13, ' '));
    EXPECT_EQ(listing.RowText(2, state), "");
    EXPECT_EQ(listing.DisplayText(2, state), "0002  00  00000000    0  .");

    // The program writes the byte: the row keeps only its columns, no trailing blanks.
    state.Memory[0] = 0x5A;
    listing.RebuildListingRow(0);
    EXPECT_EQ(listing.RowText(0, state), "0000  5A  01011010   90  Z");
    EXPECT_EQ(listing.Kind(0), RowKind::Rebuilt);
    EXPECT_EQ(observer.rebuilt, std::vector<std::uint16_t>{0});
}

// Undone writes, newest first: a row shows its image text again only once every write to it since
// the load is undone; a reload forgets the writes of the program before.
TEST(MemoryListingTest, RestoredRowsShowWhatTheImageGave) {
    MachineState state;
    MemoryListing listing;
    RecordingObserver observer;
    listing.SetObserver(&observer);
    ASSERT_TRUE(LoadImageText("0000\r\n41 | L1: BYTE 41\r\n", state, listing).Ok());
    const std::string image = listing.RowText(0, state);
    for (const std::uint16_t row : {0, 0, 7}) {
        listing.RebuildListingRow(row);
    }
    listing.RestoreListingRow(7);
    EXPECT_EQ(listing.Kind(7), RowKind::Empty);
    listing.RestoreListingRow(0);
    EXPECT_EQ(listing.Kind(0), RowKind::Rebuilt);  // the first write is still there
    listing.RestoreListingRow(0);
    EXPECT_EQ(listing.Kind(0), RowKind::Image);
    EXPECT_EQ(listing.RowText(0, state), image);
    EXPECT_EQ(observer.rebuilt, (std::vector<std::uint16_t>{0, 0, 7, 7, 0}));
    listing.RestoreListingRow(0);  // nothing left to undo
    EXPECT_EQ(listing.Kind(0), RowKind::Image);

    listing.RebuildListingRow(0);
    ASSERT_TRUE(LoadImageText("0000\r\n41 | L1: BYTE 41\r\n", state, listing).Ok());
    listing.RebuildListingRow(0);
    listing.RestoreListingRow(0);
    EXPECT_EQ(listing.Kind(0), RowKind::Image);
}

// Held notices reach the observer once, as the range of rows they span, after the rows changed.
TEST(MemoryListingTest, HeldNoticesArriveAsOneRange) {
    struct RangeObserver : RecordingObserver {
        void RowRangeRebuilt(std::uint16_t first, std::uint16_t last) override {
            ranges.emplace_back(first, last);
        }
        std::vector<std::pair<int, int>> ranges;
    } observer;
    MachineState state;
    MemoryListing listing;
    listing.SetObserver(&observer);
    ASSERT_TRUE(LoadImageText("0000\r\n41 | L1: BYTE 41\r\n", state, listing).Ok());
    listing.HoldNotices();
    for (const std::uint16_t row : {0x0200, 0x0000, 0xF000, 0x0010}) {
        listing.RebuildListingRow(row);
    }
    listing.RestoreListingRow(0x0010);
    EXPECT_EQ(listing.Kind(0xF000), RowKind::Rebuilt);
    EXPECT_TRUE(observer.rebuilt.empty());
    listing.ReleaseNotices();
    EXPECT_EQ(observer.ranges, (std::vector<std::pair<int, int>>{{0x0000, 0xF000}}));
    listing.HoldNotices();
    listing.ReleaseNotices();  // nothing written: nothing told
    EXPECT_EQ(observer.ranges.size(), 1U);
    listing.RebuildListingRow(5);
    EXPECT_EQ(observer.rebuilt, std::vector<std::uint16_t>{5});
}

TEST(MemoryListingTest, WithoutRowsARebuildDoesNothing) {
    MemoryListing listing;
    RecordingObserver observer;
    listing.SetObserver(&observer);
    listing.RebuildListingRow(5);
    EXPECT_EQ(listing.RowCount(), 0);
    EXPECT_TRUE(observer.rebuilt.empty());
    EXPECT_EQ(listing.Kind(5), RowKind::Empty);
}

}  // namespace
}  // namespace tarvix
