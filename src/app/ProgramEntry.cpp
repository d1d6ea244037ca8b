/*
 * Takes the program from an empty process to a running message loop and back. RunProgram fixes the
 * folders first, because the application's constructor and the settings depend on them, then makes
 * the application, loads the settings and gives way to an instance already on screen. After that
 * the command line overrides what the constructor chose, and Create and Run take over. RunProgram
 * owns the application; g_saverApp merely points to it while it runs.
 */
#include "app/ProgramEntry.h"

#include "app/CommandLine.h"
#include "platform/files/Files.h"
#include "platform/window/SystemServices.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSearch.h"
#include "services/settings/ScreenSize.h"
#include "services/settings/UserSettings.h"
#include "services/storage/ProgramFolders.h"
#include "services/storage/RegistryKey.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

using platform::Hwnd;
using platform::kNoWindow;

DeviceApp* g_saverApp = nullptr;

namespace {

// Class and title as the search reads them: at most 63 characters each.
constexpr size_t kSearchTextLength = 63;

bool IsRunningInstance(Hwnd hwnd, const std::string& title) {
    std::string className;
    std::string text;
    if (!platform::GetClassName(hwnd, className) || !platform::GetWindowText(hwnd, text)) {
        return false;
    }
    // Both sides are cut to the same length, so a title longer than 63 characters still matches
    // itself.
    className.resize(std::min(className.size(), kSearchTextLength));
    text.resize(std::min(text.size(), kSearchTextLength));
    const std::string wanted = title.substr(0, kSearchTextLength);
    return strcasecmp(className.c_str(), kDeviceAppWindowClass) == 0 &&
           strcasecmp(text.c_str(), wanted.c_str()) == 0;
}

// The program folder is the folder part of the App Paths entry's default value.
void SetProgramFolderFromRegistry(RegistryKey& key) {
    if (!key.Open(RegistryLocalMachine(), kAppPathsKey)) {
        return;
    }
    char value[260] = {};
    if (!key.QueryValue(nullptr, value, sizeof(value), "")) {
        return;
    }
    char* lastSlash = std::strrchr(value, '\\');
    if (lastSlash == nullptr) {
        return;
    }
    // Cutting behind the last backslash keeps the separator: "C:\Pelagon\Saver.exe" becomes
    // "C:\Pelagon\". Callers append names such as "Scene\Rock\" directly to this folder.
    lastSlash[1] = '\0';
    g_programFolder.Set(value);
    platform::files::SetCurrentDirectory(g_programFolder.Get());
}

// The one line a person sees when the program is started outside an X session.
void ReportNoDisplay() {
    const std::string name = platform::DisplayName();
    if (name.empty()) {
        std::fprintf(stderr, "Pelagon: cannot open the X display: DISPLAY is not set\n");
    } else {
        std::fprintf(stderr, "Pelagon: cannot open the X display \"%s\"\n", name.c_str());
    }
}

// The desktop's size as the window layer reads it.
ScreenSize DisplayScreenSize() {
    int32_t width = 0;
    int32_t height = 0;
    platform::GetScreenSize(width, height);
    return ScreenSize{width, height};
}

} // namespace

Hwnd FindRunningInstance(const std::string& title) {
    // The direct lookup comes first; the walk over all windows is needed for instances embedded as
    // children.
    const Hwnd topLevel = platform::FindWindow(kDeviceAppWindowClass, title.c_str());
    if (topLevel != kNoWindow) {
        return topLevel;
    }
    Hwnd found = kNoWindow;
    platform::EnumWindows([&](Hwnd window) {
        if (IsRunningInstance(window, title)) {
            found = window;
            return false;
        }
        platform::EnumChildWindows(window, [&](Hwnd child) {
            if (IsRunningInstance(child, title)) {
                found = child;
                // This ends the child walk only; the outer callback then sees that a window was
                // found and stops too.
                return false;
            }
            return true;
        });
        return found == kNoWindow;
    });
    return found;
}

void ParseCommandLine(DeviceApp& app) {
    app.parentWindow = kNoWindow;
    const CommandLineChoice choice = ParseCommandLineText(platform::GetProcessCommandLine());
    g_runMode = choice.runMode;
    g_modeString = choice.modeString;
    if (choice.hasWindowStyle) {
        app.windowStyle = choice.windowStyle;
    }
    if (choice.hasStartWindowed) {
        // The choice speaks of windowed and the application of fullscreen, hence the negation.
        // Without the flag the constructor's value stays.
        app.startFullscreen = !choice.startWindowed;
    }
    app.parentWindow = static_cast<Hwnd>(choice.parentWindow);
    // The preview takes the size of its parent's client area. If that cannot be read, the
    // application's client rectangle is left as it was.
    if (choice.runMode == Preview && app.parentWindow != kNoWindow) {
        platform::Rect client;
        if (platform::GetClientRect(app.parentWindow, client)) {
            platform::AdjustWindowRect(client, kStyleChildVisible, false);
            app.clientRect = client;
        }
    }
}

int RunProgram(const AppFactory& makeApp) {
    // "UserSet" is checked against the real desktop; without a display the assumed size stays.
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    // Only the success of this call matters; the size itself is read again through the provider
    // whenever it is asked for.
    if (platform::GetScreenSize(screenWidth, screenHeight)) {
        SetScreenSizeProvider(&DisplayScreenSize);
    }
    // Closed on every way out by its destructor.
    RegistryKey key;
    SetProgramFolderFromRegistry(key);
    if (!g_userFolder.SetUserFolder("Pelagon")) {
        // Without a user folder of its own, the program keeps user files in the program folder.
        g_userFolder.Set(g_programFolder.Get());
    }
    g_userFolder.EnsureTrailingSlash();

    std::unique_ptr<DeviceApp> app = makeApp();
    if (app == nullptr) {
        return 0;
    }
    g_userSettings.Load();
    // The search must precede Create, or it could find the window this process has just made.
    if (FindRunningInstance(app->Title()) != kNoWindow) {
        return 0;
    }

    g_saverApp = app.get();
    platform::SetThreadPriorityIdle();
    ParseCommandLine(*app);
    // The program keeps no password: the change request ends at once.
    int exitCode = 0;
    if (g_runMode != ChangePassword) {
        if (platform::Succeeded(app->Create(nullptr))) {
            exitCode = app->Run();
        } else if (!platform::CanOpenDisplay()) {
            ReportNoDisplay();
        }
    }
    // Cleared before the application is destroyed on return, so the global does not outlive its
    // object.
    g_saverApp = nullptr;
    return exitCode;
}
