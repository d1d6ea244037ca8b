#include "lib/creatures/SkinPainter.h"

#include "lib/creatures/AtlasLayout.h"
#include "lib/creatures/BodySurface.h"
#include "lib/creatures/Procedural.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tools::creatures {

namespace {

constexpr float kPi = 3.14159265f;

// Where a texel of the trunk lies: t along the body, the turn from the belly seam (0..1), the
// plan coordinates (x, y over L), the outward normal and how high on the section it sits (-1 at
// the belly, +1 on the back).
struct SkinPoint {
    float t = 0.0f;
    float turn = 0.0f;
    Vector3 p;
    Vector3 n;
    float height = 0.0f;
};

struct Painter {
    const KindPlan& plan;
    BodySurface surface;

    explicit Painter(const KindPlan& kind) : plan(kind), surface(kind.body, kind.length) {}

    mutable float rowT_ = -1.0f;
    mutable Ring row_;
    mutable Ring rowBefore_;
    mutable Ring rowAfter_;

    // The trunk's point of a texel, from the rings at its row (kept while the row lasts).
    SkinPoint At(float t, float turn) const {
        if (t != rowT_) {
            rowT_ = t;
            const float dt = 0.002f;
            row_ = surface.RingAt(t);
            rowBefore_ = surface.RingAt(std::clamp(t - dt, 0.0f, plan.body.end));
            rowAfter_ = surface.RingAt(std::clamp(t + dt, 0.0f, plan.body.end));
        }
        SkinPoint s;
        s.t = t;
        s.turn = turn;
        const float angle = -kPi * 0.5f + 2.0f * kPi * turn;
        const Vector3 p = row_.Point(angle);
        s.p = p * (1.0f / plan.length);
        const float da = 0.01f;
        Vector3 n = Cross(rowAfter_.Point(angle) - rowBefore_.Point(angle),
                          row_.Point(angle + da) - row_.Point(angle - da));
        if (n.LengthSquared() < 1e-12f) {
            n = {0.0f, 0.0f, t < plan.body.end * 0.5f ? 1.0f : -1.0f};
        }
        n.Normalize();
        s.n = n;
        const float dy = (p.y - row_.centre.y) / std::max(row_.halfUp, row_.halfDown);
        s.height = std::clamp(0.65f * s.n.y + 0.35f * dy, -1.0f, 1.0f);
        return s;
    }

    Rgb CounterShade(const SkinPoint& s) const {
        const SkinPlan& skin = plan.skin;
        Rgb colour = FromHex(skin.flank);
        const float back =
            SmoothStep(skin.border - skin.softness, skin.border + skin.softness, s.height);
        const float belly = 1.0f - SmoothStep(skin.bellyBorder - skin.softness,
                                              skin.bellyBorder + skin.softness, s.height);
        colour = Mix(colour, FromHex(skin.back), back);
        return Mix(colour, FromHex(skin.belly), belly);
    }

    float Spots(const SkinPoint& s, float density, float radius, uint32_t seed) const {
        const int around = static_cast<int>(density * 0.7f);
        float value = 0.0f;
        const float d =
            CellDistance(s.turn * static_cast<float>(around), s.t * density, around, seed, &value);
        return (1.0f - SmoothStep(radius * 0.6f, radius, d)) * (value > 0.35f ? 1.0f : 0.0f);
    }

