// The tools' .x writer against the reader: what the generator writes reads back as the same
// bytes, names and tree.
#include "lib/XWriter.h"

#include "models/AttributeTemplates.h"
#include "platform/base/LittleEndian.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace xf = platform::xfile;
using tools::XNode;
using tools::XValues;
using tools::XWriter;
using Object = std::shared_ptr<xf::XDataObject>;

// The file is declared before the objects, so the objects are released first when this is
// destroyed. Holding it by pointer keeps its address fixed when the struct is moved.
struct ReadBack {
    std::unique_ptr<xf::XFile> file = std::make_unique<xf::XFile>();
    std::shared_ptr<xf::XEnumObject> objects;
};

// Reads text with the standard templates, and the attribute templates when asked.
ReadBack Read(const std::string& text, bool attributeTemplates) {
    ReadBack back;
    EXPECT_EQ(back.file->RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize), 0);
    if (attributeTemplates) {
        EXPECT_EQ(back.file->RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize), 0)
            << back.file->LastError();
    }
    EXPECT_EQ(back.file->EnumerateMemory(text.data(), text.size(), &back.objects), 0)
        << back.file->LastError() << "\n"
        << text;
    return back;
}

// Gives null when the read failed, so that a bad file shows up as failed expectations and not as a
// crash. Child passes null on in the same way, which lets the find functions nest these calls
// freely.
Object Top(const ReadBack& back, size_t index) {
    Object child;
    if (back.objects != nullptr) {
        EXPECT_EQ(back.objects->GetChild(index, &child), 0);
    }
    return child;
}

Object Child(const Object& object, size_t index) {
    Object child;
    if (object != nullptr) {
        EXPECT_EQ(object->GetChild(index, &child), 0);
    }
    return child;
}

