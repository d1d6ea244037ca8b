#pragma once

#include "lib/creatures/Curve.h"
#include "services/math/Vector3.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The description of one generated creature kind: body, fins, eyes, skin, skeleton, motions and
// attributes. Lengths are fractions of the body length L and positions are written (x, y, t): x
// to the right, y up, and t along the body from the snout (0) to the tail's end (1); the model
// itself lies along z with the snout at z = L / 2 and the tail's end at z = -L / 2.
namespace tools::creatures {

// The lofted trunk: super-ellipse sections whose half-width and half-heights (above and below
// the centre line) follow curves of t.
struct BodyPlan {
    float end = 1.0f;         // t where the trunk ends (inside the tail fin)
    Curve halfWidth;          // fraction of L
    Curve upper;              // half-height above the centre line
    Curve lower;              // half-height below it
    Curve centre;             // height of the centre line
    Curve exponent{2.0f};     // 2 an ellipse, more a boxier section
    float snoutRound = 0.03f; // t over which the snout is rounded off
    float tailRound = 0.02f;
    int stations = 40;
    int around = 20;
};

// A fin: a thin loft along its span whose sections are lenses between the leading and the
// trailing edge, rooted a little inside the body.
struct FinPlan {
    std::string name;
    std::string group; // the deformer's vertex group ("do", "ta", "pel" ...), or none
    Vector3 root;      // (x, y, t) of the root's leading edge
    Vector3 spanAxis;  // model-space direction of the span
    Vector3 chordAxis{0.0f, 0.0f, -1.0f}; // leading to trailing edge (not along the span)
    float span = 0.1f;
    Curve leading{0.0f};     // offset of the leading edge along the chord axis, over span 0..1
    Curve trailing{0.1f};    // offset of the trailing edge
    Curve lift{0.0f};        // offset along the fin's normal (a curl), over span 0..1
    float thickness = 0.06f; // half thickness as a fraction of the chord
    float rootDepth = 0.15f; // span fraction reaching into the body
    // A mirrored twin on the left (x negated), with its own name and group.
    std::string mirrorName;
    std::string mirrorGroup;
    int slot = 0;           // texture slot in the fin column of the atlas
    uint32_t colour = 0;    // 0xRRGGBB at the root; 0 takes the skin's fin colour
    uint32_t tipColour = 0; // at the edge; 0 takes the skin's fin edge colour
    int spanStations = 10;
    int around = 10;
};

struct EyePlan {
    float t = 0.1f;
    float height = 0.0f; // y of the eye's centre, fraction of L
    float radius = 0.01f;
    float sink = 0.45f; // share of the radius below the skin
};

// The mouth: the trunk's faces between t0 and t1 around the height become the "mo1" group.
struct MouthPlan {
    float t0 = 0.0f;
    float t1 = 0.05f;
    float height = 0.0f;
    float band = 0.01f;
};

enum class Pattern {
    kPlain,
    kSpots,          // light spots scattered over the flanks and back
    kOrca,           // white belly, eye patch and saddle on black
    kSaddle,         // a pale saddle behind the dorsal fin and a pale chest blaze
    kHourglass,      // a tan patch ahead and a grey one behind, crossing below the dorsal fin
    kWavyBars,       // dark wavy bars across the back
    kLateralLine,    // a faint stripe along the flank with a row of dots
    kBands,          // bold vertical bands
    kEyeBand,        // a dark band through the eye and a spot near the tail
    kMantaShoulders, // pale shoulder patches on a dark back
};

struct SkinPlan {
    uint32_t back = 0;  // 0xRRGGBB where the skin faces up
    uint32_t flank = 0; // on the sides
    uint32_t belly = 0; // where it faces down
    uint32_t fin = 0;   // base colour of the fins
    uint32_t finEdge = 0;
    uint32_t accent = 0; // the pattern's colour
    uint32_t accent2 = 0;
    Pattern pattern = Pattern::kPlain;
    float border = 0.2f; // height on the section of the back/flank border (-1 belly, 1 back)
    float bellyBorder = -0.35f;
    float softness = 0.25f;
    float noise = 0.06f; // value noise added so no area is flat
    float scales = 0.0f; // strength of fish scales in the normal map (0: skin creases)
    uint32_t seed = 1;
};

// A frame of the spine chain: S01 at the snout, side frames after their spine frame.
struct FramePlan {
    std::string name;
    float t = 0.0f;
};

// How the body bends when it swims: cetaceans beat up and down, fish sideways.
enum class Beat { kVertical, kSideways, kNone };

enum class MaterialPath { kBasic, kLayered, kLightmap, kQuadLightmap, kMultiTexture };

// The material paths whose attribute flags the generated kinds carry; a kind whose path is not in
// the set has its material flags clear, so it draws with the basic material.
class MaterialPathSet {
public:
    constexpr MaterialPathSet() = default;
    constexpr MaterialPathSet(std::initializer_list<MaterialPath> paths) {
        for (MaterialPath path : paths) {
            bits_ |= Bit(path);
        }
    }
    static constexpr MaterialPathSet All() {
        return {MaterialPath::kLayered, MaterialPath::kLightmap, MaterialPath::kQuadLightmap,
                MaterialPath::kMultiTexture};
    }
    constexpr bool Contains(MaterialPath path) const { return (bits_ & Bit(path)) != 0; }

private:
    static constexpr uint32_t Bit(MaterialPath path) { return 1u << static_cast<uint32_t>(path); }

