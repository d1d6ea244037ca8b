#pragma once

#include "platform/gfx/Types.h"

#include <string>

// One material of a mesh as its .x data gives it: the device material (diffuse, ambient,
// specular and emissive colours, power) and the texture file name (empty when there is none).
struct MaterialRecord {
    platform::gfx::Material material;
    std::string textureFileName;
};
