#pragma once

#include <string>
#include <vector>

// File dialogs and opening addresses through the desktop's own programs: "zenity" or "kdialog"
// for dialogs, "xdg-open" for addresses, each run without a shell.
namespace platform::shell {

struct DialogFilter {
    std::string description;           // "Audio Files (*.wav; *.mp3)"
    std::vector<std::string> patterns; // "*.wav", "*.mp3"
};

struct FileDialogSpec {
    bool save = false;
    bool multiple = false;
    std::string title;
    std::vector<DialogFilter> filters;
    // Native folder to start in, and the file name proposed in it (may be empty).
    std::string initialFolder;
    std::string initialName;
};

enum class DialogTool { kNone, kZenity, kKdialog };

// The first installed dialog program, zenity before kdialog.
DialogTool FindDialogTool();
// The command line that shows the dialog with that tool (argv[0] is the tool's name).
std::vector<std::string> DialogCommand(DialogTool tool, const FileDialogSpec& spec);
// Splits the tool's output into the chosen native paths (one per line).
std::vector<std::string> ParseDialogOutput(const std::string& output);
// Shows the dialog and gives the chosen native paths; false on cancel and when no dialog
// program is installed.
bool RunFileDialog(const FileDialogSpec& spec, std::vector<std::string>& nativePaths);

// Opens an address with "xdg-open"; false when it is missing or reports a failure.
bool OpenWithDesktop(const std::string& address);

} // namespace platform::shell
