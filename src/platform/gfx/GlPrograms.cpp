/*
 * Builds, keeps and feeds the linked programs that draws use. Find looks up a key and, on a miss,
 * takes each stage from the caller or from FixedStage, links the two and records the uniform
 * locations; SendUserUniforms later sends the caller's values that changed. Failures are stored
 * like successes, so a bad key is reported once and not rebuilt on every draw. Uniform calls act
 * on the current program, so a program has to be in use before values are sent to it.
 */
#include "platform/gfx/GlPrograms.h"

#include "platform/gfx/GlResources.h"
#include "platform/gfx/GlStateCache.h"
#include "platform/gfx/GlTables.h"
#include "platform/gfx/ShaderInterface.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace platform::gfx {

// Orders by vertex shader id, then pixel shader id, then fixed-function key, as the map needs: ids
// (3, 9) come before (4, 0) whatever their keys hold. A field left out here would make two
// different programs share one entry.
bool ProgramKey::operator<(const ProgramKey& o) const {
    if (vertexShader != o.vertexShader) {
        return vertexShader < o.vertexShader;
    }
    if (pixelShader != o.pixelShader) {
        return pixelShader < o.pixelShader;
    }
    return key < o.key;
}

namespace {

// Gives attribute i the same slot i in every program, so vertex arrays need no change of slots
// between programs. The bindings take effect only at the next link, which is why Find calls this
// before glLinkProgram.
void BindLocations(GLuint program) {
    for (uint32_t i = 0; i < AttribCount; ++i) {
        glBindAttribLocation(program, i, AttributeName(i));
    }
    glBindFragDataLocation(program, 0, "o_color0");
    glBindFragDataLocation(program, 1, "o_color1");
}

// The declared type of an active uniform of the program (0 when it is not active).
GLenum UniformType(GLuint program, const std::string& wanted) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint k = 0; k < count; ++k) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(k), sizeof(name), &length, &size, &type,
                           name);
        const std::string found(name, static_cast<size_t>(length));
        // GL reports an array under the name of its first element, so a wanted "weights" also has
        // to match "weights[0]".
        if (found == wanted || found == wanted + "[0]") {
            return type;
        }
    }
    return 0;
}

// Float values sent to an int or bool uniform, converted a slice at a time.
void SendFloatsAsInts(GLint location, const float* values, GLsizei count) {
    GLint ints[64];
    for (GLsizei done = 0; done < count;) {
        // The fixed array avoids an allocation per call: 100 values go out as 64 at location and
        // then 36 at location + 64.
        const GLsizei n = std::min<GLsizei>(count - done, 64);
        for (GLsizei i = 0; i < n; ++i) {
            ints[i] = static_cast<GLint>(values[done + i]);
        }
        glUniform1iv(location + done, n, ints);
        done += n;
    }
}

// The type picks the call, as GL rejects a vector sent with the wrong component count. Counts are
// in whole vectors, so 7 values for a three-component type send 2 vectors and drop the last value.
void SendInts(GLint location, GLenum type, const std::vector<int32_t>& values) {
    const GLsizei n = static_cast<GLsizei>(values.size());
    const GLint* d = values.data();
    switch (type) {
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
        glUniform2iv(location, n / 2, d);
        break;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
        glUniform3iv(location, n / 3, d);
        break;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
        glUniform4iv(location, n / 4, d);
        break;
    default:
        glUniform1iv(location, n, d);
    }
}

void SendFloats(GLint location, GLenum type, const std::vector<float>& values) {
    const GLsizei n = static_cast<GLsizei>(values.size());
    const GLfloat* d = values.data();
    switch (type) {
    case GL_FLOAT_VEC2:
        glUniform2fv(location, n / 2, d);
        break;
    case GL_FLOAT_VEC3:
        glUniform3fv(location, n / 3, d);
        break;
    case GL_FLOAT_VEC4:
        glUniform4fv(location, n / 4, d);
        break;
    case GL_FLOAT_MAT4:
        // GL_FALSE means the 16 floats are taken column by column, without a transpose; 32 floats
        // fill two matrices of an array.
        glUniformMatrix4fv(location, n / 16, GL_FALSE, d);
        break;
    case GL_FLOAT_MAT3:
        glUniformMatrix3fv(location, n / 9, GL_FALSE, d);
        break;
    case GL_INT:
    case GL_BOOL:
        SendFloatsAsInts(location, d, n);
        break;
    default:
        glUniform1fv(location, n, d);
    }
}

} // namespace

