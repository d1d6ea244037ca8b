/*
 * Turns Direct3D's fixed-function state into GLSL. MakeFixedFunctionKey reduces the device state
 * and vertex layout to the bytes that shape the code, and FixedVertexSource and
 * FixedFragmentSource write one stage each from that key alone, so equal keys give equal text.
 * What varies without changing the text goes through the uniforms of kFixedUniforms; LightUniforms
 * packs the lights and NormalMatrix derives the matrix for normals. The key and LightUniforms must
 * pick the same lights in the same order, because the generated code reads each light from a fixed
 * slot.
 */
#include "platform/gfx/FixedFunction.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace platform::gfx {

// Rows stand in FixedUniform order, because the table is indexed by that enum. The last two
// columns say which stages declare the uniform; fog is in both, as either stage may compute the
// factor. Lights take 8 * 7 = 56 vec4s.
const FixedUniformDecl kFixedUniforms[FuCount] = {
    {ff::kWorldView, "mat4", 0, true, false},                         // FuWorldView
    {ff::kProjection, "mat4", 0, true, false},                        // FuProjection
    {ff::kNormalMatrix, "mat3", 0, true, false},                      // FuNormalMatrix
    {ff::kViewport, "vec4", 0, true, false},                          // FuViewport
    {ff::kAmbient, "vec4", 0, true, false},                           // FuAmbient
    {ff::kMaterial, "vec4", 5, true, false},                          // FuMaterial
    {ff::kLights, "vec4", kMaxFixedLights* kLightVec4s, true, false}, // FuLights
    {ff::kTextureFactor, "vec4", 0, false, true},                     // FuTextureFactor
    {ff::kAlphaRef, "float", 0, false, true},                         // FuAlphaRef
    {ff::kFog, "vec4", 0, true, true},                                // FuFog
    {ff::kFogColor, "vec4", 0, false, true},                          // FuFogColor
};

