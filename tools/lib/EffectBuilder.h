#pragma once

#include <string>
#include <vector>

// The effect builder: every "*.fx" under <content>/Shader (subfolders included) is parsed,
// each pass's GLSL is checked with glslang's validator (no display needed), and its variants
// are written as <program>/Shader/<stem>.fxo, "_1.fxo" and "_0.fxo" (flat: effects are found
// by file name in the shader folder, so two sources may not share a file name).
// False when a source is broken, with "<source path>:<line>: error: <message>" lines in
// report; nothing is written for a broken source.
bool BuildEffects(const std::string& programFolder, const std::string& contentFolder,
                  std::string& report);

// One stage of GLSL to check: "vert" or "frag", its body, and the source line it starts on.
struct GlslStage {
    std::string stage;
    std::string body;
    int firstLine = 0;
};

// Checks the stages with glslangValidator, run without a shell: each is compiled, and two
// stages are linked as one program (so their varyings must match). Messages come back as
// "<file>:<line>: error: <text>" lines; false when there are errors or the validator cannot
// be run.
bool CheckGlslStages(const std::vector<GlslStage>& stages, const std::string& file,
                     std::string& report);
