/*
 * Checks that a region keeps its pixels as one canonical list of rectangles, sorted in bands from
 * top to bottom and from left to right within a band. Because the list depends on the pixels and
 * not on how they were put together, the tests can compare regions and lists directly. Combining,
 * moving and the byte form are covered, along with byte data that has to be refused.
 */
#include "platform/gdi/Region.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using platform::Rect;
using platform::Region;

struct CombineCase {
    const char* name;
    int mode;
    std::vector<Rect> expected;
};

// Two 10x10 squares overlapping in (5, 5, 10, 10).
TEST(RegionTest, CombineGivesCanonicalBands) {
    const Region a(Rect{0, 0, 10, 10});
    const Region b(Rect{5, 5, 15, 15});
    // The edges at y = 0, 5, 10 and 15 cut the result into bands. For "or" the areas are 50 + 75 +
    // 50 = 175, which is 100 + 100 less the 25 shared pixels; "xor" drops those 25 as well and
    // splits its middle band in two. "diff" is a without b, and "copy" ignores b.
    const CombineCase cases[] = {
        {"and", platform::kRgnAnd, {{5, 5, 10, 10}}},
        {"or", platform::kRgnOr, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"xor",
         platform::kRgnXor,
         {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
        {"diff", platform::kRgnDiff, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
        {"copy", platform::kRgnCopy, {{0, 0, 10, 10}}},
    };
    for (const CombineCase& c : cases) {
        Region result;
        result.Combine(a, b, c.mode);
        EXPECT_EQ(result.Rects(), c.expected) << c.name;
    }
    // Mode 9 is no known mode: Combine returns the error and leaves the region as it was.
    Region unchanged(Rect{1, 1, 2, 2});
    EXPECT_EQ(unchanged.Combine(a, b, 9), platform::kRegionError);
    EXPECT_EQ(unchanged.Rects(), std::vector<Rect>({{1, 1, 2, 2}}));
}

TEST(RegionTest, SamePixelsGiveTheSameList) {
    // A square built from one-row strips and from two halves, then with a hole punched and
    // filled again, is the one rectangle.
    std::vector<Rect> strips;
    for (int y = 0; y < 8; ++y) {
        strips.push_back(Rect{2, y, 6, y + 1});
    }
    const Region fromStrips = Region::FromRects(strips);
    Region halves;
    halves.Combine(Region(Rect{2, 0, 4, 8}), Region(Rect{4, 0, 6, 8}), platform::kRgnOr);
    Region holed;
    holed.Combine(halves, Region(Rect{3, 3, 5, 5}), platform::kRgnDiff);
    EXPECT_EQ(holed.Kind(), platform::kComplexRegion);
    EXPECT_FALSE(holed.Contains(3, 3));
    EXPECT_TRUE(holed.Contains(2, 3));
    // The hole is empty in holed, so xor fills it again. The result is also the first operand
    // here, so Combine has to allow the two to be the same object.
    holed.Combine(holed, Region(Rect{3, 3, 5, 5}), platform::kRgnXor);
    EXPECT_EQ(fromStrips.Rects(), std::vector<Rect>({{2, 0, 6, 8}}));
    EXPECT_EQ(halves, fromStrips);
    EXPECT_EQ(holed, fromStrips);
    EXPECT_EQ(fromStrips.Kind(), platform::kSimpleRegion);

    Region moved = fromStrips;
    moved.Offset(-2, 10);
    EXPECT_EQ(moved.Rects(), std::vector<Rect>({{0, 10, 4, 18}}));
    Region empty;
    EXPECT_EQ(empty.Combine(fromStrips, fromStrips, platform::kRgnDiff), platform::kNullRegion);
}

TEST(RegionTest, RegionDataRoundTrips) {
    Region region;
    region.Combine(Region(Rect{0, 0, 10, 10}), Region(Rect{-5, 5, 15, 15}), platform::kRgnOr);
    const std::vector<uint8_t> data = region.GetRegionData();
    // A header of 32 bytes is followed by 16 bytes for each rectangle, so the two rectangles here
    // give 64 bytes.
    ASSERT_EQ(data.size(), 32u + 16u * region.Rects().size());
    const platform::RegionDataHeader header = platform::LoadRegionHeader(data.data());
    EXPECT_EQ(header.size, 32u);
    EXPECT_EQ(header.type, platform::kRegionRectangles);
    EXPECT_EQ(header.count, 2u); // the lower two bands hold the same span
    EXPECT_EQ(header.rgnSize, 32u);
    EXPECT_EQ(header.bounds, (Rect{-5, 0, 15, 15}));

    Region back;
    ASSERT_TRUE(back.SetRegionData(data.data(), data.size()));
    EXPECT_EQ(back, region);

    // Data may place a region at the end of the coordinate range; moving it stops there.
    Region far(Rect{INT32_MAX - 10, 0, INT32_MAX, 5});
    // Edges stop at INT32_MAX: the left side reaches the limit as well, the width becomes 0 and
    // the region is empty. In the next case the left side moves by 5 while the right stays, so a
    // width of 10 shrinks to 5.
    far.Offset(20, 0);
    EXPECT_TRUE(far.IsEmpty());
    Region edge(Rect{INT32_MAX - 10, 0, INT32_MAX, 5});
    edge.Offset(5, INT32_MIN);
    EXPECT_EQ(edge.Rects(),
              std::vector<Rect>({{INT32_MAX - 5, INT32_MIN, INT32_MAX, INT32_MIN + 5}}));
}

TEST(RegionTest, MalformedRegionDataIsRefused) {
    const std::vector<uint8_t> good = Region(Rect{0, 0, 4, 4}).GetRegionData();
    struct Case {
        const char* name;
        size_t offset;  // field to change
        uint32_t value; // its new value
        size_t size;    // bytes handed over
    };
    // The good data has 48 bytes, a header and one rectangle. The two cut cases write the header
    // size of 32 that is already there, so only the byte count is wrong. The huge count times 16
    // is 2 to the power 34, which would wrap to 0 in 32 bits and look as if it fitted.
    const Case cases[] = {
        {"header cut", 0, 32, 31},
        {"rectangles cut", 0, 32, 40},
        {"header size", 0, 40, 48},
        {"type", 4, 2, 48},
        {"count beyond the bytes", 8, 2, 48},
        {"huge count", 8, 0x40000000u, 48},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        }
        Region region(Rect{1, 1, 2, 2});
        EXPECT_FALSE(region.SetRegionData(bytes.data(), c.size)) << c.name;
        // A refused call must leave the earlier region in place.
        EXPECT_EQ(region.Rects(), std::vector<Rect>({{1, 1, 2, 2}})) << c.name;
    }
    Region region;
    EXPECT_FALSE(region.SetRegionData(nullptr, 48));
}

} // namespace
