#pragma once

#include <string>

// The effect builder: every "*.fx" under <content>/Shader (subfolders included) is parsed,
// each pass's GLSL is checked with glslang's validator (no display needed), and its variants
// are written as <program>/Shader/<stem>.fxo, "_1.fxo" and "_0.fxo" (flat: effects are found
// by file name in the shader folder, so two sources may not share a file name).
// False when a source is broken, with "<source path>:<line>: error: <message>" lines in
// report; nothing is written for a broken source.
bool BuildEffects(const std::string& programFolder, const std::string& contentFolder,
                  std::string& report);

// Checks one stage ("vert" or "frag") of GLSL with glslangValidator, run without a shell.
// Messages come back as "<file>:<line>: <text>" lines; false when the stage has errors or
// the validator cannot be run.
bool CheckGlslStage(const std::string& stage, const std::string& body, int firstLine,
                    const std::string& file, std::string& report);
