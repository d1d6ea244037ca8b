#pragma once

#include "platform/shell/FileDialog.h"

#include <string>
#include <vector>

// What shows file dialogs and opens addresses for the program: the desktop's own programs, or
// whatever a test installs in their place.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    // Shows the dialog; the chosen native paths, or false on cancel.
    virtual bool ChooseFiles(const platform::shell::FileDialogSpec& spec,
                             std::vector<std::string>& nativePaths) = 0;
    // Opens an http or https address in the user's browser; false on failure.
    virtual bool OpenAddress(const std::string& address) = 0;
};

// The shell in use: the desktop's unless a test installed another.
DesktopShell& CurrentDesktopShell();
// Installs a shell (not owned) or, with null, goes back to the desktop's.
void SetDesktopShell(DesktopShell* shell);

// The operating-system class: 10, a current system.
int GetOsVersionClass();

// Opens a file or address with the shell's "open" verb. Only http and https addresses are
// opened (in the browser); the result is above 32 on success, else an error number: 5 for
// anything else (refused), 31 when no program could open the address.
int ShellOpen(const char* file, int showCommand);

// The multiple-selection open dialog. filter: pairs of description and pattern list ("*.wav;
// *.mp3"), each ended by a NUL, the list ended by an extra NUL; null gives "All Files(*.*)".
// title null gives "Load", initialFolder null gives ".". The buffer receives one chosen path
// followed by two NULs, or for several files the folder, then each file name, each ended by a
// NUL, and a final NUL. Returns false (buffer empty) on cancel, without a buffer, and when the
// result does not fit.
bool ShowOpenFileDialog(void* owner, char* buffer, int size, const char* filter,
                        const char* defaultExtension, const char* title, const char* initialFolder);

// The dialog spec for a filter list as above (null gives "All Files(*.*)").
std::vector<platform::shell::DialogFilter> ParseDialogFilter(const char* filter);
