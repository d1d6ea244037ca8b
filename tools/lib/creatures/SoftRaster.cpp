/*
 * Draws a mesh into a picture on the CPU with an orthographic camera and a depth buffer.
 * RenderCreature builds camera axes from the view, fits the chosen extents into an enlarged sample
 * grid, rasterises each front-facing triangle with colour looked up through Texel, then averages
 * blocks of samples down to the requested size. Nothing is kept between calls. The view functions
 * at the end set only the camera's directions and leave the rest of RasterView at its defaults.
 */
#include "lib/creatures/SoftRaster.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tools::creatures {

namespace {

struct Sample {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// Bilinear lookup; alpha is ignored. The half-texel shift puts texel centres at whole numbers:
// with width 4, u = 0.5 gives x = 1.5, an equal mix of texels 1 and 2. An image without pixels
// yields light grey, so a mesh can be drawn without an atlas.
Sample Texel(const ArgbImage& image, float u, float v) {
    if (image.width == 0 || image.height == 0) {
        return {0.8f, 0.8f, 0.8f};
    }
    const float x = u * static_cast<float>(image.width) - 0.5f;
    const float y = v * static_cast<float>(image.height) - 0.5f;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    Sample out;
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            // Neighbours outside the image repeat the edge texel instead of wrapping: u = 0 gives
            // x0 = -1, and both columns clamp to 0.
            const int cx = std::clamp(x0 + dx, 0, static_cast<int>(image.width) - 1);
            const int cy = std::clamp(y0 + dy, 0, static_cast<int>(image.height) - 1);
            const uint32_t p = image.At(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
            const float w = (dx ? fx : 1.0f - fx) * (dy ? fy : 1.0f - fy);
            out.r += w * static_cast<float>((p >> 16) & 0xFF) / 255.0f;
            out.g += w * static_cast<float>((p >> 8) & 0xFF) / 255.0f;
            out.b += w * static_cast<float>(p & 0xFF) / 255.0f;
        }
    }
    return out;
}

// Mixes channel by channel and forces full alpha. t has to stay within 0..1, or a channel could
// leave its eight bits and spill into its neighbours. Channels 11 and 4 at t = 0.5 give 7.5,
// rounded to 8.
uint32_t Blend(uint32_t a, uint32_t b, float t) {
    auto channel = [&](int shift) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        return static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

} // namespace

ArgbImage RenderCreature(const CreatureMesh& mesh, const ArgbImage& atlas, const RasterView& view,
                         uint32_t width, uint32_t height) {
    const int ss = std::max(1, view.supersample);
    const uint32_t w = width * static_cast<uint32_t>(ss);
    const uint32_t h = height * static_cast<uint32_t>(ss);
    Vector3 forward = view.forward;
    forward.Normalize();
    // Removes the part of up that lies along forward, so a tilted camera still gets perpendicular
    // axes. The view's up must not be parallel to forward, as nothing would be left to normalize.
    Vector3 up = view.up - forward * Dot(view.up, forward);
    up.Normalize();
    const Vector3 right = Cross(up, forward);
    auto drawn = [&](uint32_t face) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        return mesh.materials[mesh.faceMaterials[face]].texture.rfind("0000-", 0) != 0;
    };
    // Fit the box (or the drawn vertices) into the picture, keeping the proportions.
    float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX;
    auto extend = [&](const Vector3& p) {
        const float x = Dot(p, right);
        const float y = Dot(p, up);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    // useBox alone decides where the extents come from. A fixed box gives several meshes the same
    // scale and centre.
    if (view.useBox) {
        for (int corner = 0; corner < 8; ++corner) {
            // The corner's three bits pick min or max per axis: corner 5 is max x, min y, max z.
            extend({(corner & 1) ? view.boxMax.x : view.boxMin.x,
                    (corner & 2) ? view.boxMax.y : view.boxMin.y,
                    (corner & 4) ? view.boxMax.z : view.boxMin.z});
        }
    } else {
        for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
            if (drawn(f)) {
                for (uint32_t corner : mesh.faces[f]) {
                    extend(mesh.vertices[corner].position);
                }
            }
        }
    }
    const float usableW = static_cast<float>(w) * (1.0f - 2.0f * view.margin);
    const float usableH = static_cast<float>(h) * (1.0f - 2.0f * view.margin);
    // The smaller ratio wins, so both directions fit. With w = 300 and a margin of 0.06, 264
    // samples are usable, and a model 10 units wide gets at most 26.4 samples per unit. The floor
    // of 1e-6 avoids dividing by zero for flat extents, and keeps the scale finite when no face
    // was drawn and the extents are still inverted.
    const float scale =
        std::min(usableW / std::max(maxX - minX, 1e-6f), usableH / std::max(maxY - minY, 1e-6f));
    const float cx = 0.5f * (minX + maxX);
    const float cy = 0.5f * (minY + maxY);

