/*
 * Checks the box wave, hinge and morph controls, each of which keeps its parameters in a plain
 * record: defaults, creation by template, loading, saving, scaling and the choice of axes. Records
 * travel as raw bytes through .x text and are compared byte for byte afterwards, so a field lost
 * or rounded on the way shows up. Saving and loading need the program's templates registered
 * before an object of them is written. The axis tests set the record's box first, because the box
 * wave and the hinge derive their axes from its extents.
 */
#include "models/BoxWaveControl.h"
#include "models/ControlFactory.h"
#include "models/HingeControl.h"
#include "models/MorphControl.h"

#include "ModelTestSupport.h"
#include "lib/XWriter.h"
#include "platform/xfile/XFile.h"
#include "platform/xfile/XSaveObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace xf = platform::xfile;
using model_test::ReadObjects;
using tools::XValues;

// Takes the whole object representation, reserve words included, so a comparison covers fields the
// test does not name. This holds only for records that can be copied with memcpy.
template <class Record> std::vector<uint8_t> BytesOf(const Record& record) {
    std::vector<uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

// One top-level object of a template holding the given bytes, read back from .x text.
XFileDataHandle ObjectOf(const xf::Guid& type, const void* data, size_t size) {
    tools::XWriter writer;
    EXPECT_TRUE(writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize));
    // The size may be smaller than the record in memory: the older hinge template is given just
    // the first 72 bytes of a HingeRecord.
    writer.Add(type, XValues().Raw(data, size));
    std::string text;
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    std::vector<XFileDataHandle> objects = ReadObjects(text);
    // The handle is empty when the text yields no object.
    return objects.empty() ? XFileDataHandle() : objects.front();
}

// The rate is stored as the bits of a float inside the integer word reserve[0]. Copying the bytes
// reads it without converting the number or breaking the aliasing rules: 0x3F000000 gives 0.5.
float RateOf(const HingeRecord& record) {
    float rate = 0.0f;
    std::memcpy(&rate, &record.reserve[0], sizeof(rate));
    return rate;
}

TEST(DeformerControlTest, NewControlsHoldTheirDefaults) {
    const BoxWaveControl wave;
    const BoxWaveRecord& w = wave.Parameters();
    EXPECT_EQ(wave.GetDeformerType(), 1);
    EXPECT_FLOAT_EQ(w.fSecondRatio, 0.0f);
    EXPECT_FLOAT_EQ(w.fFalloffRatio, 0.0f);
    EXPECT_FLOAT_EQ(w.fMainLength, -1.0f);
    EXPECT_FLOAT_EQ(w.fWaveSize, 0.0f);
    EXPECT_FLOAT_EQ(w.fSpeed, 14.0f);
    EXPECT_FLOAT_EQ(w.fFreq, 1.8f);
    EXPECT_EQ(w.iMainAxie, 0u);
    EXPECT_EQ(w.iFalloffAxie, 1u);
    EXPECT_EQ(w.iWaveSizeAxie, 2u);

    const HingeControl hinge;
    const HingeRecord& h = hinge.Parameters();
    EXPECT_EQ(hinge.GetDeformerType(), 2);
    EXPECT_FLOAT_EQ(h.fSpeed, 1.0f);
    EXPECT_FLOAT_EQ(h.fUpTo, 0.5235988f);
    EXPECT_FLOAT_EQ(h.fDownTo, 0.5235988f);
    EXPECT_EQ(h.iHingeAxis, 3u);
    EXPECT_FLOAT_EQ(hinge.Rate(), 0.2f);
    EXPECT_FLOAT_EQ(RateOf(h), 0.2f);
    // Clears the fields with known non-zero defaults in a copy, including the rate's word. If the
    // remaining bytes of the 120 are not all zero, some other field has gained a default.
    HingeRecord zeroedButThose = h;
    zeroedButThose.fSpeed = zeroedButThose.fUpTo = zeroedButThose.fDownTo = 0.0f;
    zeroedButThose.iHingeAxis = 0;
    zeroedButThose.reserve[0] = 0;
    EXPECT_EQ(BytesOf(zeroedButThose), std::vector<uint8_t>(120, 0));

    const MorphControl morph;
    const MorphRecord& m = morph.Parameters();
    EXPECT_EQ(morph.GetDeformerType(), 3);
    EXPECT_FLOAT_EQ(m.fFreq, 1.0f);
    EXPECT_EQ(m.dwStopPoint, 0u);
    EXPECT_EQ(m.bBool[0], 1);
    EXPECT_EQ(m.bBool[1], 0);
}

