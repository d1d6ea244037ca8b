/*
 * Tests how keyframe sets are built from packed binary blocks and from standard .x animation text,
 * and how they are sampled. Key times are ticks, 4800 to the second: a set is sampled in seconds,
 * a single track in ticks. Sets from a block are named "a", "b", "c" by position, while a set read
 * from text keeps its own name. Most block tests pack their sets with the tools library and put
 * four bytes in front, as the reader expects. Damaged blocks must make the reader return false,
 * yet the sets it completed before the break stay in the list.
 */
#include "models/KeyframeSet.h"

#include "ModelTestSupport.h"
#include "lib/XWriter.h"
#include "platform/base/LittleEndian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace xf = platform::xfile;
using model_test::ExpectNear;
using model_test::ReadObjects;
using tools::PackedKey;
using tools::PackedSet;
using tools::PackedTrack;

PackedKey Key(uint32_t time, Vector3 position, Quaternion rotation = {},
              Vector3 scale = {1.0f, 1.0f, 1.0f}) {
    PackedKey key;
    key.time = time;
    key.position[0] = position.x;
    key.position[1] = position.y;
    key.position[2] = position.z;
    key.rotation[0] = rotation.x;
    key.rotation[1] = rotation.y;
    key.rotation[2] = rotation.z;
    key.rotation[3] = rotation.w;
    key.scale[0] = scale.x;
    key.scale[1] = scale.y;
    key.scale[2] = scale.z;
    return key;
}

// Builds an unpacked key for feeding a track directly; rotation and scale keep their defaults.
SRTKey SrtKey(uint32_t time, Vector3 position) {
    SRTKey key;
    key.dwTimeStamp = time;
    key.transform.translation = position;
    return key;
}

// The first set of one packed record.
SharedHandle<KeyframeSet> ReadOneSet(const std::vector<uint8_t>& packed) {
    KeyframeSetList sets;
    std::vector<uint8_t> block(4, 0); // Count, not read.
    block.insert(block.end(), packed.begin(), packed.end());
    EXPECT_TRUE(ReadBinaryAnimationBlock(block.data(), block.size(), sets));
    // EXPECT_TRUE lets the function run on after a failed read, so the list may be empty here and
    // front() would be undefined; the empty handle stops the caller at its ASSERT_TRUE instead.
    return sets.empty() ? SharedHandle<KeyframeSet>() : sets.front();
}

TEST(KeyframeTrackTest, SamplesClampAtTheEndsAndBlendBetweenKeys) {
    // A quaternion holds half the turn, hence 0.25 for a turn of 0.5.
    const Quaternion quarter{0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f)}; // 0.5 rad about z
    const SharedHandle<KeyframeSet> set = ReadOneSet(tools::PackKeySets(
        {{"walk",
          {{"S01",
            {Key(0, {0, 0, 0}, {}, {1, 1, 1}), Key(4800, {2, 4, -6}, quarter, {3, 1, 1})}}}}}));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->AnimationCount(), 1);
    EXPECT_DOUBLE_EQ(set->Period(), 1.0);

    struct Case {
        double seconds;
        Vector3 position;
        float scaleX;
        float angle; // about z
    };
    // At 0.25 s the time is 1200 of 4800 ticks, a quarter of the way: x = 0.25 * 2 = 0.5, scale x
    // = 1 + 0.25 * (3 - 1) = 1.5 and angle = 0.25 * 0.5 = 0.125.
    const Case cases[] = {
        // Ticks 0 and 4800 sampled at 0.5 s (2400 ticks): the halfway blend.
        {0.5, {1, 2, -3}, 2.0f, 0.25f},
        {0.25, {0.5f, 1, -1.5f}, 1.5f, 0.125f},
        // At a key, that key; at or after the last, the last; before the first, the first.
        {0.0, {0, 0, 0}, 1.0f, 0.0f},
        {1.0, {2, 4, -6}, 3.0f, 0.5f},
        {7.0, {2, 4, -6}, 3.0f, 0.5f},
        {-1.0, {0, 0, 0}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        SrtTransform out;
        ASSERT_TRUE(set->Sample(out, 0, c.seconds));
        ExpectNear(out.translation, c.position);
        EXPECT_NEAR(out.scale.x, c.scaleX, 1e-5f);
        ExpectNear(out.rotation, {0.0f, 0.0f, std::sin(c.angle / 2), std::cos(c.angle / 2)});
    }
    // A channel outside the tracks writes nothing.
    SrtTransform untouched;
    // Values that no key holds, so a write by a refused sample would show.
    untouched.translation = {9, 9, 9};
    EXPECT_FALSE(set->Sample(untouched, 1, 0.5));
    EXPECT_FALSE(set->Sample(untouched, -1, 0.5));
    ExpectNear(untouched.translation, {9, 9, 9});
    // A track without keys has nothing to clamp to and refuses as well.
    EXPECT_FALSE(KeyframeTrack().Sample(untouched, 0.0));
}

