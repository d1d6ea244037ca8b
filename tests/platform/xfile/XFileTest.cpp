/*
 * Reads .x text through a file object with the standard templates registered and checks the object
 * tree, the packed data and the error codes. StandardFile supplies the file object, Parse turns
 * text into a result, an error text and an enumerator, and TopLevel, Children and DataOf walk from
 * there. A reference is resolved when its child is fetched, so GetChildren can count more entries
 * than Children returns. Other tests pin down the nesting limits, the scope of templates declared
 * in a file, and how long data outlives the objects it came from.
 */
#include "platform/xfile/XFile.h"

#include "XFileTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace xfile_test;

xf::Guid TypeOf(const xf::XDataObject& object) {
    xf::Guid type;
    object.GetType(&type);
    return type;
}

TEST(XFileTest, StandardTemplatesRegisterAgainAndServeAnExporterFile) {
    auto file = StandardFile();
    // StandardFile has registered these templates already. Declaring them again unchanged must
    // succeed, unlike the conflicting re-declaration among the malformed inputs.
    ASSERT_EQ(file->RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize), 0);

    Parsed parsed = Parse(*file, kExporterFile);
    ASSERT_EQ(parsed.result, 0) << parsed.error;
    const auto top = TopLevel(*parsed.objects);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(TypeOf(*top[0]), xf::kTemplateHeader);
    EXPECT_EQ(NameOf(*top[1]), "Skin");
    EXPECT_EQ(NameOf(*top[2]), "Scene_Root");
    // An object without a name reports null, not an empty string.
    EXPECT_EQ(top[0]->GetName(), nullptr);

    // The material's texture name is a STRING: a pointer to text the reader keeps.
    const auto material = Children(*top[1]);
    ASSERT_EQ(material.size(), 1u);
    std::vector<uint8_t> bytes = DataOf(*material[0]);
    platform::ByteReader texture(bytes.data(), bytes.size());
    EXPECT_EQ(StringAt(texture), "skin-d.tga");
    // 16 bytes for four floats, 4 for the power and 2 * 12 for the two colours make 44.
    EXPECT_EQ(DataOf(*top[1]).size(), 44u); // ColorRGBA, power, two ColorRGB.

    // Frame tree: Scene_Root { FrameTransformMatrix, S01 { matrix, Body, S02 } }.
    const auto root = Children(*top[2]);
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(TypeOf(*root[0]), xf::kTemplateFrameTransformMatrix);
    // Sixteen floats of four bytes.
    EXPECT_EQ(DataOf(*root[0]).size(), 64u);
    const auto s01 = Children(*root[1]);
    ASSERT_EQ(s01.size(), 3u);
    bytes = DataOf(*s01[0]);
    float translationZ = 0.0f;
    // Float 14 is the third value of the matrix's fourth row, which holds the translation. It is
    // copied out because a byte vector promises no particular float layout to read through.
    std::memcpy(&translationZ, bytes.data() + 14 * 4, 4);
    EXPECT_FLOAT_EQ(translationZ, 2.5f);

    // The mesh: counts, vectors and faces of two sizes, packed one after the other.
    const xf::XDataObject& mesh = *s01[1];
    EXPECT_EQ(TypeOf(mesh), xf::kTemplateMesh);
    bytes = DataOf(mesh);
    // Four vertices and two faces: 4 + 48 + 4 + 16 + 20 = 92 bytes. Each face is its own index
    // count followed by that many indices, so a face can only be found by walking over those
    // before it.
    ASSERT_EQ(bytes.size(), 4u + 4 * 12 + 4 + (4 + 12) + (4 + 16));
    platform::ByteReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.U32(), 4u);
    // Skips three of the four vertices, so that the next three floats are the last vertex.
    reader.Bytes(3 * 12);
    EXPECT_FLOAT_EQ(reader.F32(), 0.0f);
    EXPECT_FLOAT_EQ(reader.F32(), 0.0f);
    EXPECT_FLOAT_EQ(reader.F32(), 1.5f);
    EXPECT_EQ(reader.U32(), 2u);
    EXPECT_EQ(reader.U32(), 3u);
    // Skips the triangle's three indices; the next value is the index count of the second face.
    reader.Bytes(12);
    EXPECT_EQ(reader.U32(), 4u);
    // Skips three of the quad's four indices, which leaves the last one to check.
    reader.Bytes(12);
    EXPECT_EQ(reader.U32(), 3u);

    const auto meshChildren = Children(mesh);
    ASSERT_EQ(meshChildren.size(), 6u);
    EXPECT_EQ(TypeOf(*meshChildren[0]), xf::kTemplateMeshNormals);
    EXPECT_EQ(TypeOf(*meshChildren[1]), xf::kTemplateMeshTextureCoords);
    // A count, then two floats for each of the four vertices: 36 bytes.
    EXPECT_EQ(DataOf(*meshChildren[1]).size(), 4u + 4 * 8);
    // WORDs take two bytes each, with no padding up to four.
    EXPECT_EQ(DataOf(*meshChildren[3]).size(), 6u); // Three WORDs.

    // The material list holds the shared material by reference, then its own.
    const auto materials = Children(*meshChildren[2]);
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_TRUE(materials[0]->IsReference());
    EXPECT_FALSE(materials[1]->IsReference());
    EXPECT_EQ(NameOf(*materials[0]), "Skin");
    EXPECT_EQ(TypeOf(*materials[0]), xf::kTemplateMaterial);
    // A reference shows the name, type, data and children of its target; of the calls used here
    // only IsReference tells the two apart.
    EXPECT_EQ(DataOf(*materials[0]), DataOf(*top[1]));
    EXPECT_EQ(Children(*materials[0]).size(), 1u);

    // Skin weights: bone name, indices, weights and the offset matrix.
    bytes = DataOf(*meshChildren[4]);
    // The name is stored as a pointer, so the total depends on the platform's pointer size. The
    // rest is a count, two indices, two weights and sixteen floats.
    ASSERT_EQ(bytes.size(), sizeof(const char*) + 4 + 2 * 4 + 2 * 4 + 64);
    platform::ByteReader weights(bytes.data(), bytes.size());
    EXPECT_EQ(StringAt(weights), "S01");
    EXPECT_EQ(weights.U32(), 2u);
    // Steps over the two indices to reach the first weight.
    weights.Bytes(8);
    EXPECT_FLOAT_EQ(weights.F32(), 0.75f);

    // The animation's frame reference, and keys of a variable size (TimedFloatKeys).
    const auto animation = Children(*Children(*top[3])[0]);
    ASSERT_EQ(animation.size(), 2u);
    EXPECT_TRUE(animation[0]->IsReference());
    EXPECT_EQ(NameOf(*animation[0]), "S02");
    EXPECT_EQ(TypeOf(*animation[0]), xf::kTemplateFrame);
    // Key type and key count take 8 bytes. Each of the two keys has a time, a value count and four
    // floats, 24 bytes, for 56 in all.
    EXPECT_EQ(DataOf(*animation[1]).size(), 8u + 2 * (4 + 4 + 16));
}