TEST(DeformerControlTest, TheFactoryMakesAControlForEachControlTemplate) {
    // Both hinge templates lead to the same kind of control. A template that belongs to no control
    // and an empty id must give an empty handle, not some default control.
    const struct {
        xf::Guid type;
        int deformerType; // 0: none
    } cases[] = {
        {kTemplateBoxWaveControl, 1}, {kTemplateHingeControl, 2}, {kTemplateHingeControl1, 2},
        {kTemplateMorphControl, 3},   {kTemplateFishAtt2, 0},     {xf::Guid(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xf::FormatGuid(c.type));
        const ControlHandle control = ControlFactory::Instance().CreateFromTemplate(c.type);
        if (c.deformerType == 0) {
            EXPECT_FALSE(control);
        } else {
            ASSERT_TRUE(control);
            EXPECT_EQ(control->GetDeformerType(), c.deformerType);
        }
    }
    // Instance() has to return the same object each time.
    EXPECT_EQ(&ControlFactory::Instance(), &ControlFactory::Instance());
}

TEST(DeformerControlTest, LoadsCopyTheRecordsAndAnOldHingeTakesItsSpeedAsTheRate) {
    BoxWaveRecord wave;
    // These differ from a new control's values, where the wave size is 0 and its axis is 2, so a
    // load that copied nothing would be noticed.
    wave.fWaveSize = 3.5f;
    wave.iWaveSizeAxie = 0;
    wave.max = {1, 2, 3};
    BoxWaveControl box;
    XFileDataHandle waveObject = ObjectOf(kTemplateBoxWaveControl, &wave, sizeof(wave));
    ASSERT_TRUE(waveObject);
    ASSERT_TRUE(box.Load(*waveObject));
    EXPECT_EQ(BytesOf(box.Parameters()), BytesOf(wave));

    MorphRecord morphRecord;
    morphRecord.fFreq = 0.5f;
    morphRecord.dwStopPoint = 2;
    morphRecord.bBool[1] = 1;
    MorphControl morph;
    XFileDataHandle morphObject = ObjectOf(kTemplateMorphControl, &morphRecord, 40);
    ASSERT_TRUE(morph.Load(*morphObject));
    EXPECT_EQ(BytesOf(morph.Parameters()), BytesOf(morphRecord));
    // A control reads only its own template; the record stays as it was.
    EXPECT_FALSE(box.Load(*morphObject));
    // The refusal has to work both ways, and a failed load must leave no partly copied record
    // behind.
    EXPECT_FALSE(morph.Load(*waveObject));
    EXPECT_EQ(BytesOf(box.Parameters()), BytesOf(wave));

    HingeRecord current;
    // In this template the speed and the rate are separate: fSpeed stays 7 while the rate word
    // holds 0.5. The record must come through unchanged, down to the last reserve word.
    current.fSpeed = 7.0f;
    current.iStopAt = 2;
    current.fStopTime = 5.0f;
    current.reserve[0] = 0x3F000000u; // 0.5
    current.reserve[10] = 99;
    HingeControl hinge;
    ASSERT_TRUE(hinge.Load(*ObjectOf(kTemplateHingeControl1, &current, sizeof(current))));
    EXPECT_EQ(BytesOf(hinge.Parameters()), BytesOf(current));

    // The older 72-byte record: fSleepTime and fInitPhase become 0, the speed is the rate, and
    // iStopAt and the other reserve words keep their defaults.
    HingeRecord old;
    old.fWaveNumber = 2.0f;
    old.fSpeed = 0.5f;
    old.fUpTo = 0.25f;
    old.iHingeAxis = 1;
    // In the older layout this slot has the meaning named at the end of the line, so its value
    // must not arrive as a stop time. The 3.0 set here has to be loaded as 0.
    old.fStopTime = 3.0f; // fSleepTime
    old.fInitPhase = 1.5f;
    old.vHingePoint = {1, 2, 3};
    HingeControl oldHinge;
    // Passing 72 cuts the record off before iStopAt and the reserve words, so the loaded control
    // has to supply those itself.
    ASSERT_TRUE(oldHinge.Load(*ObjectOf(kTemplateHingeControl, &old, 72)));
    const HingeRecord& loaded = oldHinge.Parameters();
    EXPECT_FLOAT_EQ(oldHinge.Rate(), 0.5f);
    EXPECT_FLOAT_EQ(loaded.fSpeed, 0.5f);
    EXPECT_FLOAT_EQ(loaded.fWaveNumber, 2.0f);
    EXPECT_FLOAT_EQ(loaded.fUpTo, 0.25f);
    EXPECT_EQ(loaded.iHingeAxis, 1u);
    EXPECT_EQ(loaded.fStopTime, 0.0f);
    EXPECT_EQ(loaded.fInitPhase, 0.0f);
    model_test::ExpectNear(loaded.vHingePoint, {1, 2, 3});
    EXPECT_EQ(loaded.iStopAt, 0u);
    // Starts at 1 because word 0 holds the rate, which the old speed has just filled.
    for (int i = 1; i < 11; ++i) {
        EXPECT_EQ(loaded.reserve[i], 0u) << i;
    }
    // A speed of 0.5 swings once in 2 s.
    oldHinge.ComputePeriod();
    EXPECT_FLOAT_EQ(oldHinge.Period(), 2.0f);
}

// Saves a control under a SubDeformer and at the top level, reads the text back and loads a
// fresh control of the factory from each saved object.
std::vector<uint8_t> SaveAndLoad(const DeformerControl& control, std::vector<uint8_t>* second) {
    xf::XFile file;
    EXPECT_EQ(file.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize), 0);
    // Both template sets are registered before the save object is made; without the program's own
    // set a control's Save() fails, as the end of the next test shows.
    EXPECT_EQ(file.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize), 0);
    std::shared_ptr<xf::XSaveObject> save;
    EXPECT_EQ(file.CreateSaveObject(xf::kXFormatText, &save), 0);
    std::shared_ptr<xf::XSaveData> sub;
    EXPECT_EQ(save->AddDataObject(kTemplateSubDeformer, "ta", nullptr, 0, nullptr, &sub), 0);
    // The same Save() call takes either a data object, giving a child, or the save object itself,
    // giving a second top-level object.
    EXPECT_TRUE(control.Save(*sub));
    EXPECT_TRUE(control.Save(*save));
    std::string text;
    EXPECT_EQ(save->SaveToText(&text), 0);

    std::vector<XFileDataHandle> objects = ReadObjects(text);
    EXPECT_EQ(objects.size(), 2u);
    // Stops before objects[1] is indexed. The empty result also differs from any saved record, so
    // the caller's comparison fails too.
    if (objects.size() != 2u) {
        return {};
    }
    XFileDataHandle child = objects[0]->NextChild();
    EXPECT_TRUE(child);
    // Controls are saved without a name, although the parent here has one.
    EXPECT_EQ(child->GetName(), nullptr);
    // The class is chosen from the template found in the text, not from the control that was
    // saved, so a record written under the wrong template would be caught here.
    auto load = [](XFileData& object) {
        const ControlHandle loaded =
            ControlFactory::Instance().CreateFromTemplate(object.GetType());
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(loaded && loaded->Load(object));
        const DeformerControl::Record record = loaded->SavedRecord();
        const uint8_t* bytes = static_cast<const uint8_t*>(record.data);
        // The record only points at its bytes, so they are copied out while the loaded control
        // still exists.
        return std::vector<uint8_t>(bytes, bytes + record.size);
    };
    *second = load(*objects[1]);
    return load(*child);
}

