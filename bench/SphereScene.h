#pragma once

// The scene both drawing benchmarks draw, the device's (DeviceDraw) and raw OpenGL's
// (RawGlDraw): an 825-vertex unit sphere with normals and texture coordinates, a checker
// texture, a directional light, a camera at the origin looking along +z, and the GLSL pair
// that lights and textures it as the fixed-function stage does (MODULATE of texture and lit
// colour).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace sphere_scene {

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr uint32_t kClearColor = 0xFF102040;
constexpr uint32_t kRings = 24;    // Latitude bands of the sphere.
constexpr uint32_t kSegments = 32; // Longitude segments of the sphere.
constexpr uint32_t kTextureSide = 256;
constexpr float kLightDirection[3] = {-0.4f, -0.7f, 0.6f}; // Where the light shines.
constexpr float kFieldOfView = 0.9f;
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 100.0f;

// Light and material of the fixed-function variant, and their products the GLSL pair reads.
constexpr float kLightDiffuse[4] = {1.0f, 0.95f, 0.85f, 1.0f};
constexpr float kMaterialDiffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
constexpr uint32_t kAmbientArgb = 0xFF303040;
constexpr float kLitDiffuse[4] = {0.9f, 0.855f, 0.765f, 1.0f};
constexpr float kLitAmbient[4] = {0.188f, 0.188f, 0.251f, 1.0f};

struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

using Matrix = float[16];

inline void Identity(Matrix& m) {
    std::memset(m, 0, sizeof(Matrix));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Rotation about y by the angle (radians), uniform scale, then translation: row vectors.
inline void World(Matrix& m, float angle, float scale, float x, float y, float z) {
    Identity(m);
    float c = std::cos(angle) * scale;
    float s = std::sin(angle) * scale;
    m[0] = c;
    m[2] = -s;
    m[5] = scale;
    m[8] = s;
    m[10] = c;
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// Left-handed perspective with depth 0..1.
inline void Perspective(Matrix& m, float fovY, float aspect, float zNear, float zFar) {
    std::memset(m, 0, sizeof(Matrix));
    float ys = 1.0f / std::tan(fovY * 0.5f);
    m[0] = ys / aspect;
    m[5] = ys;
    m[10] = zFar / (zFar - zNear);
    m[11] = 1.0f;
    m[14] = -zNear * zFar / (zFar - zNear);
}

// The projection of the benchmarks' camera.
inline void Projection(Matrix& m) {
    Perspective(m, kFieldOfView, static_cast<float>(kWidth) / kHeight, kNearPlane, kFarPlane);
}

// A unit sphere with outward normals and wrapped texture coordinates, its triangles wound
// clockwise as seen from outside (the faces Direct3D's default culling keeps).
inline void Sphere(std::vector<MeshVertex>* vertices, std::vector<uint16_t>* indices) {
    const float pi = 3.14159265f;
    for (uint32_t ring = 0; ring <= kRings; ++ring) {
        float theta = pi * static_cast<float>(ring) / kRings;
        for (uint32_t seg = 0; seg <= kSegments; ++seg) {
            float phi = 2.0f * pi * static_cast<float>(seg) / kSegments;
            float x = std::sin(theta) * std::cos(phi);
            float y = std::cos(theta);
            float z = std::sin(theta) * std::sin(phi);
            vertices->push_back({x, y, z, x, y, z, static_cast<float>(seg) / kSegments,
                                 static_cast<float>(ring) / kRings});
        }
    }
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        const MeshVertex& va = (*vertices)[a];
        const MeshVertex& vb = (*vertices)[b];
        const MeshVertex& vc = (*vertices)[c];
        float ex = vb.x - va.x, ey = vb.y - va.y, ez = vb.z - va.z;
        float fx = vc.x - va.x, fy = vc.y - va.y, fz = vc.z - va.z;
        float nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
        // With y up and x right, clockwise on screen means this cross product faces the viewer.
        if (nx * (va.x + vb.x + vc.x) + ny * (va.y + vb.y + vc.y) + nz * (va.z + vb.z + vc.z) <
            0.0f) {
            std::swap(b, c);
        }
        indices->push_back(static_cast<uint16_t>(a));
        indices->push_back(static_cast<uint16_t>(b));
        indices->push_back(static_cast<uint16_t>(c));
    };
    const uint32_t row = kSegments + 1;
    for (uint32_t ring = 0; ring < kRings; ++ring) {
        for (uint32_t seg = 0; seg < kSegments; ++seg) {
            uint32_t i = ring * row + seg;
            if (ring > 0) {
                add(i, i + 1, i + row);
            }
            if (ring + 1 < kRings) {
                add(i + 1, i + row + 1, i + row);
            }
        }
    }
}

// Texel (x, y) of the checker of two sea colours, as 0xAARRGGBB.
inline uint32_t CheckerTexel(uint32_t x, uint32_t y) {
    return ((x / 32 + y / 32) & 1) ? 0xFFF0C060u : 0xFF3090C0u;
}

// Towards the light: its direction reversed and normalised.
inline void TowardsLight(float out[3]) {
    const float length = std::sqrt(kLightDirection[0] * kLightDirection[0] +
                                   kLightDirection[1] * kLightDirection[1] +
                                   kLightDirection[2] * kLightDirection[2]);
    for (int i = 0; i < 3; ++i) {
        out[i] = -kLightDirection[i] / length;
    }
}

// World matrices of count spheres spread over a grid of depth layers in front of the camera,
// each turned differently so the texture shows.
inline std::vector<float> Worlds(uint32_t count) {
    std::vector<float> worlds(static_cast<size_t>(count) * 16);
    const uint32_t perLayer = 25;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t layer = i / perLayer;
        uint32_t cell = i % perLayer;
        float z = 8.0f + 4.0f * static_cast<float>(layer % 20);
        float spread = z * 0.35f;
        float x = (static_cast<float>(cell % 5) - 2.0f) * spread * 1.4f;
        float y = (static_cast<float>(cell / 5) - 2.0f) * spread * 0.75f;
        Matrix m;
        World(m, 0.37f * static_cast<float>(i), 0.8f + 0.1f * static_cast<float>(layer % 5), x, y,
              z);
        std::memcpy(&worlds[static_cast<size_t>(i) * 16], m, sizeof(Matrix));
    }
    return worlds;
}

