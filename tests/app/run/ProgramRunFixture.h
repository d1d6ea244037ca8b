#pragma once

// The fixture of the tests that run the screensaver program itself from the generated
// installation, the way a person or the desktop starts it, on the test's own X server, and watch
// its windows from outside.
#include "platform/window/RemoteInput.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowSearch.h"
#include "services/settings/UserSettings.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace program_run {

using platform::Hwnd;
using platform::kNoWindow;
using testing_support::ChildProcess;
using testing_support::TempFolder;
using testing_support::WaitFor;

constexpr const char* kWindowClass = "Trevik D3D Window";
constexpr const char* kTitle = "Velmora Pelagon";
// The world's water colour, which every frame of the scene is cleared to.
constexpr uint32_t kClearColour = 0x1939A0;
// The application's own clear colour, seen where no world draws (the configuration window).
constexpr uint32_t kEmptySceneColour = 0x5555FF;
constexpr uint32_t kVkF1 = 0x70;

// Whether a pixel shows the colour; the water colour counts as shown also where the caustics
// overlay lights it (same hue, each channel at most 1.9 times as bright).
inline bool ShowsColour(uint32_t pixel, uint32_t colour) {
    if (colour != kClearColour) {
        return (pixel & 0xFFFFFFu) == colour;
    }
    const auto channel = [](uint32_t value, int shift) {
        return static_cast<int>((value >> shift) & 0xFFu);
    };
    for (int shift : {16, 8, 0}) {
        const int water = channel(colour, shift);
        const int seen = channel(pixel, shift);
        if (seen < water - 2 || seen > water * 19 / 10 + 2) {
            return false;
        }
    }
    return channel(pixel, 0) > channel(pixel, 8) && channel(pixel, 8) > channel(pixel, 16);
}

// Seconds a step may take under the sanitizers on a software renderer on a loaded machine: the
// start up to the first frame, a change that shows in a later frame, and the end (which holds
// the leak check). They bound waits that pass as soon as their condition holds.
constexpr double kStartSeconds = 60.0;
constexpr double kStepSeconds = 30.0;
constexpr double kEndSeconds = testing_support::kProcessEndSeconds;

class ProgramRunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
        ASSERT_NE(folder, nullptr);
        program = std::string(folder) + "/Pelagon";
        ASSERT_TRUE(std::filesystem::exists(program)) << program;
        // A new user: an empty home with its own documents folder.
        environment = {
            {"HOME", home.Native()},
            {"XDG_CONFIG_HOME", home.Native(".config")},
            {"XDG_DOCUMENTS_DIR", home.Native("Documents")},
        };
    }

    // The program with the arguments; its standard error goes to the file when one is named.
    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments,
                                        const std::string& stderrPath = "") {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto child = std::make_unique<ChildProcess>(argv, environment, stderrPath);
        EXPECT_TRUE(child->Started());
        return child;
    }

    // The program's window once it shows.
    static Hwnd WaitForWindow(ChildProcess& child) {
        Hwnd window = kNoWindow;
        WaitFor(kStartSeconds, [&] {
            window = platform::FindWindow(kWindowClass, kTitle);
            return window != kNoWindow || !child.Running();
        });
        return window;
    }

    // The window's size once it has stopped changing (a full-screen window grows after it
    // shows) and its middle shows the colour.
    static bool WaitForSettledWindow(Hwnd window, int32_t& width, int32_t& height,
                                     uint32_t colour) {
        int32_t lastWidth = -1;
        int32_t lastHeight = -1;
        return WaitFor(kStartSeconds, [&] {
            if (!platform::GetWindowSize(window, width, height)) {
                return false;
            }
            const bool settled = width == lastWidth && height == lastHeight &&
                                 ShowsColour(PixelAt(window, width / 2, height / 2), colour);
            lastWidth = width;
            lastHeight = height;
            if (!settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            return settled;
        });
    }

    // The program's window once it shows and draws the colour; kNoWindow when it does not.
    static Hwnd WaitForDrawingWindow(ChildProcess& child, int32_t& width, int32_t& height,
                                     uint32_t colour = kClearColour) {
        const Hwnd window = WaitForWindow(child);
        if (window == kNoWindow || !WaitForSettledWindow(window, width, height, colour)) {
            ADD_FAILURE() << "no drawing window; exit code " << child.ExitCode();
            return kNoWindow;
        }
        return window;
    }

    // Escape, as a person presses it; true when the program then ended with exit code 0.
    static bool CloseWithEscape(ChildProcess& child, Hwnd window) {
        return platform::SendKeyStroke(window, platform::kVkEscape) && EndedWithZero(child);
    }

    // True when the program ends by itself in time, with exit code 0.
    static bool EndedWithZero(ChildProcess& child) {
        return child.Wait(kEndSeconds) && child.ExitCode() == 0;
    }

    // Moves the pointer with the function to a new place every 0.3 s until the program ends or
    // kStartSeconds pass: moves that reach the program between two of its frames count once,
    // so a slow machine needs more of them. True when it then ended with exit code 0.
    template <typename MovePointer>
    static bool MoveUntilItEnds(ChildProcess& child, MovePointer movePointer) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int>(kStartSeconds * 1000));
        for (int move = 0; child.Running() && std::chrono::steady_clock::now() < until; ++move) {
            movePointer(100 + (move * 20) % 1000, 500 + (move / 50) % 2 * 100);
            child.Wait(0.3);
        }
        return EndedWithZero(child);
    }

    static uint32_t PixelAt(Hwnd window, int32_t x, int32_t y) {
        std::vector<uint32_t> pixels;
        return platform::ReadWindowPixels(window, x, y, 1, 1, pixels) ? pixels[0] : 0xFFFFFFFFu;
    }

    static bool WaitForPixel(Hwnd window, int32_t x, int32_t y, uint32_t colour) {
        return WaitFor(kStepSeconds, [&] { return ShowsColour(PixelAt(window, x, y), colour); });
    }

    // Whether any pixel of the window's top-left band is status-text yellow.
    static bool StatusTextShown(Hwnd window) {
        std::vector<uint32_t> pixels;
        if (!platform::ReadWindowPixels(window, 0, 0, 300, 36, pixels)) {
            return false;
        }
        for (uint32_t p : pixels) {
            if (((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) < 0x60) {
                return true;
            }
        }
        return false;
    }

    std::string UserSetPath() const { return home.Native("Documents/Pelagon/UserSet"); }

    void WriteUserSet(const std::string& bytes) const {
        home.Write("Documents/Pelagon/UserSet", bytes);
    }

    TempFolder home;
    std::string program;
    std::map<std::string, std::string> environment;
};

} // namespace program_run