namespace {

// A member of a fixed-function uniform: Member(ff::kFog, "y") is "u_fog.y".
std::string Member(const char* uniform, const char* member) {
    return std::string(uniform) + "." + member;
}

// An element of a fixed-function uniform array: Element(ff::kLights, 3) is "u_lights[3]".
std::string Element(const char* uniform, uint32_t index) {
    return std::string(uniform) + "[" + std::to_string(index) + "]";
}

// The declarations of one stage's fixed-function uniforms.
void DeclareUniforms(std::ostringstream& s, bool vertexStage) {
    for (const FixedUniformDecl& u : kFixedUniforms) {
        if (vertexStage ? !u.vertex : !u.fragment) {
            continue;
        }
        s << "uniform " << u.type << " " << u.name;
        if (u.arraySize > 0) {
            s << "[" << u.arraySize << "]";
        }
        s << ";\n";
    }
}

bool HasUsage(const std::vector<VertexElement>& elements, uint8_t usage, uint8_t index) {
    for (const VertexElement& e : elements) {
        if (e.usage == usage && e.usageIndex == index) {
            return true;
        }
    }
    return false;
}

// Effective colour source: a vertex colour the vertex does not carry falls back to the material.
uint8_t Source(uint32_t wanted, bool colorVertex, bool hasColor0, bool hasColor1) {
    if (!colorVertex) {
        return McsMaterial;
    }
    // A missing colour is not replaced by the other one: asking for McsColor2 on a vertex that
    // carries just colour 0 gives McsMaterial.
    if (wanted == McsColor1 && hasColor0) {
        return McsColor1;
    }
    if (wanted == McsColor2 && hasColor1) {
        return McsColor2;
    }
    return McsMaterial;
}

// A texture-stage argument as a GLSL vec4 expression.
std::string Arg(uint32_t arg) {
    // The position is the selector number, so the order matters. Entries 3 and 6 both read the
    // texture factor uniform; a selector of 7 or more falls back to current.
    static const char* kSelectors[] = {
        "diffuse", "current", "tex", ff::kTextureFactor, "specular", "temp", ff::kTextureFactor};
    uint32_t selector = arg & TaSelectMask;
    std::string base = selector < 7 ? kSelectors[selector] : "current";
    // Replication comes before the complement, so both flags on the texture give (vec4(1.0) -
    // vec4(tex.a)). The result is a name, a constructor call or a bracketed term, which lets Op
    // append .a or .rgb and multiply without further brackets.
    if (arg & TaAlphaReplicate) {
        base = "vec4(" + base + ".a)";
    }
    if (arg & TaComplement) {
        base = "(vec4(1.0) - " + base + ")";
    }
    return base;
}

// The operation's result as a vec4 expression of its arguments.
std::string Op(uint32_t op, const std::string& a1, const std::string& a2, const std::string& a0) {
    // The pieces are joined as text without outer brackets, so the result must stand as a whole
    // argument, as in the clamp calls of FixedFragmentSource. Values may leave 0..1 here; that
    // clamp brings them back.
    switch (op) {
    case TopSelectArg1:
        return a1;
    case TopSelectArg2:
        return a2;
    case TopModulate:
    case TopPremodulate:
        return a1 + " * " + a2;
    case TopModulate2x:
        return a1 + " * " + a2 + " * 2.0";
    case TopModulate4x:
        return a1 + " * " + a2 + " * 4.0";
    case TopAdd:
        return a1 + " + " + a2;
    // Treats the second argument as an offset of -0.5..0.5: 0.75 and 0.25 give 0.5.
    case TopAddSigned:
        return a1 + " + " + a2 + " - vec4(0.5)";
    case TopAddSigned2x:
        return "(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0";
    case TopSubtract:
        return a1 + " - " + a2;
    case TopAddSmooth:
        return a1 + " + " + a2 + " * (vec4(1.0) - " + a1 + ")";
    case TopBlendDiffuseAlpha:
        return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case TopBlendTextureAlpha:
        return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case TopBlendFactorAlpha:
        return "mix(" + a2 + ", " + a1 + ", " + Member(ff::kTextureFactor, "a") + ")";
    case TopBlendCurrentAlpha:
        return "mix(" + a2 + ", " + a1 + ", current.a)";
    case TopBlendTextureAlphaPm:
        return a1 + " + " + a2 + " * (1.0 - tex.a)";
    case TopModulateAlphaAddColor:
        return a1 + " + " + a1 + ".a * " + a2;
    case TopModulateColorAddAlpha:
        return a1 + " * " + a2 + " + vec4(" + a1 + ".a)";
    case TopModulateInvAlphaAddColor:
        return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
    case TopModulateInvColorAddAlpha:
        return "(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a)";
    // Both arguments hold vectors packed into 0..1. The factor 4 undoes the halving of each: two
    // copies of (0.5, 0.5, 1.0) give 4 * 0.25 = 1.
    case TopDotProduct3:
        return "vec4(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)))";
    case TopMultiplyAdd:
        return a0 + " + " + a1 + " * " + a2;
    case TopLerp:
        return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: // Bump mapping is not emulated: the first argument passes.
        return a1;
    }
}

const char* CompareExpr(uint32_t func) {
    // Indexed by the compare function, whose Direct3D values run from 1 (never) to 8 (always). The
    // names a and r are the locals that the alpha test in FixedFragmentSource declares.
    static const char* kExprs[] = {"false", "false",  "a < r",  "a == r", "a <= r",
                                   "a > r", "a != r", "a >= r", "true"};
    return func < 9 ? kExprs[func] : "true";
}

// Fog factor expression of distance d for a mode (1 = no fog).
std::string FogExpr(uint32_t mode, const std::string& d) {
    // The factor is 1 where no fog shows and 0 where fog hides the colour. Linear fog with start
    // 10, end 20 and distance 15 gives (20 - 15) / 10 = 0.5; the 1e-6 floor keeps equal start and
    // end from dividing by zero.
    switch (mode) {
    case FogLinear:
        return "clamp((" + Member(ff::kFog, "y") + " - " + d + ") / max(" + Member(ff::kFog, "y") +
               " - " + Member(ff::kFog, "x") + ", 1e-6), 0.0, 1.0)";
    case FogExp:
        return "clamp(exp(-" + Member(ff::kFog, "z") + " * " + d + "), 0.0, 1.0)";
    case FogExp2:
        return "clamp(exp(-(" + Member(ff::kFog, "z") + " * " + d + ") * (" +
               Member(ff::kFog, "z") + " * " + d + ")), 0.0, 1.0)";
    default:
        return "1.0";
    }
}

} // namespace

