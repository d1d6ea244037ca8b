// Writes the seed corpus of every fuzz target, each file made by the project's own writers:
//   fuzz_seed_corpus <output folder> <source folder>
// The output holds one folder per target (named as the target's source file); the source
// folder's content/ gives the effect sources and text tables.

#include "lib/EffectSource.h"
#include "lib/FxoWriter.h"
#include "lib/ImageWriter.h"
#include "lib/MeshBuilder.h"
#include "lib/PackageWriter.h"
#include "lib/WavWriter.h"
#include "lib/XWriter.h"
#include "models/AttributeTemplates.h"
#include "platform/base/ProcessCommandLine.h"
#include "platform/files/Files.h"
#include "platform/registry/Registry.h"
#include "platform/xfile/StandardTemplates.h"
#include "services/imaging/DibImage.h"
#include "services/imaging/SkinRegion.h"
#include "services/settings/ConfigXml.h"
#include "services/settings/UserSettings.h"
#include "services/sound/Playlist.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Set by main before any seed is written; Folder builds each target's path on it.
fs::path g_output;
// Stays set once a seed fails. The run goes on with the remaining seeds, and main turns the flag
// into the exit code.
bool g_failed = false;

// Existing folders are accepted, so this can run for every seed.
fs::path Folder(const std::string& target) {
    const fs::path folder = g_output / target;
    fs::create_directories(folder);
    return folder;
}

// Empty content counts as a failure. ReadNative gives no bytes for a file it cannot open, so a
// Save that wrote nothing is noticed here.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    if (bytes.empty() || !tools::WriteNativeFile((Folder(target) / name).string(), bytes)) {
        std::fprintf(stderr, "fuzz_seed_corpus: %s/%s was not written\n", target.c_str(),
                     name.c_str());
        g_failed = true;
    }
}

void PutText(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, Bytes(text.begin(), text.end()));
}

// Reports nothing itself: a file that cannot be read comes back empty.
Bytes ReadNative(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The services save to Windows paths, while the scratch folder is a native one.
std::string Windows(const fs::path& path) {
    return platform::files::ToWindowsPath(path.string());
}

// A 5x3 picture with distinct rows and columns and varied alpha.
tools::ArgbImage Picture(uint32_t width = 5, uint32_t height = 3) {
    tools::ArgbImage image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Pixel (1, 1) is alpha 0x70, red 60, green 120 and blue 255 - 17 = 238, which gives
            // 0x703C78EE. In the fifth column alpha reaches 0x100, whose top bit is shifted out,
            // so that column is fully transparent.
            image.At(x, y) = ((0x40u + 0x30u * x) << 24) | ((x * 60u) << 16) | ((y * 120u) << 8) |
                             (255u - x * y * 17u);
        }
    }
    return image;
}

// Image files of every kind the readers take.
std::vector<std::pair<std::string, Bytes>> ImageFiles() {
    // The width of 5 makes a 24-bit BMP row 15 bytes long, which the format pads to 16. The DXT
    // files use other pictures with sides that are multiples of four, as those formats store 4x4
    // blocks.
    const tools::ArgbImage p = Picture();
    using tools::DdsFormat;
    return {
        {"tga32.tga", tools::WriteTga(p, 32)},
        {"tga24.tga", tools::WriteTga(p, 24)},
        {"tga32rle.tga", tools::WriteTga(p, 32, true)},
        {"tga24rle.tga", tools::WriteTga(p, 24, true)},
        {"bmp24.bmp", tools::WriteBmp(p, 24)},
        {"bmp32.bmp", tools::WriteBmp(p, 32)},
        {"argb.dds", tools::WriteDds(p, DdsFormat::kA8R8G8B8)},
        {"xrgb-mips.dds", tools::WriteDds(Picture(8, 4), DdsFormat::kX8R8G8B8, true)},
        {"r5g6b5.dds", tools::WriteDds(p, DdsFormat::kR5G6B5)},
        {"a4r4g4b4.dds", tools::WriteDds(p, DdsFormat::kA4R4G4B4)},
        {"dxt1-mips.dds", tools::WriteDds(Picture(8, 8), DdsFormat::kDxt1, true)},
        {"dxt3.dds", tools::WriteDds(Picture(8, 4), DdsFormat::kDxt3)},
        {"dxt5-mips.dds", tools::WriteDds(Picture(4, 8), DdsFormat::kDxt5, true)},
    };
}