TEST(DeformerControlTest, SaveThenLoadGivesTheSameBytes) {
    BoxWaveControl wave;
    BoxWaveRecord& w = wave.Parameters();
    // The values strain the text form: negative numbers, fractions such as 1/3 with no exact
    // decimal form, and magnitudes from 1e-10 to 1e10. Too few printed digits would change the
    // last bits and break the byte comparison.
    w.fSecondRatio = -0.3f;
    w.fFalloffRatio = 1.0f / 3.0f;
    w.fMainLength = 12.345678f;
    w.fWaveSize = 1e-7f;
    w.fSpeed = -14.0f;
    w.iMainAxie = 2;
    w.iFalloffAxie = 3;
    w.min = {-1.5f, 0.1f, 3.3e10f};
    w.max = {2.0f, 0.2f, 4.4e-10f};

    HingeControl hinge;
    HingeRecord& h = hinge.Parameters();
    h.fWaveNumber = 0.7f;
    h.iStopAt = 1;
    h.fStopTime = 5.0f;
    h.vHingePoint = {0.125f, -9.75f, 1.0f / 7.0f};
    // The largest 32-bit word checks that reserve words are written and read as unsigned numbers.
    h.reserve[5] = 0xFFFFFFFFu;
    hinge.SetRate(0.45f);

    MorphControl morph;
    MorphRecord& m = morph.Parameters();
    m.fFreq = 2.2f;
    m.dwStopPoint = 3;
    m.bBool[1] = 1;
    m.reserve[0] = 7;

    // An old hinge saves as HingeControl1.
    HingeRecord old;
    old.fSpeed = 0.5f;
    HingeControl oldHinge;
    ASSERT_TRUE(oldHinge.Load(*ObjectOf(kTemplateHingeControl, &old, 72)));
    EXPECT_EQ(oldHinge.SavedRecord().type, kTemplateHingeControl1);

    const DeformerControl* controls[] = {&wave, &hinge, &morph, &oldHinge};
    for (const DeformerControl* control : controls) {
        SCOPED_TRACE(control->GetDeformerType());
        const DeformerControl::Record record = control->SavedRecord();
        const uint8_t* bytes = static_cast<const uint8_t*>(record.data);
        // Copied before saving, so both results are compared with the bytes the control held at
        // the start.
        const std::vector<uint8_t> saved(bytes, bytes + record.size);
        std::vector<uint8_t> topLevel;
        EXPECT_EQ(SaveAndLoad(*control, &topLevel), saved);
        EXPECT_EQ(topLevel, saved);
    }
    // The sizes are part of the file format. For the wave, six floats, three axis numbers and two
    // corners of three floats make 24 + 12 + 24 = 60 bytes, so adding a field to a record breaks
    // this check.
    EXPECT_EQ(wave.SavedRecord().size, 60u);
    EXPECT_EQ(hinge.SavedRecord().size, 120u);
    EXPECT_EQ(morph.SavedRecord().size, 40u);

    // A save object without the program's templates refuses the record.
    xf::XFile plain;
    std::shared_ptr<xf::XSaveObject> save;
    ASSERT_EQ(plain.CreateSaveObject(xf::kXFormatText, &save), 0);
    EXPECT_FALSE(wave.Save(*save));
}