GLuint ProgramCache::FixedStage(const FixedFunctionKey& key, bool vertex) {
    std::map<FixedFunctionKey, GLuint>& stages = vertex ? fixedVertex_ : fixedFragment_;
    auto it = stages.find(key);
    if (it != stages.end()) {
        return it->second;
    }
    std::string log;
    std::string source = vertex ? FixedVertexSource(key) : FixedFragmentSource(key);
    GLuint name = CompileStage(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source, &log);
    if (!name) {
        std::fprintf(stderr, "gfx: generated stage does not compile:\n%s\n%s\n", log.c_str(),
                     source.c_str());
    }
    // A stage that failed is stored as 0, so later lookups return 0 without compiling or printing
    // again.
    stages.emplace(key, name);
    return name;
}

// The stage arguments count only where the key's matching shader id is not 0. A hit returns
// without making the program current, so callers must not rely on the binding made on a miss. The
// reference stays valid while other programs are added, since map entries do not move, but ends
// with Release.
Program& ProgramCache::Find(GlStateCache& cache, const ProgramKey& key, GLuint vertexStage,
                            GLuint pixelStage) {
    auto found = programs_.find(key);
    if (found != programs_.end()) {
        return found->second;
    }
    Program p;
    GLuint v = key.vertexShader != 0 ? vertexStage : FixedStage(key.key, true);
    GLuint f = key.pixelShader != 0 ? pixelStage : FixedStage(key.key, false);
    p.name = glCreateProgram();
    // With a stage missing nothing is linked, the link status reads false, and the entry ends up
    // with name 0.
    if (v && f) {
        glAttachShader(p.name, v);
        glAttachShader(p.name, f);
        BindLocations(p.name);
        glLinkProgram(p.name);
        // An attached shader is only marked when deleted and lives on with the program; detaching
        // lets its owner free it at once. The linked program no longer needs it.
        glDetachShader(p.name, v);
        glDetachShader(p.name, f);
    }
    GLint ok = 0;
    glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.name, sizeof(log), nullptr, log);
        std::fprintf(stderr, "gfx: program does not link:\n%s\n", log);
        glDeleteProgram(p.name);
        p.name = 0;
    } else {
        // glUniform1i writes to the current program, and going through the cache keeps its record
        // in step with the context.
        cache.UseProgram(p.name);
        for (uint32_t i = 0; i < FuCount; ++i) {
            p.fixed[i] = glGetUniformLocation(p.name, kFixedUniforms[i].name);
        }
        // Sampler i reads texture unit i. The program keeps uniform values, so setting this once
        // after linking is enough.
        for (uint32_t i = 0; i < kSamplerCount; ++i) {
            std::string name = std::string(ff::kSamplerPrefix) + std::to_string(i);
            GLint location = glGetUniformLocation(p.name, name.c_str());
            if (location >= 0) {
                glUniform1i(location, static_cast<GLint>(i));
            }
        }
    }
    return programs_.emplace(key, std::move(p)).first->second;
}

void ProgramCache::Release() {
    for (auto& entry : programs_) {
        // GL ignores name 0, so entries for failed programs and stages need no check.
        glDeleteProgram(entry.second.name);
    }
    for (auto& entry : fixedVertex_) {
        glDeleteShader(entry.second);
    }
    for (auto& entry : fixedFragment_) {
        glDeleteShader(entry.second);
    }
    programs_.clear();
    fixedVertex_.clear();
    fixedFragment_.clear();
}

void SendUserUniforms(GLuint program, const CoreShader* shader, Program::UserUniforms& u) {
    if (!shader) {
        return;
    }
    const auto& uniforms = shader->Uniforms();
    // Handles the shader gave out since the last draw: their locations and declared types.
    while (u.locations.size() < uniforms.size()) {
        const std::string& wanted = uniforms[u.locations.size()].name;
        GLint location = glGetUniformLocation(program, wanted.c_str());
        u.locations.push_back(location);
        u.types.push_back(location >= 0 ? UniformType(program, wanted) : 0);
        u.sent.push_back(0);
    }
    for (size_t i = 0; i < uniforms.size(); ++i) {
        const CoreShader::Uniform& value = uniforms[i];
        const GLint location = u.locations[i];
        // Skips uniforms the linker removed, values this program already has, and handles never
        // given a value (version 0). With version 5 against a sent 3 the value goes out and 5 is
        // stored, so the next draw skips it.
        if (location < 0 || value.version == u.sent[i] || value.version == 0) {
            continue;
        }
        u.sent[i] = value.version;
        if (value.isInt) {
            SendInts(location, u.types[i], value.ints);
        } else {
            SendFloats(location, u.types[i], value.floats);
        }
    }
}

} // namespace platform::gfx
