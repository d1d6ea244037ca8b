/*
 * Registers the attribute template block with an empty XFile and checks the resulting template
 * list, entry by entry, against the names and GUID constants the program uses, then samples which
 * templates are open to children.
 */
#include "models/AttributeTemplates.h"

#include "platform/xfile/XFile.h"

#include <gtest/gtest.h>

namespace {

namespace xf = platform::xfile;

TEST(AttributeTemplatesTest, TheBlockRegistersTheTwentyTwoTemplatesUnderTheirConstants) {
    xf::XFile file;
    ASSERT_EQ(file.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize), 0)
        << file.LastError();
    // Registering the same block again must succeed and add nothing; the count check below, made
    // after both calls, would see 44 entries instead of 22 if duplicates were appended.
    ASSERT_EQ(file.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize), 0);
    struct Row {
        const char* name;
        xf::Guid guid;
    };
    // Row order matters: row i is compared with template i, so a new template needs its row at the
    // same position as in the block.
    const Row rows[] = {
        {"BoneBeenConverted_This_is_just_a_tag_by_Morav", kTemplateBoneBeenConvertedTag},
        {"BoneBeenConverted_tag_v1", kTemplateBoneBeenConvertedTagV1},
        {"BoneBeenConverted_Flag", kTemplateBoneBeenConvertedFlag},
        {"ZoVector", kTemplateZoVector},
        {"ZoMatrix", kTemplateZoMatrix},
        {"SRTKey", kTemplateSRTKey},
        {"SRTKeys", kTemplateSRTKeys},
        {"AnimationControl", kTemplateAnimationControl},
        {"BString", kTemplateBString},
        {"BStringList", kTemplateBStringList},
        {"BStringList2", kTemplateBStringList2},
        {"FishAtt", kTemplateFishAtt},
        {"FishAtt1", kTemplateFishAtt1},
        {"FishAtt2", kTemplateFishAtt2},
        {"SubDeformer", kTemplateSubDeformer},
        {"BoxWaveControl", kTemplateBoxWaveControl},
        {"MorphControl", kTemplateMorphControl},
        {"HingeControl", kTemplateHingeControl},
        {"FishType", kTemplateFishType},
        {"GroupBox", kTemplateGroupBox},
        {"HingeControl1", kTemplateHingeControl1},
        {"BinaryAnimationBlock", kTemplateBinaryAnimationBlock},
    };
    // Fatal on a mismatch, since the loop indexes the list by row number.
    ASSERT_EQ(file.Templates().Count(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(file.Templates().At(i)->name, rows[i].name);
        EXPECT_EQ(file.Templates().At(i)->guid, rows[i].guid);
        // Equality alone would pass if the constant and the registered GUID were both zero.
        EXPECT_FALSE(rows[i].guid.IsZero());
    }
    // Which take children: the tags, the flag, SubDeformer, AnimationControl and GroupBox.
    EXPECT_EQ(file.Templates().Find("SubDeformer")->restriction, xf::XRestriction::Open);
    EXPECT_EQ(file.Templates().Find("GroupBox")->restriction, xf::XRestriction::Open);
    // The closed counterpart, so a parser that marked everything open would fail here.
    EXPECT_EQ(file.Templates().Find("FishAtt2")->restriction, xf::XRestriction::Closed);
}

} // namespace