void Packages() {
    tools::PackageWriter named("Fuzz");
    named.AddText("Table.txt", "0001 one\r\n0002 two 2 3\r\n");
    named.Add("Fuzz.bmp", tools::WriteBmp(Picture(), 24), tools::PackageWriter::Storage::kStored);
    named.Add("Picture.tga", tools::WriteTga(Picture(), 32));
    Put("Package", "named.rsp", named.Build());
    tools::PackageWriter any;
    any.AddText("a.txt", std::string(300, 'a'));
    any.AddText("b.txt", "b", tools::PackageWriter::Storage::kStored);
    Put("Package", "any-name.rsp", any.Build());
    // A package without entries still has bytes of its own, otherwise Put would refuse it.
    Put("Package", "empty.rsp", tools::PackageWriter().Build());

    const std::string text = "stored block text, stored block text, stored block text";
    Bytes blocks = tools::MakeSizedBlock(reinterpret_cast<const uint8_t*>("abc"), 3);
    const Bytes stored =
        tools::MakeStoredBlock(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // The same text as above, but the last argument turns the deflating off.
    const Bytes plain =
        tools::MakeStoredBlock(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false);
    Put("Stream", "sized.bin", blocks);
    Put("Stream", "stored-deflated.bin", stored);
    // The first block has already been written alone, so it can be extended here to give two
    // blocks in a row.
    blocks.insert(blocks.end(), plain.begin(), plain.end());
    Put("Stream", "sized-then-plain.bin", blocks);
    Put("Stream", "tga32.tga", tools::WriteTga(Picture(), 32));
}

// These classes save only to files, so each seed is saved into the scratch folder, read back and
// put under its target.
void Settings(const fs::path& scratch) {
    UserSettings settings;
    settings.SetDefaults();
    const fs::path file = scratch / "UserSet";
    settings.Save(Windows(file).c_str());
    Put("UserSet", "defaults", ReadNative(file));
    // Three ids are counted but only the first is set; the other two keep what SetDefaults left.
    settings.secondIdCount = 3;
    settings.secondIds[0] = 10001;
    settings.SetSandFile("Scene\\Sand\\sand.rsp");
    // Overwrites the same scratch file, so the defaults had to be read back before this.
    settings.Save(Windows(file).c_str());
    Put("UserSet", "with-ids", ReadNative(file));

    ConfigFile config;
    config.m_pImp->background_color = Bk_color{31, 72, 183};
    const fs::path xml = scratch / "config.xml";
    config.SaveNative(xml.string().c_str());
    Put("ConfigXml", "config.xml", ReadNative(xml));

    Playlist list;
    list.AddTrack(nullptr, "C:\\Music\\first track.ogg");
    list.AddTrack(nullptr, "\\home\\user\\Music\\second.mp3");
    // 7 + 270 + 4 = 281 characters, more than the 260 of a classic Windows path.
    list.AddTrack(nullptr, ("\\music\\" + std::string(270, 'x') + ".wav").c_str());
    const fs::path musics = scratch / "Musics.txt";
    list.Save(Windows(musics).c_str());
    Put("Playlist", "Musics.txt", ReadNative(musics));

    ::setenv("PELAGON_REGISTRY_DIR", scratch.string().c_str(), 1);
    namespace reg = platform::registry;
    // Opened only after the registry folder has been pointed at the scratch folder, so the seed
    // holds just the keys made here.
    reg::Key* key = reg::OpenKey(reg::CurrentUser(), "Software\\Trevik\\Pelagon", true);
    reg::Value text;
    text.text = "C:\\Program Files\\Pelagon";
    reg::SetValue(key, "Path", text);
    reg::SetValue(key, "", text);
    reg::Value dword;
    // The text value above relies on the default type; a number has to name its own.
    dword.type = reg::ValueType::kDword;
    dword.dword = 0x8005;
    reg::SetValue(key, "Count", dword);
    reg::CloseKey(key);
    // Closed at once, since the key only has to exist: its quotes and spaces test how a name is
    // written and read back.
    reg::CloseKey(reg::OpenKey(reg::CurrentUser(), "Software\\Other \"quoted\" key", true));
    // Read after both keys are closed.
    Put("Registry", "user.reg", ReadNative(reg::HiveFile(reg::Hive::kCurrentUser)));
}

void Images(const fs::path& scratch) {
    // Two targets take the same files, so each is written twice.
    for (const auto& [name, bytes] : ImageFiles()) {
        Put("Image", name, bytes);
        Put("Texture", name, bytes);
    }
    Put("Dib", "bmp24.bmp", tools::WriteBmp(Picture(), 24));
    Put("Dib", "bmp32.bmp", tools::WriteBmp(Picture(), 32));
    Put("Dib", "tga32-frames.tga", tools::WriteTga(Picture(4, 6), 32));
    for (int bits : {8, 24, 32}) {
        DibImage dib;
        // A negative height marks a DIB stored from the top row down, so the 8-bit picture covers
        // that order and the other two the usual one from the bottom up.
        dib.Create(3, bits == 8 ? -2 : 2, bits);
        Put("Dib", "packed" + std::to_string(bits) + ".dib", dib.Dib());
    }

    // A 24-bit picture with a key colour around a shape, as the window shape is made.
    DibImage shape;
    shape.Create(9, 7, 24);
    for (int32_t y = 0; y < 7; ++y) {
        // Rows are reached through the helper because they are padded: nine pixels take 27 bytes,
        // stored as 28.
        uint8_t* row = DibRowAddress(shape.Dib(), y);
        for (int32_t x = 0; x < 9; ++x) {
            // A disc of radius 3 around (4, 3): (7, 3) gives 9 and is inside, (7, 4) gives 10 and
            // is outside.
            const bool inside = (x - 4) * (x - 4) + (y - 3) * (y - 3) <= 9;
            // DIB pixels are stored blue, green, red, so the shape is 0x604020 on a ground of
            // 0xFF00FF.
            row[3 * x] = inside ? 0x20 : 0xFF;
            row[3 * x + 1] = inside ? 0x40 : 0x00;
            row[3 * x + 2] = inside ? 0x60 : 0xFF;
        }
    }
    SkinRegion region;
    // The key has to equal the ground colour written above; change them together.
    region.BuildFromDib(shape, 0x00FF00FFu);
    const fs::path rgn = scratch / "Layout.rgn";
    region.Save(Windows(rgn).c_str());
    Put("Region", "Layout.rgn", ReadNative(rgn));
}

void Sounds() {
    // Includes both ends of the range, 1 and -1, where the conversion to 16 bits is at its limits.
    const Bytes samples = tools::Pcm16Bytes({0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f});
    Put("Wav", "mono16.wav", tools::PcmWav(1, 22050, 16, samples));
    // A stereo frame of 8-bit samples takes two bytes, so the five bytes end in half a frame.
    Put("Wav", "stereo8-odd.wav", tools::PcmWav(2, 11025, 8, Bytes{1, 2, 3, 4, 5}));
    tools::RiffBuilder extended;
    // Stands ahead of the format chunk, so a reader has to step over a chunk it does not need.
    extended.AddChunk("LIST", Bytes{'I', 'N', 'F', 'O'});
    // Tag 3 is the WAVE code for float samples; two extra bytes follow the usual format fields.
    extended.AddChunk("fmt ", tools::ExtendedFormatBody(3, 1, 44100, 32, Bytes{9, 9}));
    extended.AddChunk("fact", Bytes{1, 0, 0, 0});
    // One 32-bit mono sample, in agreement with the count of 1 in the fact chunk.
    extended.AddChunk("data", Bytes{0, 0, 128, 63});
    Put("Wav", "float-extended.wav", extended.Build());
}

void Effects(const fs::path& source) {
    // Sources may sit in subfolders; they install flat, so every file name is unique.
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(source / "content/Shader")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const Bytes bytes = ReadNative(entry.path());
        const std::string name = entry.path().filename().string();
        // Written before parsing, so a source that does not parse still becomes a seed, although
        // the run is then reported as failed.
        Put("EffectSource", name, bytes);
        EffectSource parsed;
        SourceError error;
        if (!ParseEffectSource(std::string(bytes.begin(), bytes.end()), parsed, error)) {
            std::fprintf(stderr, "fuzz_seed_corpus: %s: %s\n", name.c_str(), error.message.c_str());
            g_failed = true;
            continue;
        }
        // One source gives a compiled seed for each level it declares, with the level passed into
        // the file name to keep them apart.
        for (int level : parsed.levels) {
            Put("Fxo", CompiledFileName(entry.path().stem().string(), level),
                WriteFxo(EffectForLevel(parsed, level)));
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "content/Language")) {
        Put("TextTable", entry.path().filename().string(), ReadNative(entry.path()));
    }
    // Mixes what a line reader has to cope with: three kinds of line end, both comment marks, a
    // tab as separator and signed numbers.
    PutText("TextTable", "layout.txt",
            "; layout\r\n9000 10 20 300 400\r\n9050 255 128 0\r\n/ comment\r\n9099 255 0 255\n"
            "9100\tspaced text\r9101 -5 +7\n");
}

