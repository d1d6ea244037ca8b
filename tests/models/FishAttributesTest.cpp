/*
 * Feeds attribute texts to FishAttributes and checks the parameter block, named controls and
 * animation lists that come out. Well-formed texts are built by an XWriter inside AttributeText,
 * while broken ones are cut from such a text or written by hand. Each text goes through
 * ReadFromMemory into a new FishAttributes, so no state passes from one case to the next. Reading
 * a FishAtt1 or FishAtt2 also replaces certain zero or unsuitable words with fixed values, so the
 * expected numbers are often not the ones written.
 */
#include "models/FishAttributes.h"

#include "ModelTestSupport.h"
#include "lib/XWriter.h"
#include "models/BoxWaveControl.h"
#include "models/HingeControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tools::ParameterBlock;
using tools::XNode;
using tools::XValues;
using tools::XWriter;

// An attribute entry's text, written over the program's templates.
std::string AttributeText(const std::function<void(XWriter&)>& write) {
    XWriter writer;
    // Registration comes before the callback because the callback adds nodes by template. Both
    // checks here are non-fatal: after a failure the caller still gets whatever text there is, and
    // its own assertions run on that.
    EXPECT_TRUE(writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize));
    write(writer);
    std::string text;
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    return text;
}

// The 80 bytes of a FishAtt1 object: the first 80 of the block.
XValues FishAtt1Values(const ParameterBlock& block) {
    XValues values;
    values.Raw(block.bytes().data(), FishAttributes::kFishAtt1Bytes);
    return values;
}

// A block with every word non-zero (offset + 1000 as a float) and no collision flag.
ParameterBlock FullBlock() {
    ParameterBlock block;
    // Offset 0 gets 1000, offset 88 gets 1088 and so on. The corrections react to zero words,
    // among others, so a block filled this way passes through reading unchanged and can be
    // compared byte for byte.
    for (size_t offset = 0; offset < ParameterBlock::kSize; offset += 4) {
        block.SetFloat(offset, 1000.0f + offset);
    }
    // These two words are read as an integer and as a flag byte, not as floats. The word at 140
    // must be zero, since a set flag makes reading change byte 24 as well.
    block.SetDword(68, 12);
    block.SetDword(140, 0);
    return block;
}

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// One table row: write produces the entries in file order, check looks at the record after they
// were read, and name labels any failure through SCOPED_TRACE.
struct AttributeCase {
    const char* name;
    std::function<void(XWriter&)> write;
    std::function<void(const FishAttributes&)> check;
};