// Returns a copy of the object's bytes, which lets ExpectSame blank parts of it without touching
// the object.
std::vector<uint8_t> Locked(const xf::XDataObject& object) {
    size_t size = 0;
    const void* data = nullptr;
    EXPECT_EQ(object.Lock(&size, &data), 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The slot holds a pointer to the text, not the text. It is copied out with memcpy because the
// offset need not be aligned for a pointer. A null pointer reads as the empty string, so the two
// cannot be told apart here.
std::string StringAt(const std::vector<uint8_t>& bytes, size_t offset) {
    const char* text = nullptr;
    std::memcpy(&text, bytes.data() + offset, sizeof(text));
    return text != nullptr ? text : "";
}

// What one object must read back as: its bytes, except that each STRING slot holds a pointer
// to the given text.
struct Expected {
    // The bytes as they were handed to the writer, string slots included.
    std::vector<uint8_t> bytes;
    std::vector<std::pair<size_t, std::string>> strings;
};

// Copies the bytes, so the values may go out of scope before the comparison. Each pair in strings
// is the byte offset of a slot and the text it must point to.
Expected Expect(const XValues& values, std::vector<std::pair<size_t, std::string>> strings = {}) {
    return {std::vector<uint8_t>(values.data(), values.data() + values.size()), std::move(strings)};
}

void ExpectSame(const xf::XDataObject& object, const Expected& expected) {
    std::vector<uint8_t> read = Locked(object);
    // Equal sizes are needed before the loop below, which writes at the same offsets in both
    // copies. A failure here leaves only this helper, not the calling test.
    ASSERT_EQ(read.size(), expected.bytes.size());
    std::vector<uint8_t> written = expected.bytes;
    for (const auto& [offset, text] : expected.strings) {
        // The text has to be compared before its slot is cleared. The slots are then zeroed on
        // both sides, because the two pointers hold different addresses even for equal text, and
        // what remains must match byte for byte.
        EXPECT_EQ(StringAt(read, offset), text);
        std::memset(read.data() + offset, 0, sizeof(const char*));
        std::memset(written.data() + offset, 0, sizeof(const char*));
    }
    EXPECT_EQ(read, written);
}

XValues Identity() {
    XValues m;
    m.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    return m;
}

// The two zeros are the vertex count and the face count. It serves as a parent for objects that
// belong inside a mesh.
XValues EmptyMesh() {
    XValues mesh;
    mesh.Dword(0).Dword(0);
    return mesh;
}

// One file to write and read back. The two functions must list the same objects in the same order,
// since they are matched by position.
struct RoundTrip {
    const char* name;
    bool attributeTemplates;
    // Writes the file and lists what each checked object must read back as.
    std::function<void(XWriter&, std::vector<Expected>&)> write;
    // The checked objects in what was read, in the same order.
    std::function<std::vector<Object>(const ReadBack&)> find;
};

std::vector<RoundTrip> RoundTrips() {
    return {
        {"nested variable arrays", false,
         [](XWriter& w, std::vector<Expected>& expected) {
             XValues mesh; // Three vertices; a triangle and a quad.
             // An array's count comes just before its elements: 3 vertices, then their 9 floats.
             // The faces that follow each bring a count of their own.
             mesh.Dword(3).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
             mesh.Dword(2).Dword(3).Dword(0).Dword(1).Dword(2);
             mesh.Dword(4).Dword(0).Dword(1).Dword(2).Dword(0);
             expected.push_back(Expect(mesh));
             XNode body = w.Add(xf::kTemplateMesh, "Body", mesh);
             XValues normals; // No normals, no faces: empty arrays.
             normals.Dword(0).Dword(0);
             expected.push_back(Expect(normals));
             body.Add(xf::kTemplateMeshNormals, normals);
             XValues keys; // Two timed keys of 4 and 3 values.
             keys.Dword(0).Dword(2);
             // A timed key is its time, its number of values and the values. The first takes 24
             // bytes and the second 20, so the second is found only if the first one's count is
             // honoured.
             keys.Dword(0).Dword(4).Floats({1, 0, 0, 0});
             keys.Dword(4800).Dword(3).Floats({0.5f, 0.25f, 2});
             expected.push_back(Expect(keys));
             w.Add(xf::kTemplateAnimationSet, "Swim")
                 .Add(xf::kTemplateAnimation)
                 .Add(xf::kTemplateAnimationKey, keys);
         },
         [](const ReadBack& r) {
             // The mesh is top object 0 with the normals as its child. The animation set is top
             // object 1, and the key lies two levels below it.
             return std::vector<Object>{Top(r, 0), Child(Top(r, 0), 0),
                                        Child(Child(Top(r, 1), 0), 0)};
         }},
        {"open and restricted templates, references inline and file-wide", false,
         [](XWriter& w, std::vector<Expected>& expected) {
             XValues list;
             // Two materials for three faces, which use materials 0, 1 and 1. The two children
             // added below, one by reference and one inline, are those materials.
             list.Dword(2).Dword(3).Dword(0).Dword(1).Dword(1);
             XValues material;
             material.Floats({1, 0.5f, 0.25f, 1, 8, 0, 0, 0, 0, 0, 0});
             expected.push_back(Expect(list));
             expected.push_back(Expect(material)); // Read through the reference.
             expected.push_back(Expect(material)); // Written inline.
             XNode frame = w.Add(xf::kTemplateFrame, "Scene_Root");
             frame.Add(xf::kTemplateFrameTransformMatrix, Identity());
             XNode materials =
                 frame.Add(xf::kTemplateMesh, EmptyMesh()).Add(xf::kTemplateMeshMaterialList, list);
             materials.Reference("Shared"); // An object the file lists later.
             materials.Add(xf::kTemplateMaterial, material);
             w.Add(xf::kTemplateMaterial, "Shared", material);
         },
         [](const ReadBack& r) {
             // The frame's transform is child 0, so the mesh is child 1 and the list is the mesh's
             // first child.
             const Object list = Child(Child(Top(r, 0), 1), 0);
             // The reference keeps its place among the children and gives the target's name, and
             // locking it must give the target's bytes.
             EXPECT_TRUE(Child(list, 0)->IsReference());
             EXPECT_STREQ(Child(list, 0)->GetName(), "Shared");
             return std::vector<Object>{list, Child(list, 0), Child(list, 1)};
         }},
        {"STRING and char arrays", true,
         [](XWriter& w, std::vector<Expected>& expected) {
             XValues names;
             // These strings are stored within the object's own bytes, so the two lists are
             // compared whole, with no string slots. The empty string between two others shows
             // that a string of no length does not shift the next.
             names.Dword(3).BString("swim").BString("").BString("turn left");
             XValues pairs;
             pairs.Dword(1).BString("a").BString("b");
             XValues weights;
             // A bone's name, one influence on vertex 7 with weight 0.5, then the 64 bytes of the
             // matrix. The name is a pointer slot at offset 0. The temporary matrix lives until
             // the end of this statement, long enough for Raw to read it.
             weights.String("S01").Dword(1).Dword(7).Float(0.5f).Raw(Identity().data(), 64);
             XValues texture;
             // The text holds a single backslash, and it must come back as a single one.
             texture.String("fish\\skin-d.tga");
             expected.push_back(Expect(names));
             expected.push_back(Expect(pairs));
             expected.push_back(Expect(weights, {{0, "S01"}}));
             expected.push_back(Expect(texture, {{0, "fish\\skin-d.tga"}}));
             XNode control = w.Add(kTemplateAnimationControl);
             control.Add(kTemplateBStringList, names);
             control.Add(kTemplateBStringList2, pairs);
             w.Add(xf::kTemplateMesh, EmptyMesh()).Add(xf::kTemplateSkinWeights, weights);
             XValues material;
             material.Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
             w.Add(xf::kTemplateMaterial, material).Add(xf::kTemplateTextureFilename, texture);
         },
         [](const ReadBack& r) {
             return std::vector<Object>{Child(Top(r, 0), 0), Child(Top(r, 0), 1),
                                        Child(Top(r, 1), 0), Child(Top(r, 2), 0)};
         }},
        {"floats and doubles at round-trip precision", false,
         [](XWriter& w, std::vector<Expected>& expected) {
             // Values that a careless conversion to decimal would change: fractions with no exact
             // binary form, a negative zero, a number below the normal range, the largest float
             // and 2 to the 24th. Comparing bytes matters for the negative zero, which equals
             // plain zero as a float.
             const float values[] = {0.1f,        1.0f / 3.0f, -0.0f,
                                     1e-40f,      1e-7f,       std::numeric_limits<float>::max(),
                                     3.14159265f, -2.5e-12f,   16777216.0f};
             XValues keys;
             keys.Dword(9).Floats(values, 9);
             expected.push_back(Expect(keys));
             w.Add(xf::kTemplateFloatKeys, keys);
         },
         [](const ReadBack& r) { return std::vector<Object>{Top(r, 0)}; }},
    };
}

TEST(XWriterTest, WhatTheWriterWritesReadsBackAsTheSameBytesAndTree) {
    for (const RoundTrip& trip : RoundTrips()) {
        SCOPED_TRACE(trip.name);
        XWriter writer;
        // Templates are registered before the objects are written, because the writer refuses them
        // afterwards. The reader is given the same set.
        if (trip.attributeTemplates) {
            ASSERT_TRUE(writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize))
                << writer.error();
        }
        std::vector<Expected> expected;
        trip.write(writer, expected);
        std::string text;
        ASSERT_TRUE(writer.Text(&text)) << writer.error();
        const ReadBack back = Read(text, trip.attributeTemplates);
        const std::vector<Object> objects = trip.find(back);
        // The loop below uses one index for both lists, so their lengths must agree first.
        ASSERT_EQ(objects.size(), expected.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            SCOPED_TRACE("object " + std::to_string(i));
            ASSERT_NE(objects[i], nullptr);
            ExpectSame(*objects[i], expected[i]);
        }
    }
}

// Each record is filled to the size the case states. The writer turns down bytes that are too few
// or left over, so a successful write already shows that the template packs to that size; reading
// back confirms the contents.
TEST(XWriterTest, AttributeTemplatesPackToTheirRecordSizes) {
    struct Case {
        const char* name;
        Guid type;
        size_t size;
    };
    const Case cases[] = {
        {"BoxWaveControl", kTemplateBoxWaveControl, 60},
        {"HingeControl", kTemplateHingeControl, 72},
        {"HingeControl1", kTemplateHingeControl1, 120},
        {"MorphControl", kTemplateMorphControl, 40},
        {"FishAtt1", kTemplateFishAtt1, 80},
        {"FishAtt2", kTemplateFishAtt2, 160},
    };
    XWriter writer;
    ASSERT_TRUE(writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize));
    std::vector<Expected> expected;
    for (const Case& c : cases) {
        XValues record;
        for (size_t i = 0; i < c.size; ++i) {
            record.Byte(static_cast<uint8_t>(i * 7 + 1)); // Every float stays finite.
        }
        expected.push_back(Expect(record));
        // Each record goes under a parent named after its case, in the order of the table, so that
        // top object i belongs to case i.
        writer.Add(kTemplateSubDeformer, c.name).Add(c.type, record);
    }
    std::string text;
    ASSERT_TRUE(writer.Text(&text)) << writer.error();
    const ReadBack back = Read(text, true);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Object control = Child(Top(back, i), 0);
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(Top(back, i)->GetName(), cases[i].name);
        EXPECT_EQ(Locked(*control).size(), cases[i].size);
        ExpectSame(*control, expected[i]);
    }
}

