#include "setup/SetupCommands.h"

#include "platform/files/Files.h"
#include "platform/window/MessageQueue.h"
#include "services/storage/RegistryKey.h"
#include "setup/FolderList.h"
#include "setup/WindowFinder.h"

#include <strings.h>

#include <string>

namespace {

// The argument text is read as at most this many characters.
constexpr size_t kCommandLength = 259;

constexpr const char* kSaverWindowClass = "Trevik D3D Window";
constexpr const char* kSaverWindowTitle = "Velmora Pelagon";

void LaunchClose() {
    const platform::Hwnd window = FindAndActivateWindow(kSaverWindowClass, kSaverWindowTitle, true);
    if (window != platform::kNoWindow) {
        platform::SendMessage(window, kLaunchCloseMessage, 0, 0);
    }
}

// The user folder as the screensaver makes it, built here without a length limit and only from
// a known documents folder, so that nothing relative to the current directory is deleted.
void DeleteSaved() {
    const std::string documents = platform::files::DocumentsFolder();
    if (documents.empty()) {
        return;
    }
    FolderList().DeleteTree(documents + "\\Pelagon\\");
}

void DefaultSaver() {
    RegistryKey key;
    key.SetScreenSaver("Pelagon.scr");
}

struct Command {
    const char* word;
    void (*run)();
};

constexpr Command kCommands[] = {
    {"LaunchClose", LaunchClose},
    {"DeleteSaved", DeleteSaved},
    {"DefaultSaver", DefaultSaver},
};

} // namespace

int SetupMain(void* /*instance*/, void* /*previousInstance*/, const char* argumentText,
              int /*showCommand*/) {
    const std::string word =
        std::string(argumentText != nullptr ? argumentText : "").substr(0, kCommandLength);
    for (const Command& command : kCommands) {
        if (strcasecmp(word.c_str(), command.word) == 0) {
            command.run();
            break;
        }
    }
    return 0;
}