bool FixedFunctionKey::operator==(const FixedFunctionKey& other) const {
    // Comparing raw bytes works because each member is a uint8_t or made of them, which leaves no
    // gaps, and the pad bytes start at zero. A wider member could add gaps with unset bytes and
    // make equal keys differ.
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

bool FixedFunctionKey::operator<(const FixedFunctionKey& other) const {
    return std::memcmp(this, &other, sizeof(*this)) < 0;
}

FixedFunctionKey MakeFixedFunctionKey(const DeviceState& state,
                                      const std::vector<VertexElement>& elements) {
    // Fields that the state makes irrelevant keep their defaults, so draws that differ in unused
    // states share a key and its shader source.
    FixedFunctionKey key;
    const auto& rs = state.renderStates;
    key.pretransformed = HasUsage(elements, DeclUsagePositionT, 0);
    key.hasNormal = HasUsage(elements, DeclUsageNormal, 0);
    key.hasColor0 = HasUsage(elements, DeclUsageColor, 0);
    key.hasColor1 = HasUsage(elements, DeclUsageColor, 1);
    key.lighting = !key.pretransformed && rs[RsLighting] != 0;
    key.specular = rs[RsSpecularEnable] != 0;
    if (key.lighting) {
        key.localViewer = rs[RsLocalViewer] != 0;
        key.normalize = rs[RsNormalizeNormals] != 0;
        bool colorVertex = rs[RsColorVertex] != 0;
        key.diffuseSource =
            Source(rs[RsDiffuseMaterialSource], colorVertex, key.hasColor0, key.hasColor1);
        key.ambientSource =
            Source(rs[RsAmbientMaterialSource], colorVertex, key.hasColor0, key.hasColor1);
        key.specularSource =
            Source(rs[RsSpecularMaterialSource], colorVertex, key.hasColor0, key.hasColor1);
        key.emissiveSource =
            Source(rs[RsEmissiveMaterialSource], colorVertex, key.hasColor0, key.hasColor1);
        // Enabled lights take slots in the order of the container, up to kMaxFixedLights; later
        // ones are dropped. LightUniforms repeats this selection, and a change to one needs the
        // same change in the other, or the code for a spot light would read another light's
        // values.
        for (const auto& entry : state.lights) {
            if (entry.second.enabled && key.lightCount < kMaxFixedLights) {
                key.lightTypes[key.lightCount++] = static_cast<uint8_t>(entry.second.light.type);
            }
        }
    }
    key.fogEnable = rs[RsFogEnable] != 0;
    if (key.fogEnable) {
        // A mode above FogLinear counts as no fog. Table fog takes precedence over vertex fog;
        // with neither set, FixedVertexSource takes the factor from the specular alpha if the
        // vertex has colour 1.
        key.tableFog =
            static_cast<uint8_t>(rs[RsFogTableMode] <= FogLinear ? rs[RsFogTableMode] : 0);
        if (key.tableFog == FogNone && !key.pretransformed) {
            key.vertexFog =
                static_cast<uint8_t>(rs[RsFogVertexMode] <= FogLinear ? rs[RsFogVertexMode] : 0);
            key.rangeFog = rs[RsRangeFogEnable] != 0;
        }
    }
    for (uint32_t i = 0; i < kTextureStageCount; ++i) {
        const auto& st = state.stages[i];
        FixedStageKey& sk = key.stages[i];
        sk.colorOp = static_cast<uint8_t>(st[TssColorOp]);
        // The first disabled stage ends the chain. Later stages keep their defaults, so whatever
        // the application left in them does not make a new key.
        if (sk.colorOp == TopDisable) {
            break;
        }
        sk.colorArg1 = static_cast<uint8_t>(st[TssColorArg1]);
        sk.colorArg2 = static_cast<uint8_t>(st[TssColorArg2]);
        sk.colorArg0 = static_cast<uint8_t>(st[TssColorArg0]);
        sk.alphaOp = static_cast<uint8_t>(st[TssAlphaOp]);
        sk.alphaArg1 = static_cast<uint8_t>(st[TssAlphaArg1]);
        sk.alphaArg2 = static_cast<uint8_t>(st[TssAlphaArg2]);
        sk.alphaArg0 = static_cast<uint8_t>(st[TssAlphaArg0]);
        sk.resultTemp = (st[TssResultArg] & TaSelectMask) == TaTemp;
        sk.texCoordSet = static_cast<uint8_t>(st[TssTexCoordIndex] & 7);
        sk.hasTexture = state.textures[i] ? 1 : 0;
    }
    key.alphaTest = rs[RsAlphaTestEnable] != 0;
    key.alphaFunc =
        key.alphaTest ? static_cast<uint8_t>(rs[RsAlphaFunc]) : static_cast<uint8_t>(CmpAlways);
    return key;
}

std::string FixedVertexSource(const FixedFunctionKey& key) {
    std::ostringstream s;
    s << "#version 330\n"
         "in vec4 a_position;\nin vec3 a_normal;\nin vec4 a_color0;\nin vec4 a_color1;\n";
    // All eight sets are declared and passed on, whichever the stages use, so the interface to the
    // fragment stage does not depend on the key.
    for (int i = 0; i < 8; ++i) {
        s << "in vec4 a_texcoord" << i << ";\nout vec4 v_texcoord" << i << ";\n";
    }
    DeclareUniforms(s, true);
    s << "out vec4 v_color0;\nout vec4 v_color1;\nout float v_fog;\nout float v_eyeDepth;\n"
         "void main() {\n";
    // Positions are already in pixels and are mapped back to clip space. At viewport width 640 and
    // origin 0, a vertex at x = 0 becomes p.x = 0.5, the centre of GL's first pixel. Multiplying
    // by w, the reciprocal of the stored 1/w, cancels the later divide yet keeps interpolation
    // perspective-correct. pv.z holds w, which then serves as the fog depth.
    if (key.pretransformed) {
        // Screen pixels with Direct3D's pixel centres at integer coordinates.
        s << "    float w = a_position.w == 0.0 ? 1.0 : 1.0 / a_position.w;\n"
             // (Rows a hair less down, as for transformed vertices below.)
             "    vec2 p = a_position.xy + vec2(0.5, 0.5 - 1.0 / 32.0) - "
          << Member(ff::kViewport, "xy") << ";\n"
          << "    vec2 ndc = vec2(p.x / " << Member(ff::kViewport, "z")
          << " * 2.0 - 1.0, 1.0 - p.y / " << Member(ff::kViewport, "w") << " * 2.0);\n"
          << "    gl_Position = vec4(ndc * w, a_position.z * w, w);\n"
             "    vec4 pv = vec4(0.0, 0.0, w, 1.0);\n";
    } else {
        // The row-major matrices arrive untransposed and GLSL reads them as columns, so matrix *
        // vector here equals Direct3D's vector * matrix. The shift is w / width because clip space
        // spans 2w over the width: at 640 pixels, 1 / 640 after the divide is half a pixel.
        s << "    vec4 pv = " << ff::kWorldView << " * vec4(a_position.xyz, 1.0);\n"
          << "    gl_Position = " << ff::kProjection
          << " * pv;\n"
          // Direct3D puts pixel centres half a pixel further right and down.
          << "    gl_Position.x += gl_Position.w / " << Member(ff::kViewport, "z")
          << ";\n"
          // A hair less down than half a pixel: no edge then falls on a row of pixel centres,
          // so no rasteriser's rule for such edges decides which rows an edge covers, and the
          // rows are the ones Direct3D's top-left rule gives.
          << "    gl_Position.y -= gl_Position.w * (1.0 - 1.0 / 32.0) / "
          << Member(ff::kViewport, "w") << ";\n";
    }
    s << "    v_eyeDepth = pv.z;\n";
    if (key.lighting) {
        auto source = [](uint8_t src, uint32_t materialIndex) {
            if (src == McsColor1) {
                return std::string("a_color0");
            }
            if (src == McsColor2) {
                return std::string("a_color1");
            }
            return Element(ff::kMaterial, materialIndex);
        };
        s << "    vec3 n = " << ff::kNormalMatrix << " * a_normal;\n";
        // The length test keeps a zero normal at zero, since normalize is undefined for it; such a
        // vertex gets ambient and emissive light alone.
        if (key.normalize) {
            s << "    n = length(n) > 0.0 ? normalize(n) : n;\n";
        }
        s << "    vec4 cd = " << source(key.diffuseSource, 0) << ";\n"
          << "    vec4 ca = " << source(key.ambientSource, 1) << ";\n"
          << "    vec4 cs = " << source(key.specularSource, 2) << ";\n"
          << "    vec4 ce = " << source(key.emissiveSource, 3) << ";\n"
          << "    float power = " << Element(ff::kMaterial, 4) << ".x;\n"
          << "    vec3 amb = " << Member(ff::kAmbient, "rgb") << ";\n    vec3 dif = vec3(0.0);\n"
          << "    vec3 spe = vec3(0.0);\n";
        // The eye is the origin of view space, so the vector to it is -pv. Without a local viewer
        // one direction serves every vertex: Direct3D's view space looks along +z, so the eye lies
        // towards -z.
        if (key.localViewer) {
            s << "    vec3 toEye = length(pv.xyz) > 0.0 ? normalize(-pv.xyz) : vec3(0.0, 0.0, "
                 "-1.0);\n";
        } else {
            s << "    vec3 toEye = vec3(0.0, 0.0, -1.0);\n";
        }
        // Each light's code has its own braces, so the names l, att and d can repeat. Light 2
        // reads from element 2 * 7 = 14 on.
        for (uint32_t i = 0; i < key.lightCount; ++i) {
            uint32_t b = i * kLightVec4s;
            s << "    {\n        vec3 l;\n        float att = 1.0;\n";
            // A directional light has its vector ready in slot 3 and does not fade. Others compute
            // it per vertex, drop to 0 beyond the range in r.x, and hold the attenuation sum at
            // 1e-6 or more against division by zero.
            if (key.lightTypes[i] == LightDirectional) {
                s << "        l = " << Element(ff::kLights, b + 3) << ".xyz;\n";
            } else {
                s << "        vec3 d = " << Element(ff::kLights, b + 3) << ".xyz - pv.xyz;\n"
                  << "        float dist = length(d);\n"
                  << "        l = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);\n"
                  << "        vec4 r = " << Element(ff::kLights, b + 4) << ";\n"
                  << "        att = dist > r.x ? 0.0 : 1.0 / max(r.y + r.z * dist + r.w * dist * "
                     "dist, 1e-6);\n";
                // sc holds cosines, which shrink as the angle grows, so the larger value is the
                // inner cone. With sc = (0.9, 0.7), falloff 1 and rho = 0.8 the light is at (0.8 -
                // 0.7) / 0.2 = 0.5.
                if (key.lightTypes[i] == LightSpot) {
                    // Full inside the inner cone, none outside the outer, falloff between.
                    s << "        vec4 sd = " << Element(ff::kLights, b + 5) << ";\n"
                      << "        vec4 sc = " << Element(ff::kLights, b + 6) << ";\n"
                      << "        float rho = dot(-l, sd.xyz);\n"
                      << "        att *= rho > sc.x ? 1.0 : (rho <= sc.y ? 0.0 : pow(clamp((rho - "
                         "sc.y) / max(sc.x - sc.y, 1e-6), 0.0, 1.0), sd.w));\n";
                }
            }
            s << "        float ndl = max(dot(n, l), 0.0);\n"
              << "        amb += att * " << Element(ff::kLights, b + 2) << ".rgb;\n"
              << "        dif += att * ndl * " << Element(ff::kLights, b) << ".rgb;\n";
            // The highlight uses the half vector and is skipped on faces turned away. A power of 0
            // gives 1 directly, because pow(0, 0) is undefined in GLSL.
            if (key.specular) {
                s << "        if (ndl > 0.0) {\n"
                     "            float ndh = max(dot(n, normalize(l + toEye)), 0.0);\n"
                     "            float f = power > 0.0 ? pow(ndh, power) : 1.0;\n"
                  << "            spe += att * f * " << Element(ff::kLights, b + 1) << ".rgb;\n"
                  << "        }\n";
            }
            s << "    }\n";
        }
        s << "    v_color0 = clamp(vec4(ce.rgb + ca.rgb * amb + cd.rgb * dif, cd.a), 0.0, 1.0);\n"
             "    v_color1 = clamp(vec4(cs.rgb * spe, cs.a), 0.0, 1.0);\n";
    } else {
        s << "    v_color0 = " << (key.hasColor0 ? "a_color0" : "vec4(1.0)") << ";\n"
          << "    v_color1 = " << (key.hasColor1 ? "a_color1" : "vec4(0.0)") << ";\n";
    }
    for (int i = 0; i < 8; ++i) {
        s << "    v_texcoord" << i << " = a_texcoord" << i << ";\n";
    }
    // Vertex fog uses the depth pv.z or, with range fog, the true distance to the eye. Table fog
    // leaves v_fog at 1 and is worked out per pixel.
    if (key.vertexFog != FogNone) {
        std::string d = key.rangeFog ? "length(pv.xyz)" : "pv.z";
        s << "    v_fog = " << FogExpr(key.vertexFog, d) << ";\n";
    } else if (key.fogEnable && key.tableFog == FogNone && key.hasColor1) {
        // Without a fog mode the fog factor is the vertex's specular alpha.
        s << "    v_fog = a_color1.a;\n";
    } else {
        s << "    v_fog = 1.0;\n";
    }
    s << "}\n";
    return s.str();
}

std::string FixedFragmentSource(const FixedFunctionKey& key) {
    std::ostringstream s;
    s << "#version 330\n"
         "in vec4 v_color0;\nin vec4 v_color1;\nin float v_fog;\nin float v_eyeDepth;\n";
    for (int i = 0; i < 8; ++i) {
        s << "in vec4 v_texcoord" << i << ";\n";
    }
    for (uint32_t i = 0; i < kTextureStageCount; ++i) {
        if (key.stages[i].colorOp == TopDisable) {
            break;
        }
        if (key.stages[i].hasTexture) {
            s << "uniform sampler2D " << ff::kSamplerPrefix << i << ";\n";
        }
    }
    DeclareUniforms(s, false);
    s << "out vec4 o_color0;\n"
         "void main() {\n"
         "    vec4 diffuse = v_color0;\n    vec4 specular = v_color1;\n"
         "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n    vec4 tex = vec4(1.0);\n";
    for (uint32_t i = 0; i < kTextureStageCount; ++i) {
        const FixedStageKey& st = key.stages[i];
        if (st.colorOp == TopDisable) {
            break;
        }
        s << "    {\n";
        if (st.hasTexture) {
            s << "        tex = texture(" << ff::kSamplerPrefix << i << ", v_texcoord"
              << int(st.texCoordSet) << ".xy);\n";
        } else {
            s << "        tex = vec4(1.0);\n";
        }
        // A stage without a texture reads white, except that selecting the texture alone
        // passes the current value through (untextured geometry keeps its vertex colour).
        auto arg = [&st](uint32_t op, uint32_t which, uint32_t value) {
            bool selected =
                (op == TopSelectArg1 && which == 1) || (op == TopSelectArg2 && which == 2);
            // Just the selector bits are swapped, so a complement or alpha-replicate flag on the
            // argument still applies.
            if (!st.hasTexture && selected && (value & TaSelectMask) == TaTexture) {
                return Arg((value & ~TaSelectMask) | TaCurrent);
            }
            return Arg(value);
        };
        std::string color = Op(st.colorOp, arg(st.colorOp, 1, st.colorArg1),
                               arg(st.colorOp, 2, st.colorArg2), Arg(st.colorArg0));
        std::string alpha = st.alphaOp == TopDisable
                                ? std::string("current")
                                : Op(st.alphaOp, arg(st.alphaOp, 1, st.alphaArg1),
                                     arg(st.alphaOp, 2, st.alphaArg2), Arg(st.alphaArg0));
        // Both results are computed before the register is written, so the alpha operation still
        // reads the old current. The clamp after every stage limits what the next one sees to
        // 0..1.
        s << "        vec4 c = clamp(" << color << ", 0.0, 1.0);\n"
          << "        vec4 a = clamp(" << alpha << ", 0.0, 1.0);\n"
          << "        " << (st.resultTemp ? "temp" : "current") << " = vec4(c.rgb, a.a);\n"
          << "    }\n";
    }
    s << "    vec4 color = current;\n";
    if (key.specular) {
        s << "    color.rgb = clamp(color.rgb + specular.rgb, 0.0, 1.0);\n";
    }
    if (key.fogEnable) {
        if (key.tableFog != FogNone) {
            s << "    float f = " << FogExpr(key.tableFog, "v_eyeDepth") << ";\n";
        } else {
            s << "    float f = clamp(v_fog, 0.0, 1.0);\n";
        }
        s << "    color.rgb = mix(" << Member(ff::kFogColor, "rgb") << ", color.rgb, f);\n";
    }
    if (key.alphaTest) {
        // Alpha is rounded to a whole step of 0..255, the scale of the reference: 0.5 becomes
        // floor(128.0) = 128, which an equal test against 128 accepts.
        s << "    float a = floor(color.a * 255.0 + 0.5);\n    float r = " << ff::kAlphaRef << ";\n"
          << "    if (!(" << CompareExpr(key.alphaFunc) << ")) {\n        discard;\n    }\n";
    }
    s << "    o_color0 = color;\n}\n";
    return s.str();
}

// Writes light n at out[n * 28], so out needs room for 8 * 28 = 224 floats; count tells how many
// lights were written, and the floats after them are untouched.
void LightUniforms(const DeviceState& state, const Matrix16& view, float* out, uint32_t* count) {
    uint32_t n = 0;
    for (const auto& entry : state.lights) {
        if (!entry.second.enabled || n >= kMaxFixedLights) {
            continue;
        }
        const Light& l = entry.second.light;
        float* v = out + n * kLightVec4s * 4;
        auto put = [&v](int slot, float a, float b, float c, float d) {
            v[slot * 4 + 0] = a;
            v[slot * 4 + 1] = b;
            v[slot * 4 + 2] = c;
            v[slot * 4 + 3] = d;
        };
        put(0, l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a);
        put(1, l.specular.r, l.specular.g, l.specular.b, l.specular.a);
        put(2, l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a);
        // The direction goes through the upper 3x3 alone, since a translation must not bend it,
        // and is negated to point at the light. A zero direction stays zero and so gives no
        // diffuse light.
        if (l.type == LightDirectional) {
            // Towards the light, in view space.
            float x = l.direction.x * view[0] + l.direction.y * view[4] + l.direction.z * view[8];
            float y = l.direction.x * view[1] + l.direction.y * view[5] + l.direction.z * view[9];
            float z = l.direction.x * view[2] + l.direction.y * view[6] + l.direction.z * view[10];
            float len = std::sqrt(x * x + y * y + z * z);
            if (len > 0.0f) {
                x /= len;
                y /= len;
                z /= len;
            }
            put(3, -x, -y, -z, 0.0f);
        } else {
            const Vector3f& p = l.position;
            put(3, p.x * view[0] + p.y * view[4] + p.z * view[8] + view[12],
                p.x * view[1] + p.y * view[5] + p.z * view[9] + view[13],
                p.x * view[2] + p.y * view[6] + p.z * view[10] + view[14], 1.0f);
        }
        put(4, l.range, l.attenuation0, l.attenuation1, l.attenuation2);
        // Spot direction in view space with the falloff, and the cosines of the half cones.
        float dx = l.direction.x * view[0] + l.direction.y * view[4] + l.direction.z * view[8];
        float dy = l.direction.x * view[1] + l.direction.y * view[5] + l.direction.z * view[9];
        float dz = l.direction.x * view[2] + l.direction.y * view[6] + l.direction.z * view[10];
        float dl = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (dl > 0.0f) {
            dx /= dl;
            dy /= dl;
            dz /= dl;
        }
        put(5, dx, dy, dz, l.falloff);
        // theta and phi are full cone angles, hence the halves: a theta of 60 degrees stores
        // cos(30) = 0.866. The shader can then compare cosines without an acos.
        put(6, std::cos(l.theta * 0.5f), std::cos(l.phi * 0.5f), 0.0f, 0.0f);
        ++n;
    }
    *count = n;
}

// With row vectors, a applies first: Multiply(world, view) takes a vertex to world and then to
// view space. The result is a separate matrix, so a and b may be the same object.
Matrix16 Multiply(const Matrix16& a, const Matrix16& b) {
    Matrix16 r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[i * 4 + k] * b[k * 4 + j];
            }
            r[i * 4 + j] = sum;
        }
    }
    return r;
}

