// What a person meets running the screensaver program: a preview in another program's window
// wherever that window is, a pointer moved by warping, settings made read-only, the desktop's
// screen saver, a closed terminal and a session without an X display.
#include "ProgramRunFixture.h"
#include "support/Screenshot.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace program_run;

constexpr uint32_t kHostColour = 0x00FF00;

class ProgramUseTest : public ProgramRunFixture {
protected:
    void WriteSettings(const UserSettings& settings) const {
        WriteUserSet(std::string(reinterpret_cast<const char*>(&settings), sizeof(settings)));
    }

    static UserSettings DefaultsWithFlag(uint32_t flag, bool on) {
        UserSettings settings;
        settings.SetDefaults();
        settings.SetFlags(flag, 0, on);
        return settings;
    }

    static std::string ReadNative(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // How many pixels of the window's area at (0, 0) of the size are not the colour; -1 when the
    // window cannot be read.
    static int64_t PixelsOtherThan(Hwnd window, int32_t width, int32_t height, uint32_t colour) {
        std::vector<uint32_t> pixels;
        if (!platform::ReadWindowPixels(window, 0, 0, width, height, pixels)) {
            return -1;
        }
        int64_t other = 0;
        for (uint32_t p : pixels) {
            other += ShowsColour(p, colour) ? 0 : 1;
        }
        return other;
    }
};

// The preview fills the client area of the window it is given, at whatever screen position that
// window stands: none of the host's own colour shows, nothing of the preview is cut off.
TEST_F(ProgramUseTest, PreviewFillsItsHostWhereverTheHostIs) {
    struct Case {
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {{0, 0, 200, 150}, {50, 50, 320, 240}, {700, 500, 320, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "+" << c.x << "+" << c.y);
        const Hwnd host = platform::CreatePlainWindowAt(c.x, c.y, c.width, c.height, kHostColour);
        ASSERT_NE(host, kNoWindow);
        // Under a window manager the host shows once the manager has framed it.
        ASSERT_TRUE(WaitFor(kStepSeconds, [&] {
            return PixelsOtherThan(host, c.width, c.height, kHostColour) == 0;
        }));
        auto preview = Start({"/p", std::to_string(host)});
        int64_t hosts = -1;
        EXPECT_TRUE(WaitFor(kStartSeconds,
                            [&] {
                                const int64_t other =
                                    PixelsOtherThan(host, c.width, c.height, kHostColour);
                                hosts = other < 0 ? -1 : c.width * c.height - other;
                                return hosts == 0;
                            }))
            << hosts << " pixels of the host still show its own colour";
        std::vector<uint32_t> shown;
        if (platform::ReadWindowPixels(host, 0, 0, c.width, c.height, shown)) {
            const std::string name = "PreviewIn" + std::to_string(c.width) + "x" +
                                     std::to_string(c.height) + "HostAt" + std::to_string(c.x) +
                                     "_" + std::to_string(c.y);
            testing_support::WritePng(testing_support::ArtifactPath("ProgramUseTest", name), shown,
                                      static_cast<uint32_t>(c.width),
                                      static_cast<uint32_t>(c.height));
        }
        platform::DestroyPlainWindow(host);
        EXPECT_TRUE(EndedWithZero(*preview)) << "the preview ends with its host";
    }
}

// Remote desktops and automation tools move the pointer by warping it; those moves count too.
TEST_F(ProgramUseTest, WarpedPointerMovesCloseTheSaverAfterTheCountedMoves) {
    WriteSettings(DefaultsWithFlag(UserSettings::kMouseMoveCloses, true));
    ASSERT_TRUE(platform::WarpPointerTo(5, 5));

    auto saver = Start({"/s"});
    int32_t width = 0;
    int32_t height = 0;
    const Hwnd window = WaitForDrawingWindow(*saver, width, height);
    ASSERT_NE(window, kNoWindow);

    // Ten moves keep it running; moves that reach the program between two of its frames count
    // once, so the close comes from some later move.
    for (int move = 1; move <= 10; ++move) {
        ASSERT_TRUE(platform::WarpPointerTo(100 + 20 * move, 300));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_FALSE(saver->Wait(1.0)) << "closed before the eleventh move";
    bool warped = true;
    EXPECT_TRUE(MoveUntilItEnds(*saver, [&](int32_t x, int32_t y) {
        warped = platform::WarpPointerTo(x, y) && warped;
    })) << "warped moves did not close it";
    EXPECT_TRUE(warped);
}

// A "UserSet" the user made read-only (in a folder the program may write) is never replaced,
// even when the run has changed the record: the save fails and the file stays as it was.
TEST_F(ProgramUseTest, ReadOnlyUserSetStaysByteIdenticalAfterARun) {
    UserSettings moved = DefaultsWithFlag(UserSettings::kMouseMoveCloses, false);
    moved.windowLeft = -5; // set to 0 by the load
    const std::string contents[] = {
        std::string(reinterpret_cast<const char*>(&moved), sizeof(moved)),
        std::string(UserSettings::kFileSize - 1, '\x01'), // the defaults for this run
    };
    for (const std::string& bytes : contents) {
        SCOPED_TRACE(bytes.size());
        WriteUserSet(bytes);
        ASSERT_EQ(::chmod(UserSetPath().c_str(), 0444), 0);
        struct stat before {};
        ASSERT_EQ(::stat(UserSetPath().c_str(), &before), 0);

        auto saver = Start({"/t"});
        int32_t width = 0;
        int32_t height = 0;
        const Hwnd window = WaitForDrawingWindow(*saver, width, height);
        ASSERT_NE(window, kNoWindow);
        ASSERT_TRUE(CloseWithEscape(*saver, window));

        struct stat after {};
        ASSERT_EQ(::stat(UserSetPath().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_mode & 0777, 0444u);
        EXPECT_EQ(ReadNative(UserSetPath()), bytes);
        ::chmod(UserSetPath().c_str(), 0644);
    }
}

// With the keep-the-monitor-on option clear the desktop's screen saver may start while the saver
// runs; with it set the saver holds it off.
TEST_F(ProgramUseTest, MonitorPowerOptionDecidesWhetherTheScreenSaverMayStart) {
    for (const bool keepOn : {false, true}) {
        SCOPED_TRACE(keepOn ? "option set" : "option clear");
        WriteSettings(DefaultsWithFlag(UserSettings::kKeepMonitorOn, keepOn));
        auto saver = Start({"/s"});
        int32_t width = 0;
        int32_t height = 0;
        const Hwnd window = WaitForDrawingWindow(*saver, width, height);
        ASSERT_NE(window, kNoWindow);

        // The server's own screen saver, due after one idle second.
        ASSERT_TRUE(platform::SetScreenSaverTimeout(1));
        bool active = false;
        uint32_t idle = 0;
        const bool started = WaitFor(keepOn ? 4.0 : kStepSeconds, [&] {
            return platform::ReadScreenSaverState(active, idle) && active;
        });
        ASSERT_TRUE(platform::ResetScreenSaverTimeout());
        EXPECT_EQ(started, !keepOn) << "idle for " << idle << " ms";
        EXPECT_TRUE(CloseWithEscape(*saver, window));
    }
}

// A closed terminal (SIGHUP) ends the program as SIGINT and SIGTERM do: it closes its window and
// saves on the way out.
TEST_F(ProgramUseTest, HangUpClosesAndSavesAsTerminationDoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        WriteUserSet(std::string(UserSettings::kFileSize - 1, '\x01'));
        auto saver = Start({"/t"});
        int32_t width = 0;
        int32_t height = 0;
        const Hwnd window = WaitForDrawingWindow(*saver, width, height);
        ASSERT_NE(window, kNoWindow);
        ASSERT_TRUE(saver->Signal(signal));
        ASSERT_TRUE(EndedWithZero(*saver));
        EXPECT_EQ(std::filesystem::file_size(UserSetPath()),
                  static_cast<uintmax_t>(UserSettings::kFileSize))
            << "the settings were not saved";
    }
}

// Outside an X session the program says so in one line and ends with its usual exit code.
TEST_F(ProgramUseTest, WithoutADisplayItSaysSoInOneLine) {
    struct Case {
        const char* mode;
        std::string display; // empty: DISPLAY not set
        std::string line;
    };
    const Case cases[] = {
        {"/s", "", "Pelagon: cannot open the X display: DISPLAY is not set\n"},
        {"/t", ":4711", "Pelagon: cannot open the X display \":4711\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        environment["DISPLAY"] = c.display;
        const std::string errors = home.Native("stderr.txt");
        auto saver = Start({c.mode}, errors);
        ASSERT_TRUE(saver->Wait(kStartSeconds + kEndSeconds));
        EXPECT_EQ(saver->ExitCode(), 0);
        EXPECT_EQ(ReadNative(errors), c.line);
    }
}

} // namespace