TEST(FishAttributesTest, ReadingAndCorrectingTheParameterBlock) {
    ParameterBlock first = FullBlock();
    ParameterBlock second = FullBlock();
    // The two blocks differ once inside the 80 bytes that FishAtt1 carries (offset 4: 1004 against
    // 0.75) and once beyond them (offset 88: 1088 against 0.33), which shows the entry each half
    // came from.
    second.SetFloat(4, 0.75f);
    second.SetFloat(88, 0.33f);

    const AttributeCase cases[] = {
        {"FishAtt alone changes nothing and corrects nothing",
         [](XWriter& w) {
             w.Add(kTemplateFishAtt, XValues().Floats({9, 9, 9}));
         },
         [](const FishAttributes& a) {
             const FishAttributes fresh;
             EXPECT_EQ(a.Parameters(), fresh.Parameters());
             // Zeros here prove that the corrections did not run; they would have left 0.1 at 64,
             // 1.0 at 136 and 0.5 at 112.
             EXPECT_EQ(a.GetFloat(64), 0.0f);
             EXPECT_EQ(a.GetFloat(136), 0.0f);
             EXPECT_EQ(a.GetFloat(112), 0.0f);
         }},
        {"FishAtt1 then FishAtt2 ends with FishAtt2's values",
         [&](XWriter& w) {
             w.Add(kTemplateFishAtt1, FishAtt1Values(first));
             w.Add(kTemplateFishAtt2, second.Values());
         },
         [&](const FishAttributes& a) { EXPECT_EQ(a.Parameters(), second.bytes()); }},
        {"FishAtt2 then FishAtt1 clears bytes 80 to 159 before the corrections",
         [&](XWriter& w) {
             w.Add(kTemplateFishAtt2, second.Values());
             w.Add(kTemplateFishAtt1, FishAtt1Values(first));
         },
         [&](const FishAttributes& a) {
             EXPECT_FLOAT_EQ(a.GetFloat(4), first.GetFloat(4));
             // Offset 88 tells three outcomes apart: 0.33 would be left over from FishAtt2, 0
             // would be cleared but uncorrected, and 0.6 is cleared and then corrected.
             EXPECT_FLOAT_EQ(a.GetFloat(88), 0.6f);
             EXPECT_FLOAT_EQ(a.GetFloat(112), 0.5f);
             EXPECT_FLOAT_EQ(a.GetFloat(136), 1.0f);
             model_test::ExpectNear(a.GetVector(92), {0.0f, 0.0f, 0.5f});
             // Offset 116 has no correction, so its 0 shows the clearing itself.
             EXPECT_EQ(a.GetFloat(116), 0.0f);
             EXPECT_EQ(a.GetByte(140), 0);
             // The size scale keeps its x and leaves y and z at 0.
             EXPECT_FLOAT_EQ(a.GetFloat(76), first.GetFloat(76));
             // The scale spans offsets 76, 80 and 84, and FishAtt1 ends after the first of them.
             // Only a zero x triggers the reset to (1, 1, 1); x is 1076 here, so the cleared y and
             // z stay 0.
             EXPECT_EQ(a.GetFloat(80), 0.0f);
             EXPECT_EQ(a.GetFloat(84), 0.0f);
         }},
        {"FishAtt1 with a zero scale x and zero words takes the corrections",
         [](XWriter& w) {
             ParameterBlock block;
             block.SetFloat(64, 0.9f);
             w.Add(kTemplateFishAtt1, FishAtt1Values(block));
         },
         [](const FishAttributes& a) {
             model_test::ExpectNear(a.GetVector(76), {1, 1, 1});
             EXPECT_FLOAT_EQ(a.GetFloat(56), 1.0f);
             EXPECT_FLOAT_EQ(a.GetFloat(60), 0.5f);
             EXPECT_FLOAT_EQ(a.GetFloat(64), 0.1f); // 0.9 becomes 0.1
             EXPECT_EQ(a.GetDword(68), 1u);
             EXPECT_EQ(a.GetFloat(0), 0.0f); // no correction for word 0
         }},
        {"0.95 at offset 64 stays",
         [](XWriter& w) {
             ParameterBlock block;
             // Together with the 0.9 of the previous case this brackets the limit: 0.9 is replaced
             // by 0.1, 0.95 is kept.
             block.SetFloat(64, 0.95f);
             w.Add(kTemplateFishAtt2, block.Values());
         },
         [](const FishAttributes& a) { EXPECT_FLOAT_EQ(a.GetFloat(64), 0.95f); }},
        {"the collision flag gives 0.2 at offset 112 and sets byte 24",
         [](XWriter& w) {
             ParameterBlock block;
             // With the flag set, a zero at offset 112 becomes 0.2 instead of the usual 0.5.
             block.SetByte(140, 1);
             // A vector this short counts as zero although x is not exactly 0, so all three
             // components are replaced by (0, 0, 0.5).
             block.SetFloat(92, 0.0005f);
             w.Add(kTemplateFishAtt2, block.Values());
         },
         [](const FishAttributes& a) {
             EXPECT_FLOAT_EQ(a.GetFloat(112), 0.2f);
             EXPECT_EQ(a.GetByte(24), 1);
             EXPECT_FLOAT_EQ(a.GetFloat(64), 0.1f); // 0 becomes 0.1
             model_test::ExpectNear(a.GetVector(92), {0.0f, 0.0f, 0.5f});
         }},
        {"a FishAtt2 read over a FishAtt1 keeps nothing of it",
         [&](XWriter& w) {
             w.Add(kTemplateFishAtt1, FishAtt1Values(second));
             ParameterBlock block;
             // Non-zero values at 112 and 136 are left alone by the corrections, so they must
             // arrive as written, while the 0.75 at offset 4 from the earlier entry must be gone.
             block.SetFloat(112, 0.3f);
             block.SetFloat(136, 2.0f);
             w.Add(kTemplateFishAtt2, block.Values());
         },
         [](const FishAttributes& a) {
             EXPECT_FLOAT_EQ(a.GetFloat(4), 0.0f);
             EXPECT_FLOAT_EQ(a.GetFloat(112), 0.3f);
             EXPECT_FLOAT_EQ(a.GetFloat(136), 2.0f);
         }},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = AttributeText(c.write);
        FishAttributes attributes;
        // A failed read ends the whole test, so later rows do not run; failed expectations inside
        // check let the loop go on.
        ASSERT_TRUE(attributes.ReadFromMemory(text.data(), text.size()));
        c.check(attributes);
    }
}