// Sets three parameters of different widths at byte offsets in one block and checks both the text
// and the bytes read back.
TEST(XWriterTest, FishParametersAreWrittenAsTheirBitPatterns) {
    tools::ParameterBlock block;
    block.SetFloat(88, 0.6f);
    block.SetDword(68, 12);
    block.SetByte(140, 1);
    XWriter writer;
    ASSERT_TRUE(writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize));
    writer.Add(kTemplateFishAtt2, block.Values());
    std::string text;
    ASSERT_TRUE(writer.Text(&text)) << writer.error();
    uint32_t bits = 0;
    const float limit = 0.6f;
    // The text must show the float's 32 bits as a whole decimal number. For 0.6f the bits are
    // 0x3F19999A, so the number looked for is 1058642330.
    std::memcpy(&bits, &limit, sizeof(bits));
    EXPECT_NE(text.find(std::to_string(bits)), std::string::npos) << text;
    // The value must not appear as a decimal fraction as well.
    EXPECT_EQ(text.find("0.6"), std::string::npos);
    const ReadBack back = Read(text, true);
    const std::vector<uint8_t> read = Locked(*Top(back, 0));
    // The size is settled before std::equal, which takes the length of the second range on trust.
    ASSERT_EQ(read.size(), tools::ParameterBlock::kSize);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), block.bytes().begin()));
}