TEST(DeformerControlTest, ScaleMultipliesLengthsAndPositions) {
    BoxWaveControl wave;
    wave.Parameters().fMainLength = 2.0f;
    wave.Parameters().fWaveSize = 0.5f;
    wave.Parameters().fSpeed = 14.0f;
    wave.Parameters().min = {-1, -2, -3};
    wave.Parameters().max = {1, 2, 3};
    // The box corners are multiplied directly, so scaling is about the origin: (-1, -2, -3)
    // becomes (-2, -4, -6). The speed is not a length and keeps its value.
    wave.Scale(2.0f);
    EXPECT_FLOAT_EQ(wave.Parameters().fMainLength, 4.0f);
    EXPECT_FLOAT_EQ(wave.Parameters().fWaveSize, 1.0f);
    EXPECT_FLOAT_EQ(wave.Parameters().fSpeed, 14.0f);
    model_test::ExpectNear(wave.Parameters().min, {-2, -4, -6});
    model_test::ExpectNear(wave.Parameters().max, {2, 4, 6});

    HingeControl hinge;
    hinge.Parameters().min = {1, 1, 1};
    hinge.Parameters().max = {2, 2, 2};
    hinge.Parameters().vHingePoint = {0, 1, -1};
    hinge.Parameters().fUpTo = 0.5f;
    // The hinge point moves along with the box, or the pivot would slip out of place, while fUpTo
    // stays as it was.
    hinge.Scale(3.0f);
    model_test::ExpectNear(hinge.Parameters().min, {3, 3, 3});
    model_test::ExpectNear(hinge.Parameters().max, {6, 6, 6});
    model_test::ExpectNear(hinge.Parameters().vHingePoint, {0, 3, -3});
    EXPECT_FLOAT_EQ(hinge.Parameters().fUpTo, 0.5f);

    MorphControl morph;
    const std::vector<uint8_t> before = BytesOf(morph.Parameters());
    // No field of a morph record depends on size, so scaling must leave every byte alone.
    morph.Scale(5.0f);
    EXPECT_EQ(BytesOf(morph.Parameters()), before);
}

