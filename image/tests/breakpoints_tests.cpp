#include <gtest/gtest.h>

#include "image/breakpoints.h"

namespace tarvix {
namespace {

TEST(BreakpointListTest, ToggleKeepsTheOrderOfMarking) {
    BreakpointList list;
    list.Toggle(0x0010);
    list.Toggle(0x0100);
    EXPECT_EQ(list.Entries(), (std::vector<int>{16, 256}));
    list.Toggle(0x0010);
    EXPECT_EQ(list.Entries(), (std::vector<int>{256}));
    EXPECT_FALSE(list.IsBreakpoint(0x0010));
    EXPECT_TRUE(list.IsBreakpoint(0x0100));
    // No row selected: -1 is an entry like any other and marks no row.
    list.Toggle(-1);
    EXPECT_TRUE(list.IsBreakpoint(-1));
    list.Toggle(-1);
    EXPECT_EQ(list.Entries(), (std::vector<int>{256}));
}

// The address set follows the list, so that a run checking every instruction stops exactly where
// the listing shows a breakpoint.
TEST(BreakpointListTest, AddressesFollowTheList) {
    BreakpointList list;
    for (const int row : {0x0000, 0x0041, 0xFFFF, 0x0041, -1}) {
        list.Toggle(row);
    }
    for (int address = 0; address < 0x10000; ++address) {
        EXPECT_EQ(list.Addresses().Contains(static_cast<std::uint16_t>(address)),
                  list.IsBreakpoint(address))
            << address;
    }
    list.Clear();
    EXPECT_FALSE(list.Addresses().Contains(0x0000));
    EXPECT_FALSE(list.Addresses().Contains(0xFFFF));
}

TEST(NavigationTextTest, BookmarkCaptions) {
    EXPECT_EQ(BookmarkCaption(0x1A2B), "1A2B");
    EXPECT_EQ(BookmarkCaption(5), "0005");
    EXPECT_EQ(BookmarkCaption(-1), "FFFFFFFF");
}

}  // namespace
}  // namespace tarvix