// Normals need the inverse transpose to stay perpendicular under uneven scaling. A scale of (2, 1,
// 1) has cofactors 1, 2, 2 and det 2, which gives the diagonal (0.5, 1, 1).
std::array<float, 9> NormalMatrix(const Matrix16& m) {
    // The 3x3 part as rows a, b, c; the inverse transpose is the cofactor matrix / det.
    float a0 = m[0], a1 = m[1], a2 = m[2];
    float b0 = m[4], b1 = m[5], b2 = m[6];
    float c0 = m[8], c1 = m[9], c2 = m[10];
    float cof[9] = {b1 * c2 - b2 * c1, b2 * c0 - b0 * c2, b0 * c1 - b1 * c0,
                    a2 * c1 - a1 * c2, a0 * c2 - a2 * c0, a1 * c0 - a0 * c1,
                    a1 * b2 - a2 * b1, a2 * b0 - a0 * b2, a0 * b1 - a1 * b0};
    float det = a0 * cof[0] + a1 * cof[1] + a2 * cof[2];
    std::array<float, 9> r{};
    // A matrix that flattens space has no inverse; the zero result makes the normals zero and so
    // removes diffuse light instead of sending infinities.
    float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    for (int i = 0; i < 9; ++i) {
        r[i] = cof[i] * inv;
    }
    return r;
}

} // namespace platform::gfx