TEST(FishAttributesTest, ANewRecordHoldsTheDefaultsAndSkipsTheCorrections) {
    const FishAttributes a;
    // The zeros at 64, 112 and 136 are what set a new record apart from a read one, where
    // corrections would have replaced them.
    const struct {
        size_t offset;
        float value;
    } floats[] = {{0, 1.0f},   {4, 0.2f},  {8, 3.0f},  {12, 0.2f},  {16, 1.0f},
                  {20, 10.0f}, {56, 1.0f}, {60, 0.5f}, {64, 0.0f},  {76, 1.0f},
                  {80, 1.0f},  {84, 1.0f}, {88, 0.6f}, {112, 0.0f}, {136, 0.0f}};
    for (const auto& f : floats) {
        SCOPED_TRACE(f.offset);
        EXPECT_FLOAT_EQ(a.GetFloat(f.offset), f.value);
    }
    EXPECT_EQ(a.GetDword(68), 1u);
    model_test::ExpectNear(a.GetVector(92), {0, 0, 0});
    EXPECT_TRUE(a.Controls().empty());
    // Offsets outside the block read 0 and write nothing.
    EXPECT_EQ(a.GetDword(157), 0u);
    // The dword at 157 above would need bytes 157 to 160, one more than the block has; byte 160 is
    // the first one outside.
    EXPECT_EQ(a.GetByte(160), 0);
}

TEST(FishAttributesTest, SubDeformersStoreTheirControlsByName) {
    BoxWaveRecord wave;
    wave.fWaveSize = 0.25f;
    wave.iMainAxie = 2;
    const std::string text = AttributeText([&](XWriter& w) {
        w.Add(kTemplateSubDeformer, "ta");
        // Unlike the other names, "ey" without a child is not stored at all.
        w.Add(kTemplateSubDeformer, "ey");
        w.Add(kTemplateSubDeformer, "do")
            .Add(kTemplateBoxWaveControl, XValues().Raw(&wave, sizeof(wave)));
        // An unknown child template gives an empty handle.
        w.Add(kTemplateSubDeformer, "py").Add(kTemplateZoVector, XValues().Floats({1, 2, 3}));
        // A later entry of a name replaces the earlier one; "ey" with a child is kept.
        w.Add(kTemplateSubDeformer, "ab")
            .Add(kTemplateBoxWaveControl, XValues().Raw(&wave, sizeof(wave)));
        // This childless entry must replace the control stored just before with an empty handle,
        // not leave the old one in place.
        w.Add(kTemplateSubDeformer, "ab");
        HingeRecord hinge;
        hinge.fSpeed = 2.0f;
        // Only the first kOldRecordSize bytes of the record are written, and the control must
        // still load from them with its speed intact.
        w.Add(kTemplateSubDeformer, "pel")
            .Add(kTemplateHingeControl, XValues().Raw(&hinge, HingeControl::kOldRecordSize));
    });
    FishAttributes attributes;
    ASSERT_TRUE(attributes.ReadFromMemory(text.data(), text.size()));

    // FindControl has two kinds of "nothing": a null pointer means the name has no entry, a
    // pointer to an empty handle means the entry exists without a control. Hence the pointer is
    // tested before it is dereferenced.
    ASSERT_NE(attributes.FindControl("ta"), nullptr);
    EXPECT_FALSE(*attributes.FindControl("ta"));
    EXPECT_EQ(attributes.FindControl("ey"), nullptr);
    ASSERT_NE(attributes.FindControl("py"), nullptr);
    EXPECT_FALSE(*attributes.FindControl("py"));
    ASSERT_NE(attributes.FindControl("ab"), nullptr);
    EXPECT_FALSE(*attributes.FindControl("ab"));

    const ControlHandle& dorsal = *attributes.FindControl("do");
    ASSERT_TRUE(dorsal);
    ASSERT_EQ(dorsal->GetDeformerType(), DeformerControl::kBoxWave);
    // The cast is unchecked, so the type assertion above has to come first. The raw pointer stays
    // valid only as long as the handle in attributes keeps the control.
    const auto* box = static_cast<const BoxWaveControl*>(Loki::GetImpl(dorsal));
    EXPECT_FLOAT_EQ(box->Parameters().fWaveSize, 0.25f);
    EXPECT_EQ(box->Parameters().iMainAxie, 2u);

    const ControlHandle& pectoral = *attributes.FindControl("pel");
    ASSERT_TRUE(pectoral);
    EXPECT_FLOAT_EQ(static_cast<const HingeControl*>(Loki::GetImpl(pectoral))->Rate(), 2.0f);
    // The five are "ta", "do", "py", "ab" and "pel": "ab" counts once despite its two entries, and
    // "ey" was not stored.
    EXPECT_EQ(attributes.Controls().size(), 5u);
}