TEST(XFileTest, StandardTemplateConstantsNameTheRegisteredTemplates) {
    auto file = StandardFile();
    const std::pair<const char*, xf::Guid> rows[] = {
        {"Header", xf::kTemplateHeader},
        {"Vector", xf::kTemplateVector},
        {"Coords2d", xf::kTemplateCoords2d},
        {"Matrix4x4", xf::kTemplateMatrix4x4},
        {"ColorRGBA", xf::kTemplateColorRGBA},
        {"ColorRGB", xf::kTemplateColorRGB},
        {"TextureFilename", xf::kTemplateTextureFilename},
        {"Material", xf::kTemplateMaterial},
        {"MeshFace", xf::kTemplateMeshFace},
        {"MeshNormals", xf::kTemplateMeshNormals},
        {"MeshTextureCoords", xf::kTemplateMeshTextureCoords},
        {"MeshMaterialList", xf::kTemplateMeshMaterialList},
        {"Mesh", xf::kTemplateMesh},
        {"FrameTransformMatrix", xf::kTemplateFrameTransformMatrix},
        {"Frame", xf::kTemplateFrame},
        {"FloatKeys", xf::kTemplateFloatKeys},
        {"TimedFloatKeys", xf::kTemplateTimedFloatKeys},
        {"AnimationKey", xf::kTemplateAnimationKey},
        {"AnimationOptions", xf::kTemplateAnimationOptions},
        {"Animation", xf::kTemplateAnimation},
        {"AnimationSet", xf::kTemplateAnimationSet},
        {"XSkinMeshHeader", xf::kTemplateXSkinMeshHeader},
        {"SkinWeights", xf::kTemplateSkinWeights},
        {"VertexDuplicationIndices", xf::kTemplateVertexDuplicationIndices},
    };
    // Comparing the counts first makes the table complete: a template missing here fails the test,
    // as does one registered without a row.
    ASSERT_EQ(file->Templates().Count(), std::size(rows));
    for (const auto& [name, guid] : rows) {
        SCOPED_TRACE(name);
        // Looks up by GUID and then compares the name, so two swapped constants would be noticed.
        // The assert guards the dereference on the next line.
        ASSERT_NE(file->Templates().Find(guid), nullptr);
        EXPECT_EQ(file->Templates().Find(guid)->name, name);
    }
}