void PutX(const std::string& target, const std::string& name, tools::XWriter& writer) {
    std::string text;
    // A writer collects its errors until the text is asked for, so this is where a badly built
    // file shows; nothing is written for it.
    if (!writer.Text(&text)) {
        std::fprintf(stderr, "fuzz_seed_corpus: %s: %s\n", name.c_str(), writer.error().c_str());
        g_failed = true;
        return;
    }
    PutText(target, name, text);
}

// Shorthand for seeds of the XFile target.
void PutX(const std::string& name, tools::XWriter& writer) {
    PutX("XFile", name, writer);
}

void XFiles() {
    namespace xf = platform::xfile;
    using tools::XValues;
    XValues identity;
    identity.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    {
        // A frame tree with a textured, lit mesh and an animation of one of its frames.
        tools::XWriter writer;
        XValues header;
        header.Word(1).Word(0).Dword(1);
        writer.Add(xf::kTemplateHeader, header);
        XValues material;
        // Eleven floats as the standard material has them: four for the face colour, one for the
        // power, three each for specular and emissive.
        material.Floats({1.0f, 0.9f, 0.8f, 1.0f, 12.5f, 0.1f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f});
        // Kept at the top level under a name, because the mesh's material list refers to it
        // instead of holding its own.
        tools::XNode skin = writer.Add(xf::kTemplateMaterial, "Skin", material);
        XValues texture;
        texture.String("skin-d.tga");
        skin.Add(xf::kTemplateTextureFilename, texture);
        tools::XNode root = writer.Add(xf::kTemplateFrame, "Scene_Root");
        root.Add(xf::kTemplateFrameTransformMatrix, identity);
        tools::XNode s01 = root.Add(xf::kTemplateFrame, "S01");
        s01.Add(xf::kTemplateFrameTransformMatrix, identity);
        XValues mesh;
        // Every array is preceded by its count: three vertices with nine floats, then one face
        // with three corners, 0, 1 and 2.
        mesh.Dword(3)
            .Floats({-1, 0, 0, 1, 0, 0, 0, 1, 0})
            .Dword(1)
            .Dword(3)
            .Dword(0)
            .Dword(1)
            .Dword(2);
        tools::XNode body = s01.Add(xf::kTemplateMesh, "Body", mesh);
        XValues normals;
        // One normal shared by all three corners, so the face indexes it as 0, 0, 0.
        normals.Dword(1).Floats({0, 0, 1}).Dword(1).Dword(3).Dword(0).Dword(0).Dword(0);
        body.Add(xf::kTemplateMeshNormals, normals);
        XValues coords;
        // The count has to match the mesh's three vertices, with two floats for each.
        coords.Dword(3).Floats({0, 0, 1, 0, 0.5f, 1});
        body.Add(xf::kTemplateMeshTextureCoords, coords);
        XValues materials;
        // One material, one face entry, and that face uses material 0.
        materials.Dword(1).Dword(1).Dword(0);
        body.Add(xf::kTemplateMeshMaterialList, materials).Reference("Skin");
        tools::XNode set = writer.Add(xf::kTemplateAnimationSet, "A");
        tools::XNode animation = set.Add(xf::kTemplateAnimation);
        // Must be the name of the frame made above, which is the one the animation moves.
        animation.Reference("S01");
        XValues keys;
        // Key type 2 is position. Two keys follow, each as time, number of values and values: the
        // origin at 0 and z = 2.5 at 4800.
        keys.Dword(2).Dword(2).Dword(0).Dword(3).Floats({0, 0, 0}).Dword(4800).Dword(3).Floats(
            {0, 0, 2.5f});
        animation.Add(xf::kTemplateAnimationKey, keys);
        PutX("frames-mesh-animation.x", writer);
    }
    {
        // A fish's attribute file: its parameters and a packed animation block, the program's
        // own templates declared in the file.
        tools::XWriter writer;
        // The program's own templates have to be known to the writer before a node can use them.
        if (!writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize)) {
            g_failed = true;
            return;
        }
        writer.Declare({kTemplateFishAtt2, kTemplateBinaryAnimationBlock});
        tools::ParameterBlock parameters;
        parameters.SetFloat(4, 0.5f);
        parameters.SetByte(140, 1);
        writer.Add(kTemplateFishAtt2, "Att", parameters.Values());
        // Keeps the default values, so only time and one rotation component differ between the two
        // keys.
        tools::PackedKey first;
        tools::PackedKey second;
        second.time = 4800;
        second.rotation[1] = 0.7071f;
        writer.Add(kTemplateBinaryAnimationBlock, "swim",
                   tools::BinaryAnimationBlockValues({{"A", {{"S01", {first, second}}}}}));
        PutX("attributes.x", writer);
    }
}