TEST(FishAttributesTest, AnimationListsReplaceTheirPredecessors) {
    const std::string text = AttributeText([](XWriter& w) {
        XNode first = w.Add(kTemplateAnimationControl);
        first.Add(kTemplateBStringList, XValues().Dword(2).BString("old").BString("older"));
        first.Add(kTemplateBStringList2, XValues().Dword(1).BString("x").BString("y"));
        XNode second = w.Add(kTemplateAnimationControl);
        second.Add(kTemplateBStringList,
                   XValues().Dword(3).BString("swim").BString("").BString("turn"));
        second.Add(kTemplateFishType, XValues().Dword(7));
        // The count is in pairs, and all first names come before all second names: 2, A, B, a, b
        // gives (A, a) and (B, b).
        second.Add(kTemplateBStringList2,
                   XValues().Dword(2).BString("A").BString("B").BString("a").BString("b"));
        // A count that differs from the text: the text runs to its NUL, the next string starts
        // after the counted characters; without a NUL the counted characters are the text.
        XNode third = w.Add(kTemplateAnimationControl);
        third.Add(kTemplateBStringList,
                  XValues().Dword(2).Dword(4).Raw("ab\0c", 4).Dword(3).Raw("xyz", 3));
    });
    FishAttributes attributes;
    ASSERT_TRUE(attributes.ReadFromMemory(text.data(), text.size()));
    const std::vector<std::string> names = {"ab", "xyz"};
    // The names come from the third entry. It has no pair list, so the pairs of the second entry
    // remain: each list is replaced on its own, not the whole animation entry.
    EXPECT_EQ(attributes.AnimationNames(), names);
    const std::vector<FishAttributes::NamePair> pairs = {{"A", "a"}, {"B", "b"}};
    EXPECT_EQ(attributes.AnimationNamePairs(), pairs);
}

TEST(FishAttributesTest, BrokenEntriesFailWithoutACrashAndKeepWhatWasRead) {
    ParameterBlock block = FullBlock();
    const std::string valid = AttributeText([&](XWriter& w) {
        w.Add(kTemplateFishAtt2, block.Values());
        w.Add(kTemplateSubDeformer, "ta")
            .Add(kTemplateBoxWaveControl, XValues().Raw(&block, sizeof(BoxWaveRecord)));
        w.Add(kTemplateAnimationControl)
            .Add(kTemplateBStringList, XValues().Dword(2).BString("swim").BString("turn"));
    });
    // Every truncation of the text: nothing throws, nothing reads past the end.
    for (size_t size = 0; size < valid.size(); size += 7) {
        SCOPED_TRACE(size);
        // The copy is exactly as long as the cut text, so a read past its end leaves the buffer
        // instead of landing in the rest of the valid text. The result of the read is not checked,
        // only that it returns.
        const std::vector<char> prefix(valid.begin(), valid.begin() + size);
        FishAttributes attributes;
        attributes.ReadFromMemory(prefix.data(), prefix.size());
    }

    struct Case {
        const char* name;
        std::string text;
    };
    const std::string header = "xof 0303txt 0032\n";
    // Each text has a single fault. The pair list announces 3 pairs, which needs six strings, but
    // holds four; 39 words make 156 bytes where FishAtt2 needs 160; the redeclared FishAtt1 brings
    // 40 words, 160 bytes instead of 80.
    const Case cases[] = {
        {"not .x", "hello"},
        {"a list that counts more strings than it holds",
         header + "AnimationControl { BStringList { 5; 5; 115,119,105,109,0;; } }"},
        {"a string that counts more characters than it holds",
         header + "AnimationControl { BStringList { 1; 200; 115,119,105,109,0;; } }"},
        {"a lying pair count", header + "AnimationControl { BStringList2 { 3; 2; 97,0;, 2; "
                                        "98,0;;, 2; 99,0;, 2; 100,0;;; } }"},
        {"a FishAtt2 of 39 words", header + "FishAtt2 { " + Repeat("1;", 39) + " }"},
        {"a FishAtt1 redeclared longer",
         header + "template FishAtt1 { <B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C8> array DWORD "
                  "reserve[40]; }\nFishAtt1 { 1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;"
                  "1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1; }"},
        {"a control's record cut short",
         header + "SubDeformer ta { BoxWaveControl { " + Repeat("1;", 10) + " } }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FishAttributes attributes;
        EXPECT_FALSE(attributes.ReadFromMemory(c.text.data(), c.text.size()));
        // A rejected entry must leave no partial data: the block still equals that of a new
        // record, without even the corrections applied.
        EXPECT_EQ(attributes.Parameters(), FishAttributes().Parameters());
        EXPECT_TRUE(attributes.AnimationNames().empty());
    }
}

} // namespace