TEST(XFileTest, ReferencesResolveFileWideAndFailedOnesAreSkipped) {
    auto file = StandardFile();
    // The first six entries of Holder are references in the same order as the cases below, and
    // Inner is the seventh child. Adding or moving a line here means changing the table and the
    // counts with it.
    const std::string text = R"(xof 0303txt 0032
Frame Holder {
 { Later }
 { <11111111-2222-3333-4444-555555555555> }
 { Later <11111111-2222-3333-4444-555555555555> }
 { Missing }
 { Later <99999999-2222-3333-4444-555555555555> }
 { Holder }
 Frame Inner { { Holder } }
}
Frame Later <11111111-2222-3333-4444-555555555555> { }
MeshMaterialList {
 0; 0;;
 { Later }
}
)";
    Parsed parsed = Parse(*file, text);
    ASSERT_EQ(parsed.result, 0) << parsed.error;
    const auto top = TopLevel(*parsed.objects);
    ASSERT_EQ(top.size(), 3u);
    struct Case {
        const char* what;
        platform::HResult result;
    };
    // Name and GUID must agree when both are given: "Later" with a different GUID fails although
    // the name alone would resolve.
    const Case cases[] = {
        {"by name, declared later", 0},
        {"by GUID", 0},
        {"by name and GUID", 0},
        {"no such name", xf::kXBadDataReference},
        {"name with another GUID", xf::kXBadDataReference},
        {"the object itself", xf::kXBadDataReference},
    };
    size_t count = 0;
    ASSERT_EQ(top[0]->GetChildren(&count), 0);
    // Six references and Inner. The three references that cannot be resolved are still counted,
    // and fail only when GetChild asks for them.
    ASSERT_EQ(count, 7u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].what);
        std::shared_ptr<xf::XDataObject> child;
        EXPECT_EQ(top[0]->GetChild(i, &child), cases[i].result);
        if (cases[i].result == 0) {
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(NameOf(*child), "Later");
        } else {
            // A failed lookup must leave the output empty as well as return the error.
            EXPECT_EQ(child, nullptr);
        }
    }
    // A reference back to an enclosing object would make walks endless.
    const auto inner = Children(*top[0]);
    // Children skips what fails, which leaves the three references to Later followed by Inner at
    // index 3.
    ASSERT_EQ(inner.size(), 4u);
    size_t innerCount = 0;
    inner[3]->GetChildren(&innerCount);
    // The reference to Holder is counted but never returned, so a walk ends here.
    EXPECT_EQ(innerCount, 1u);
    EXPECT_TRUE(Children(*inner[3]).empty());
    // A restricted template takes no reference to a template it does not list.
    EXPECT_TRUE(Children(*top[2]).empty());
    std::shared_ptr<xf::XDataObject> none;
    // Valid indices run from 0 to 6. One past the end has its own code, distinct from the one for
    // a reference that fails.
    EXPECT_EQ(top[0]->GetChild(7, &none), xf::kXNoMoreObjects);
}

TEST(XFileTest, ReferenceLoopsAndChainsCannotMakeWalksEndlessOrDeep) {
    auto file = StandardFile();
    // A and B refer to each other: one of the two references must fail, and walking from
    // either stays finite.
    Parsed loop = Parse(*file, "xof 0303txt 0032\nFrame A { { B } }\nFrame B { { A } }\n");
    ASSERT_EQ(loop.result, 0) << loop.error;
    const auto top = TopLevel(*loop.objects);
    // Only the sum is checked, so either reference may be the one that fails. A sum of 2 would be
    // a loop, and 0 would mean a valid reference was lost too.
    EXPECT_EQ(Children(*top[0]).size() + Children(*top[1]).size(), 1u);

    // A chain of frames, each referring to the next, deeper than the nesting limit.
    std::string chain = "xof 0303txt 0032\n";
    // Ten links past the limit, so that a walk from the first frame has to be cut off and cannot
    // just run out of frames.
    const int links = xf::kXMaxNestingDepth + 10;
    for (int i = 0; i < links; ++i) {
        chain += "Frame F" + std::to_string(i) + " { { F" + std::to_string(i + 1) + " } }\n";
    }
    // The last link names this frame. Without it that reference would fail for want of a target
    // and not because of depth.
    chain += "Frame F" + std::to_string(links) + " { }\n";
    Parsed parsed = Parse(*file, chain);
    ASSERT_EQ(parsed.result, 0) << parsed.error;
    // Walks from every frame stay within the limit, and the deepest one reaches it.
    int deepest = 0;
    for (const auto& frame : TopLevel(*parsed.objects)) {
        // The starting frame counts as depth 1. Each frame has at most one child, so following
        // next[0] covers the whole walk.
        int depth = 1;
        std::shared_ptr<xf::XDataObject> at = frame;
        for (auto next = Children(*at); !next.empty(); next = Children(*at)) {
            at = next[0];
            ++depth;
        }
        deepest = std::max(deepest, depth);
    }
    // Equality tests both sides: a larger value breaks the limit, a smaller one means references
    // were refused that still fitted.
    EXPECT_EQ(deepest, xf::kXMaxNestingDepth);
}