TEST(DeformerControlTest, BoxWaveAxesFollowTheBox) {
    struct Case {
        const char* name;
        uint32_t main, falloff, wave; // before
        float falloffRatio;
        Vector3 extent;
        bool viaSetAxes; // SetAxes(main, wave) instead of ResolveAxes
        uint32_t wantMain, wantFalloff, wantWave;
        float wantRatio;
    };
    // The falloff ratio survives only where the falloff axis stays the one that was stored.
    // SetAxes(2, 0) leaves y as the third axis, which it already was, so 0.7 is kept; SetAxes(1,
    // 0) leaves z instead, so the ratio falls to 0.
    const Case cases[] = {
        {"consistent axes stay", 0, 1, 2, 0.5f, {4, 2, 1}, false, 0, 1, 2, 0.5f},
        // Falloff chosen: of y and z (main x) the wider, z; the ratio goes back to 0.
        {"falloff 3 takes the wider other axis", 0, 3, 3, 0.5f, {4, 1, 2}, false, 0, 2, 1, 0.0f},
        {"falloff equal to main is chosen again", 1, 1, 0, 0.5f, {1, 4, 2}, false, 1, 2, 0, 0.0f},
        {"on a tie the second other axis", 2, 3, 2, 0.0f, {3, 3, 5}, false, 2, 1, 0, 0.0f},
        {"a wave axis equal to falloff becomes the third",
         0,
         1,
         1,
         0.2f,
         {4, 2, 1},
         false,
         0,
         1,
         2,
         0.2f},
        {"out-of-range axes are chosen, an out-of-range main becomes x",
         7,
         9,
         5,
         0.2f,
         {4, 1, 2},
         false,
         0,
         2,
         1,
         0.0f},
        // The fin presets: ("py") main z, wave x; ("ta") main y, wave x.
        {"SetAxes(2, 0) makes y the falloff", 0, 1, 2, 0.7f, {1, 2, 6}, true, 2, 1, 0, 0.7f},
        {"SetAxes(1, 0) makes z the falloff", 0, 1, 2, 0.7f, {1, 6, 2}, true, 1, 2, 0, 0.0f},
        {"SetAxes with equal axes chooses the falloff",
         0,
         1,
         2,
         0.7f,
         {1, 6, 2},
         true,
         1,
         2,
         0,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxWaveControl control;
        BoxWaveRecord& r = control.Parameters();
        r.iMainAxie = c.main;
        r.iFalloffAxie = c.falloff;
        r.iWaveSizeAxie = c.wave;
        r.fFalloffRatio = c.falloffRatio;
        r.min = {-1, -1, -1};
        // The box starts at -1, so the expected lengths come out only if extents are taken as max
        // minus min and not from max alone.
        r.max = r.min + c.extent;
        uint32_t wave = 0;
        if (c.viaSetAxes) {
            // The case name steers the test: a SetAxes case with "equal" in its name passes the
            // main axis twice. Renaming such a case changes what it checks. Other names with that
            // word go through ResolveAxes and are not affected.
            const bool equal = std::string(c.name).find("equal") != std::string::npos;
            control.SetAxes(c.wantMain, equal ? c.wantMain : c.wantWave);
            wave = r.iWaveSizeAxie;
        } else {
            // ResolveAxes() returns the wave axis as well as storing it; for SetAxes the value is
            // read from the record, so one check below serves both.
            wave = control.ResolveAxes();
        }
        EXPECT_EQ(r.iMainAxie, c.wantMain);
        EXPECT_EQ(r.iFalloffAxie, c.wantFalloff);
        EXPECT_EQ(r.iWaveSizeAxie, c.wantWave);
        EXPECT_EQ(wave, c.wantWave);
        EXPECT_FLOAT_EQ(r.fFalloffRatio, c.wantRatio);
        const float extents[3] = {c.extent.x, c.extent.y, c.extent.z};
        // The main length is the whole extent on the main axis and the wave size is half the
        // extent on the wave axis: for the first case 4 and 1 / 2 = 0.5.
        EXPECT_FLOAT_EQ(r.fMainLength, extents[c.wantMain]);
        EXPECT_FLOAT_EQ(r.fWaveSize, extents[c.wantWave] / 2);
    }
}

TEST(DeformerControlTest, TheHingeAxisIsTheMiddleAxisOfEachBox) {
    // The middle axis is the one with neither the largest nor the smallest extent: for (2, 1, 3) z
    // is largest and y smallest, so x, number 0, is wanted. For (1, 2, 2) y counts as the largest,
    // and z beats x for the middle.
    const struct {
        Vector3 extent;
        uint32_t want;
    } cases[] = {
        {{1, 2, 3}, 1},
        {{3, 2, 1}, 1},
        {{2, 1, 3}, 0},
        {{1, 3, 2}, 2},
        {{2, 3, 1}, 0},
        // Ties: the largest is z only when strictly larger, else y when larger than x.
        {{1, 1, 1}, 1},
        {{2, 2, 1}, 1},
        {{1, 2, 2}, 2},
        {{0, 0, 5}, 1},
    };
    HingeControl control;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extent.x << " " << c.extent.y << " " << c.extent.z);
        // The same control for every box: each choice starts again from x, y, z.
        control.Parameters().min = {5, 5, 5};
        // The box lies away from the origin, so the choice can depend only on the extents and not
        // on where the corners are.
        control.Parameters().max = control.Parameters().min + c.extent;
        // The chosen axis is both returned and stored in the record, and the two must agree.
        EXPECT_EQ(control.ChooseAxis(), c.want);
        EXPECT_EQ(control.Parameters().iHingeAxis, c.want);
    }
}

} // namespace
