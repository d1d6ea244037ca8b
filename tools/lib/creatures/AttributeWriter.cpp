#include "lib/creatures/AttributeWriter.h"

#include "lib/creatures/BodySurface.h"
#include "lib/creatures/Motions.h"
#include "models/AttributeTemplates.h"

#include <cfloat>
#include <cstring>

namespace tools::creatures {

namespace {

// The box of the vertices of every part in the group.
bool GroupBox(const CreatureMesh& mesh, const std::string& group, Vector3& min, Vector3& max) {
    min = {FLT_MAX, FLT_MAX, FLT_MAX};
    max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool found = false;
    for (const MeshPart& part : mesh.parts) {
        if (part.group != group) {
            continue;
        }
        for (uint32_t i = part.firstVertex; i < part.endVertex; ++i) {
            const Vector3& p = mesh.vertices[i].position;
            min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
            found = true;
        }
    }
    return found;
}

void PutVector(XValues& values, const Vector3& v) {
    values.Floats({v.x, v.y, v.z});
}

uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A HingeControl1 record (120 bytes): the fin swings about the axis through the hinge point from
// the angle `from` to `to` and back once every 1 / rate seconds. The swing lingers near `to` (it
// is past nine tenths of the way for most of the period), so `to` is the fin's usual pose and
// `from` the brief stroke.
XValues HingeValues(float from, float to, uint32_t axis, float rate, const Vector3& min,
                    const Vector3& max, const Vector3& hinge) {
    XValues values;
    values.Float(0.0f); // fWaveNumber
    values.Float(rate); // fSpeed
    values.Float(from); // fUpFrom
    values.Float(to);   // fUpTo
    values.Float(from); // fDownFrom
    values.Float(to);   // fDownTo
    values.Dword(axis); // iHingeAxis
    values.Float(0.0f); // fStopTime
    values.Float(0.0f); // fInitPhase
    PutVector(values, min);
    PutVector(values, max);
    PutVector(values, hinge);
    values.Dword(0); // iStopAt
    uint32_t reserve[11] = {};
    reserve[0] = Bits(rate); // the flapping rate
    values.Dwords(reserve, 11);
    return values;
}

// A BoxWaveControl record (60 bytes) that flexes a tail fin, fading in toward its trailing
// edge (the low side of z): a horizontal one up and down (main axis x, across the span, waving
// along y), a vertical one sideways (main axis y, up the fin, waving along x, the wave running
// up the fin with fFreq).
XValues FlexValues(bool sideways, float waveSize, float speed, float freq, const Vector3& min,
                   const Vector3& max) {
    const uint32_t main = sideways ? 1 : 0;
    XValues values;
    values.Float(0.0f);                                     // fSecondRatio
    values.Float(-1.0f);                                    // fFalloffRatio
    values.Float(sideways ? max.y - min.y : max.x - min.x); // fMainLength
    values.Float(waveSize);                                 // fWaveSize
    values.Float(speed);                                    // fSpeed
    values.Float(freq);                                     // fFreq
    values.Dword(main);                                     // iMainAxie
    values.Dword(2);                                        // iFalloffAxie: z
    values.Dword(1 - main);                                 // iWaveSizeAxie
    PutVector(values, min);
    PutVector(values, max);
    return values;
}

// The hinge point of a pectoral group: the root of the plan's fin of that group.
bool HingePoint(const KindPlan& plan, const std::string& group, Vector3& point) {
    const BodySurface surface(plan.body, plan.length);
    for (const FinPlan& fin : plan.fins) {
        if (fin.group == group) {
            point = surface.Model(fin.root);
            return true;
        }
        if (fin.mirrorGroup == group) {
            point = surface.Model(fin.root);
            point.x = -point.x;
            return true;
        }
    }
    return false;
}

} // namespace

ParameterBlock KindParameters(const KindPlan& plan, const CreatureMesh& mesh,
                              MaterialPathSet paths) {
    const AttributePlan& a = plan.attributes;
    ParameterBlock block;
    block.SetFloat(0, a.schoolPower);
    block.SetFloat(4, a.normalSpeed);
    block.SetFloat(8, a.maxSpeed);
    block.SetFloat(12, a.waveSize);
    block.SetFloat(16, a.beatRate);
    block.SetFloat(20, a.elasticity);
    block.SetByte(24, plan.beat == Beat::kVertical ? 1 : 0);
    if (paths.Contains(plan.material)) {
        const MaterialPath path = plan.material;
        block.SetByte(25, path == MaterialPath::kLayered || path == MaterialPath::kMultiTexture);
        block.SetByte(26, path == MaterialPath::kLightmap || path == MaterialPath::kQuadLightmap ||
                              path == MaterialPath::kMultiTexture);
        block.SetByte(29, path == MaterialPath::kQuadLightmap);
    }
    block.SetFloat(32, a.lightValue);
    block.SetFloat(36, a.pulseHigh);
    block.SetFloat(40, a.pulseLow);
    block.SetFloat(44, a.pulseFrequency);
    block.SetFloat(52, a.shiftRate);
    block.SetFloat(56, 1.0f);
    block.SetFloat(60, 0.5f);
    block.SetFloat(64, a.drag);
    block.SetDword(68, a.schoolSize);
    block.SetFloat(72, a.schooling);
    block.SetFloat(76, 1.0f);
    block.SetFloat(80, 1.0f);
    block.SetFloat(84, 1.0f);
    block.SetFloat(88, a.verticalLimit);
    // The mouth point in body lengths: the middle of the "mo1" marker's vertices.
    Vector3 mouth{0.0f, 0.0f, 0.5f};
    if (const MeshPart* part = mesh.FindPart("marker mouth");
        part != nullptr && part->endVertex > part->firstVertex) {
        Vector3 sum;
        for (uint32_t i = part->firstVertex; i < part->endVertex; ++i) {
            sum += mesh.vertices[i].position;
        }
        mouth =
            sum * (1.0f / (static_cast<float>(part->endVertex - part->firstVertex) * plan.length));
    }
    block.SetFloat(92, mouth.x);
    block.SetFloat(96, mouth.y);
    block.SetFloat(100, mouth.z);
    block.SetFloat(112, a.turnAgility);
    block.SetFloat(116, a.rank);
    block.SetFloat(124, a.neverPrey);
    block.SetFloat(136, a.beatGain);
    block.SetByte(140, a.collision ? 1 : 0);
    return block;
}

bool WriteAttributeText(const KindPlan& plan, const CreatureMesh& mesh, MaterialPathSet paths,
                        std::string* text) {
    XWriter writer;
    writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize);
    writer.Declare({kTemplateFishAtt2, kTemplateSubDeformer, kTemplateHingeControl1,
                    kTemplateBoxWaveControl, kTemplateAnimationControl, kTemplateBStringList});
    writer.Add(kTemplateFishAtt2, "Attributes", KindParameters(plan, mesh, paths).Values());
    const AttributePlan& a = plan.attributes;
    for (const char* group : {"per", "pel"}) {
        Vector3 min;
        Vector3 max;
        Vector3 hinge;
        if (!GroupBox(mesh, group, min, max) || !HingePoint(plan, group, hinge)) {
            continue;
        }
        // The left fin swings the other way, so the pair beats together (about the body's
        // length a positive angle turns the right fin's tip down).
        const float sense = group[2] == 'r' ? 1.0f : -1.0f;
        const float from = -sense * a.finAngle;
        const float to = a.finsRestLevel ? 0.0f : sense * a.finAngle;
        writer.Add(kTemplateSubDeformer, group)
            .Add(kTemplateHingeControl1, HingeValues(from, to, static_cast<uint32_t>(a.hingeAxis),
                                                     a.finRate, min, max, hinge));
    }
    Vector3 min;
    Vector3 max;
    const float flex = a.tailFlex > 0.0f ? a.tailFlex : a.sideFlex;
    if (flex > 0.0f && GroupBox(mesh, "ta", min, max)) {
        const bool sideways = a.tailFlex <= 0.0f;
        writer.Add(kTemplateSubDeformer, "ta")
            .Add(kTemplateBoxWaveControl,
                 FlexValues(sideways, flex * plan.length, 6.2831853f * a.beatRate,
                            sideways ? 1.0f : 0.0f, min, max));
    }
    if (a.stiffDorsal) {
        // An empty control: the group gets no deformer at all.
        writer.Add(kTemplateSubDeformer, "do");
    }
    const std::vector<MotionSet> sets = KindMotionSets(plan);
    if (!sets.empty()) {
        XValues names;
        names.Dword(static_cast<uint32_t>(sets.size()));
        for (const MotionSet& set : sets) {
            names.BString(set.name);
        }
        writer.Add(kTemplateAnimationControl, "Animations").Add(kTemplateBStringList, names);
    }
    return writer.Text(text);
}

} // namespace tools::creatures
