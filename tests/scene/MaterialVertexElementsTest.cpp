/*
 * Checks how vertex declarations are built by appending elements, and the ready-made declaration
 * of the grid mesh. A new list begins with an end marker; an append takes the marker's place,
 * works out the offset from the element before and moves the marker on by one.
 */
#include "platform/gfx/Constants.h"
#include "scene/GridMesh.h"
#include "scene/MaterialVertexElements.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::gfx;

// 777 is a deliberately wrong offset: the append has to replace it, so a value passed through
// unchanged fails the checks.
VertexElement Element(uint8_t type, uint8_t usage, uint8_t index = 0) {
    return VertexElement{0, 777, type, DeclMethodDefault, usage, index};
}

TEST(MaterialVertexElementsTest, ElementsFollowOneAnotherByTheSizeOfTheTypeBefore) {
    VertexElementList list = MakeVertexElementList();
    ASSERT_EQ(list.size(), kMaxVertexElements);
    // An offset is the previous offset plus the size of the previous type: FLOAT3 takes 12 bytes,
    // so the next element lands at 12, and FLOAT1 takes 4, so the one after lands at 16.
    const struct {
        uint8_t type;
        uint16_t offset; // where the element lands: after the one before
    } steps[] = {
        {DeclFloat3, 0},      {DeclFloat1, 12},  {DeclFloat2, 16},  {DeclFloat4, 24},
        {DeclD3DColor, 40},   {DeclUByte4, 44},  {DeclShort2, 48},  {DeclShort4, 52},
        {DeclUByte4N, 60},    {DeclShort2N, 64}, {DeclShort4N, 68}, {DeclUShort2N, 76},
        {DeclUShort4N, 80},   {DeclUDec3, 88},   {DeclDec3N, 92},   {DeclFloat16x2, 96},
        {DeclFloat16x4, 100}, {DeclFloat1, 108},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(AppendVertexElement(list, Element(steps[i].type, DeclUsageTexCoord)));
        EXPECT_EQ(list[i].offset, steps[i].offset);
        EXPECT_EQ(list[i].type, steps[i].type);
        EXPECT_TRUE(IsDeclEnd(list[i + 1]));
    }
}

TEST(MaterialVertexElementsTest, NoEndMarkerOrAnUnsizedTypeBeforeLeavesTheListAsItWas) {
    // Three elements without an end marker offer no place to append at, so the call fails rather
    // than growing the list.
    VertexElementList full(3, Element(DeclFloat3, DeclUsagePosition));
    EXPECT_FALSE(AppendVertexElement(full, Element(DeclFloat3, DeclUsageNormal)));
    EXPECT_EQ(full.size(), 3u);

    VertexElementList list = MakeVertexElementList();
    list[0] = Element(DeclUnused + 1, DeclUsagePosition); // a type above FLOAT16_4
    const VertexElementList before = list;
    EXPECT_FALSE(AppendVertexElement(list, Element(DeclFloat3, DeclUsageNormal)));
    EXPECT_EQ(list.size(), before.size());
    // Stream 0xFF belongs to the end marker, which is still at index 1: the refused element was
    // not written over it.
    EXPECT_EQ(list[1].stream, 0xFF);
}

TEST(MaterialVertexElementsTest, TheGridDeclarationIsPositionNormalAndOneTextureCoordinate) {
    const VertexElementList& grid = GetGridVertexDeclaration();
    // Position and normal take 12 bytes each, which puts the normal at 12 and the texture
    // coordinate at 24.
    const struct {
        uint16_t offset;
        uint8_t type;
        uint8_t usage;
    } expected[] = {{0, DeclFloat3, DeclUsagePosition},
                    {12, DeclFloat3, DeclUsageNormal},
                    {24, DeclFloat2, DeclUsageTexCoord}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grid[i].stream, 0);
        EXPECT_EQ(grid[i].offset, expected[i].offset);
        EXPECT_EQ(grid[i].type, expected[i].type);
        EXPECT_EQ(grid[i].usage, expected[i].usage);
        EXPECT_EQ(grid[i].usageIndex, 0);
    }
    EXPECT_TRUE(IsDeclEnd(grid[3]));
    EXPECT_EQ(&GetGridVertexDeclaration(), &grid); // one instance
}

} // namespace