    Rgb Pattern(const SkinPoint& s, Rgb colour) const {
        const SkinPlan& skin = plan.skin;
        const Rgb accent = FromHex(skin.accent);
        const Rgb accent2 = FromHex(skin.accent2);
        const float side = std::fabs(s.p.x);
        const float eyeT = plan.eye.t;
        switch (skin.pattern) {
        case Pattern::kPlain:
            return colour;
        case Pattern::kSpots: {
            // Pale spots on the dark back and dark spots on the pale belly.
            const float spots = Spots(s, 60.0f, 0.28f, skin.seed) * SmoothStep(0.1f, 0.3f, s.t);
            const Rgb spot = s.height > -0.1f ? accent : accent2;
            return Mix(colour, spot, spots * 0.85f);
        }
        case Pattern::kOrca: {
            const float belly = (1.0f - SmoothStep(-0.35f, -0.2f, s.height)) *
                                (1.0f - SmoothStep(0.6f, 0.7f, s.t)) *
                                SmoothStep(0.03f, 0.08f, s.t);
            // The white rises up the flank behind the dorsal fin.
            const float flank =
                (1.0f - SmoothStep(0.05f, 0.2f, s.height)) * SmoothStep(0.5f, 0.56f, s.t) *
                (1.0f - SmoothStep(0.66f, 0.72f, s.t)) * SmoothStep(0.02f, 0.05f, side);
            const float du = (s.t - (eyeT + 0.055f)) / 0.05f;
            const float dv = (s.p.y - (plan.eye.height + 0.035f)) / 0.02f;
            const float eyePatch = 1.0f - SmoothStep(0.8f, 1.0f, std::hypot(du, dv));
            // A soft grey saddle behind the dorsal fin, an ellipse over the back.
            const float saddleU = (s.t - 0.55f) / 0.06f;
            const float saddleV = (1.0f - s.height) / 0.35f;
            const float saddle = 1.0f - SmoothStep(0.5f, 1.0f, std::hypot(saddleU, saddleV));
            colour = Mix(colour, accent2, saddle * 0.55f);
            return Mix(colour, accent, std::max({belly, flank, eyePatch * (side > 0.01f)}));
        }
        case Pattern::kSaddle: {
            const float saddle =
                1.0f -
                SmoothStep(0.5f, 1.0f, std::hypot((s.t - 0.5f) / 0.08f, (1.0f - s.height) / 0.4f));
            const float chest = (1.0f - SmoothStep(0.5f, 1.0f, std::fabs((s.t - 0.28f) / 0.1f))) *
                                (1.0f - SmoothStep(-0.8f, -0.6f, s.height)) *
                                (1.0f - SmoothStep(0.01f, 0.03f, side));
            return Mix(Mix(colour, accent, saddle * 0.7f), accent2, chest * 0.8f);
        }
        case Pattern::kHourglass: {
            // A tan patch ahead of the dorsal fin and a grey one behind it, meeting below it.
            const float band =
                SmoothStep(-0.45f, -0.3f, s.height) *
                (1.0f - SmoothStep(0.25f, 0.4f, s.height + 0.25f * std::fabs(s.t - 0.5f)));
            const float front =
                band * SmoothStep(0.12f, 0.17f, s.t) * (1.0f - SmoothStep(0.45f, 0.5f, s.t));
            const float rear =
                band * SmoothStep(0.5f, 0.55f, s.t) * (1.0f - SmoothStep(0.8f, 0.86f, s.t));
            return Mix(Mix(colour, accent, front * 0.9f), accent2, rear * 0.8f);
        }
        case Pattern::kWavyBars: {
            const float wave =
                std::sin(2.0f * kPi * (s.t * 16.0f + 0.35f * std::sin(s.turn * 40.0f)));
            const float bars = SmoothStep(0.2f, 0.5f, wave) * SmoothStep(0.05f, 0.35f, s.height) *
                               SmoothStep(0.15f, 0.22f, s.t) *
                               (1.0f - SmoothStep(0.8f, 0.88f, s.t));
            return Mix(colour, accent, bars * 0.85f);
        }
        case Pattern::kLateralLine: {
            const float line = 1.0f - SmoothStep(0.02f, 0.06f, std::fabs(s.height - 0.05f));
            const float dots = Spots(s, 40.0f, 0.22f, skin.seed) *
                               (1.0f - SmoothStep(0.08f, 0.16f, std::fabs(s.height - 0.3f))) *
                               (1.0f - SmoothStep(0.45f, 0.55f, s.t));
            return Mix(Mix(colour, accent, line * 0.5f), accent2, dots);
        }
        case Pattern::kBands: {
            const float wave = std::sin(2.0f * kPi * (s.t * 4.5f + 0.05f * s.height));
            const float bands = SmoothStep(0.35f, 0.55f, wave) * SmoothStep(0.08f, 0.12f, s.t);
            const float edge =
                SmoothStep(0.15f, 0.35f, wave) * (1.0f - SmoothStep(0.45f, 0.6f, wave));
            return Mix(Mix(colour, accent2, edge * 0.8f), accent, bands);
        }
        case Pattern::kEyeBand: {
            const float band = 1.0f - SmoothStep(0.02f, 0.035f, std::fabs(s.t - eyeT));
            const float du = (s.t - 0.72f) / 0.05f;
            const float dv = (s.p.y - 0.12f) / 0.05f;
            const float spot = (1.0f - SmoothStep(0.7f, 1.0f, std::hypot(du, dv))) *
                               SmoothStep(0.02f, 0.04f, side);
            return Mix(colour, accent, std::max(band, spot));
        }
        case Pattern::kMantaShoulders: {
            const float du = (s.t - 0.22f) / 0.08f;
            const float dv = (side - 0.05f) / 0.04f;
            const float patch = (1.0f - SmoothStep(0.6f, 1.0f, std::hypot(du, dv))) *
                                SmoothStep(0.3f, 0.5f, s.height);
            return Mix(colour, accent, patch * 0.8f);
        }
        }
        return colour;
    }

