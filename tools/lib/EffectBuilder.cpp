/*
 * Turns the .fx sources under a content folder into .fxo files, one for each level a source names.
 * BuildEffects collects the sources, refuses two with the same stem, then reads, parses and checks
 * each one before writing its output. The check hands the GLSL of every pass to glslangValidator
 * through scratch files, and the validator's messages are rewritten to point into the effect
 * source. All messages gather in the caller's report. A source that fails is skipped and the next
 * one still runs, so one build can report errors from several sources.
 */
#include "lib/EffectBuilder.h"

#include "lib/EffectSource.h"
#include "lib/FxoWriter.h"
#include "platform/fx/ShaderInterface.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. It hands the parent's environment on to the
// validator.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Reads in binary, so line ends arrive unchanged. An empty file counts as read; text is left alone
// if the file cannot be opened.
bool ReadText(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Writes beside the target and then renames, so a failed write does not leave a half-written file
// under the final name.
bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // The result is not tested here: if the folder is missing after this, opening the temporary
    // file fails.
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".tmp";
    {
        // The inner block closes the stream, and so flushes it, before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            return false;
        }
    }
    fs::rename(temp, path, ec);
    return !ec;
}

// Runs argv without a shell; stdout and stderr together into output. Exit status, or -1.
int RunCaptured(const std::vector<std::string>& args, std::string& output) {
    int pipeFds[2] = {-1, -1};
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both outputs share the pipe's write end, which keeps their messages in the order written.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        // The pointers borrow from args, which outlives the call. The cast only satisfies the
        // signature; the strings are not changed.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before reading starts. While it is open, read
    // would never report the end of the output.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    ssize_t got = 0;
    // Empties the pipe before waiting. In the other order, a child with more output than the pipe
    // holds would block, and both would wait forever.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    // A child ended by a signal has no exit status and counts as not run.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// "ERROR: 0:16: 'foo' : undeclared identifier" becomes "<file>:16: error: 'foo' : ...".
std::string RewriteMessages(const std::string& output, const std::string& file) {
    std::istringstream lines(output);
    std::string line;
    std::string result;
    // True while the last unindented line was an error, so that only its own continuation lines
    // become notes. Other output is dropped.
    bool inError = false;
    while (std::getline(lines, line)) {
        const std::string prefix = "ERROR: ";
        if (line.compare(0, prefix.size(), prefix) != 0) {
            // An indented line continues the message before it.
            if (inError && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
                result += file + ": note:" + line + "\n";
            } else {
                inError = false;
            }
            continue;
        }
        inError = true;
        std::string rest = line.substr(prefix.size());
        // For "0:16: 'foo' : undeclared identifier" the colons are at 1 and 4, so number is "16"
        // and the message starts at 5, with its leading space.
        const size_t colon = rest.find(':');
        const size_t second = colon == std::string::npos ? colon : rest.find(':', colon + 1);
        // "<source>:<line>:": the source is "0" for one stage, the scratch file's name when
        // two are linked; either way the line is the effect source's.
        const std::string number =
            second == std::string::npos ? "" : rest.substr(colon + 1, second - colon - 1);
        const bool located =
            !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
        if (located) {
            // No space after "error:", since the rest brings its own.
            result += file + ":" + number + ": error:" + rest.substr(second + 1) + "\n";
        } else if (rest.find("compilation errors") == std::string::npos &&
                   rest.find("compilation terminated") == std::string::npos) {
            // Errors without a line still name the file. The validator's closing summaries are
            // left out, as they add nothing to the errors above them.
            result += file + ": error: " + rest + "\n";
        }
    }
    return result;
}

bool CheckTechniques(const EffectSource& source, const std::string& file, std::string& report) {
    bool ok = true;
    for (size_t t = 0; t < source.effect.techniques.size(); ++t) {
        const platform::fx::TechniqueDesc& technique = source.effect.techniques[t];
        for (size_t p = 0; p < technique.passes.size(); ++p) {
            const platform::fx::PassDesc& pass = technique.passes[p];
            // The parsed effect and the source positions are parallel lists, so the same t and p
            // must be valid in both.
            const SourcePass& lines = source.techniques[t].passes[p];
            // A full pass is compiled and linked as one program; a fragment-only pass meets
            // the device's own vertex stage, so only its fragment stage can be checked here.
            std::vector<GlslStage> stages;
            if (!pass.vertexGlsl.empty()) {
                stages.push_back({"vert", pass.vertexGlsl, lines.vertexLine});
            }
            if (!pass.fragmentGlsl.empty()) {
                stages.push_back({"frag", pass.fragmentGlsl, lines.fragmentLine});
            }
            if (!stages.empty()) {
                // The call stands left of the && so that later passes are still checked after one
                // has failed.
                ok = CheckGlslStages(stages, file, report) && ok;
            }
        }
    }
    return ok;
}

} // namespace

