// Runs the screensaver program itself from the generated installation, the way a person or the
// desktop starts it, on this test's own X server, and watches its window from outside.
#include "platform/window/RemoteInput.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowSearch.h"
#include "services/settings/UserSettings.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Hwnd;
using platform::kNoWindow;
using testing_support::ChildProcess;
using testing_support::TempFolder;
using testing_support::WaitFor;

constexpr const char* kWindowClass = "Trevik D3D Window";
constexpr const char* kTitle = "Velmora Pelagon";
constexpr uint32_t kClearColour = 0x5555FF;
constexpr uint32_t kVkF1 = 0x70;

// Seconds a step may take under the sanitizers on a software renderer.
constexpr double kStartSeconds = 30.0;
constexpr double kStepSeconds = 15.0;

class ProgramRunTest : public ::testing::Test {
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

    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto child = std::make_unique<ChildProcess>(argv, environment);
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
    // shows) and its middle shows the clear colour.
    static bool WaitForSettledWindow(Hwnd window, int32_t& width, int32_t& height) {
        int32_t lastWidth = -1;
        int32_t lastHeight = -1;
        return WaitFor(kStartSeconds, [&] {
            if (!platform::GetWindowSize(window, width, height)) {
                return false;
            }
            const bool settled = width == lastWidth && height == lastHeight &&
                                 PixelAt(window, width / 2, height / 2) == kClearColour;
            lastWidth = width;
            lastHeight = height;
            if (!settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            return settled;
        });
    }

    // The program's window once it shows and draws; kNoWindow when it does not.
    static Hwnd WaitForDrawingWindow(ChildProcess& child, int32_t& width, int32_t& height) {
        const Hwnd window = WaitForWindow(child);
        if (window == kNoWindow || !WaitForSettledWindow(window, width, height)) {
            ADD_FAILURE() << "no drawing window; exit code " << child.ExitCode();
            return kNoWindow;
        }
        return window;
    }

    // Escape, as a person presses it; true when the program then ended with exit code 0.
    static bool CloseWithEscape(ChildProcess& child, Hwnd window) {
        return platform::SendKeyStroke(window, platform::kVkEscape) && child.Wait(kStepSeconds) &&
               child.ExitCode() == 0;
    }

    static uint32_t PixelAt(Hwnd window, int32_t x, int32_t y) {
        std::vector<uint32_t> pixels;
        return platform::ReadWindowPixels(window, x, y, 1, 1, pixels) ? pixels[0] : 0xFFFFFFFFu;
    }

    static bool WaitForPixel(Hwnd window, int32_t x, int32_t y, uint32_t colour) {
        return WaitFor(kStepSeconds, [&] { return PixelAt(window, x, y) == colour; });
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

TEST_F(ProgramRunTest, TestWindowShowsHelpAndStatusRefusesASecondStartAndSavesOnEscape) {
    auto saver = Start({"/t"});
    int32_t width = 0;
    int32_t height = 0;
    const Hwnd window = WaitForDrawingWindow(*saver, width, height);
    ASSERT_NE(window, kNoWindow);
    const int32_t cx = width / 2;
    const int32_t cy = height / 2;

    ASSERT_TRUE(platform::SendKeyStroke(window, kVkF1));
    EXPECT_TRUE(WaitFor(kStepSeconds, [&] { return PixelAt(window, cx, cy) != kClearColour; }))
        << "the help overlay did not show";
    ASSERT_TRUE(platform::SendKeyStroke(window, kVkF1));
    EXPECT_TRUE(WaitForPixel(window, cx, cy, kClearColour)) << "the help overlay stayed";

    EXPECT_FALSE(StatusTextShown(window));
    ASSERT_TRUE(platform::SendKeyStroke(window, 'T'));
    EXPECT_TRUE(WaitFor(kStepSeconds, [&] { return StatusTextShown(window); }));

    // A second start, whatever its switch, ends at once and leaves the first running.
    auto second = Start({"/s"});
    EXPECT_TRUE(second->Wait(kStartSeconds));
    EXPECT_EQ(second->ExitCode(), 0);
    EXPECT_TRUE(saver->Running());

    ASSERT_TRUE(CloseWithEscape(*saver, window));
    EXPECT_EQ(std::filesystem::file_size(UserSetPath()),
              static_cast<uintmax_t>(UserSettings::kFileSize));
}

TEST_F(ProgramRunTest, CorruptUserSettingsNeverStopTheProgram) {
    const std::string corrupt[] = {
        std::string(UserSettings::kFileSize, '\xFF'),
        std::string(UserSettings::kFileSize, '\x7F'),
        std::string("short and broken"),
    };
    for (const std::string& bytes : corrupt) {
        SCOPED_TRACE(bytes.size());
        WriteUserSet(bytes);
        auto saver = Start({"/t"});
        int32_t width = 0;
        int32_t height = 0;
        const Hwnd window = WaitForDrawingWindow(*saver, width, height);
        ASSERT_NE(window, kNoWindow);
        EXPECT_TRUE(CloseWithEscape(*saver, window));
        EXPECT_EQ(std::filesystem::file_size(UserSetPath()),
                  static_cast<uintmax_t>(UserSettings::kFileSize));
    }
}

TEST_F(ProgramRunTest, PreviewDrawsIntoTheGivenWindow) {
    const Hwnd parent = platform::CreatePlainWindow(200, 150);
    ASSERT_NE(parent, kNoWindow);
    EXPECT_NE(PixelAt(parent, 100, 75), kClearColour);
    auto saver = Start({"/p", std::to_string(parent)});
    EXPECT_TRUE(WaitFor(kStartSeconds, [&] { return PixelAt(parent, 100, 75) == kClearColour; }))
        << std::hex << PixelAt(parent, 100, 75);
    EXPECT_TRUE(WaitForPixel(parent, 5, 5, kClearColour));
    platform::DestroyPlainWindow(parent);
}

TEST_F(ProgramRunTest, ConfigurationWindowOpensWithoutTheSceneAndClosesWithEscape) {
    auto saver = Start({"/c"});
    int32_t width = 0;
    int32_t height = 0;
    const Hwnd window = WaitForDrawingWindow(*saver, width, height);
    ASSERT_NE(window, kNoWindow);
    EXPECT_TRUE(CloseWithEscape(*saver, window));
}

TEST_F(ProgramRunTest, SaverRunsFullScreenAndTheEleventhMouseMoveClosesIt) {
    UserSettings settings;
    settings.SetDefaults();
    settings.SetFlags(UserSettings::kMouseMoveCloses, 0, true);
    WriteUserSet(std::string(reinterpret_cast<const char*>(&settings), sizeof(settings)));
    platform::MovePointerTo(5, 5);

    auto saver = Start({"/s"});
    int32_t width = 0;
    int32_t height = 0;
    const Hwnd window = WaitForDrawingWindow(*saver, width, height);
    ASSERT_NE(window, kNoWindow);
    EXPECT_EQ(width, 1280); // the test display's screen
    EXPECT_EQ(height, 1024);

    // Ten moves keep it running. Moves that reach the program between two of its frames count
    // once, so a busy machine sees fewer: the close comes from some later move.
    for (int move = 1; move <= 10; ++move) {
        platform::MovePointerTo(100 + 20 * move, 300);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_FALSE(saver->Wait(1.0)) << "closed before the eleventh move";
    for (int move = 11; move <= 40 && saver->Running(); ++move) {
        platform::MovePointerTo(100 + 20 * move, 500);
        saver->Wait(0.3);
    }
    EXPECT_TRUE(saver->Wait(kStepSeconds)) << "further moves did not close it";
    EXPECT_EQ(saver->ExitCode(), 0);
}

} // namespace