    // A darker line along the gape, from the snout to the mouth's corner.
    Rgb Gape(const SkinPoint& s, Rgb colour) const {
        if (plan.mouth.t1 <= plan.mouth.t0) {
            return colour;
        }
        const float along = 1.0f - SmoothStep(plan.mouth.t1, plan.mouth.t1 + 0.01f, s.t);
        const float line = 1.0f - SmoothStep(0.0015f, 0.004f, std::fabs(s.p.y - plan.mouth.height));
        return Mix(colour, Scale(colour, 0.45f), along * line * SmoothStep(0.005f, 0.01f, s.t));
    }

    Rgb Trunk(float t, float turn) const {
        const SkinPoint s = At(t, turn);
        Rgb colour = Gape(s, Pattern(s, CounterShade(s)));
        const float noise =
            FractalNoise(s.p.x * 40.0f, s.p.y * 40.0f, s.t * 40.0f, plan.skin.seed, 4);
        // Relative, and a little absolute so dark skin varies too.
        const float n = plan.skin.noise * (2.0f * noise - 1.0f);
        colour = Scale(colour, 1.0f + n);
        return {colour.r + 0.2f * n, colour.g + 0.2f * n, colour.b + 0.2f * n};
    }

    Rgb Fin(int slot, float across, float along) const {
        const SkinPlan& skin = plan.skin;
        uint32_t root = skin.fin;
        uint32_t tip = skin.finEdge;
        for (const FinPlan& fin : plan.fins) {
            if (fin.slot == slot) {
                root = fin.colour != 0 ? fin.colour : root;
                tip = fin.tipColour != 0 ? fin.tipColour : tip;
                break;
            }
        }
        const float edge = std::max(SmoothStep(0.55f, 1.0f, along), SmoothStep(0.8f, 1.0f, across));
        Rgb colour = Mix(FromHex(root), FromHex(tip), edge);
        if (skin.scales > 0.0f) {
            // Fin rays: fine lines along the span.
            const float rays = 0.5f + 0.5f * std::cos(2.0f * kPi * across * 9.0f);
            colour = Scale(colour, 1.0f - 0.12f * rays);
        }
        const float noise = FractalNoise(across * 12.0f, along * 12.0f, static_cast<float>(slot),
                                         skin.seed + 5u, 3);
        return Scale(colour, 1.0f + skin.noise * (2.0f * noise - 1.0f));
    }