    std::vector<uint32_t> colour(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t c = Blend(view.background, view.backgroundBottom,
                                 static_cast<float>(y) / static_cast<float>(h));
        std::fill(colour.begin() + static_cast<ptrdiff_t>(y) * w,
                  colour.begin() + static_cast<ptrdiff_t>(y + 1) * w, c);
    }
    std::vector<float> depth(static_cast<size_t>(w) * h, FLT_MAX);
    Vector3 light{-0.3f, 1.0f, 0.4f};
    light.Normalize();

    struct Projected {
        float x, y, z;
    };
    std::vector<Projected> screen(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vector3& p = mesh.vertices[i].position;
        // Picture rows grow downwards, hence the flipped up axis. z is the distance along forward,
        // so smaller means nearer.
        screen[i] = {(Dot(p, right) - cx) * scale + 0.5f * static_cast<float>(w),
                     0.5f * static_cast<float>(h) - (Dot(p, up) - cy) * scale, Dot(p, forward)};
    }
    for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
        if (!drawn(f)) {
            continue;
        }
        const auto& face = mesh.faces[f];
        const Vector3& pa = mesh.vertices[face[0]].position;
        const Vector3 faceNormal =
            Cross(mesh.vertices[face[1]].position - pa, mesh.vertices[face[2]].position - pa);
        if (Dot(faceNormal, forward) >= 0.0f) {
            continue; // facing away
        }
        const Projected& a = screen[face[0]];
        const Projected& b = screen[face[1]];
        const Projected& c = screen[face[2]];
        // Twice the signed area on screen. Dividing the weights by it, sign included, makes them
        // positive inside the triangle for either screen winding.
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) < 1e-9f) {
            continue;
        }
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(static_cast<int>(w) - 1,
                                static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(static_cast<int>(h) - 1,
                                static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                const float wc = 1.0f - wa - wb;
                // A sample exactly on an edge counts as inside, so neighbouring triangles leave no
                // gap; the depth test then keeps the first one drawn on a tie.
                if (wa < 0.0f || wb < 0.0f || wc < 0.0f) {
                    continue;
                }
                const float z = wa * a.z + wb * b.z + wc * c.z;
                const size_t index = static_cast<size_t>(y) * w + static_cast<size_t>(x);
                if (z >= depth[index]) {
                    continue;
                }
                depth[index] = z;
                const MeshVertex& va = mesh.vertices[face[0]];
                const MeshVertex& vb = mesh.vertices[face[1]];
                const MeshVertex& vc = mesh.vertices[face[2]];
                // Plain linear weights are enough for normals and texture coordinates because the
                // projection has no perspective.
                Vector3 n = va.normal * wa + vb.normal * wb + vc.normal * wc;
                n.Normalize();
                const Sample t = Texel(atlas, wa * va.u + wb * vb.u + wc * vc.u,
                                       wa * va.v + wb * vb.v + wc * vc.v);
                const float diffuse = std::max(0.0f, Dot(n, light));
                // Ambient plus diffuse reaches 1.10 when facing the light, so the channels are
                // clamped below. The light is fixed in model space and does not turn with the
                // camera.
                const float lit = 0.38f + 0.72f * diffuse;
                auto channel = [&](float value) {
                    return static_cast<uint32_t>(
                        std::lround(std::clamp(value * lit, 0.0f, 1.0f) * 255.0f));
                };
                colour[index] =
                    0xFF000000u | (channel(t.r) << 16) | (channel(t.g) << 8) | channel(t.b);
            }
        }
    }
    ArgbImage out(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t r = 0, g = 0, b = 0;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    const uint32_t p = colour[(static_cast<size_t>(y) * ss + sy) * w + x * ss + sx];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            // Each picture pixel is the mean of its ss by ss samples, 9 at the default, with
            // fractions dropped. This smooths the outlines against the background.
            const uint32_t n = static_cast<uint32_t>(ss * ss);
            out.At(x, y) = 0xFF000000u | ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
    return out;
}

RasterView SideView() {
    RasterView view;
    // Looking at the right flank: the head (+z) to the right of the picture.
    view.forward = {-1.0f, 0.0f, 0.0f};
    view.up = {0.0f, 1.0f, 0.0f};
    return view;
}

RasterView TopView() {
    RasterView view;
    // Looking down: the head to the right, the left flank at the top.
    view.forward = {0.0f, -1.0f, 0.0f};
    view.up = {-1.0f, 0.0f, 0.0f};
    return view;
}

// The camera looks from the front, above and the +x side; the head (+z) points to the right and
// towards the viewer.
RasterView ThreeQuarterView() {
    RasterView view;
    view.forward = {-0.75f, -0.3f, -0.6f};
    view.up = {0.0f, 1.0f, 0.0f};
    return view;
}

} // namespace tools::creatures