// The GLSL pair, written for the device's shader interface (attribute and output names bound
// to fixed locations before linking). Matrices are row-major and untransposed: M * v.
const char* const kVertexSource = "#version 330\n"
                                  "uniform mat4 u_world;\n"
                                  "uniform mat4 u_viewProjection;\n"
                                  "uniform vec3 u_lightDirection;\n" // Towards the light.
                                  "uniform vec4 u_diffuse;\n"
                                  "uniform vec4 u_ambient;\n"
                                  "in vec4 a_position;\n"
                                  "in vec3 a_normal;\n"
                                  "in vec4 a_texcoord0;\n"
                                  "out vec4 v_color0;\n"
                                  "out vec4 v_texcoord0;\n"
                                  "void main() {\n"
                                  "    gl_Position = u_viewProjection * (u_world * a_position);\n"
                                  "    vec3 n = normalize(mat3(u_world) * a_normal);\n"
                                  "    float ndl = max(dot(n, u_lightDirection), 0.0);\n"
                                  "    v_color0 = vec4(u_ambient.rgb + ndl * u_diffuse.rgb,\n"
                                  "                    u_diffuse.a);\n"
                                  "    v_texcoord0 = a_texcoord0;\n"
                                  "}\n";

const char* const kPixelSource = "#version 330\n"
                                 "uniform sampler2D u_texture;\n"
                                 "in vec4 v_color0;\n"
                                 "in vec4 v_texcoord0;\n"
                                 "out vec4 o_color0;\n"
                                 "void main() {\n"
                                 "    o_color0 = texture(u_texture, v_texcoord0.xy) * v_color0;\n"
                                 "}\n";

// Share of pixels (0xAARRGGBB or 0x..RRGGBB) that differ from the clear colour, so a frame
// that draws nothing (a broken state or winding) is reported rather than timed.
inline double CoveredShare(const std::vector<uint32_t>& pixels) {
    uint64_t covered = 0;
    for (uint32_t p : pixels) {
        covered += (p & 0xFFFFFFu) != (kClearColor & 0xFFFFFFu) ? 1 : 0;
    }
    return pixels.empty() ? 0.0 : static_cast<double>(covered) / static_cast<double>(pixels.size());
}

} // namespace sphere_scene
