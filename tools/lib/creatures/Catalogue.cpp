/*
 * Builds the table of creature kinds as plain data: one function per kind fills a KindPlan with
 * its identity, swimming values, trunk curves, fins, eye, mouth and skin. Each starts from
 * GroupCreature or AmbientFish, which write a whole set of shared values, and then overrides some
 * of them, so the shared call has to come first. Fin builders return a FinPlan that the kind may
 * still alter before pushing it. Lengths are fractions of the body length, and positions along the
 * body are t, 0 at the snout. CreatureKinds collects the plans, and FindKind looks one up by its
 * stem.
 */
#include "lib/creatures/Catalogue.h"

#include <string>

namespace tools::creatures {

namespace {

// Takes three quarters of each channel separately, so no channel borrows from its neighbour.
// Division rounds down: 0x46525E becomes 0x343D46, since 70, 82 and 94 give 52, 61 and 70. Bits
// above the low 24 are dropped.
uint32_t Darker(uint32_t rgb) {
    const uint32_t r = ((rgb >> 16) & 0xFF) * 3 / 4;
    const uint32_t g = ((rgb >> 8) & 0xFF) * 3 / 4;
    const uint32_t b = (rgb & 0xFF) * 3 / 4;
    return (r << 16) | (g << 8) | b;
}

// The chain of a cetacean: eight spine frames, side frames between them, closer toward the
// flukes; S08 at the flukes' trailing edge.
std::vector<FramePlan> CetaceanFrames(float tail) {
    // The gaps shrink from 0.1 at the head to 0.04 or 0.045 near the end, which puts more joints
    // where the flukes bend. The tail value has to stay above 0.95, or S08 would come before S07A.
    return {{"S01", 0.0f},   {"S01A", 0.1f},   {"S02", 0.2f},   {"S02A", 0.3f},  {"S03", 0.4f},
            {"S03A", 0.48f}, {"S04", 0.56f},   {"S04A", 0.63f}, {"S05", 0.7f},   {"S05A", 0.76f},
            {"S06", 0.82f},  {"S06A", 0.865f}, {"S07", 0.91f},  {"S07A", 0.95f}, {"S08", tail}};
}

// A fish's chain: seven spine frames, the last at the caudal fin's trailing edge.
std::vector<FramePlan> FishFrames(float tail) {
    // The tail value has to stay above 0.88 to keep the chain in order from the snout back.
    return {{"S01", 0.0f},   {"S01A", 0.12f}, {"S02", 0.24f},  {"S02A", 0.34f}, {"S03", 0.44f},
            {"S03A", 0.52f}, {"S04", 0.6f},   {"S04A", 0.66f}, {"S05", 0.72f},  {"S05A", 0.77f},
            {"S06", 0.82f},  {"S06A", 0.88f}, {"S07", tail}};
}

// Horizontal flukes, both halves in the tail group.
FinPlan Flukes(float rootT, float span, float chord, int slot) {
    FinPlan fin;
    fin.name = "fluke right";
    fin.group = "ta";
    // The third component of a root is t, growing toward the tail, while the third component of an
    // axis is a model z, growing toward the snout. A fin that leans back therefore has a larger t
    // but a negative axis z.
    fin.root = {0.0f, 0.004f, rootT};
    fin.spanAxis = {1.0f, 0.0f, 0.0f};
    fin.span = span;
    // The two edges are offsets along the chord at fractions of the span. The leading numbers are
    // drawn for a chord of 0.125 and scaled from there, so the shape holds at other sizes: with a
    // chord of 0.12 the tip runs from 0.096 to 0.1008, again four hundredths of the chord. A root
    // at 0.87 with a chord of 0.125 ends at 0.995, the tail position given to CetaceanFrames.
    fin.leading = Curve({{0.0f, 0.0f},
                         {0.3f, 0.012f * chord / 0.125f},
                         {0.6f, 0.04f * chord / 0.125f},
                         {0.85f, 0.072f * chord / 0.125f},
                         {1.0f, 0.1f * chord / 0.125f}});
    fin.trailing = Curve({{0.0f, chord},
                          {0.12f, 0.88f * chord},
                          {0.45f, 0.8f * chord},
                          {0.8f, 0.8f * chord},
                          {1.0f, 0.84f * chord}});
    fin.thickness = 0.09f;
    fin.rootDepth = 0.06f;
    fin.mirrorName = "fluke left";
    // Both halves share one group, so WriteAttributeText finds one box around the pair and flexes
    // them together. Separate groups would leave one half without the wave.
    fin.mirrorGroup = "ta";
    fin.slot = slot;
    fin.spanStations = 10;
    fin.around = 10;
    return fin;
}

// A pair of flippers or pectoral fins: the right one ("per") and its mirrored twin ("pel").
FinPlan Pectorals(const Vector3& root, const Vector3& axis, float span, float chord, int slot) {
    FinPlan fin;
    fin.name = "pectoral right";
    fin.group = "per";
    fin.root = root;
    fin.spanAxis = axis;
    fin.span = span;
    // The tip keeps a tenth of the chord: with a chord of 0.05 it runs from 0.0475 to 0.0525,
    // swept back almost a full chord from the root. Halfway out the fin is still nine tenths of
    // the chord wide.
    fin.leading = Curve({{0.0f, 0.0f}, {0.5f, 0.25f * chord}, {1.0f, 0.95f * chord}});
    fin.trailing = Curve({{0.0f, chord}, {0.5f, 1.15f * chord}, {1.0f, 1.05f * chord}});
    fin.thickness = 0.12f;
    fin.rootDepth = 0.2f;
    fin.mirrorName = "pectoral left";
    // WriteAttributeText looks for the names "per" and "pel" to write the hinge controls, and
    // HingePoint finds the left fin through this field, using the right root with x negated.
    // Renaming either group would leave that fin without a stroke.
    fin.mirrorGroup = "pel";
    fin.slot = slot;
    return fin;
}

// A swept dorsal fin rising from the back.
FinPlan Dorsal(const Vector3& root, float height, float base, float sweep, float hook, int slot) {
    FinPlan fin;
    fin.name = "dorsal";
    fin.group = "do";
    fin.root = root;
    // A larger sweep leans the fin further toward the tail, because negative z points backward.
    fin.spanAxis = {0.0f, 1.0f, -sweep};
    fin.span = height;
    // The hook pushes the tip back on both edges alike, so the tip stays 0.05 of the base wide.
    // With a hook of 0.25 the trailing factors are 1, 0.805, 0.675 and 0.75: the edge cuts forward
    // and then returns at the tip, which makes the concave curve. With a hook of 0 they fall
    // steadily from 1 to 0.5 and the fin is a plain blade.
    fin.leading = Curve({{0.0f, 0.0f}, {0.5f, 0.2f * base}, {1.0f, (0.45f + hook) * base}});
    fin.trailing = Curve({{0.0f, base},
                          {0.4f, (0.78f + 0.1f * hook) * base},
                          {0.8f, (0.6f + 0.3f * hook) * base},
                          {1.0f, (0.5f + hook) * base}});
    fin.thickness = 0.07f;
    fin.rootDepth = 0.25f;
    fin.slot = slot;
    return fin;
}

// A small fin without a deformer group (second dorsals, finlets).
FinPlan SmallFin(const std::string& name, const Vector3& root, const Vector3& axis, float span,
                 float base, int slot) {
    // The group is left as the FinPlan default. A caller that wants the fin in a group, as the
    // anal fins are in "ab", sets it on the returned plan before pushing it.
    FinPlan fin;
    fin.name = name;
    fin.root = root;
    fin.spanAxis = axis;
    fin.span = span;
    fin.leading = Curve({{0.0f, 0.0f}, {1.0f, 0.6f * base}});
    fin.trailing = Curve({{0.0f, base}, {1.0f, 0.65f * base}});
    fin.thickness = 0.06f;
    fin.rootDepth = 0.3f;
    fin.slot = slot;
    fin.spanStations = 5;
    fin.around = 8;
    return fin;
}

// One lobe of a caudal fin in the plane x = 0, rising (up > 0) or falling behind the stock.
FinPlan CaudalLobe(const std::string& name, float rootT, float rootY, float up, float back,
                   float span, float rootChord, float tipChord, float sweep, int slot) {
    FinPlan fin;
    fin.name = name;
    fin.group = "ta";
    fin.root = {0.0f, rootY, rootT};
    // The sign of up decides between the upper and the lower lobe; back is given as a positive
    // number and negated here to point behind the body. Their ratio sets the angle: 0.75 to 1 lies
    // flatter than 1 to 0.75.
    fin.spanAxis = {0.0f, up, -back};
    fin.span = span;
    fin.leading = Curve({{0.0f, 0.0f}, {1.0f, sweep}});
    // At six tenths of the span the trailing offset is the mean of the two chords plus six tenths
    // of the sweep. With chords of 0.07 and 0.02 and a sweep of 0.03 that is 0.045 + 0.018 =
    // 0.063, between 0.07 at the root and 0.05 at the tip.
    fin.trailing = Curve({{0.0f, rootChord},
                          {0.6f, 0.5f * (rootChord + tipChord) + 0.6f * sweep},
                          {1.0f, sweep + tipChord}});
    fin.thickness = 0.05f;
    fin.rootDepth = 0.15f;
    fin.slot = slot;
    return fin;
}

// Shared start of the five cetaceans. It overwrites the frames and the swimming values, so a kind
// makes its own changes after this call; the material, body, fins and skin are left for the kind
// to fill.
void GroupCreature(KindPlan& k) {
    k.folder = "Fish";
    k.catalogued = true;
    k.groupSets = true;
    k.beat = Beat::kVertical;
    k.frames = CetaceanFrames(0.995f);
    AttributePlan& a = k.attributes;
    a.schoolPower = 0.6f;
    a.normalSpeed = 0.5f;
    a.waveSize = 0.2f;
    a.beatRate = 1.2f;
    a.schooling = 0.3f;
    a.verticalLimit = 0.8f;
    a.turnAgility = 0.6f;
    a.rank = 2.0f;
    a.neverPrey = 1.0f;
    a.collision = true;
    // One stroke every 1 / 0.25 = 4 seconds. HingeValues gets -0.25 to 0.25 for the right flipper
    // and the reverse for the left, so the pair beats together about z, the body's length.
    a.finRate = 0.25f;
    a.finAngle = 0.25f;
    a.hingeAxis = 2;
    // A tail flex above zero makes WriteAttributeText choose the up-and-down wave, which suits
    // horizontal flukes. It is a fraction of the length: 0.012 on a body of 100 gives a wave of
    // 1.2 units.
    a.tailFlex = 0.012f;
    // This makes WriteAttributeText add an empty control for the "do" group, so the dorsal fin
    // gets no deformer.
    a.stiffDorsal = true;
}

// Shared start of the fish, the shark and the manta. School size and speed come from the caller;
// the rest are common values that a kind may replace, but only after this call, since it assigns
// them without looking at what is there.
void AmbientFish(KindPlan& k, uint32_t school, float speed) {
    k.folder = "fish\\event";
    k.beat = Beat::kSideways;
    k.frames = FishFrames(1.0f);
    AttributePlan& a = k.attributes;
    a.schoolPower = 1.5f;
    a.normalSpeed = speed;
    a.waveSize = 0.25f;
    a.beatRate = 2.5f;
    a.schoolSize = school;
    a.schooling = 1.0f;
    a.verticalLimit = 0.4f;
    a.turnAgility = 1.0f;
    a.finRate = 1.0f;
    a.finAngle = 0.3f;
    // Axis 1 is y, the vertical. These pectorals trail back along the flank, so turning them about
    // y swings them away from the body and in again; kinds with fins spread sideways change this
    // to 2.
    a.hingeAxis = 1;
    // Used because tailFlex is not set here: WriteAttributeText turns to sideFlex only when
    // tailFlex is not above zero, and then waves the upright tail sideways. On a length of 30 it
    // gives 0.6 units.
    a.sideFlex = 0.02f;
}

// A dolphin's trunk: a beak of the given length set off from the melon, the girth scaled.
BodyPlan DolphinBody(float beak, float girth) {
    BodyPlan b;
    const float m = beak / 0.075f; // the bottlenose's beak as the unit
    b.end = 0.93f;
    // The front knots move with the beak and the rear ones stay, so the beak must not grow until
    // they cross. At 0.095 m is about 1.27 and the knots here fall at 0.063, 0.095, 0.13 and
    // 0.195, still ahead of 0.3. The centre curve sets the tightest limit: 0.07 * m has to stay
    // below 0.16, which means a beak shorter than about 0.17.
    b.halfWidth = Curve({{0.0f, 0.016f},
                         {0.05f * m, 0.019f},
                         {0.075f * m, 0.027f},
                         {0.075f * m + 0.035f, 0.05f * girth},
                         {0.17f + 0.02f * m, 0.066f * girth},
                         {0.3f, 0.084f * girth},
                         {0.42f, 0.085f * girth},
                         {0.56f, 0.073f * girth},
                         {0.68f, 0.05f * girth},
                         {0.78f, 0.026f},
                         {0.86f, 0.012f},
                         {0.93f, 0.008f}});
    // Girth scales the head and trunk only. The beak and the tail stock keep fixed sizes, so a
    // slimmer kind still joins its flukes at the same thickness.
    b.upper = Curve({{0.0f, 0.011f},
                     {0.05f * m, 0.013f},
                     {0.075f * m, 0.02f},
                     {0.075f * m + 0.025f, 0.042f * girth},
                     {0.075f * m + 0.065f, 0.062f * girth},
                     {0.22f + 0.01f * m, 0.082f * girth},
                     {0.35f, 0.098f * girth},
                     {0.5f, 0.092f * girth},
                     {0.65f, 0.072f * girth},
                     {0.78f, 0.048f},
                     {0.86f, 0.026f},
                     {0.93f, 0.012f}});
    // The lower profile is separate from the upper one, which lets the forehead rise steeply
    // behind the beak while the throat deepens more slowly.
    b.lower = Curve({{0.0f, 0.009f},
                     {0.06f * m, 0.013f},
                     {0.075f * m + 0.025f, 0.032f * girth},
                     {0.2f, 0.068f * girth},
                     {0.35f, 0.096f * girth},
                     {0.5f, 0.082f * girth},
                     {0.62f, 0.056f * girth},
                     {0.75f, 0.033f},
                     {0.86f, 0.017f},
                     {0.93f, 0.01f}});
    b.centre = Curve({{0.0f, -0.02f},
                      {0.07f * m, -0.018f},
                      {0.16f, -0.004f},
                      {0.35f, 0.0f},
                      {0.7f, 0.006f},
                      {0.93f, 0.005f}});
    b.exponent = Curve(2.15f);
    b.snoutRound = 0.02f;
    b.tailRound = 0.02f;
    return b;
}

// Fins take the colour of the back, with an edge at three quarters of its brightness. Borders,
// softness and noise get fixed values here, so a kind that wants another border sets it
// afterwards. Pattern and accents are not touched.
void CetaceanSkin(KindPlan& k, uint32_t back, uint32_t flank, uint32_t belly, uint32_t seed) {
    k.skin.back = back;
    k.skin.flank = flank;
    k.skin.belly = belly;
    k.skin.fin = back;
    k.skin.finEdge = Darker(back);
    k.skin.border = 0.35f;
    k.skin.bellyBorder = -0.05f;
    k.skin.softness = 0.2f;
    k.skin.noise = 0.05f;
    k.skin.seed = seed;
}

// The reference dolphin: a beak of 0.075 and a girth of 1 make every factor in DolphinBody equal
// to 1, so its curves can be read there as they stand. It keeps all the swimming values of
// GroupCreature.
KindPlan Bottlenose() {
    KindPlan k;
    k.stem = "KV10001";
    k.title = "Bottlenose Dolphin";
    k.length = 100.0f;
    GroupCreature(k);
    k.material = MaterialPath::kBasic;
    k.body = DolphinBody(0.075f, 1.0f);
    k.fins.push_back(Dorsal({0.0f, 0.08f, 0.44f}, 0.115f, 0.13f, 0.6f, 0.25f, 0));
    k.fins.push_back(Pectorals({0.05f, -0.05f, 0.22f}, {1.0f, -0.65f, -0.75f}, 0.15f, 0.05f, 1));
    k.fins.push_back(Flukes(0.87f, 0.125f, 0.125f, 2));
    k.eye = {0.115f, -0.004f, 0.0085f, 0.45f};
    k.mouth = {0.0f, 0.095f, -0.021f, 0.006f};
    CetaceanSkin(k, 0x46525Eu, 0x7C8A97u, 0xD9DFE3u, 10001);
    return k;
}

// Writes its own trunk curves, since DolphinBody would always set off a beak. The slower speed and
// beat replace those that GroupCreature has just assigned.
KindPlan Orca() {
    KindPlan k;
    k.stem = "KV10002";
    k.title = "Orca";
    k.length = 135.0f;
    GroupCreature(k);
    // Each of the five cetaceans takes a different material path. For this one KindParameters sets
    // the flag at offset 25 alone, provided the path is among those it is given.
    k.material = MaterialPath::kLayered;
    k.attributes.normalSpeed = 0.45f;
    k.attributes.beatRate = 1.0f;
    BodyPlan& b = k.body;
    b.end = 0.93f;
    b.halfWidth = Curve({{0.0f, 0.012f},
                         {0.03f, 0.045f},
                         {0.08f, 0.074f},
                         {0.18f, 0.094f},
                         {0.3f, 0.104f},
                         {0.45f, 0.097f},
                         {0.6f, 0.075f},
                         {0.72f, 0.048f},
                         {0.82f, 0.024f},
                         {0.88f, 0.014f},
                         {0.93f, 0.009f}});
    b.upper = Curve({{0.0f, 0.012f},
                     {0.03f, 0.05f},
                     {0.08f, 0.08f},
                     {0.18f, 0.1f},
                     {0.3f, 0.114f},
                     {0.45f, 0.105f},
                     {0.6f, 0.085f},
                     {0.72f, 0.06f},
                     {0.82f, 0.036f},
                     {0.88f, 0.02f},
                     {0.93f, 0.011f}});
    b.lower = Curve({{0.0f, 0.012f},
                     {0.03f, 0.045f},
                     {0.08f, 0.075f},
                     {0.2f, 0.1f},
                     {0.3f, 0.108f},
                     {0.45f, 0.094f},
                     {0.6f, 0.065f},
                     {0.72f, 0.04f},
                     {0.82f, 0.022f},
                     {0.93f, 0.01f}});
    b.centre = Curve({{0.0f, -0.012f}, {0.1f, 0.0f}, {0.93f, 0.008f}});
    b.exponent = Curve(2.1f);
    b.snoutRound = 0.05f;
    k.fins.push_back(Dorsal({0.0f, 0.1f, 0.4f}, 0.17f, 0.11f, 0.12f, 0.0f, 0));
    FinPlan paddle = Pectorals({0.07f, -0.07f, 0.2f}, {1.0f, -0.8f, -0.45f}, 0.13f, 0.07f, 1);
    // New edges turn the pointed flipper into a broad paddle. Its chord is 0.07 at the root, 0.077
    // halfway and still 0.05 at nine tenths of the span, then closes to 0.005 at the tip. The
    // chord argument above no longer has an effect once both curves are replaced.
    paddle.leading = Curve({{0.0f, 0.0f}, {0.5f, 0.008f}, {0.9f, 0.03f}, {1.0f, 0.055f}});
    paddle.trailing = Curve({{0.0f, 0.07f}, {0.5f, 0.085f}, {0.9f, 0.08f}, {1.0f, 0.06f}});
    k.fins.push_back(paddle);
    k.fins.push_back(Flukes(0.87f, 0.13f, 0.12f, 2));
    k.eye = {0.09f, 0.005f, 0.0065f, 0.45f};
    k.mouth = {0.0f, 0.075f, -0.014f, 0.006f};
    // Flank and belly are the same dark colour, so no border shows between them; the light tones
    // are supplied as accents for the pattern.
    CetaceanSkin(k, 0x111315u, 0x16191Cu, 0x16191Cu, 10002);
    k.skin.pattern = Pattern::kOrca;
    k.skin.accent = 0xEEF0F0u;
    k.skin.accent2 = 0x727880u;
    return k;
}

// Reuses the dolphin trunk with a longer beak and nine tenths of the girth: the half width at t
// 0.3 becomes 0.084 * 0.9 = 0.0756.
KindPlan SpottedDolphin() {
    KindPlan k;
    k.stem = "KV10003";
    k.title = "Spotted Dolphin";
    k.length = 85.0f;
    GroupCreature(k);
    k.material = MaterialPath::kLightmap;
    k.attributes.normalSpeed = 0.55f;
    k.attributes.beatRate = 1.4f;
    // The light, pulse and shift values are not part of GroupCreature, so each kind that wants
    // them sets its own. KindParameters copies them into the block as they are, whatever the
    // material path.
    k.attributes.lightValue = 1.0f;
    k.attributes.pulseHigh = 1.0f;
    k.attributes.pulseLow = 0.35f;
    k.attributes.pulseFrequency = 0.5f;
    k.attributes.shiftRate = 0.2f;
    k.body = DolphinBody(0.095f, 0.9f);
    k.fins.push_back(Dorsal({0.0f, 0.07f, 0.44f}, 0.11f, 0.12f, 0.65f, 0.3f, 0));
    k.fins.push_back(Pectorals({0.045f, -0.045f, 0.22f}, {1.0f, -0.6f, -0.8f}, 0.14f, 0.045f, 1));
    k.fins.push_back(Flukes(0.87f, 0.12f, 0.12f, 2));
    k.eye = {0.13f, -0.004f, 0.008f, 0.45f};
    k.mouth = {0.0f, 0.11f, -0.021f, 0.006f};
    CetaceanSkin(k, 0x3C4858u, 0x6C7B8Cu, 0xC9D1D7u, 10003);
    k.skin.pattern = Pattern::kSpots;
    k.skin.accent = 0xC4CCD6u;
    k.skin.accent2 = 0x424C5Au;
    return k;
}

// The steep front of the curves makes the blunt head: the upper half height is already 0.062 at t
// 0.025.
KindPlan PilotWhale() {
    KindPlan k;
    k.stem = "KV10004";
    k.title = "Pilot Whale";
    k.length = 120.0f;
    GroupCreature(k);
    k.material = MaterialPath::kQuadLightmap;
    k.attributes.normalSpeed = 0.4f;
    k.attributes.beatRate = 1.0f;
    k.attributes.lightValue = 1.0f;
    k.attributes.pulseHigh = 0.9f;
    k.attributes.pulseLow = 0.3f;
    k.attributes.pulseFrequency = 0.35f;
    k.attributes.shiftRate = 0.15f;
    BodyPlan& b = k.body;
    b.end = 0.93f;
    b.halfWidth = Curve({{0.0f, 0.02f},
                         {0.03f, 0.055f},
                         {0.08f, 0.078f},
                         {0.2f, 0.09f},
                         {0.35f, 0.093f},
                         {0.5f, 0.083f},
                         {0.62f, 0.06f},
                         {0.74f, 0.035f},
                         {0.84f, 0.018f},
                         {0.93f, 0.009f}});
    b.upper = Curve({{0.0f, 0.022f},
                     {0.025f, 0.062f},
                     {0.07f, 0.086f},
                     {0.2f, 0.094f},
                     {0.35f, 0.097f},
                     {0.5f, 0.088f},
                     {0.62f, 0.07f},
                     {0.74f, 0.05f},
                     {0.84f, 0.03f},
                     {0.93f, 0.012f}});
    b.lower = Curve({{0.0f, 0.018f},
                     {0.03f, 0.048f},
                     {0.08f, 0.073f},
                     {0.2f, 0.088f},
                     {0.35f, 0.09f},
                     {0.5f, 0.077f},
                     {0.62f, 0.052f},
                     {0.74f, 0.03f},
                     {0.84f, 0.017f},
                     {0.93f, 0.01f}});
    b.centre = Curve({{0.0f, -0.018f}, {0.06f, 0.0f}, {0.93f, 0.006f}});
    b.exponent = Curve(2.1f);
    // RingAt multiplies the curves by this rounding. At t 0.025 the factor is about 0.9, so the
    // 0.062 of the upper curve comes out near 0.056; from t 0.045 on the curve is used in full.
    b.snoutRound = 0.045f;
    // Low and long: the base of 0.16 is wider than the height of 0.095, and the root at 0.3 lies
    // well ahead of the dolphins' 0.44. The strong hook bends the tip back.
    k.fins.push_back(Dorsal({0.0f, 0.082f, 0.3f}, 0.095f, 0.16f, 0.7f, 0.35f, 0));
    k.fins.push_back(Pectorals({0.06f, -0.055f, 0.17f}, {1.0f, -0.7f, -1.0f}, 0.19f, 0.045f, 1));
    k.fins.push_back(Flukes(0.875f, 0.12f, 0.11f, 2));
    k.eye = {0.075f, 0.0f, 0.006f, 0.45f};
    k.mouth = {0.0f, 0.05f, -0.012f, 0.006f};
    CetaceanSkin(k, 0x272C32u, 0x30363Du, 0x3E454Cu, 10004);
    k.skin.pattern = Pattern::kSaddle;
    k.skin.accent = 0x6A727Au;
    k.skin.accent2 = 0x8D959Cu;
    return k;
}

// The slimmest of the three dolphins built by DolphinBody, with a girth of 0.88. Its material path
// makes KindParameters set the flags at offsets 25 and 26 together.
KindPlan CommonDolphin() {
    KindPlan k;
    k.stem = "KV10005";
    k.title = "Common Dolphin";
    k.length = 90.0f;
    GroupCreature(k);
    k.material = MaterialPath::kMultiTexture;
    k.attributes.normalSpeed = 0.6f;
    k.attributes.beatRate = 1.5f;
    k.attributes.lightValue = 1.0f;
    k.attributes.pulseHigh = 1.0f;
    k.attributes.pulseLow = 0.4f;
    k.attributes.pulseFrequency = 0.6f;
    k.attributes.shiftRate = 0.25f;
    k.body = DolphinBody(0.09f, 0.88f);
    k.fins.push_back(Dorsal({0.0f, 0.07f, 0.44f}, 0.11f, 0.12f, 0.55f, 0.2f, 0));
    k.fins.push_back(Pectorals({0.045f, -0.045f, 0.22f}, {1.0f, -0.6f, -0.8f}, 0.14f, 0.045f, 1));
    k.fins.push_back(Flukes(0.87f, 0.12f, 0.12f, 2));
    k.eye = {0.125f, -0.004f, 0.008f, 0.45f};
    k.mouth = {0.0f, 0.105f, -0.021f, 0.006f};
    CetaceanSkin(k, 0x2A3240u, 0x4A5564u, 0xE6EAEEu, 10005);
    k.skin.pattern = Pattern::kHourglass;
    k.skin.accent = 0xB8A470u;
    k.skin.accent2 = 0x8A949Eu;
    // Has to follow CetaceanSkin, which would put the border back to -0.05.
    k.skin.bellyBorder = -0.3f;
    return k;
}

// Slender trunk ending at t 0.8, with the caudal lobes continuing behind it. The exponent and the
// mesh density are left at the plan's defaults.
KindPlan Mackerel() {
    KindPlan k;
    k.stem = "KV20006";
    k.title = "Mackerel";
    k.length = 30.0f;
    AmbientFish(k, 30, 1.2f);
    BodyPlan& b = k.body;
    b.end = 0.8f;
    b.halfWidth = Curve({{0.0f, 0.008f},
                         {0.04f, 0.03f},
                         {0.12f, 0.05f},
                         {0.3f, 0.06f},
                         {0.5f, 0.052f},
                         {0.66f, 0.032f},
                         {0.75f, 0.014f},
                         {0.8f, 0.008f}});
    b.upper = Curve({{0.0f, 0.006f},
                     {0.04f, 0.035f},
                     {0.12f, 0.07f},
                     {0.3f, 0.09f},
                     {0.5f, 0.075f},
                     {0.66f, 0.04f},
                     {0.75f, 0.018f},
                     {0.8f, 0.012f}});
    b.lower = Curve({{0.0f, 0.006f},
                     {0.04f, 0.03f},
                     {0.12f, 0.065f},
                     {0.3f, 0.085f},
                     {0.5f, 0.07f},
                     {0.66f, 0.035f},
                     {0.75f, 0.016f},
                     {0.8f, 0.011f}});
    b.centre = Curve({{0.0f, -0.012f}, {0.15f, 0.0f}, {0.8f, 0.002f}});
    b.snoutRound = 0.03f;
    k.fins.push_back(Dorsal({0.0f, 0.08f, 0.25f}, 0.08f, 0.13f, 0.5f, 0.0f, 0));
    k.fins.push_back(
        SmallFin("dorsal 2", {0.0f, 0.06f, 0.55f}, {0.0f, 1.0f, -0.5f}, 0.05f, 0.07f, 0));
    FinPlan anal = SmallFin("anal", {0.0f, -0.055f, 0.56f}, {0.0f, -1.0f, -0.5f}, 0.05f, 0.07f, 0);
    anal.group = "ab";
    k.fins.push_back(anal);
    // The finlets step back by 0.035 and toward the axis by 0.007, following the taper of the
    // stock: from t 0.64 at height 0.04 to t 0.745 at 0.019. The upper profile is 0.04 at 0.66 and
    // 0.018 at 0.75, so changing the trunk means moving these too. Both rows share atlas slot 3.
    for (int i = 0; i < 4; ++i) {
        const float t = 0.64f + 0.035f * static_cast<float>(i);
        const float y = 0.04f - 0.007f * static_cast<float>(i);
        k.fins.push_back(SmallFin("finlet up " + std::to_string(i), {0.0f, y, t},
                                  {0.0f, 1.0f, -0.8f}, 0.02f, 0.02f, 3));
        k.fins.push_back(SmallFin("finlet down " + std::to_string(i), {0.0f, -y, t},
                                  {0.0f, -1.0f, -0.8f}, 0.02f, 0.02f, 3));
    }
    k.fins.push_back(Pectorals({0.045f, -0.005f, 0.2f}, {0.35f, -0.1f, -1.0f}, 0.1f, 0.035f, 1));
    FinPlan pelvic = Pectorals({0.015f, -0.075f, 0.27f}, {0.3f, -0.6f, -1.0f}, 0.06f, 0.025f, 1);
    // Pectorals is reused for its shape, so the names and both groups have to be replaced. If
    // "per" and "pel" stayed, the boxes of the pectoral hinges would grow to take in these fins as
    // well. Both sides share "py", for which WriteAttributeText writes no control.
    pelvic.name = "pelvic right";
    pelvic.group = "py";
    pelvic.mirrorName = "pelvic left";
    pelvic.mirrorGroup = "py";
    k.fins.push_back(pelvic);
    // Both lobes start at t 0.78, just inside the trunk's end at 0.8, and almost on the axis, so
    // their roots are buried in the stock. They share the group "ta" and therefore flex as one
    // tail.
    k.fins.push_back(
        CaudalLobe("caudal upper", 0.78f, 0.004f, 0.75f, 1.0f, 0.2f, 0.07f, 0.02f, 0.03f, 2));
    k.fins.push_back(
        CaudalLobe("caudal lower", 0.78f, -0.004f, -0.75f, 1.0f, 0.2f, 0.07f, 0.02f, 0.03f, 2));
    k.eye = {0.09f, 0.012f, 0.022f, 0.5f};
    k.mouth = {0.0f, 0.06f, -0.008f, 0.006f};
    k.skin.back = 0x1D5868u;
    k.skin.flank = 0x9DB5BDu;
    k.skin.belly = 0xE4ECEEu;
    k.skin.fin = 0x6F8C96u;
    k.skin.finEdge = 0x3C5662u;
    k.skin.accent = 0x0D2734u;
    k.skin.pattern = Pattern::kWavyBars;
    k.skin.border = 0.15f;
    k.skin.softness = 0.18f;
    k.skin.scales = 0.5f;
    k.skin.seed = 20006;
    return k;
}
// A deeper trunk than the mackerel's, with the same fin layout on a larger scale. The beat rate is
// lowered after AmbientFish has set 2.5.
KindPlan Tuna() {
    KindPlan k;
    k.stem = "KV20034";
    k.title = "Yellowfin Tuna";
    k.length = 35.0f;
    AmbientFish(k, 16, 1.0f);
    k.attributes.beatRate = 2.2f;
    BodyPlan& b = k.body;
    b.end = 0.82f;
    b.halfWidth = Curve({{0.0f, 0.01f},
                         {0.05f, 0.045f},
                         {0.15f, 0.085f},
                         {0.35f, 0.1f},
                         {0.55f, 0.085f},
                         {0.7f, 0.045f},
                         {0.78f, 0.018f},
                         {0.82f, 0.012f}});
    b.upper = Curve({{0.0f, 0.008f},
                     {0.05f, 0.05f},
                     {0.15f, 0.1f},
                     {0.35f, 0.125f},
                     {0.55f, 0.1f},
                     {0.7f, 0.05f},
                     {0.78f, 0.02f},
                     {0.82f, 0.012f}});
    b.lower = Curve({{0.0f, 0.008f},
                     {0.05f, 0.045f},
                     {0.15f, 0.095f},
                     {0.35f, 0.12f},
                     {0.55f, 0.09f},
                     {0.7f, 0.045f},
                     {0.78f, 0.018f},
                     {0.82f, 0.011f}});
    b.centre = Curve({{0.0f, -0.015f}, {0.15f, 0.0f}, {0.82f, 0.0f}});
    b.snoutRound = 0.035f;
    k.fins.push_back(Dorsal({0.0f, 0.11f, 0.3f}, 0.07f, 0.1f, 0.6f, 0.0f, 0));
    FinPlan second = Dorsal({0.0f, 0.085f, 0.5f}, 0.12f, 0.08f, 1.1f, 0.3f, 4);
    second.name = "dorsal 2";
    // Dorsal puts its fins in "do"; clearing the group leaves only the first dorsal there.
    second.group.clear();
    second.colour = 0xC8B040u;
    k.fins.push_back(second);
    // Copying the second dorsal carries over its curves, colour, span and slot, so the two sickle
    // fins match. Only the name, group, root and axis differ, and the axis is mirrored downward
    // with the same sweep. A change to the second dorsal above therefore changes this fin too.
    FinPlan anal = second;
    anal.name = "anal";
    anal.group = "ab";
    anal.root = {0.0f, -0.075f, 0.52f};
    anal.spanAxis = {0.0f, -1.0f, -1.1f};
    k.fins.push_back(anal);
    // Five pairs here, from t 0.64 at height 0.05 to t 0.76 at 0.018, again keeping to the
    // narrowing stock. A lower finlet differs from the upper one at the same t only in its name
    // and the sign of y.
    for (int i = 0; i < 5; ++i) {
        const float t = 0.64f + 0.03f * static_cast<float>(i);
        const float y = 0.05f - 0.008f * static_cast<float>(i);
        FinPlan up = SmallFin("finlet up " + std::to_string(i), {0.0f, y, t}, {0.0f, 1.0f, -0.8f},
                              0.022f, 0.02f, 3);
        FinPlan down = SmallFin("finlet down " + std::to_string(i), {0.0f, -y, t},
                                {0.0f, -1.0f, -0.8f}, 0.022f, 0.02f, 3);
        up.colour = down.colour = 0xD8C040u;
        k.fins.push_back(up);
        k.fins.push_back(down);
    }
    k.fins.push_back(Pectorals({0.07f, 0.0f, 0.22f}, {0.3f, -0.05f, -1.0f}, 0.16f, 0.04f, 1));
    FinPlan pelvic = Pectorals({0.02f, -0.1f, 0.27f}, {0.3f, -0.6f, -1.0f}, 0.06f, 0.025f, 1);
    pelvic.name = "pelvic right";
    pelvic.group = "py";
    pelvic.mirrorName = "pelvic left";
    pelvic.mirrorGroup = "py";
    k.fins.push_back(pelvic);
    // A lunate tail: long narrow lobes swept far back.
    k.fins.push_back(
        CaudalLobe("caudal upper", 0.8f, 0.003f, 1.0f, 0.75f, 0.22f, 0.06f, 0.012f, 0.06f, 2));
    k.fins.push_back(
        CaudalLobe("caudal lower", 0.8f, -0.003f, -1.0f, 0.75f, 0.22f, 0.06f, 0.012f, 0.06f, 2));
    k.eye = {0.1f, 0.02f, 0.02f, 0.5f};
    k.mouth = {0.0f, 0.06f, -0.01f, 0.006f};
    k.skin.back = 0x11264Au;
    k.skin.flank = 0xA6B2BEu;
    k.skin.belly = 0xE2E8EEu;
    k.skin.fin = 0x2A3A5Au;
    k.skin.finEdge = 0x1A2440u;
    k.skin.accent = 0xC8B040u;
    k.skin.accent2 = 0xA6B2BEu;
    k.skin.pattern = Pattern::kLateralLine;
    k.skin.border = 0.2f;
    k.skin.softness = 0.15f;
    k.skin.scales = 0.3f;
    k.skin.seed = 20034;
    return k;
}

// The smallest trunk length along with the butterflyfish, 14 units, and the largest school, 40.
KindPlan Sardine() {
    KindPlan k;
    k.stem = "KV20033";
    k.title = "Sardine";
    k.length = 14.0f;
    AmbientFish(k, 40, 1.3f);
    // No frames: the loader makes this kind's skeleton itself.
    k.frames.clear();
    k.attributes.beatRate = 3.0f;
    BodyPlan& b = k.body;
    b.end = 0.8f;
    b.halfWidth = Curve({{0.0f, 0.006f},
                         {0.05f, 0.025f},
                         {0.15f, 0.04f},
                         {0.35f, 0.045f},
                         {0.55f, 0.038f},
                         {0.7f, 0.022f},
                         {0.78f, 0.01f},
                         {0.8f, 0.007f}});
    b.upper = Curve({{0.0f, 0.006f},
                     {0.05f, 0.04f},
                     {0.15f, 0.08f},
                     {0.35f, 0.1f},
                     {0.55f, 0.085f},
                     {0.7f, 0.045f},
                     {0.78f, 0.02f},
                     {0.8f, 0.013f}});
    b.lower = Curve({{0.0f, 0.006f},
                     {0.05f, 0.04f},
                     {0.15f, 0.085f},
                     {0.35f, 0.1f},
                     {0.55f, 0.08f},
                     {0.7f, 0.04f},
                     {0.78f, 0.018f},
                     {0.8f, 0.012f}});
    b.centre = Curve({{0.0f, -0.005f}, {0.2f, 0.0f}, {0.8f, 0.002f}});
    b.snoutRound = 0.03f;
    // Stations leaves out both tips, so 32 stations give 30 rings between the snout and the tail.
    b.stations = 32;
    b.around = 16;
    k.fins.push_back(Dorsal({0.0f, 0.09f, 0.38f}, 0.07f, 0.12f, 0.3f, 0.0f, 0));
    FinPlan anal = SmallFin("anal", {0.0f, -0.05f, 0.62f}, {0.0f, -1.0f, -0.4f}, 0.04f, 0.09f, 0);
    anal.group = "ab";
    k.fins.push_back(anal);
    k.fins.push_back(Pectorals({0.035f, -0.04f, 0.2f}, {0.35f, -0.3f, -1.0f}, 0.09f, 0.03f, 1));
    FinPlan pelvic = Pectorals({0.015f, -0.09f, 0.42f}, {0.3f, -0.6f, -1.0f}, 0.06f, 0.025f, 1);
    pelvic.name = "pelvic right";
    pelvic.group = "py";
    pelvic.mirrorName = "pelvic left";
    pelvic.mirrorGroup = "py";
    k.fins.push_back(pelvic);
    k.fins.push_back(
        CaudalLobe("caudal upper", 0.78f, 0.003f, 0.8f, 1.0f, 0.2f, 0.07f, 0.02f, 0.04f, 2));
    k.fins.push_back(
        CaudalLobe("caudal lower", 0.78f, -0.003f, -0.8f, 1.0f, 0.2f, 0.07f, 0.02f, 0.04f, 2));
    k.eye = {0.08f, 0.012f, 0.024f, 0.5f};
    k.mouth = {0.0f, 0.05f, -0.005f, 0.006f};
    k.skin.back = 0x1E5F6Eu;
    k.skin.flank = 0xB8C8D0u;
    k.skin.belly = 0xEEF2F4u;
    k.skin.fin = 0x9AAAB2u;
    k.skin.finEdge = 0x6E8088u;
    k.skin.accent = 0x5E8E9Au;
    k.skin.accent2 = 0x1A3A44u;
    k.skin.pattern = Pattern::kLateralLine;
    k.skin.border = 0.25f;
    k.skin.softness = 0.15f;
    k.skin.scales = 0.6f;
    k.skin.seed = 20033;
    return k;
}

// A reef fish's laterally flattened disc.
BodyPlan DiscBody(float depth, float snout) {
    // Depth scales the height of the disc and snout shifts its front knots. The snout has to stay
    // below 0.2, or its knots would pass the fixed ones at 0.2, 0.3 and 0.32; at 0.09 the upper
    // knots run 0.09, 0.19, 0.3.
    BodyPlan b;
    b.end = 0.8f;
    // The curves are drawn for a depth of 0.58. A depth of 0.52 gives a factor of about 0.9, which
    // lowers the upper peak from 0.28 to about 0.25. The last two knots are not scaled, so the
    // tail stock keeps its height.
    const float d = depth / 0.58f;
    b.halfWidth = Curve({{0.0f, 0.008f},
                         {snout, 0.02f},
                         {0.2f, 0.055f},
                         {0.4f, 0.06f},
                         {0.6f, 0.042f},
                         {0.74f, 0.018f},
                         {0.8f, 0.012f}});
    b.upper = Curve({{0.0f, 0.008f},
                     {snout, 0.04f},
                     {snout + 0.1f, 0.17f * d},
                     {0.3f, 0.28f * d},
                     {0.45f, 0.27f * d},
                     {0.62f, 0.15f * d},
                     {0.74f, 0.06f},
                     {0.8f, 0.045f}});
    b.lower = Curve({{0.0f, 0.008f},
                     {snout, 0.035f},
                     {snout + 0.12f, 0.18f * d},
                     {0.32f, 0.26f * d},
                     {0.48f, 0.24f * d},
                     {0.64f, 0.13f * d},
                     {0.76f, 0.05f},
                     {0.8f, 0.04f}});
    b.centre = Curve({{0.0f, -0.02f}, {0.3f, 0.0f}, {0.8f, 0.0f}});
    b.exponent = Curve(2.3f);
    b.snoutRound = 0.02f;
    return b;
}

// A disc fish's tall dorsal and anal fins and its fan of a tail.
void DiscFins(KindPlan& k, float height, float trail) {
    // Reads the profile curves of k.body to place the fins, so the body has to be assigned before
    // this is called.
    FinPlan dorsal;
    dorsal.name = "dorsal";
    dorsal.group = "do";
    // The root sits 0.03 below the top line taken at t 0.3, so the base is sunk into the back.
    // With the angelfish's depth of 0.58 that is 0.28 + 0 - 0.03 = 0.25. Following the curves
    // keeps the fin attached when the depth changes.
    dorsal.root = {0.0f, k.body.upper(0.3f) + k.body.centre(0.3f) - 0.03f, 0.22f};
    dorsal.spanAxis = {0.0f, 1.0f, -trail};
    dorsal.span = height;
    dorsal.leading = Curve({{0.0f, 0.0f}, {1.0f, 0.25f}});
    dorsal.trailing = Curve({{0.0f, 0.42f}, {0.5f, 0.36f}, {1.0f, 0.28f}});
    dorsal.thickness = 0.04f;
    dorsal.rootDepth = 0.2f;
    dorsal.slot = 0;
    k.fins.push_back(dorsal);
    // The copy keeps the dorsal's thickness, root depth and slot. The rest is mirrored below the
    // body with a shorter span: a height of 0.3 gives 0.24.
    FinPlan anal = dorsal;
    anal.name = "anal";
    anal.group = "ab";
    anal.root = {0.0f, k.body.centre(0.35f) - k.body.lower(0.35f) + 0.03f, 0.3f};
    anal.spanAxis = {0.0f, -1.0f, -trail};
    anal.span = 0.8f * height;
    anal.leading = Curve({{0.0f, 0.0f}, {1.0f, 0.22f}});
    anal.trailing = Curve({{0.0f, 0.36f}, {0.5f, 0.3f}, {1.0f, 0.24f}});
    k.fins.push_back(anal);
    FinPlan tail;
    tail.name = "caudal";
    tail.group = "ta";
    tail.root = {0.0f, 0.06f, 0.76f};
    // This fin runs straight back and its chord points down, unlike the lobed tails. The root edge
    // goes from y 0.06 to 0.06 - 0.12 = -0.06 and the tip edge from 0.11 to -0.11, so one fin
    // makes a fan even about the axis. Its span of 0.24 from t 0.76 ends at 1.0, where FishFrames
    // puts the last frame.
    tail.spanAxis = {0.0f, 0.0f, -1.0f};
    tail.chordAxis = {0.0f, -1.0f, 0.0f};
    tail.span = 0.24f;
    tail.leading = Curve({{0.0f, 0.0f}, {1.0f, -0.05f}});
    tail.trailing = Curve({{0.0f, 0.12f}, {1.0f, 0.17f}});
    tail.thickness = 0.04f;
    tail.rootDepth = 0.15f;
    tail.slot = 2;
    k.fins.push_back(tail);
    k.fins.push_back(Pectorals({0.05f, -0.02f, 0.24f}, {0.4f, -0.2f, -1.0f}, 0.12f, 0.05f, 1));
    // The height comes from the belly line at t 0.25, raised by 0.02 into the body, so these fins
    // also follow the depth of the disc.
    FinPlan pelvic = Pectorals({0.02f, k.body.centre(0.25f) - k.body.lower(0.25f) + 0.02f, 0.25f},
                               {0.25f, -1.0f, -0.8f}, 0.12f, 0.03f, 1);
    pelvic.name = "pelvic right";
    pelvic.group = "py";
    pelvic.mirrorName = "pelvic left";
    pelvic.mirrorGroup = "py";
    k.fins.push_back(pelvic);
}

// The deeper of the two disc fishes, with tall fins: a height of 0.3 against the butterflyfish's
// 0.16.
KindPlan Angelfish() {
    KindPlan k;
    k.stem = "KV20036";
    k.title = "Angelfish";
    k.length = 18.0f;
    AmbientFish(k, 12, 0.8f);
    k.attributes.beatRate = 2.0f;
    k.body = DiscBody(0.58f, 0.05f);
    DiscFins(k, 0.3f, 1.3f);
    k.eye = {0.1f, 0.04f, 0.026f, 0.5f};
    k.mouth = {0.0f, 0.04f, -0.02f, 0.008f};
    k.skin.back = 0xE2B838u;
    k.skin.flank = 0xE8C440u;
    k.skin.belly = 0xF0D878u;
    k.skin.fin = 0xE0B030u;
    k.skin.finEdge = 0x1C2A48u;
    k.skin.accent = 0x1A2646u;
    k.skin.accent2 = 0xE6EEF6u;
    k.skin.pattern = Pattern::kBands;
    k.skin.scales = 0.4f;
    k.skin.seed = 20036;
    return k;
}

// The longer snout of 0.09 moves the rise of the disc back, and the greater trail lays the low
// dorsal and anal fins further toward the tail.
KindPlan Butterflyfish() {
    KindPlan k;
    k.stem = "KV20037";
    k.title = "Butterflyfish";
    k.length = 14.0f;
    AmbientFish(k, 16, 0.9f);
    k.attributes.beatRate = 2.4f;
    k.body = DiscBody(0.52f, 0.09f);
    DiscFins(k, 0.16f, 1.6f);
    k.eye = {0.14f, 0.035f, 0.024f, 0.5f};
    k.mouth = {0.0f, 0.08f, -0.015f, 0.006f};
    k.skin.back = 0xE8D050u;
    k.skin.flank = 0xF0E070u;
    k.skin.belly = 0xF6ECB0u;
    k.skin.fin = 0xE8C840u;
    k.skin.finEdge = 0x283040u;
    k.skin.accent = 0x141820u;
    k.skin.pattern = Pattern::kEyeBand;
    k.skin.scales = 0.4f;
    k.skin.seed = 20037;
    return k;
}

// Takes the fish set-up but slows it down: the beat, turning and fin values below replace those of
// AmbientFish. No pattern is chosen, so the skin keeps the plan's default.
KindPlan ReefShark() {
    KindPlan k;
    k.stem = "KV20008";
    k.title = "Reef Shark";
    k.length = 75.0f;
    AmbientFish(k, 8, 0.5f);
    k.attributes.beatRate = 1.2f;
    k.attributes.waveSize = 0.2f;
    k.attributes.turnAgility = 0.6f;
    k.attributes.finRate = 0.3f;
    k.attributes.finAngle = 0.15f;
    // The pectorals stretch out sideways, so they swing about z, the body's length, and their tips
    // move up and down. At a rate of 0.3 a stroke takes a little over three seconds.
    k.attributes.hingeAxis = 2;
    BodyPlan& b = k.body;
    b.end = 0.76f;
    b.halfWidth = Curve({{0.0f, 0.008f},
                         {0.03f, 0.028f},
                         {0.1f, 0.058f},
                         {0.3f, 0.078f},
                         {0.5f, 0.058f},
                         {0.65f, 0.03f},
                         {0.72f, 0.016f},
                         {0.76f, 0.011f}});
    b.upper = Curve({{0.0f, 0.006f},
                     {0.04f, 0.03f},
                     {0.12f, 0.06f},
                     {0.3f, 0.085f},
                     {0.5f, 0.065f},
                     {0.65f, 0.035f},
                     {0.72f, 0.02f},
                     {0.76f, 0.013f}});
    b.lower = Curve({{0.0f, 0.006f},
                     {0.04f, 0.024f},
                     {0.12f, 0.05f},
                     {0.3f, 0.072f},
                     {0.5f, 0.054f},
                     {0.65f, 0.028f},
                     {0.72f, 0.015f},
                     {0.76f, 0.011f}});
    b.centre = Curve({{0.0f, 0.004f}, {0.3f, 0.0f}, {0.76f, 0.006f}});
    b.exponent = Curve(2.2f);
    b.snoutRound = 0.045f;
    k.fins.push_back(Dorsal({0.0f, 0.075f, 0.33f}, 0.13f, 0.12f, 0.45f, 0.1f, 0));
    k.fins.push_back(
        SmallFin("dorsal 2", {0.0f, 0.035f, 0.63f}, {0.0f, 1.0f, -0.6f}, 0.035f, 0.04f, 0));
    FinPlan anal = SmallFin("anal", {0.0f, -0.03f, 0.65f}, {0.0f, -1.0f, -0.6f}, 0.035f, 0.04f, 0);
    anal.group = "ab";
    k.fins.push_back(anal);
    FinPlan pectoral = Pectorals({0.05f, -0.05f, 0.21f}, {1.0f, -0.4f, -0.55f}, 0.17f, 0.085f, 1);
    // The replaced edges give a broad base and a narrow tip: the chord goes from 0.085 through
    // 0.055 to 0.005, with the trailing edge cutting in at half the span.
    pectoral.leading = Curve({{0.0f, 0.0f}, {0.5f, 0.02f}, {1.0f, 0.1f}});
    pectoral.trailing = Curve({{0.0f, 0.085f}, {0.5f, 0.075f}, {1.0f, 0.105f}});
    pectoral.thickness = 0.08f;
    k.fins.push_back(pectoral);
    FinPlan pelvic = Pectorals({0.02f, -0.045f, 0.5f}, {0.4f, -0.5f, -1.0f}, 0.06f, 0.04f, 1);
    pelvic.name = "pelvic right";
    pelvic.group = "py";
    pelvic.mirrorName = "pelvic left";
    pelvic.mirrorGroup = "py";
    k.fins.push_back(pelvic);
    // The upper lobe is the longer.
    k.fins.push_back(
        CaudalLobe("caudal upper", 0.72f, 0.01f, 0.55f, 1.0f, 0.25f, 0.09f, 0.03f, 0.03f, 2));
    k.fins.push_back(
        CaudalLobe("caudal lower", 0.73f, -0.005f, -0.8f, 0.8f, 0.14f, 0.06f, 0.02f, 0.03f, 2));
    k.eye = {0.09f, 0.02f, 0.009f, 0.5f};
    k.mouth = {0.05f, 0.1f, -0.035f, 0.01f};
    k.skin.back = 0x6A6858u;
    k.skin.flank = 0x8A8A7Cu;
    k.skin.belly = 0xE6E6E2u;
    k.skin.fin = 0x66645Au;
    k.skin.finEdge = 0x121212u;
    k.skin.border = 0.05f;
    k.skin.bellyBorder = -0.3f;
    k.skin.softness = 0.12f;
    k.skin.scales = 0.1f;
    k.skin.seed = 20008;
    return k;
}

KindPlan Manta() {
    KindPlan k;
    k.stem = "KV20038";
    k.title = "Manta Ray";
    k.length = 110.0f;
    AmbientFish(k, 8, 0.35f);
    // Three frames: the loader makes a plain mover of it, and its idle set undulates the disc.
    k.frames = {{"S01", 0.0f}, {"S02", 0.45f}, {"S03", 1.0f}};
    // Assigned after AmbientFish, which chose the sideways beat. KindParameters sets its flag at
    // offset 24 only for the vertical beat, so there this value reads the same as sideways.
    k.beat = Beat::kNone;
    k.idleSet = true;
    k.attributes.beatRate = 0.6f;
    // The wings glide spread level and stroke up and back down once every two seconds.
    k.attributes.finRate = 0.5f;
    k.attributes.finAngle = 0.3f;
    k.attributes.hingeAxis = 2;
    // Makes the stroke end at 0 instead of the opposite angle: the right wing goes from -0.3 to 0
    // and the left from 0.3 to 0. As HingeValues lingers near the end angle, the wings are level
    // most of the time.
    k.attributes.finsRestLevel = true;
    k.attributes.turnAgility = 0.4f;
    BodyPlan& b = k.body;
    // The trunk itself reaches t 1, because the thin tail is part of it and there is no caudal
    // fin. From about t 0.6 on the half width is 0.006 or less, and Rounding closes the last 0.05.
    b.end = 1.0f;
    b.halfWidth = Curve({{0.0f, 0.09f},
                         {0.05f, 0.13f},
                         {0.2f, 0.15f},
                         {0.4f, 0.13f},
                         {0.5f, 0.05f},
                         {0.56f, 0.012f},
                         {0.62f, 0.006f},
                         {1.0f, 0.002f}});
    b.upper = Curve({{0.0f, 0.02f},
                     {0.1f, 0.04f},
                     {0.25f, 0.05f},
                     {0.42f, 0.04f},
                     {0.52f, 0.02f},
                     {0.58f, 0.008f},
                     {0.62f, 0.005f},
                     {1.0f, 0.002f}});
    b.lower = Curve({{0.0f, 0.02f},
                     {0.1f, 0.03f},
                     {0.25f, 0.035f},
                     {0.42f, 0.028f},
                     {0.52f, 0.014f},
                     {0.58f, 0.006f},
                     {0.62f, 0.005f},
                     {1.0f, 0.002f}});
    b.centre = Curve(0.0f);
    b.exponent = Curve({{0.0f, 2.6f}, {0.5f, 2.6f}, {0.6f, 2.0f}});
    b.snoutRound = 0.03f;
    b.tailRound = 0.05f;
    b.stations = 44;
    FinPlan wing;
    wing.name = "wing right";
    // The wings take the groups of the pectorals, which is what gives them hinge controls. With a
    // length of 110 the root puts the right hinge at x 12.1 and z 48.4, and HingePoint mirrors it
    // to x -12.1 for the left wing.
    wing.group = "per";
    wing.root = {0.11f, 0.0f, 0.06f};
    wing.spanAxis = {1.0f, 0.04f, -0.3f};
    wing.span = 0.62f;
    // A manta's pectoral disc: a nearly straight leading edge swept back a little, curving back
    // at the pointed tip, which lies about a third of the way down the body; the trailing edge
    // concave, from the disc's end at the root forward to the tip.
    wing.leading = Curve({{0.0f, 0.0f}, {0.5f, 0.021f}, {0.8f, 0.048f}, {1.0f, 0.1f}});
    wing.trailing =
        Curve({{0.0f, 0.4f}, {0.3f, 0.337f}, {0.6f, 0.253f}, {0.85f, 0.169f}, {1.0f, 0.112f}});
    wing.thickness = 0.05f;
    wing.rootDepth = 0.1f;
    wing.mirrorName = "wing left";
    wing.mirrorGroup = "pel";
    wing.slot = 1;
    wing.spanStations = 12;
    wing.around = 12;
    wing.colour = 0x1E232Au;
    wing.tipColour = 0x121518u;
    k.fins.push_back(wing);
    // The cephalic fins, rolled forward beside the mouth.
    FinPlan horn;
    horn.name = "horn right";
    horn.root = {0.08f, -0.005f, 0.05f};
    // Positive z points toward the snout, so the horns reach forward from t 0.05, and their chord
    // lies across the body. No group is set for either side, so they are not tied to the wing
    // hinges.
    horn.spanAxis = {0.25f, -0.1f, 1.0f};
    horn.chordAxis = {1.0f, 0.0f, 0.0f};
    horn.span = 0.045f;
    horn.leading = Curve({{0.0f, -0.01f}, {1.0f, -0.006f}});
    horn.trailing = Curve({{0.0f, 0.02f}, {1.0f, 0.006f}});
    horn.thickness = 0.25f;
    horn.mirrorName = "horn left";
    horn.slot = 3;
    k.fins.push_back(horn);
    k.eye = {0.04f, 0.005f, 0.01f, 0.5f};
    k.mouth = {0.0f, 0.02f, -0.01f, 0.02f};
    k.skin.back = 0x1C2128u;
    k.skin.flank = 0x2A3038u;
    k.skin.belly = 0xE8ECEEu;
    k.skin.fin = 0x1E232Au;
    k.skin.finEdge = 0x121518u;
    k.skin.accent = 0xB4BCC2u;
    k.skin.pattern = Pattern::kMantaShoulders;
    k.skin.border = 0.1f;
    k.skin.bellyBorder = -0.1f;
    k.skin.softness = 0.1f;
    k.skin.seed = 20038;
    return k;
}

} // namespace

// Builds the whole list anew on each call, so a caller may change its copy freely. A new kind has
// to be added here, or FindKind will not see it. Each kind's stem has to be unique; its digits are
// also used as the skin seed.
std::vector<KindPlan> CreatureKinds() {
    return {Bottlenose(), Orca(),    SpottedDolphin(), PilotWhale(), CommonDolphin(), Mackerel(),
            ReefShark(),  Sardine(), Tuna(),           Angelfish(),  Butterflyfish(), Manta()};
}

KindPlan FindKind(const std::string& stem) {
    // The reference points into a temporary list that lives only as long as the loop, so the plan
    // has to be returned by value. Stems are compared exactly, including case, and the first match
    // wins.
    for (KindPlan& kind : CreatureKinds()) {
        if (kind.stem == stem) {
            return kind;
        }
    }
    // An unknown stem gives a default plan and no error, so a caller can tell the two apart by
    // comparing the returned stem with the one it asked for.
    return KindPlan();
}

} // namespace tools::creatures