TEST(KeyframeTrackTest, TheKeyIsFoundByBinarySearchAmongManyKeys) {
    // Keys at irregular times; position x = the tick time, so a blend is exact in x.
    std::vector<SRTKey> keys;
    uint32_t time = 0;
    for (int i = 0; i < 1000; ++i) {
        keys.push_back(SrtKey(time, {static_cast<float>(time), static_cast<float>(i), 0}));
        // The gap is between 1 and 13 ticks and never 0, so the times rise strictly, as a binary
        // search needs. The first ones are 0, 1, 4, 9.
        time += 1 + (i * 7919) % 13;
    }
    KeyframeTrack track;
    track.SetKeys("S01", keys);
    // The stride of 37 spreads the checks over the whole track; the bound keeps i + 1 a valid key.
    for (int i = 0; i + 1 < 1000; i += 37) {
        SCOPED_TRACE(i);
        const double a = keys[i].dwTimeStamp;
        const double b = keys[i + 1].dwTimeStamp;
        SrtTransform out;
        // A track takes ticks, and fractions of a tick count: the sample lies a quarter of the way
        // from key i to the next.
        ASSERT_TRUE(track.Sample(out, a + (b - a) * 0.25));
        EXPECT_NEAR(out.translation.x, a + (b - a) * 0.25, 1e-2);
        // y is the key's index, so it tells which pair of keys was blended: i + 0.25 can only come
        // from keys i and i + 1.
        EXPECT_NEAR(out.translation.y, i + 0.25f, 1e-4);
        ASSERT_TRUE(track.Sample(out, a));
        EXPECT_FLOAT_EQ(out.translation.y, static_cast<float>(i));
    }
    EXPECT_EQ(track.LastKeyTime(), keys.back().dwTimeStamp);
}

TEST(KeyframeSetTest, ABlockNamesItsSetsInOrderAndKeepsTracksSortedByFrame) {
    // The first set lists S02 before S01 to test the sorting, the second has two tracks for the
    // same frame, and the third has none.
    const std::vector<PackedSet> sets = {
        {"idle", {{"S02", {Key(0, {1, 0, 0})}}, {"S01", {Key(0, {2, 0, 0}), Key(9600, {})}}}},
        {"swim", {{"S01", {Key(480, {3, 0, 0})}}, {"S01", {Key(0, {4, 0, 0})}}}},
        {"turn", {}},
    };
    const std::vector<uint8_t> packed = tools::PackKeySets(sets);
    std::vector<uint8_t> block(4, 0);
    block.insert(block.end(), packed.begin(), packed.end());
    KeyframeSetList read;
    ASSERT_TRUE(ReadBinaryAnimationBlock(block.data(), block.size(), read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]->Name(), "a");
    EXPECT_EQ(read[1]->Name(), "b");
    EXPECT_EQ(read[2]->Name(), "c");

    // Channels are positions in name order.
    EXPECT_EQ(read[0]->AnimationIndex("S01"), 0);
    EXPECT_EQ(read[0]->AnimationIndex("S02"), 1);
    // A frame name must match whole; "S0" is only the start of two track names.
    EXPECT_EQ(read[0]->AnimationIndex("S0"), -1);
    // The longest track decides: S02 ends at tick 0 and S01 at 9600, and 9600 / 4800 = 2.
    EXPECT_DOUBLE_EQ(read[0]->Period(), 2.0);
    // A later track of a frame replaces the earlier one; the last key time keeps the larger.
    ASSERT_EQ(read[1]->AnimationCount(), 1);
    SrtTransform out;
    ASSERT_TRUE(read[1]->Sample(out, 0, 0.0));
    EXPECT_FLOAT_EQ(out.translation.x, 4.0f);
    // The surviving track has its only key at 0; 480 comes from the track it replaced.
    EXPECT_EQ(read[1]->LastKeyTime(), 480u);
    EXPECT_EQ(read[2]->AnimationCount(), 0);
    EXPECT_DOUBLE_EQ(read[2]->Period(), 0.0);
}