bool CheckGlslStages(const std::vector<GlslStage>& stages, const std::string& file,
                     std::string& report) {
    std::vector<std::string> args = {"glslangValidator"};
    // Two stages are also linked, which finds mismatches between them that separate compiles would
    // miss.
    if (stages.size() > 1) {
        args.push_back("-l");
    }
    std::vector<std::string> scratch;
    bool ok = true;
    for (const GlslStage& stage : stages) {
        std::string name = "/tmp/pelagon-glsl-XXXXXX." + stage.stage;
        // The suffix length counts the dot: ".vert" is 5. The suffix must survive, because the
        // validator picks the stage by it.
        const int fd = mkstemps(name.data(), static_cast<int>(stage.stage.size()) + 1);
        if (fd < 0) {
            ok = false;
            break;
        }
        // Noted as soon as the file exists, so it is removed below even if writing to it fails.
        scratch.push_back(name);
        const std::string text = platform::fx::GlslStageSource(stage.body, stage.firstLine);
        ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ok;
        close(fd);
        args.push_back(name);
    }
    std::string output;
    const int status = ok ? RunCaptured(args, output) : -1;
    // Runs before any of the returns, so each outcome cleans up the scratch files.
    for (const std::string& name : scratch) {
        unlink(name.c_str());
    }
    if (!ok) {
        report += file + ": error: cannot make a scratch file for the GLSL check\n";
        return false;
    }
    if (status < 0) {
        report += file + ": error: glslangValidator could not be run (package glslang-tools)\n";
        return false;
    }
    if (status != 0) {
        const std::string messages = RewriteMessages(output, file);
        // If no message was recognised, the raw output is reported instead of failing without a
        // reason.
        report += messages.empty() ? file + ": error: GLSL check failed\n" + output : messages;
        return false;
    }
    return true;
}

bool BuildEffects(const std::string& programFolder, const std::string& contentFolder,
                  std::string& report) {
    const fs::path shaderSources = fs::path(contentFolder) / "Shader";
    std::vector<fs::path> sources;
    std::error_code ec;
    // Without a Shader folder the list stays empty, and the build succeeds with nothing written.
    if (fs::is_directory(shaderSources, ec)) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(shaderSources)) {
            if (entry.is_regular_file() && entry.path().extension() == ".fx") {
                sources.push_back(entry.path());
            }
        }
    }
    // Fixes the order of the messages, and which of two clashing files counts as the first.
    std::sort(sources.begin(), sources.end());
    bool ok = true;
    // Effects are looked for by file name in the one shader folder, so every source installs
    // flat into it and a file name may be used once.
    std::map<std::string, std::string> stems;
    for (const fs::path& path : sources) {
        // emplace keeps the entry already there, so known names the earlier path: for a/Glow.fx
        // and b/Glow.fx, the error is placed on b and mentions a.
        const auto [known, fresh] = stems.emplace(path.stem().string(), path.string());
        if (!fresh) {
            report +=
                path.string() + ":1: error: installs as the same file as " + known->second + "\n";
            ok = false;
        }
    }
    // All clashes are reported first, and none of the sources is built if there is one.
    if (!ok) {
        return false;
    }
    for (const fs::path& path : sources) {
        const std::string file = path.string();
        std::string text;
        if (!ReadText(path, text)) {
            report += file + ": error: cannot be read\n";
            ok = false;
            continue;
        }
        EffectSource source;
        SourceError error;
        if (!ParseEffectSource(text, source, error)) {
            report += file + ":" + std::to_string(error.line) + ": error: " + error.message + "\n";
            ok = false;
            continue;
        }
        if (!CheckTechniques(source, file, report)) {
            ok = false;
            continue;
        }
        const fs::path outFolder = fs::path(programFolder) / "Shader";
        const std::string stem = path.stem().string();
        for (int level : source.levels) {
            const fs::path out = outFolder / CompiledFileName(stem, level);
            // A failed write does not stop the other levels; those written stay in place although
            // the result is false.
            if (!WriteBytes(out, WriteFxo(EffectForLevel(source, level)))) {
                report += out.string() + ": error: cannot be written\n";
                ok = false;
            }
        }
    }
    return ok;
}
