/*
 * Checks how a growable array picks its capacity, searches and removes by value, hands out zeroed
 * slots, and deletes the objects behind the pointers it stores.
 */
#include "services/core/GrowArray.h"

#include <gtest/gtest.h>

namespace {

TEST(GrowArrayTest, ReserveGrowsByStepOrToTheRequest) {
    struct Case {
        int request;
        int capacity;
    };
    // Each case starts at capacity 4 with a step of 8. A request of 5 grows to 4 + 8 = 12, 20
    // exceeds that and is taken as is, and 3 or 4 leaves the capacity alone.
    for (const Case c : {Case{5, 12}, Case{20, 20}, Case{4, 4}, Case{3, 4}}) {
        GrowArray<int> array;
        ASSERT_TRUE(array.Reserve(4));
        ASSERT_EQ(array.capacity, 4);
        array.growStep = 8;
        EXPECT_TRUE(array.Reserve(c.request));
        EXPECT_EQ(array.capacity, c.capacity) << c.request;
    }
    GrowArray<int> array(8);
    array.Append(1);
    // Unlike the request of 3 above, a request of 0 gives up the storage and the element in it.
    EXPECT_TRUE(array.Reserve(0));
    EXPECT_EQ(array.capacity, 0);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.items, nullptr);
}

TEST(GrowArrayTest, SearchRangesAndRemoval) {
    GrowArray<int> array(2);
    for (int value : {7, 3, 9, 3, 5}) {
        ASSERT_TRUE(array.Append(value));
    }
    EXPECT_EQ(array.IndexOf(3, 0, 5), 1);
    EXPECT_EQ(array.IndexOf(3, 2, 5), 3);
    EXPECT_EQ(array.IndexOf(3, 2, 1), -1);
    EXPECT_EQ(array.IndexOf(7, 5, 1), -1) << "start equal to count";
    EXPECT_TRUE(array.Contains(5));
    EXPECT_TRUE(array.Remove(3));
    // Just the first 3 goes and the rest close up in order: 7, 9, 3, 5.
    EXPECT_EQ(array.count, 4);
    EXPECT_EQ(array[1], 9);
    EXPECT_EQ(array.Find(3), 2);
    EXPECT_FALSE(array.Remove(42));

    GrowArray<IntPair> pairs(4);
    IntPair* zero = pairs.AppendZeroed();
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->first, 0);
    pairs.AppendZeroed()->second = 4;
    EXPECT_EQ(pairs.IndexOfAddress(&pairs[1], 0, 2), 1);
    EXPECT_EQ(pairs.IndexOfAddress(&pairs[1], 0, 1), -1);
}

struct Counted {
    explicit Counted(int& live) : live(live) { ++live; }
    virtual ~Counted() { --live; }
    int& live;
};

TEST(GrowArrayTest, DeleteAllDeletesTheObjects) {
    int live = 0;
    GrowArray<Counted*> array(4);
    array.Append(new Counted(live));
    array.Append(new Counted(live));
    EXPECT_EQ(live, 2);
    array.DeleteAll();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(array.count, 0);
}

} // namespace
