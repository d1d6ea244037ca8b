#include "models/BoxManipulator.h"

#include "models/AxisComponent.h"
#include "models/BoxWaveControl.h"
#include "models/DebugDraw.h"
#include "models/RenderStateScope.h"

#include <algorithm>
#include <cmath>

namespace {

// For corner c: the corners across x, y and z, then the opposite corner.
constexpr int kCornerNeighbours[8][4] = {{4, 2, 1, 7}, {5, 3, 0, 6}, {6, 0, 3, 5}, {7, 1, 2, 4},
                                         {0, 6, 5, 3}, {1, 7, 4, 2}, {2, 4, 7, 1}, {3, 5, 6, 0}};

// The bit of a corner number that tells its side along an axis (x bit 2, y bit 1, z bit 0).
int AxisBit(uint32_t axis) {
    return 4 >> axis;
}

} // namespace

BoxManipulator::BoxManipulator() : corners_(1.0f, false) {}

platform::HResult BoxManipulator::Draw(platform::gfx::Device* device) {
    const WireframeScope wireframe(device);
    platform::gfx::Material material;
    material.diffuse = {1.0f, 1.0f, 0.5f, 1.0f};
    material.ambient = {1.0f, 1.0f, 0.5f, 1.0f};
    device->SetMaterial(&material);
    DrawPrimitiveMesh(device, corners_);
    return platform::kOk;
}

int BoxManipulator::NeighbourCorner(int corner, CornerNeighbour column) {
    return kCornerNeighbours[corner & 7][column];
}

void BoxManipulator::SetFromBoxWave(const BoxWaveRecord& record) {
    corners_.SetFromBounds(BoundingBox{record.min, record.max}, false);
    const uint32_t main = record.iMainAxie;
    const uint32_t falloff = record.iFalloffAxie;
    const uint32_t wave = record.iWaveSizeAxie;
    if (main > 2 || falloff > 2 || wave > 2 || main == falloff || main == wave || falloff == wave) {
        return;
    }
    PrimitiveVertex* corners = corners_.Vertices();
    const int mainBit = AxisBit(main);
    const int falloffBit = AxisBit(falloff);
    const int waveBit = AxisBit(wave);
    if (record.fSecondRatio != 0.0f) {
        const float offset = std::fabs(record.fSecondRatio) * record.fMainLength;
        const int anchor =
            record.fSecondRatio > 0.0f ? 7 : NeighbourCorner(7, CornerNeighbour(main));
        for (int c = 0; c < 8; ++c) {
            const bool anchorSide = (c & mainBit) == (anchor & mainBit);
            const bool high = (c & falloffBit) != 0;
            if (anchorSide && !high) {
                AxisComponent(corners[c].position, falloff) += offset;
            } else if (!anchorSide && high) {
                AxisComponent(corners[c].position, falloff) -= offset;
            }
        }
    }
    const float ratio = std::clamp(record.fFalloffRatio, -1.0f, 1.0f);
    if (ratio != 0.0f) {
        const float inset = std::fabs(ratio) * 0.5f *
                            (AxisComponent(record.max, wave) - AxisComponent(record.min, wave));
        // The wave fades toward the high side of the falloff axis for a negative ratio.
        const bool fadeHigh = ratio < 0.0f;
        for (int c = 0; c < 8; ++c) {
            if (((c & falloffBit) != 0) == fadeHigh) {
                AxisComponent(corners[c].position, wave) += (c & waveBit) != 0 ? -inset : inset;
            }
        }
    }
}