// Templates each holding the one before as a member.
std::string NestedTemplates(int depth) {
    // T0 counts as the first level, so a depth of 3 gives T0, T1 holding T0, and T2 holding T1.
    std::string text =
        "xof 0303txt 0032\ntemplate T0 { <01234567-89AB-CDEF-0123-000000000000> DWORD v; }\n";
    for (int i = 1; i < depth; ++i) {
        // A GUID has 36 characters, which fits with its terminator. The number is padded to the
        // twelve digits of the last group, so 7 becomes 000000000007, and every template gets a
        // GUID of its own.
        char guid[40] = {};
        std::snprintf(guid, sizeof(guid), "01234567-89AB-CDEF-0123-%012d", i);
        text += "template T" + std::to_string(i) + " { <" + guid + "> T" + std::to_string(i - 1) +
                " inner; }\n";
    }
    return text;
}

// Opens depth frames inside one another and closes them with one run of braces; a depth of 2 gives
// a frame holding one empty frame.
std::string Nested(int depth) {
    std::string text = "xof 0303txt 0032\n";
    for (int i = 0; i < depth; ++i) {
        text += "Frame {\n";
    }
    text += std::string(static_cast<size_t>(depth), '}');
    return text;
}

TEST(XFileTest, MalformedInputsFailCleanly) {
    auto file = StandardFile();
    const std::string head = "xof 0303txt 0032\n";
    struct Case {
        const char* what;
        std::string text;
        platform::HResult result;
    };
    // The codes separate the stages: header faults have their own, and most faults in the body are
    // parse errors. Asking for 4 values where 3 follow fails while reading, but a count of
    // 4000000000 is refused as an array size, as the remaining text could never hold it. For the
    // ranges, 70000 exceeds a WORD's 65535 and 1e39 exceeds the largest float, about 3.4e38.
    const Case cases[] = {
        {"empty", "", xf::kXBadFileType},
        {"short header", "xof 0303", xf::kXBadFileType},
        {"binary", "xof 0303bin 0032", xf::kXBadFileType},
        {"compressed", "xof 0303tzip0032", xf::kXBadFileType},
        {"64-bit floats", "xof 0303txt 0064", xf::kXBadFileFloatSize},
        {"other version", "xof 0201txt 0032", xf::kXBadFileVersion},
        {"truncated object", head + "Vector { 1.0; 2.0;", xf::kXParseError},
        {"truncated mid-token", head + "Mesh { 3; 1.0;2.0;3", xf::kXParseError},
        {"count above the values present", head + "MeshFace { 4; 1, 2, 3; }", xf::kXParseError},
        {"count beyond the rest of the text", head + "MeshFace { 4000000000; 1; }",
         xf::kXBadArraySize},
        {"dimension from a negative value",
         head + "template T { <01234567-89AB-CDEF-0123-456789ABCDEF> SDWORD n; array BYTE b[n]; }\n"
                "T { -1; }",
         xf::kXBadArraySize},
        {"missing brace", head + "Frame A { Frame B { }", xf::kXParseError},
        {"unterminated string", head + "TextureFilename { \"skin.tga; }", xf::kXParseError},
        {"undeclared template", head + "Fish { 1; }", xf::kXBadType},
        {"conflicting re-declaration",
         head + "template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; }",
         xf::kXParseError},
        {"known name with another GUID",
         head + "template Frame { <01234567-89AB-CDEF-0123-456789ABCDEF> [...] }",
         xf::kXParseError},
        {"member of an undeclared type",
         head + "template T { <01234567-89AB-CDEF-0123-456789ABCDEF> Fish f; }", xf::kXParseError},
        {"child of a closed template", head + "Vector { 1; 2; 3; Frame { } }", xf::kXParseError},
        {"child a restriction refuses", head + "AnimationSet { Frame { } }", xf::kXParseError},
        {"reference at the top level", head + "{ Frame }", xf::kXParseError},
        {"float in an integer", head + "Header { 1.5; 0; 0; }", xf::kXParseError},
        {"integer out of range", head + "Header { 70000; 0; 0; }", xf::kXParseError},
        {"float out of range", head + "Vector { 1e39; 0; 0; }", xf::kXParseError},
        {"malformed GUID", head + "Frame A <1234> { }", xf::kXParseError},
        {"nesting too deep", Nested(xf::kXMaxNestingDepth + 1), xf::kXParseError},
        {"templates nesting too deep", NestedTemplates(xf::kXMaxTemplateDepth + 1),
         xf::kXParseError},
    };
    // One file object serves every case and the successful reads after the loop, so a refused text
    // must not upset the next parse.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed parsed = Parse(*file, c.text);
        EXPECT_EQ(parsed.result, c.result) << parsed.error;
        EXPECT_EQ(parsed.objects, nullptr);
        EXPECT_FALSE(parsed.error.empty());
    }
    // The deepest nesting allowed still reads.
    EXPECT_EQ(Parse(*file, Nested(xf::kXMaxNestingDepth)).result, 0);
    // Together with the case one level deeper in the table, this fixes the limit exactly: the
    // maximum reads and the maximum plus one fails.
    EXPECT_EQ(Parse(*file, NestedTemplates(xf::kXMaxTemplateDepth)).result, 0);
}

