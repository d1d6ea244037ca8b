#pragma once

#include "lib/ImageWriter.h"
#include "lib/creatures/CreatureMesh.h"

namespace tools::creatures {

// The touch hand ("media\\hand.rsp", "hand.x"): a right hand about 30 units long, palm down,
// fingers pointing along +z with their tips 14 to 17 units ahead of its origin, the thumb to
// the left; unskinned, in the one material "hand-d.tga".
CreatureMesh BuildHandMesh();

// "hand-d.tga": warm skin, in a colour no creature has, paler at the nails.
ArgbImage PaintHand();

inline constexpr const char* kHandTexture = "hand-d.tga";

} // namespace tools::creatures