// Standard .x animation: AnimationKey types merge by time into keys that start as the identity,
// matrix keys survive only alone, SRTKeys set the keys as they stand.
const char kAnimationText[] = R"(xof 0303txt 0032
Frame S01 { }
Frame S02 { }
Frame S03 { }
Frame S04 { }
Frame S05 { }
AnimationSet swim {
 Animation {
  {S01}
  AnimationKey { 0; 2; 0; 4; 1, 0, 0, 0;;, 4800; 4; 0, 0, 1, 0;;; }
  AnimationKey { 2; 2; 0; 3; 1, 2, 3;;, 2400; 3; 4, 5, 6;;; }
  AnimationKey { 1; 1; 4800; 3; 2, 2, 2;;; }
  AnimationKey { 9; 1; 0; 1; 5;;; }
 }
 Animation {
  {S02}
  AnimationKey { 4; 1; 960; 16; 2,0,0,0, 0,2,0,0, 0,0,2,0, 7,8,9,1;;; }
 }
 Animation {
  {S03}
  AnimationKey { 4; 1; 960; 16; 1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1;;; }
  AnimationKey { 2; 1; 100; 3; 1, 1, 1;;; }
 }
 Animation {
  {S04}
  SRTKeys { 1; 0; 1,1,1; 0,0,0,1; 1,0,0;; }
  SRTKeys { 2; 0; 1,1,1; 0,0,0,1; 2,0,0;;, 12000; 1,1,1; 0,0,0,1; 3,0,0;;; }
 }
 Animation {
  {S05}
 }
 Animation {
  AnimationKey { 2; 1; 0; 3; 1, 1, 1;;; }
  AnimationKey { 2; 1; 0; 3; 1, 1, 1;;; }
 }
}
)";