// Packs two animation sets into one block, then walks through the bytes read back field by field.
TEST(XWriterTest, AnimationBlocksPackTheirSetsAndDeclareTheirTemplate) {
    tools::PackedKey first;
    tools::PackedKey second;
    second.time = 4800;
    second.rotation[1] = 0.7071f;
    second.position[2] = -3.0f;
    // The first set has two bones with two keys and one key. The second has no bones at all, so
    // its entry is just a name and a zero count.
    const std::vector<tools::PackedSet> sets = {
        {"swim", {{"S01", {first, second}}, {"S02", {first}}}},
        {"ab", {}},
    };
    XWriter writer;
    ASSERT_TRUE(writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize));
    // Puts the named templates into the text itself, so that a reader that was not given them can
    // still read the block.
    writer.Declare({kTemplateBinaryAnimationBlock, kTemplateBoxWaveControl});
    writer.Add(kTemplateBinaryAnimationBlock, "swim", tools::BinaryAnimationBlockValues(sets));
    std::string text;
    ASSERT_TRUE(writer.Text(&text)) << writer.error();
    // The declarations come first, a member's template before its user.
    EXPECT_LT(text.find("template ZoVector"), text.find("template BoxWaveControl"));

    // A reader with only the standard templates, as the animation companion is read.
    const ReadBack back = Read(text, false);
    // The reader was given only the standard templates, so the block is found through the
    // declaration in the text.
    const Object block = Top(back, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->GetName(), "swim");
    const std::vector<uint8_t> data = Locked(*block);
    std::vector<uint8_t> mass = tools::PackKeySets(sets);
    // The set count, then \"swim\" with its closing zero and its bone count. Each bone has a
    // 4-byte name, a key count and 44 bytes a key; the last two terms are the empty set. The sum
    // is 13 + 96 + 52 + 7 = 168.
    ASSERT_EQ(mass.size(), 4u + 5 + 4 + (4 + 4 + 2 * 44) + (4 + 4 + 44) + 3 + 4);
    // Rounds up to whole 32-bit words and fills with zeros. The 168 bytes here are already 42
    // words and stay as they are; 169 would become 172.
    mass.resize((mass.size() + 3) / 4 * 4, 0);
    ASSERT_EQ(data.size(), 4 + mass.size());
    platform::ByteReader reader(data.data(), data.size());
    // The block opens with the number of words that follow, 42 here, so the packed sets begin at
    // byte 4.
    EXPECT_EQ(reader.U32(), mass.size() / 4);
    EXPECT_TRUE(std::equal(mass.begin(), mass.end(), data.begin() + 4));
    EXPECT_EQ(reader.U32(), 2u);
    EXPECT_STREQ(reader.CString(), "swim");
    EXPECT_EQ(reader.U32(), 2u);
    EXPECT_STREQ(reader.CString(), "S01");
    EXPECT_EQ(reader.U32(), 2u);
    // Steps over the whole first key to reach the second one's time.
    reader.Bytes(44);
    EXPECT_EQ(reader.U32(), 4800u);
    // Twelve bytes lie between the time and the rotation. The rotation's first element was left at
    // its default and its second was set above.
    reader.Bytes(12);
    EXPECT_FLOAT_EQ(reader.F32(), 0.0f);
    EXPECT_FLOAT_EQ(reader.F32(), 0.7071f);
}

