/*
 * Skins a row of cross-section rings with triangles and can close its ends with fans. Vertices go
 * in ring by ring, so faces can find them by index arithmetic, and normals are smoothed last. The
 * caller must have begun a mesh part, which receives the result.
 */
#include "lib/creatures/Loft.h"

#include "lib/creatures/Curve.h"

#include <cmath>

namespace tools::creatures {

namespace {
constexpr float kTwoPi = 6.2831853f;
} // namespace

Vector3 Ring::Point(float angle) const {
    // Exponent 2 gives p = 1, a plain ellipse; exponent 4 gives p = 0.5, which lifts cos 45° from
    // 0.71 to 0.84 and makes the section boxier.
    const float p = 2.0f / exponent;
    const float c = SignedPow(std::cos(angle), p);
    const float s = SignedPow(std::sin(angle), p);
    // The upper and lower halves may differ in height; they meet at s = 0, where the height term
    // vanishes.
    return centre + side * (halfSide * c) + up * ((s >= 0.0f ? halfUp : halfDown) * s);
}

void AddLoft(CreatureMesh& mesh, const std::vector<Ring>& rings, const LoftOptions& options) {
    // Too few rings or sides enclose no surface, so the mesh is left without new vertices or
    // faces.
    if (rings.size() < 2 || options.around < 3) {
        return;
    }
    const int around = options.around;
    // One extra column lets the texture run to turn = 1 at the seam: 12 sides take 13 vertices a
    // ring.
    const int columns = around + 1;
    // The rings run along d; a section frame whose side x up points along d winds the other way.
    const Vector3 d = rings.back().centre - rings.front().centre;
    // With side = x, up = y and rings running along +z, the dot product is positive and faces are
    // flipped to keep their outward winding.
    const bool flip = Dot(Cross(rings.front().side, rings.front().up), d) > 0.0f;
    auto face = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (flip) {
            mesh.AddFace(a, c, b);
        } else {
            mesh.AddFace(a, b, c);
        }
    };
    auto vertexAt = [&](const Ring& ring, int i) {
        const float turn = static_cast<float>(i) / static_cast<float>(around);
        const float angle = options.startAngle + kTwoPi * turn;
        float u = 0.0f;
        float v = 0.0f;
        if (options.uv) {
            options.uv(ring, turn, u, v);
        }
        // The seam column repeats the first point exactly, so the two share one normal.
        return mesh.AddVertex(ring.Point(i == around ? options.startAngle : angle), u, v);
    };
    std::vector<uint32_t> first(rings.size());
    for (size_t j = 0; j < rings.size(); ++j) {
        // Only the first index is kept; the ring's other vertices must follow it consecutively, as
        // the faces below add i to it.
        first[j] = vertexAt(rings[j], 0);
        for (int i = 1; i < columns; ++i) {
            vertexAt(rings[j], i);
        }
    }
    for (size_t j = 0; j + 1 < rings.size(); ++j) {
        for (int i = 0; i < around; ++i) {
            const uint32_t a = first[j] + static_cast<uint32_t>(i);
            const uint32_t b = first[j + 1] + static_cast<uint32_t>(i);
            face(a, b, a + 1);
            face(a + 1, b, b + 1);
        }
    }
    auto tipVertex = [&](const Ring& ring, bool given, const Vector3& tip) {
        float u = 0.0f;
        float v = 0.0f;
        if (options.uv) {
            options.uv(ring, 0.25f, u, v);
        }
        // Without a given tip the fan meets at the ring's centre, making a flat cap.
        return mesh.AddVertex(given ? tip : ring.centre, u, v);
    };
    if (options.capStart) {
        const uint32_t tip = tipVertex(rings.front(), options.startTipGiven, options.startTip);
        for (int i = 0; i < around; ++i) {
            face(tip, first.front() + static_cast<uint32_t>(i),
                 first.front() + static_cast<uint32_t>(i) + 1);
        }
    }
    if (options.capEnd) {
        const uint32_t tip = tipVertex(rings.back(), options.endTipGiven, options.endTip);
        for (int i = 0; i < around; ++i) {
            // The end cap faces the opposite way from the start cap, so its two rim vertices are
            // swapped.
            face(tip, first.back() + static_cast<uint32_t>(i) + 1,
                 first.back() + static_cast<uint32_t>(i));
        }
    }
    // Must come after the last face, since the normals are summed from the part's faces.
    mesh.SmoothPartNormals();
}

} // namespace tools::creatures