void CommandLines() {
    // Covers slash and dash switches, a number as its own argument and after a colon, a program
    // path with a space, and no switch at all.
    const std::vector<std::vector<const char*>> lines = {
        {"Pelagon.scr", "/s"},   {"/opt/Pelagon Saver/Pelagon", "/p", "12345"},
        {"Pelagon", "/c:67890"}, {"Pelagon", "-t"},
        {"Pelagon", "/a", "4"},  {"Pelagon"},
    };
    int index = 0;
    for (const std::vector<const char*>& argv : lines) {
        PutText("CommandLine", "line" + std::to_string(index++) + ".txt",
                platform::JoinCommandLine(static_cast<int>(argv.size()), argv.data()));
    }
}

// The program's own .x data: an attribute entry, frames with standard and packed animations,
// and a packed block's bytes as they are locked.
void ModelData() {
    // Each inner brace gives only a key's time and leaves the rest at its defaults. The same sets
    // go into model.x as a block and into two-sets.bin as bare bytes, so both seeds describe the
    // same animations.
    const std::vector<tools::PackedSet> sets = {
        {"swim", {{"S01", {{0}, {2400}, {4800}}}, {"S02", {{0}}}}},
        {"turn", {{"Scene_Root", {{480}}}}},
    };
    tools::XWriter att;
    att.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize);
    tools::ParameterBlock block;
    block.SetFloat(4, 0.5f);
    block.SetByte(140, 1);
    att.Add(kTemplateFishAtt2, block.Values());
    // The nine floats not listed are zero. All 15 are written, which is the 60 bytes given below.
    const float wave[15] = {0, -1, 2, 0.5f, 14, 1.8f};
    att.Add(kTemplateSubDeformer, "ta")
        .Add(kTemplateBoxWaveControl, tools::XValues().Raw(wave, 60));
    // Thirty words, 120 bytes, shared by three controls that take the first 72, 120 and 40 bytes.
    // A longer control would need a larger array.
    const uint32_t hinge[30] = {0, 0x3F000000u};
    att.Add(kTemplateSubDeformer, "pel")
        .Add(kTemplateHingeControl, tools::XValues().Raw(hinge, 72));
    att.Add(kTemplateSubDeformer, "per")
        .Add(kTemplateHingeControl1, tools::XValues().Raw(hinge, 120));
    att.Add(kTemplateSubDeformer, "xx").Add(kTemplateMorphControl, tools::XValues().Raw(hinge, 40));
    // A deformer without a control inside it.
    att.Add(kTemplateSubDeformer, "ey");
    tools::XNode lists = att.Add(kTemplateAnimationControl);
    lists.Add(kTemplateBStringList, tools::XValues().Dword(2).BString("A").BString("Bx"));
    // Here a count of 1 is followed by two strings, where the list above has one string for each
    // count.
    lists.Add(kTemplateBStringList2, tools::XValues().Dword(1).BString("A").BString("B"));
    PutX("ModelData", "fish.att", att);

    namespace xf = platform::xfile;
    tools::XWriter x;
    x.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize);
    x.Declare({kTemplateBinaryAnimationBlock, kTemplateSRTKeys});
    // The last row holds the translation, so each frame using this matrix is moved by 2 along z.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1};
    tools::XNode root = x.Add(xf::kTemplateFrame, "Scene_Root");
    root.Add(xf::kTemplateFrameTransformMatrix, tools::XValues().Floats(moved, 16));
    root.Add(xf::kTemplateFrame, "S01")
        .Add(xf::kTemplateFrameTransformMatrix, tools::XValues().Floats(moved, 16));
    tools::XNode animation = x.Add(xf::kTemplateAnimationSet, "idle").Add(xf::kTemplateAnimation);
    animation.Reference("S01");
    tools::XValues rotations;
    // Key type 0 is rotation, stored with w first: no turn at time 0, then half a turn about y at
    // 4800.
    rotations.Dword(0).Dword(2).Dword(0).Dword(4).Floats({1, 0, 0, 0});
    rotations.Dword(4800).Dword(4).Floats({0, 0, 1, 0});
    animation.Add(xf::kTemplateAnimationKey, rotations);
    tools::XValues positions;
    // A single key, so there is no second one to interpolate towards.
    positions.Dword(2).Dword(1).Dword(0).Dword(3).Floats({1, 2, 3});
    animation.Add(xf::kTemplateAnimationKey, positions);
    x.Add(kTemplateBinaryAnimationBlock, "anims", tools::BinaryAnimationBlockValues(sets));
    PutX("ModelData", "model.x", x);

    // Four zero bytes go in front of the packed sets.
    Bytes packed(4, 0);
    const Bytes payload = tools::PackKeySets(sets);
    packed.insert(packed.end(), payload.begin(), payload.end());
    Put("AnimationBlock", "two-sets.bin", packed);
}

