/*
 * Stands in for a graphics device by keeping what it is given in public maps and lists, so a test
 * can read or preset them directly. CreateProgram scans the shader text for uniforms and hands out
 * an id, UseProgram makes that id current, and later uniform uploads are filed under the current
 * id and the location. UniformFloats then finds an upload again by program and uniform name. A
 * program therefore has to be made current before its uniforms are set, or the values land under
 * another id.
 */
#pragma once

#include "platform/fx/EffectDevice.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// An effect device that keeps states and records programs and uniforms, for tests that need
// no display. A program's uniforms get locations in the order their "uniform" declarations
// appear in its bodies.
class RecordingEffectDevice : public platform::fx::EffectDevice {
public:
    struct Program {
        std::string vertex;
        std::string fragment;
        std::map<std::string, int> locations;
    };

    uint32_t GetRenderState(uint32_t state) const override {
        auto found = renderStates.find(state);
        // A state that was never set reads as 0, not as a real device's default.
        return found == renderStates.end() ? 0 : found->second;
    }
    void SetRenderState(uint32_t state, uint32_t value) override { renderStates[state] = value; }
    uint32_t GetSamplerState(uint32_t stage, uint32_t state) const override {
        auto found = samplerStates.find({stage, state});
        return found == samplerStates.end() ? 0 : found->second;
    }
    void SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) override {
        samplerStates[{stage, state}] = value;
    }
    platform::fx::TextureRef GetTexture(uint32_t stage) const override {
        auto found = textures.find(stage);
        return found == textures.end() ? nullptr : found->second;
    }
    void SetTexture(uint32_t stage, platform::fx::TextureRef texture) override {
        textures[stage] = texture;
    }

    platform::fx::ProgramId CreateProgram(const std::string& vertexGlsl,
                                          const std::string& fragmentGlsl,
                                          std::string& log) override {
        // Lets a test exercise the failure path: nothing is recorded, and id 0 means no program.
        if (failPrograms) {
            log = "refused";
            return 0;
        }
        Program program;
        program.vertex = vertexGlsl;
        program.fragment = fragmentGlsl;
        for (const std::string* body : {&vertexGlsl, &fragmentGlsl}) {
            size_t at = 0;
            while ((at = body->find("uniform ", at)) != std::string::npos) {
                // Skips the 8 characters of "uniform " and then the type: in "uniform vec4 tint;"
                // the search from 8 finds the space at 12, so the name runs from 13 up to the
                // semicolon at 17. An array name ends at its bracket.
                const size_t nameStart = body->find(' ', at + 8) + 1;
                const size_t nameEnd = body->find_first_of(";[ ", nameStart);
                const std::string name = body->substr(nameStart, nameEnd - nameStart);
                // A name declared in both bodies keeps its first location and uses up no number.
                program.locations.emplace(name, static_cast<int>(program.locations.size()));
                at = nameEnd;
            }
        }
        programs.push_back(program);
        // Ids are the index plus one, which keeps 0 free for failure.
        return static_cast<platform::fx::ProgramId>(programs.size());
    }
    // The entry stays in programs, because erasing it would shift the ids of later programs.
    void DestroyProgram(platform::fx::ProgramId program) override { destroyed.push_back(program); }
    int GetUniformLocation(platform::fx::ProgramId program, const std::string& name) override {
        const std::map<std::string, int>& locations = programs.at(program - 1).locations;
        auto found = locations.find(name);
        return found == locations.end() ? -1 : found->second;
    }
    void UseProgram(platform::fx::ProgramId program) override {
        current = program;
        used.push_back(program);
    }
    void SetUniform(int location, const platform::fx::UniformValue& value) override {
        // Elements are kept as raw 32-bit words, whatever their type: two 4 x 4 matrices give 32
        // words.
        std::vector<uint32_t> words(value.rows * value.columns * value.count);
        std::memcpy(words.data(), value.data, words.size() * 4);
        uniforms[{current, location}] = words;
    }
    void SetSamplerUniform(int location, uint32_t stage) override {
        samplerUniforms[{current, location}] = stage;
    }

    // The last values uploaded to a named uniform of a program, as floats.
    std::vector<float> UniformFloats(platform::fx::ProgramId program, const std::string& name) {
        // A uniform that was never uploaded gives an empty result, as the lookup inserts an empty
        // entry.
        const std::vector<uint32_t>& words = uniforms[{program, GetUniformLocation(program, name)}];
        std::vector<float> values(words.size());
        std::memcpy(values.data(), words.data(), words.size() * 4);
        return values;
    }

    std::map<uint32_t, uint32_t> renderStates;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> samplerStates;
    std::map<uint32_t, platform::fx::TextureRef> textures;
    std::vector<Program> programs;
    std::vector<platform::fx::ProgramId> destroyed;
    std::vector<platform::fx::ProgramId> used;
    platform::fx::ProgramId current = 0;
    std::map<std::pair<platform::fx::ProgramId, int>, std::vector<uint32_t>> uniforms;
    std::map<std::pair<platform::fx::ProgramId, int>, uint32_t> samplerUniforms;
    bool failPrograms = false;
};
