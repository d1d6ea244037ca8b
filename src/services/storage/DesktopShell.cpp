/*
 * Sends file dialogs and web addresses to a replaceable shell object and converts between its
 * native paths and the NUL-separated text that callers use. ShowOpenFileDialog turns its filter
 * text into a dialog spec through ParseDialogFilter, runs the dialog on CurrentDesktopShell() and
 * packs the chosen paths into the caller's buffer. ShellOpen checks an address before the same
 * shell gets it. Both look the shell up at the moment of use, so a change made with
 * SetDesktopShell takes effect from the next call.
 */
#include "services/storage/DesktopShell.h"

#include "platform/files/Files.h"
#include "services/storage/PathText.h"

#include <cstring>
#include <strings.h>

namespace {

// The desktop's own programs.
class SystemDesktopShell : public DesktopShell {
public:
    bool ChooseFiles(const platform::shell::FileDialogSpec& spec,
                     std::vector<std::string>& nativePaths) override {
        return platform::shell::RunFileDialog(spec, nativePaths);
    }
    bool OpenAddress(const std::string& address) override {
        return platform::shell::OpenWithDesktop(address);
    }
};

// Not owned: an installed shell must stay alive until it is replaced or taken out with null.
DesktopShell* g_desktopShell = nullptr;

// Results of ShellOpen, which callers compare with 32: 42 lies above it, 5 and 31 below.
constexpr int kShellOk = 42;
constexpr int kShellAccessDenied = 5;
constexpr int kShellNoAssociation = 31;

std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool IsWebAddress(const char* text) {
    return strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0;
}

} // namespace

DesktopShell& CurrentDesktopShell() {
    static SystemDesktopShell system;
    return (g_desktopShell != nullptr) ? *g_desktopShell : system;
}

void SetDesktopShell(DesktopShell* shell) {
    g_desktopShell = shell;
}

int GetOsVersionClass() {
    return 10;
}

int ShellOpen(const char* file, int showCommand) {
    if (file == nullptr || !IsWebAddress(file)) {
        return kShellAccessDenied;
    }
    // An address with control characters or blanks is not one a link can hold.
    for (const char* c = file; *c != '\0'; ++c) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there, count
        // as below a blank and be refused.
        if (static_cast<unsigned char>(*c) <= ' ') {
            return kShellAccessDenied;
        }
    }
    return CurrentDesktopShell().OpenAddress(file) ? kShellOk : kShellNoAssociation;
}

std::vector<platform::shell::DialogFilter> ParseDialogFilter(const char* filter) {
    // The literal's implicit NUL follows the written one and forms the empty string that ends the
    // list.
    static const char kAllFiles[] = "All Files(*.*)\0*.*\0";
    const char* pos = (filter != nullptr) ? filter : kAllFiles;
    std::vector<platform::shell::DialogFilter> filters;
    while (*pos != '\0') {
        platform::shell::DialogFilter entry;
        entry.description = pos;
        pos += std::strlen(pos) + 1;
        // A description with no pattern list after it ends the parsing and yields no filter.
        if (*pos == '\0') {
            break;
        }
        const std::string patterns = pos;
        pos += patterns.size() + 1;
        size_t start = 0;
        // For "*.wav; *.mp3" (12 characters) the pieces end at 5 and 12, so start goes 0, 6, 13
        // and the loop stops; Trim takes the blank off the second piece.
        while (start <= patterns.size()) {
            size_t end = patterns.find(';', start);
            if (end == std::string::npos) {
                end = patterns.size();
            }
            const std::string one = Trim(patterns.substr(start, end - start));
            if (!one.empty()) {
                entry.patterns.push_back(one);
            }
            start = end + 1;
        }
        filters.push_back(std::move(entry));
    }
    return filters;
}

bool ShowOpenFileDialog(void* owner, char* buffer, int size, const char* filter,
                        const char* defaultExtension, const char* title,
                        const char* initialFolder) {
    if (buffer == nullptr || size <= 0) {
        return false;
    }
    // Cleared before the dialog runs, so the false returns below leave an empty string behind.
    std::memset(buffer, 0, static_cast<size_t>(size));
    platform::shell::FileDialogSpec spec;
    spec.multiple = GetOsVersionClass() >= 6;
    spec.title = (title != nullptr) ? title : "Load";
    spec.filters = ParseDialogFilter(filter);
    spec.initialFolder =
        platform::files::ToNativePath(initialFolder != nullptr ? initialFolder : ".");
    std::vector<std::string> chosen;
    if (!CurrentDesktopShell().ChooseFiles(spec, chosen) || chosen.empty()) {
        return false;
    }
    std::string result;
    if (chosen.size() == 1) {
        result = platform::files::ToWindowsPath(chosen[0]);
        result += '\0';
    } else {
        // Folder first, then the names of the files in it.
        const std::string first = platform::files::ToWindowsPath(chosen[0]);
        // The untrimmed folder is kept for matching and stripping the paths below; only the
        // trimmed copy goes into the result.
        const std::string folder(PathDirectoryRange(first));
        std::string trimmed = folder;
        if (trimmed.size() > 1 && trimmed.back() == '\\') {
            trimmed.pop_back();
        }
        result = trimmed;
        result += '\0';
        for (const std::string& path : chosen) {
            const std::string windows = platform::files::ToWindowsPath(path);
            // A file outside the first one's folder cannot be written as a name relative to it, so
            // it is left out.
            if (windows.compare(0, folder.size(), folder) != 0) {
                continue;
            }
            result += windows.substr(folder.size());
            result += '\0';
        }
    }
    result += '\0';
    // The size counts the NULs: one path of 8 characters needs 10 bytes. A longer result is
    // refused whole, not cut.
    if (result.size() > static_cast<size_t>(size)) {
        return false;
    }
    std::memcpy(buffer, result.data(), result.size());
    return true;
}