// Meshes as the model files hold them: a skinned fin of quads with normals, texture coordinates,
// two materials and two bones in a frame; a loose pentagon beside a moved triangle; a cube whose
// sides split its vertices.
void Meshes() {
    tools::MeshBuilder fin;
    // Two columns by three rows: vertex 5 lies at (1, 2). Halving y keeps the texture coordinate
    // between 0 and 1.
    for (uint32_t v = 0; v < 6; ++v) {
        const float x = static_cast<float>(v % 2);
        const float y = static_cast<float>(v / 2);
        fin.AddVertex({x, y, 0.0f}, {0.0f, 0.0f, -1.0f}, {x, y * 0.5f});
    }
    tools::MaterialSpec skin;
    skin.texture = "fin-d.tga";
    tools::MaterialSpec membrane;
    membrane.diffuse = {0.5f, 0.5f, 1.0f, 0.4f};
    fin.AddMaterial(skin);
    fin.AddMaterial(membrane);
    // The corners go round the quad, not row by row. The two quads share the edge between vertices
    // 2 and 3 but have different materials.
    fin.AddFace({0, 2, 3, 1}, 0);
    fin.AddFace({2, 4, 5, 3}, 1);
    tools::Matrix16 upper = tools::kIdentityMatrix;
    // Element 13 is the y translation, so a vertex at y = 1 lies at 0 in this bone's space.
    upper[13] = -1.0f;
    const uint32_t s01 = fin.AddBone("S01");
    const uint32_t s02 = fin.AddBone("S02", upper);
    for (uint32_t v = 0; v < 6; ++v) {
        // The weights of each vertex add up to 1: the bottom row follows S01, the top row S02, and
        // the middle row takes half from each.
        fin.AddInfluence(v < 4 ? s01 : s02, v, v < 2 || v > 3 ? 1.0f : 0.5f);
        if (v == 2 || v == 3) {
            fin.AddInfluence(s02, v, 0.5f);
        }
    }
    tools::XWriter skinned;
    fin.WriteTo(tools::AddFrame(skinned, "Scene_Root"), "Fin");
    PutX("Mesh", "fin.x", skinned);

    tools::MeshBuilder pentagon;
    for (const tools::Vec3& p : {tools::Vec3{0, 0, 0}, tools::Vec3{1, 0, 0}, tools::Vec3{2, 1, 0},
                                 tools::Vec3{1, 2, 0}, tools::Vec3{0, 1, 0}}) {
        pentagon.AddVertex(p);
    }
    // Five corners in one face, so a reader that wants triangles has to split it.
    pentagon.AddFace({0, 1, 2, 3, 4});
    tools::Matrix16 moved = tools::kIdentityMatrix;
    moved[12] = 3.0f;
    tools::XWriter joined;
    // The same pentagon is written twice: at the top level without a frame, then unnamed inside a
    // frame moved by 3 along x.
    pentagon.WriteTo(joined, "Loose");
    pentagon.WriteTo(tools::AddFrame(joined, "Moved", moved), "");
    PutX("Mesh", "joined.x", joined);

    // The eight corners are shared, but each face has its own normal. A corner meets three faces
    // and so needs three vertices, 24 in total once split.
    PutText("Mesh", "cube.x", R"(xof 0303txt 0032
Mesh Cube {
 8;
 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;0;1;, 1;0;1;, 1;1;1;, 0;1;1;;
 6;
 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;2,3,7,6;, 4;1,2,6,5;, 4;0,4,7,3;;
 MeshNormals {
  6;
  0;0;-1;, 0;0;1;, 0;-1;0;, 0;1;0;, 1;0;0;, -1;0;0;;
  6;
  4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;;
 }
 MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;; }
 MeshMaterialList { 2; 3; 0, 1, 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
}
)");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seed_corpus <output folder> <source folder>\n");
        // A wrong call returns 2, apart from the 1 that means a seed failed.
        return 2;
    }
    g_output = argv[1];
    const fs::path scratch = g_output / ".scratch";
    // Deletes the whole output folder, so no seed of an earlier run stays behind. The path given
    // must therefore hold nothing else worth keeping.
    fs::remove_all(g_output);
    fs::create_directories(scratch);
    Packages();
    Settings(scratch);
    Images(scratch);
    Sounds();
    Effects(argv[2]);
    CommandLines();
    XFiles();
    ModelData();
    Meshes();
    // The scratch folder lies inside the output, so it has to go before the corpus is used;
    // otherwise a run over the whole output would take its files as inputs.
    fs::remove_all(scratch);
    return g_failed ? 1 : 0;
}