    // The eye's disc: across and down in [0, 1], looking out of the slot.
    Rgb Eye(float across, float down) const {
        const float r = std::hypot(across - 0.5f, down - 0.5f) * 2.0f;
        const bool fish = plan.skin.scales > 0.0f;
        Rgb colour = FromHex(fish ? 0xC8B070u : 0x2A2018u); // iris
        colour = Mix(colour, FromHex(0x050505u),
                     1.0f - SmoothStep(fish ? 0.45f : 0.3f, fish ? 0.55f : 0.5f, r));
        colour = Mix(colour, FromHex(plan.skin.flank), SmoothStep(0.85f, 1.0f, r));
        // A small light catch up and forward.
        const float c = std::hypot(across - 0.68f, down - 0.32f);
        return Mix(colour, FromHex(0xF4F8FFu), 1.0f - SmoothStep(0.05f, 0.09f, c));
    }
};

// Colours of one texel, one for each image painted at once.
using Texel = std::vector<uint32_t>;

// Calls paint (u, v) for every texel centre of the rect, u and v relative to the rect, and
// writes its colours into the images.
void FillRect(const std::vector<ArgbImage*>& images, const AtlasRect& rect, float pad,
              const std::function<void(float, float, Texel&)>& paint) {
    const ArgbImage& shape = *images[0];
    const float w = static_cast<float>(shape.width);
    const float h = static_cast<float>(shape.height);
    const int x0 = std::max(0, static_cast<int>(std::floor((rect.u0 - pad) * w)));
    const int x1 =
        std::min(static_cast<int>(shape.width), static_cast<int>(std::ceil((rect.u1 + pad) * w)));
    const int y0 = std::max(0, static_cast<int>(std::floor((rect.v0 - pad) * h)));
    const int y1 =
        std::min(static_cast<int>(shape.height), static_cast<int>(std::ceil((rect.v1 + pad) * h)));
    Texel texel(images.size(), 0u);
    for (int y = y0; y < y1; ++y) {
        const float v = std::clamp(
            ((static_cast<float>(y) + 0.5f) / h - rect.v0) / (rect.v1 - rect.v0), 0.0f, 1.0f);
        for (int x = x0; x < x1; ++x) {
            const float u = std::clamp(
                ((static_cast<float>(x) + 0.5f) / w - rect.u0) / (rect.u1 - rect.u0), 0.0f, 1.0f);
            paint(u, v, texel);
            for (size_t i = 0; i < images.size(); ++i) {
                images[i]->At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = texel[i];
            }
        }
    }
}

// The regions of the layout, each painted a little beyond its edges so filtering finds colour.
struct Layout {
    std::function<void(float t, float turn, Texel&)> trunk;
    std::function<void(int slot, float across, float along, Texel&)> fin;
    std::function<void(float across, float down, Texel&)> eye;
};

void PaintLayout(const std::vector<ArgbImage*>& images, const KindPlan& plan,
                 const Layout& layout) {
    const float pad = 1.5f / kAtlasSize;
    FillRect(images, BodyRect(), pad,
             [&](float u, float v, Texel& out) { layout.trunk(v * plan.body.end, u, out); });
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const AtlasRect rect = SlotRect(slot);
        if (slot == kEyeSlot) {
            const float side = (rect.v1 - rect.v0);
            const AtlasRect disc = {rect.u0, rect.v0, rect.u0 + side, rect.v1};
            FillRect(images, rect, pad,
                     [&](float, float, Texel& out) { layout.eye(0.0f, 0.0f, out); });
            FillRect(images, disc, pad, layout.eye);
        } else {
            FillRect(images, rect, pad,
                     [&](float u, float v, Texel& out) { layout.fin(slot, u, v, out); });
        }
    }
}

// A layout of one image from three colour functions.
Layout Single(std::function<uint32_t(float, float)> trunk,
              std::function<uint32_t(int, float, float)> fin,
              std::function<uint32_t(float, float)> eye) {
    Layout layout;
    layout.trunk = [trunk](float t, float turn, Texel& out) { out[0] = trunk(t, turn); };
    layout.fin = [fin](int slot, float across, float along, Texel& out) {
        out[0] = fin(slot, across, along);
    };
    layout.eye = [eye](float across, float down, Texel& out) { out[0] = eye(across, down); };
    return layout;
}

// Tangent-space normal from a height field's slopes.
uint32_t EncodeNormal(float dhdu, float dhdv) {
    Vector3 n{-dhdu, -dhdv, 1.0f};
    n.Normalize();
    return ToArgb({0.5f + 0.5f * n.x, 0.5f + 0.5f * n.y, 0.5f + 0.5f * n.z});
}

} // namespace

bool NeedsLightMaps(const KindPlan& plan) {
    return plan.material == MaterialPath::kLightmap ||
           plan.material == MaterialPath::kQuadLightmap ||
           plan.material == MaterialPath::kMultiTexture;
}

ArgbImage PaintAtlas(const KindPlan& plan) {
    const Painter painter(plan);
    ArgbImage image(kAtlasSize, kAtlasSize, 0xFF000000u);
    PaintLayout(
        {&image}, plan,
        Single([&](float t, float turn) { return ToArgb(painter.Trunk(t, turn)); },
               [&](int slot, float across, float along) {
                   return ToArgb(painter.Fin(slot, across, along));
               },
               [&](float across, float down) { return ToArgb(painter.Eye(across, down)); }));
    return image;
}

