#pragma once

#include "platform/gfx/FixedFunction.h"

#include <epoxy/gl.h>

#include <array>
#include <map>
#include <vector>

// The OpenGL device's linked programs: one per pair of stages, each stage either a shader the
// caller made or the fixed-function stage generated for a key. A program remembers what its
// uniforms last received, so a draw sends a uniform only when its value may have changed.
namespace platform::gfx {

class GlStateCache;

struct ProgramKey {
    FixedFunctionKey key;
    uint64_t vertexShader = 0; // Shader ids, 0 for the fixed-function stage.
    uint64_t pixelShader = 0;
    bool operator<(const ProgramKey& o) const;
};

struct Program {
    GLuint name = 0; // 0 when the stages did not link.
    // Locations of the fixed-function uniforms (-1 when unused), by FixedUniform.
    std::array<GLint, FuCount> fixed{};
    // The device's stamps (see StatePart) of what the fixed-function uniforms last received;
    // 0 before they received anything.
    struct Sent {
        uint64_t world = 0;
        uint64_t view = 0;
        uint64_t projection = 0;
        uint64_t viewport = 0;
        uint64_t material = 0;
        uint64_t lights = 0;
        uint64_t lightsView = 0; // Lights are sent in view space.
        uint64_t uniforms = 0;
        bool preBlended = false; // The world-view matrix was the view alone.
    } sent;
    // Per caller's stage: location, declared type and sent version per uniform handle.
    struct UserUniforms {
        std::vector<GLint> locations;
        std::vector<GLenum> types;
        std::vector<uint64_t> sent;
    };
    UserUniforms vertex;
    UserUniforms pixel;
};

class ProgramCache {
public:
    // The program of the key, linked on first use (with the caller's stages of the key's
    // shader ids); its name is 0 when it does not link. Uses the program to set its samplers.
    Program& Find(GlStateCache& cache, const ProgramKey& key, GLuint vertexStage,
                  GLuint pixelStage);
    // Deletes every GL object (with the context current).
    void Release();

private:
    GLuint FixedStage(const FixedFunctionKey& key, bool vertex);

    std::map<ProgramKey, Program> programs_;
    std::map<FixedFunctionKey, GLuint> fixedVertex_;
    std::map<FixedFunctionKey, GLuint> fixedFragment_;
};

// Sends the caller's uniforms of one stage whose versions moved since the program last got them.
void SendUserUniforms(GLuint program, const CoreShader* shader, Program::UserUniforms& uniforms);

} // namespace platform::gfx