TEST(KeyframeSetTest, StandardAnimationKeysMergeAndReplaceAsTheirTypesSay) {
    std::vector<XFileDataHandle> objects = ReadObjects(kAnimationText);
    // The five frames come first, which puts the animation set at index 5.
    ASSERT_EQ(objects.size(), 6u);
    KeyframeSet set;
    ASSERT_TRUE(set.ReadXAnimationSet(*objects[5]));
    EXPECT_EQ(set.Name(), "swim");
    // S05 has one child only: no track. The unnamed animation keeps the empty frame name.
    ASSERT_EQ(set.AnimationCount(), 5);
    EXPECT_EQ(set.AnimationIndex("S05"), -1);
    // The empty name sorts before "S01", so it takes channel 0 although it comes last in the text.
    EXPECT_EQ(set.AnimationIndex(""), 0);

    // S01: rotations at 0 and 4800, positions at 0 and 2400, a scale at 4800; the unknown type
    // adds nothing. (w, x, y, z) = (1, 0, 0, 0) is kept as (0, 0, 0, -1).
    const KeyframeTrack* s01 = set.Track(set.AnimationIndex("S01"));
    ASSERT_NE(s01, nullptr);
    // Five keys in three AnimationKey objects fall on three different times, 0, 2400 and 4800, and
    // those at the same time share one key.
    ASSERT_EQ(s01->Keys().size(), 3u);
    EXPECT_EQ(s01->Keys()[0].dwTimeStamp, 0u);
    ExpectNear(s01->Keys()[0].transform.rotation, {0, 0, 0, -1});
    ExpectNear(s01->Keys()[0].transform.translation, {1, 2, 3});
    EXPECT_EQ(s01->Keys()[1].dwTimeStamp, 2400u);
    ExpectNear(s01->Keys()[1].transform.rotation, {0, 0, 0, 1}); // the identity's
    ExpectNear(s01->Keys()[1].transform.translation, {4, 5, 6});
    EXPECT_EQ(s01->Keys()[2].dwTimeStamp, 4800u);
    // The text has (w, x, y, z) = (0, 0, 1, 0). Reading flips the sign of w, as the key at 0
    // shows, but here w is zero and only the reordering is visible.
    ExpectNear(s01->Keys()[2].transform.rotation, {0, 1, 0, 0});
    ExpectNear(s01->Keys()[2].transform.translation, {0, 0, 0}); // no position key at 4800
    ExpectNear(s01->Keys()[2].transform.scale, {2, 2, 2});

    // S02: matrix keys alone survive, decomposed.
    const KeyframeTrack* s02 = set.Track(set.AnimationIndex("S02"));
    ASSERT_NE(s02, nullptr);
    ASSERT_EQ(s02->Keys().size(), 1u);
    EXPECT_EQ(s02->Keys()[0].dwTimeStamp, 960u);
    // The matrix has 2 on its diagonal and 7, 8, 9 in its last row, which become the scale and the
    // translation.
    ExpectNear(s02->Keys()[0].transform.scale, {2, 2, 2});
    ExpectNear(s02->Keys()[0].transform.translation, {7, 8, 9});
    // S03: a position key beside them wins.
    const KeyframeTrack* s03 = set.Track(set.AnimationIndex("S03"));
    ASSERT_NE(s03, nullptr);
    ASSERT_EQ(s03->Keys().size(), 1u);
    // Only the position key at 100 is left; the matrix key at 960 is gone, not merged.
    EXPECT_EQ(s03->Keys()[0].dwTimeStamp, 100u);
    // S04: the later SRTKeys replace the earlier.
    const KeyframeTrack* s04 = set.Track(set.AnimationIndex("S04"));
    ASSERT_NE(s04, nullptr);
    // Appending would have given three keys, one from the first SRTKeys and two from the second.
    ASSERT_EQ(s04->Keys().size(), 2u);
    ExpectNear(s04->Keys()[1].transform.translation, {3, 0, 0});

    EXPECT_EQ(set.LastKeyTime(), 12000u);
    // S04 has the latest key of the set, at 12000 ticks, and 12000 / 4800 = 2.5.
    EXPECT_DOUBLE_EQ(set.Period(), 2.5);
}

// Gives the whole block the reader takes: four bytes it skips, then the set count at offset 4.
// Each set follows as a NUL-terminated name, a track count and its tracks; a track is a
// NUL-terminated frame name, a key count and its keys.
std::vector<uint8_t> BlockOf(const std::vector<PackedSet>& sets) {
    const std::vector<uint8_t> packed = tools::PackKeySets(sets);
    std::vector<uint8_t> block(4, 0);
    block.insert(block.end(), packed.begin(), packed.end());
    return block;
}