ArgbImage PaintNormalMap(const KindPlan& plan) {
    const float scales = plan.skin.scales;
    const uint32_t seed = plan.skin.seed + 101u;
    // Fish: rows of overlapping round scales; cetaceans: long faint creases of the skin.
    auto height = [&](float t, float turn) {
        if (scales > 0.0f) {
            const float rows = 70.0f;
            const float column = turn * rows * 0.8f;
            const float row =
                t * rows + (static_cast<int>(std::floor(column)) % 2 == 0 ? 0.0f : 0.5f);
            const float fu = column - std::floor(column) - 0.5f;
            const float fv = row - std::floor(row);
            return scales * std::sqrt(std::max(0.0f, 1.0f - fu * fu * 3.0f)) * fv;
        }
        return 0.4f * FractalNoise(turn * 6.0f, t * 60.0f, 0.0f, seed, 3);
    };
    ArgbImage image(kAtlasSize, kAtlasSize, 0xFF8080FFu);
    const float du = 1.0f / (kBodyUEnd * kAtlasSize);
    const float dv = 1.0f / kAtlasSize;
    PaintLayout(
        {&image}, plan,
        Single(
            [&](float t, float turn) {
                const float end = plan.body.end;
                const float hu = (height(t, turn + du) - height(t, turn - du)) * 0.5f;
                const float hv = (height(t + dv * end, turn) - height(t - dv * end, turn)) * 0.5f;
                return EncodeNormal(hu * 4.0f, hv * 4.0f);
            },
            [&](int, float across, float) {
                // Fin rays as gentle ridges.
                return scales > 0.0f
                           ? EncodeNormal(0.25f * std::sin(2.0f * kPi * across * 9.0f), 0.0f)
                           : EncodeNormal(0.0f, 0.0f);
            },
            [&](float, float) { return EncodeNormal(0.0f, 0.0f); }));
    return image;
}

std::vector<ArgbImage> PaintLightMaps(const KindPlan& plan) {
    if (!NeedsLightMaps(plan)) {
        return {};
    }
    const Painter painter(plan);
    // The maps are painted as markings that glow on the creature's own skin, each covering a
    // small part of it, so the creature stays recognisable at every pulse. Maps 1 and 3 scroll
    // along the body (v wraps over the trunk), so their patterns repeat a whole number of times
    // along it.
    const float end = plan.body.end;
    std::vector<std::function<Rgb(const SkinPoint&)>> maps = {
        // A row of small round lights along each flank's midline.
        [end](const SkinPoint& s) {
            const float dots = 20.0f;
            const float cell = s.t / end * dots;
            const float along = (cell - std::floor(cell) - 0.5f) / 0.22f;
            const float across = s.height / 0.09f;
            const float dot = 1.0f - SmoothStep(0.55f, 1.0f, std::hypot(along, across));
            return Scale(FromHex(0xA8F0FFu), dot * 0.9f);
        },
        // A fine line along the lower flank, from behind the head to the tail stock.
        [end](const SkinPoint& s) {
            const float along = s.t / end;
            const float reach =
                SmoothStep(0.12f, 0.2f, along) * (1.0f - SmoothStep(0.72f, 0.82f, along));
            const float line = 1.0f - SmoothStep(0.025f, 0.06f, std::fabs(s.height + 0.35f));
            return Scale(FromHex(0xFFE8C0u), line * reach * 0.6f);
        },
        // Narrow stripes across the back.
        [end](const SkinPoint& s) {
            const float stripes = 8.0f;
            const float phase = s.t / end * stripes;
            const float stripe =
                1.0f - SmoothStep(0.03f, 0.07f, std::fabs(phase - std::floor(phase) - 0.5f));
            return Scale(FromHex(0x9AD8FFu), stripe * SmoothStep(0.3f, 0.5f, s.height) * 0.55f);
        },
    };
    // The trunk's points are found once and every map painted from them.
    std::vector<ArgbImage> images(maps.size(), ArgbImage(kAtlasSize, kAtlasSize, 0xFF000000u));
    std::vector<ArgbImage*> targets;
    for (ArgbImage& image : images) {
        targets.push_back(&image);
    }
    Layout layout;
    layout.trunk = [&](float t, float turn, Texel& out) {
        const SkinPoint point = painter.At(t, turn);
        for (size_t i = 0; i < maps.size(); ++i) {
            out[i] = ToArgb(maps[i](point));
        }
    };
    // Fins and eyes stay dark: a scrolled map samples the fin slots out of step with the fins.
    layout.fin = [](int, float, float, Texel& out) {
        std::fill(out.begin(), out.end(), 0xFF000000u);
    };
    layout.eye = [](float, float, Texel& out) { std::fill(out.begin(), out.end(), 0xFF000000u); };
    PaintLayout(targets, plan, layout);
    return images;
}

} // namespace tools::creatures
