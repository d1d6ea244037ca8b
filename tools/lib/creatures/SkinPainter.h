#pragma once

#include "lib/ImageWriter.h"
#include "lib/creatures/KindPlan.h"

#include <vector>

namespace tools::creatures {

// The kind's "-d." atlas, painted from the trunk's own surface: counter-shading by the way the
// skin faces, the kind's pattern, a little value noise; the fins and the eyes in their slots.
ArgbImage PaintAtlas(const KindPlan& plan);

// The normal map ("-b.dds") over the same layout: fine scales on fish, soft creases on
// cetaceans. Tangent space, x along u, y along v, 128 meaning 0.
ArgbImage PaintNormalMap(const KindPlan& plan);

// Light maps ("-L1.tga" .. "-L3.tga") for the kinds whose material draws them: glowing markings
// on a small part of the skin (a row of lights along each flank, a line along the lower flank,
// narrow stripes across the back); the material shifts the first and the last along the body.
std::vector<ArgbImage> PaintLightMaps(const KindPlan& plan);

// Whether the kind's material path carries light maps.
bool NeedsLightMaps(const KindPlan& plan);

} // namespace tools::creatures