    uint32_t bits_ = 0;
};

struct AttributePlan {
    float schoolPower = 1.0f;    // 0
    float normalSpeed = 0.5f;    // 4, body lengths a second
    float maxSpeed = 3.0f;       // 8
    float waveSize = 0.2f;       // 12
    float beatRate = 1.0f;       // 16
    float elasticity = 10.0f;    // 20
    float lightValue = 0.0f;     // 32
    float pulseHigh = 0.0f;      // 36
    float pulseLow = 0.0f;       // 40
    float pulseFrequency = 0.0f; // 44
    float shiftRate = 0.0f;      // 52
    float drag = 0.15f;          // 64
    uint32_t schoolSize = 1;     // 68
    float schooling = 0.0f;      // 72
    float verticalLimit = 0.6f;  // 88
    float turnAgility = 0.5f;    // 112
    float rank = 0.0f;           // 116
    float neverPrey = 0.0f;      // 124
    float beatGain = 1.0f;       // 136
    bool collision = false;      // 140
    // Pectoral fins flap with hinge controls at this rate (swings a second) and angle.
    float finRate = 0.4f;
    float finAngle = 0.35f;
    int hingeAxis = 2; // 2: about the body's length (flippers), 1: about the vertical (fish)
    // The fins rest in their modelled pose and rise by finAngle once a beat (a manta's wings,
    // spread level as it glides), instead of resting turned by finAngle.
    bool finsRestLevel = false;
    // The tail fin's own wave as a fraction of L: cetaceans flex their flukes up and down
    // (tailFlex), fish their caudal fin sideways (sideFlex); 0 leaves the default, whose wave is
    // only half the fin's thickness.
    float tailFlex = 0.0f;
    float sideFlex = 0.0f;
    bool stiffDorsal = false; // a dorsal fin that never waves (cetaceans)
};

// Everything about one kind.
struct KindPlan {
    std::string stem;      // "KV10001": package, entries and textures are named after it
    std::string folder;    // "Fish" or "fish\\event" or "media"
    std::string title;     // display name (catalogue kinds)
    float length = 100.0f; // L, model units
    BodyPlan body;
    std::vector<FinPlan> fins;
    EyePlan eye;
    MouthPlan mouth;
    SkinPlan skin;
    std::vector<FramePlan> frames; // empty: an unskinned mesh (the loader makes a skeleton)
    Beat beat = Beat::kSideways;
    MaterialPath material = MaterialPath::kBasic;
    AttributePlan attributes;
    bool groupSets = false;  // the 23 sets A..W of a group creature
    bool idleSet = false;    // only an idle set "A" (a plain mover)
    bool catalogued = false; // thumbnail, framed picture and name beside the package
};

} // namespace tools::creatures