// Overwrites four bytes in place. The copy allows an unaligned offset, but at + 4 must not exceed
// the vector's size.
void PutDword(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

TEST(KeyframeSetTest, TruncatedBlocksAndLyingCountsFailWithoutReadingPastTheEnd) {
    const std::vector<PackedSet> sets = {
        {"one", {{"S01", {Key(0, {1, 0, 0}), Key(4800, {2, 0, 0})}}, {"S02", {Key(0, {})}}}},
        {"two", {{"S01", {Key(0, {})}}}},
    };
    const std::vector<uint8_t> whole = BlockOf(sets);
    // Every shorter prefix fails; the sets read whole before the break are kept.
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        // A pointer into the full block would let the reader run past size unnoticed; with a
        // separate buffer a memory checker can catch it.
        std::vector<uint8_t> prefix(whole.begin(), whole.begin() + size); // its own allocation
        KeyframeSetList read;
        EXPECT_FALSE(ReadBinaryAnimationBlock(prefix.data(), prefix.size(), read));
        // Even the longest prefix lacks the last byte of "two", so at most "one" can be complete.
        EXPECT_LE(read.size(), 1u);
    }
    KeyframeSetList read;
    EXPECT_TRUE(ReadBinaryAnimationBlock(whole.data(), whole.size(), read));
    EXPECT_EQ(read.size(), 2u);
    std::vector<uint8_t> oneMore = whole;
    // Raises the set count from 2 to 3 with no data for a third set, so the reader fails only
    // after completing both real ones.
    PutDword(oneMore, 4, 3);
    // Emptied so that the two sets counted next can only come from this call.
    read.clear();
    EXPECT_FALSE(ReadBinaryAnimationBlock(oneMore.data(), oneMore.size(), read));
    EXPECT_EQ(read.size(), 2u);

    // Counts beyond the data: of sets, of tracks, of keys.
    const size_t setCountAt = 4;
    // With the set count at 4, the name "one" fills bytes 8 to 11 and the track count is at 12;
    // "S01" then fills 16 to 19 and the key count is at 20.
    const size_t trackCountAt = setCountAt + 4 + 4; // after "one\0"
    const size_t keyCountAt = trackCountAt + 4 + 4; // after "S01\0"
    for (size_t at : {setCountAt, trackCountAt, keyCountAt}) {
        for (uint32_t count : {0xFFFFFFFFu, 0x10000000u, 0x3A2E8BA3u}) {
            SCOPED_TRACE(std::to_string(at) + " " + std::to_string(count));
            // A fresh copy each time, so that just one count is wrong in a run and the trace names
            // it.
            std::vector<uint8_t> lying = whole;
            PutDword(lying, at, count);
            KeyframeSetList sets;
            EXPECT_FALSE(ReadBinaryAnimationBlock(lying.data(), lying.size(), sets));
        }
    }
    // A name without its NUL before the end.
    std::vector<uint8_t> unterminated = {0, 0, 0, 0, 1, 0, 0, 0, 'a', 'b'};
    // The set count promises one set, but its name runs to the last byte; the search for the NUL
    // has to stop at the given size.
    EXPECT_FALSE(ReadBinaryAnimationBlock(unterminated.data(), unterminated.size(), read));
}

TEST(KeyframeSetTest, ABlockObjectInXDataReadsThroughItsLockedData) {
    tools::XWriter writer;
    ASSERT_TRUE(writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize));
    writer.Declare({kTemplateBinaryAnimationBlock});
    writer.Add(kTemplateBinaryAnimationBlock, "anims",
               tools::BinaryAnimationBlockValues(
                   {{"x", {{"S01", {Key(0, {})}}}}, {"y", {}}, {"z", {{"S02", {Key(1, {})}}}}}));
    std::string text;
    ASSERT_TRUE(writer.Text(&text)) << writer.error();
    std::vector<XFileDataHandle> objects = ReadObjects(text, false);
    ASSERT_EQ(objects.size(), 1u);
    size_t size = 0;
    const void* data = nullptr;
    // The locked data goes to the reader as it is, so it already starts with the four bytes that
    // the other tests add by hand.
    ASSERT_EQ(objects[0]->Lock(&size, &data), 0);
    KeyframeSetList sets;
    EXPECT_TRUE(ReadBinaryAnimationBlock(data, size, sets));
    // The sets are examined after the unlock, so they must not depend on the locked bytes.
    objects[0]->Unlock();
    ASSERT_EQ(sets.size(), 3u);
    // The record's own names x, y and z are dropped for names by position; the empty set in the
    // middle still takes its letter.
    EXPECT_EQ(sets[0]->Name() + sets[1]->Name() + sets[2]->Name(), "abc");
    EXPECT_EQ(sets[2]->AnimationIndex("S02"), 0);
}

} // namespace
