#pragma once

#include "lib/creatures/KindPlan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools::creatures {

// A file of the installation: its path under the program folder ('/' between folders, as the
// native tree is laid out: "Fish/KV10001.rsp", "Fish/event/KV20006.rsp", "media/hand.rsp").
struct InstalledFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// The name of the kind's folder in the native tree ("Fish", "Fish/event").
std::string NativeFolder(const KindPlan& plan);

// Everything one kind installs: its package ("<stem>.x", "<stem>.att", "<stem>.anim" when it has
// sets, "<stem>-d.tga", "<stem>-b.dds" and, for the light-map paths, "<stem>-L1.tga" ..
// "-L3.tga") and, for a catalogued kind, the thumbnail ".bmp", the 92 x 38 framed ".tga" and
// the name ".txt" beside it. Its attribute block carries the material flags of its path when
// paths holds that path. False with the reason when a part cannot be written.
bool BuildKindFiles(const KindPlan& plan, MaterialPathSet paths, std::vector<InstalledFile>* files,
                    std::string* error);

// The touch hand's package "media/hand.rsp": "hand.x", "hand.att" (its collision flag set) and
// "hand-d.tga".
bool BuildHandFiles(std::vector<InstalledFile>* files, std::string* error);

// The fish list's pictures of a kind: a thumbnail on the water's blue, and the same in a frame.
inline constexpr uint32_t kPictureWidth = 92;
inline constexpr uint32_t kPictureHeight = 38;

} // namespace tools::creatures
