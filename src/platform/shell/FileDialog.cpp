/*
 * Shows a file dialog by running zenity or kdialog as a child process and reading the chosen paths
 * from what it prints. RunFileDialog picks the tool, has DialogCommand build its arguments, runs
 * them and hands the output to ParseDialogOutput. The two ends depend on each other: for multiple
 * selection both tools are told to print one path per line, since the parser splits on newlines
 * alone.
 */
#include "platform/shell/FileDialog.h"

#include "platform/shell/Process.h"

namespace platform::shell {
namespace {

std::string JoinPatterns(const DialogFilter& filter) {
    std::string joined;
    for (const std::string& pattern : filter.patterns) {
        joined += (joined.empty() ? "" : " ") + pattern;
    }
    return joined;
}

std::string StartPath(const FileDialogSpec& spec) {
    std::string start = spec.initialFolder.empty() ? std::string(".") : spec.initialFolder;
    // The default "." keeps start non-empty, which back() requires. The slash marks a folder when
    // no name follows: "/music" with an empty name gives "/music/", not a file called "music".
    if (start.back() != '/') {
        start += '/';
    }
    return start + spec.initialName;
}

// Descriptions are shown as given, without the characters the tools read as separators.
std::string Plain(std::string text, const char* separators) {
    for (char& c : text) {
        for (const char* s = separators; *s != '\0'; ++s) {
            if (c == *s) {
                c = ' ';
            }
        }
    }
    return text;
}

} // namespace

DialogTool FindDialogTool() {
    std::string path;
    if (FindProgram("zenity", path)) {
        return DialogTool::kZenity;
    }
    if (FindProgram("kdialog", path)) {
        return DialogTool::kKdialog;
    }
    return DialogTool::kNone;
}

std::vector<std::string> DialogCommand(DialogTool tool, const FileDialogSpec& spec) {
    std::vector<std::string> argv;
    if (tool == DialogTool::kZenity) {
        argv = {"zenity", "--file-selection", "--title=" + spec.title,
                "--filename=" + StartPath(spec)};
        if (spec.save) {
            argv.push_back("--save");
            argv.push_back("--confirm-overwrite");
        }
        if (spec.multiple && !spec.save) {
            // Multiple selection applies to opening only. The newline replaces zenity's own
            // separator, "|", which the parser would leave inside one long path.
            argv.push_back("--multiple");
            argv.push_back("--separator=\n");
        }
        for (const DialogFilter& filter : spec.filters) {
            // One option per filter, such as "--file-filter=Audio | *.wav *.mp3". A "|" left in
            // the description would end the name early and turn its rest into patterns.
            argv.push_back("--file-filter=" + Plain(filter.description, "|") + " | " +
                           JoinPatterns(filter));
        }
    } else if (tool == DialogTool::kKdialog) {
        std::string filters;
        for (const DialogFilter& filter : spec.filters) {
            // kdialog takes all filters in one argument, patterns first and one filter per line,
            // as in "*.wav *.mp3|Audio". That is why newlines are blanked in the description here
            // as well as "|".
            filters += (filters.empty() ? "" : "\n") + JoinPatterns(filter) + "|" +
                       Plain(filter.description, "|\n");
        }
        argv = {"kdialog",       "--title",
                spec.title,      spec.save ? "--getsavefilename" : "--getopenfilename",
                StartPath(spec), filters};
        if (spec.multiple && !spec.save) {
            argv.push_back("--multiple");
            argv.push_back("--separate-output");
        }
    }
    return argv;
}

std::vector<std::string> ParseDialogOutput(const std::string& output) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            paths.push_back(line);
        }
        // When the last line has no newline, this steps past the end and stops the loop: "a\nb"
        // has size 3, and start goes 0, 2, 4.
        start = end + 1;
    }
    return paths;
}

bool RunFileDialog(const FileDialogSpec& spec, std::vector<std::string>& nativePaths) {
    nativePaths.clear();
    const DialogTool tool = FindDialogTool();
    if (tool == DialogTool::kNone) {
        return false;
    }
    std::string output;
    // A cancelled dialog and a tool that failed to start both end here, with nativePaths already
    // emptied.
    if (RunProgram(DialogCommand(tool, spec), &output) != 0) {
        return false;
    }
    nativePaths = ParseDialogOutput(output);
    return !nativePaths.empty();
}

bool OpenWithDesktop(const std::string& address) {
    return RunProgram({"xdg-open", address}, nullptr) == 0;
}

} // namespace platform::shell