TEST(XFileTest, TemplatesAFileDeclaresStayWithThatFile) {
    auto file = StandardFile();
    const std::string declared = R"(xof 0303txt 0032
template Pair { <01234567-89AB-CDEF-0123-456789ABCDEF> DWORD a; DWORD b; }
Pair { 1; 2; }
)";
    // The first text declares Pair and may use it. The second, read through the same file object,
    // does not and must fail, and the lookup confirms that nothing was added to the shared
    // templates.
    EXPECT_EQ(Parse(*file, declared).result, 0);
    EXPECT_EQ(Parse(*file, "xof 0303txt 0032\nPair { 1; 2; }\n").result, xf::kXBadType);
    EXPECT_EQ(file->Templates().Find("Pair"), nullptr);

    // A template block is all or nothing.
    const std::string block = "xof 0303txt 0032\n"
                              "template Good { <01234567-89AB-CDEF-0123-456789ABCDE0> DWORD a; }\n"
                              "template Bad { DWORD a; }\n";
    // Bad has no GUID and fails the block. Good comes first and is valid by itself, yet must not
    // stay registered.
    EXPECT_EQ(file->RegisterTemplates(block.data(), block.size()), xf::kXParseError);
    EXPECT_EQ(file->Templates().Find("Good"), nullptr);
    const std::string data = "xof 0303txt 0032\nHeader { 1; 0; 0; }\n";
    // The text would parse as data, but a block to register may hold template declarations only,
    // so the Header object is refused.
    EXPECT_EQ(file->RegisterTemplates(data.data(), data.size()), xf::kXParseError);
}

TEST(XFileTest, ReadsFilesByWindowsPathAndKeepsDataAliveAfterTheFileObject) {
    testing_support::TempFolder folder;
    folder.Write("Models/fish.x", kExporterFile);
    // Declared outside the inner block so that it outlives both the file object and the
    // enumerator.
    std::shared_ptr<xf::XDataObject> material;
    {
        auto file = StandardFile();
        // The folder and the file name differ in case from what was written, and the separator is
        // a backslash.
        const std::string path = folder.Windows() + "models\\FISH.X";
        std::shared_ptr<xf::XEnumObject> objects;
        ASSERT_EQ(file->CreateEnumObject(path.c_str(), xf::kXLoadFromFile, &objects), 0)
            << file->LastError();
        material = TopLevel(*objects)[1];
        const std::string missing = folder.Windows() + "none.x";
        // objects still holds the enumerator of the successful call, so the null check that
        // follows shows that a failure clears it.
        EXPECT_EQ(file->CreateEnumObject(missing.c_str(), xf::kXLoadFromFile, &objects),
                  xf::kXFileNotFound);
        EXPECT_EQ(objects, nullptr);
        // The path is the one that opened before; only the load option of 1 differs, and that
        // gives kXResourceNotFound.
        EXPECT_EQ(file->CreateEnumObject(path.c_str(), 1, &objects), xf::kXResourceNotFound);
    }
    // The copied bytes hold just a pointer to the texture name, so reading the string below works
    // only if the material has kept the reader's text alive.
    const std::vector<uint8_t> bytes = DataOf(*Children(*material)[0]);
    platform::ByteReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(StringAt(reader), "skin-d.tga");
}

} // namespace