// Each case makes one mistake. A correct object added afterwards must not clear the error, and
// Text must fail without touching the caller's string.
TEST(XWriterTest, AFailureSticksAndNoTextIsWritten) {
    struct Case {
        const char* what;
        std::function<void(XWriter&)> write;
    };
    const Case cases[] = {
        {"child of a closed template",
         [](XWriter& w) {
             // The vector is complete, so the child added to it is the only thing wrong.
             XValues v;
             v.Floats({0, 0, 0});
             w.Add(xf::kTemplateVector, v).Add(xf::kTemplateFrame);
         }},
        {"child a restriction refuses",
         [](XWriter& w) { w.Add(xf::kTemplateAnimationSet).Add(xf::kTemplateFrame); }},
        {"bytes shorter than the layout",
         [](XWriter& w) {
             // A vector needs three floats, 12 bytes, and gets 8.
             XValues v;
             v.Floats({0, 0});
             w.Add(xf::kTemplateVector, v);
         }},
        {"bytes left over",
         [](XWriter& w) {
             // Four floats are 16 bytes, which leaves 4 after the vector is filled.
             XValues v;
             v.Floats({0, 0, 0, 0});
             w.Add(xf::kTemplateVector, v);
         }},
        {"count beyond the bytes",
         [](XWriter& w) {
             XValues v;
             // The count promises 1000 indices, or 4000 bytes, but only one index follows.
             v.Dword(1000).Dword(1);
             w.Add(xf::kTemplateMeshFace, v);
         }},
        {"unregistered template", [](XWriter& w) { w.Add(kTemplateFishAtt2); }},
        {"name that is no name", [](XWriter& w) { w.Add(xf::kTemplateFrame, "two words"); }},
        {"reference to nothing",
         [](XWriter& w) { w.Add(xf::kTemplateFrame, "A").Reference("Missing"); }},
        {"float that is not finite",
         [](XWriter& w) {
             // The size is right, so only the value in the middle can be the cause.
             XValues v;
             v.Floats({0, std::numeric_limits<float>::quiet_NaN(), 0});
             w.Add(xf::kTemplateVector, v);
         }},
        {"string with a quote",
         [](XWriter& w) {
             XValues v;
             v.String("a\"b");
             w.Add(xf::kTemplateTextureFilename, v);
         }},
        {"templates after objects",
         [](XWriter& w) {
             // One object is enough to close the time for registering templates.
             w.Add(xf::kTemplateFrame);
             w.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XWriter writer;
        c.write(writer);
        writer.Add(xf::kTemplateFrame, "After");
        std::string text = "untouched";
        // A reference may name an object added later, so whether it is missing can be settled only
        // when all objects are in. That is why failure is tested here for all cases and not
        // straight after the write.
        EXPECT_FALSE(writer.Text(&text));
        EXPECT_EQ(text, "untouched");
        EXPECT_FALSE(writer.error().empty());
    }
}

} // namespace
