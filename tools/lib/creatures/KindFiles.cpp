/*
 * Assembles in memory the files that a creature kind or the touch hand installs. The mesh and
 * skeleton come first, the texts are written from them, and the painted textures join them in one
 * PackageWriter whose built bytes become the .rsp. Results are appended to the caller's list only
 * after the package's entries have gone in, so a failure returns false with a reason and leaves
 * that list as it was.
 */
#include "lib/creatures/KindFiles.h"

#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"
#include "lib/XWriter.h"
#include "lib/creatures/AttributeWriter.h"
#include "lib/creatures/CreatureBuilder.h"
#include "lib/creatures/Hand.h"
#include "lib/creatures/ModelWriter.h"
#include "lib/creatures/Motions.h"
#include "lib/creatures/SkinPainter.h"
#include "lib/creatures/SoftRaster.h"
#include "models/AttributeTemplates.h"

#include <algorithm>

namespace tools::creatures {

namespace {

// On failure the reason goes to error, which must not be null; on success error is left untouched.
bool AddText(PackageWriter& pack, const std::string& name, const std::string& text,
             std::string* error) {
    if (!pack.AddText(name, text)) {
        *error = "cannot add " + name;
        return false;
    }
    return true;
}

bool AddBytes(PackageWriter& pack, const std::string& name, const std::vector<uint8_t>& bytes,
              std::string* error) {
    if (!pack.Add(name, bytes)) {
        *error = "cannot add " + name;
        return false;
    }
    return true;
}

// The creature seen from its right side, a little from above, on the water's blue.
ArgbImage Picture(const CreatureMesh& mesh, const ArgbImage& atlas) {
    RasterView view = SideView();
    // Looks along -x from the right side, tilted down, and slightly towards the tail because the
    // snout lies at +z.
    view.forward = {-1.0f, -0.25f, -0.12f};
    view.margin = 0.04f;
    view.supersample = 4;
    return RenderCreature(mesh, atlas, view, kPictureWidth, kPictureHeight);
}

// The framed picture: a light rim with a darker line inside it.
ArgbImage Framed(const ArgbImage& picture) {
    ArgbImage framed = picture;
    for (uint32_t y = 0; y < framed.height; ++y) {
        for (uint32_t x = 0; x < framed.width; ++x) {
            // Distance in pixels to the nearest border: in a 92 x 38 picture, pixel (1, 5) gives
            // min(1, 5, 90, 32) = 1 and so gets the darker line. The subtractions cannot wrap, as
            // the loops do not run for an empty image.
            const uint32_t edge = std::min({x, y, framed.width - 1 - x, framed.height - 1 - y});
            if (edge == 0) {
                framed.At(x, y) = 0xFF9CC8E8u;
            } else if (edge == 1) {
                framed.At(x, y) = 0xFF2A5A84u;
            }
        }
    }
    return framed;
}

} // namespace

// Turns the plan's backslashes into '/' before testing the prefix, so "fish\\event" becomes
// "fish/event" and then "Fish/event", while "Fish" and "media" pass through unchanged.
std::string NativeFolder(const KindPlan& plan) {
    std::string folder = plan.folder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // "fish\\event" lies inside the catalogue's own "Fish" folder: names are matched without
    // regard to case, so there is one folder of each name.
    if (folder.rfind("fish/", 0) == 0) {
        folder[0] = 'F';
    }
    return folder;
}

// The same mesh feeds the model text, the attributes and the picture, and the same skeleton feeds
// the model and the animations, so names and positions agree between the entries. Both files and
// error must be valid pointers.
bool BuildKindFiles(const KindPlan& plan, MaterialPathSet paths, std::vector<InstalledFile>* files,
                    std::string* error) {
    const CreatureMesh mesh = BuildCreatureMesh(plan);
    const Skeleton skeleton = BuildSkeleton(plan);
    PackageWriter pack(plan.stem);
    std::string text;
    if (!WriteModelText(mesh, skeleton, &text)) {
        *error = plan.stem + ": the model cannot be written";
        return false;
    }
    if (!AddText(pack, plan.stem + ".x", text, error)) {
        return false;
    }
    // One buffer serves the text entries in turn, so it is emptied before the next is written.
    text.clear();
    // The || adds the entry only if the text was written. Either failure ends in the message
    // below, which replaces the one AddText may have set.
    if (!WriteAttributeText(plan, mesh, paths, &text) ||
        !AddText(pack, plan.stem + ".att", text, error)) {
        *error = plan.stem + ": the attributes cannot be written";
        return false;
    }
    // A kind without motion sets gets no .anim entry at all, rather than an empty one.
    if (!KindMotionSets(plan).empty()) {
        text.clear();
        if (!WriteAnimationText(plan, skeleton, &text) ||
            !AddText(pack, plan.stem + ".anim", text, error)) {
            *error = plan.stem + ": the animations cannot be written";
            return false;
        }
    }
    // Kept in a variable because the catalogue picture below is rendered with this same atlas.
    const ArgbImage atlas = PaintAtlas(plan);
    if (!AddBytes(pack, AtlasName(plan), WriteTga(atlas, 32), error) ||
        !AddBytes(pack, plan.stem + "-b.dds",
                  WriteDds(PaintNormalMap(plan), DdsFormat::kX8R8G8B8, true), error)) {
        return false;
    }
    const std::vector<ArgbImage> lightMaps = PaintLightMaps(plan);
    for (size_t i = 0; i < lightMaps.size(); ++i) {
        // Entry names count from 1, so index 0 becomes "-L1.tga"; an empty list adds nothing.
        if (!AddBytes(pack, plan.stem + "-L" + std::to_string(i + 1) + ".tga",
                      WriteTga(lightMaps[i], 24), error)) {
            return false;
        }
    }
    const std::string base = NativeFolder(plan) + "/" + plan.stem;
    // Nothing after this point returns false, so the package and its catalogue files are appended
    // together.
    files->push_back({base + ".rsp", pack.Build()});
    if (plan.catalogued) {
        const ArgbImage picture = Picture(mesh, atlas);
        files->push_back({base + ".bmp", WriteBmp(picture, 24)});
        files->push_back({base + ".tga", WriteTga(Framed(picture), 32)});
        // The title's bytes are copied as they stand, with no terminator or line end added.
        files->push_back(
            {base + ".txt", std::vector<uint8_t>(plan.title.begin(), plan.title.end())});
    }
    return true;
}

bool BuildHandFiles(std::vector<InstalledFile>* files, std::string* error) {
    const CreatureMesh mesh = BuildHandMesh();
    // The hand is unskinned, so a single root frame is enough for the model writer.
    Skeleton skeleton;
    skeleton.frames.push_back(SkeletonFrame{});
    skeleton.frames[0].name = "Scene_Root";
    std::string model;
    if (!WriteModelText(mesh, skeleton, &model)) {
        *error = "hand: the model cannot be written";
        return false;
    }
    // The hand's attributes: the defaults, with the collision flag.
    XWriter writer;
    writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize);
    writer.Declare({kTemplateFishAtt2});
    ParameterBlock block;
    // Pairs of byte offset and value. Where AttributePlan notes the same offset the field is the
    // same: 8 is maxSpeed and 136 is beatGain. Only the first pair names its type, from which the
    // list's element type is deduced.
    for (const auto& [offset, value] : {std::pair<size_t, float>{0, 1.0f},
                                        {4, 0.2f},
                                        {8, 3.0f},
                                        {12, 0.2f},
                                        {16, 1.0f},
                                        {20, 10.0f},
                                        {56, 1.0f},
                                        {60, 0.5f},
                                        {76, 1.0f},
                                        {80, 1.0f},
                                        {84, 1.0f},
                                        {88, 0.6f},
                                        {100, 0.5f},
                                        {136, 1.0f}}) {
        block.SetFloat(offset, value);
    }
    // Offset 68, the school size, is an integer and 140, the collision flag, a single byte, so
    // neither can go through the float loop above.
    block.SetDword(68, 1);
    block.SetByte(140, 1);
    writer.Add(kTemplateFishAtt2, "Attributes", block.Values());
    std::string attributes;
    if (!writer.Text(&attributes)) {
        *error = "hand: the attributes cannot be written";
        return false;
    }
    PackageWriter pack("hand");
    if (!AddText(pack, "hand.x", model, error) || !AddText(pack, "hand.att", attributes, error) ||
        !AddBytes(pack, kHandTexture, WriteTga(PaintHand(), 32), error)) {
        return false;
    }
    files->push_back({"media/hand.rsp", pack.Build()});
    return true;
}

} // namespace tools::creatures
