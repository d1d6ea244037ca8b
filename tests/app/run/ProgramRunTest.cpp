// Runs the screensaver program itself from the generated installation, the way a person or the
// desktop starts it, on this test's own X server, and watches its window from outside.
#include "ProgramRunFixture.h"

namespace {

using namespace program_run;

class ProgramRunTest : public ProgramRunFixture {};

TEST_F(ProgramRunTest, TestWindowShowsHelpAndStatusRefusesASecondStartAndSavesOnEscape) {
    auto saver = Start({"/t"});
    int32_t width = 0;
    int32_t height = 0;
    const Hwnd window = WaitForDrawingWindow(*saver, width, height);
    ASSERT_NE(window, kNoWindow);
    const int32_t cx = width / 2;
    const int32_t cy = height / 2;

    ASSERT_TRUE(platform::SendKeyStroke(window, kVkF1));
    EXPECT_TRUE(WaitFor(kStepSeconds, [&] {
        return !ShowsColour(PixelAt(window, cx, cy), kClearColour);
    })) << "the help overlay did not show";
    ASSERT_TRUE(platform::SendKeyStroke(window, kVkF1));
    EXPECT_TRUE(WaitForPixel(window, cx, cy, kClearColour)) << "the help overlay stayed";

    EXPECT_FALSE(StatusTextShown(window));
    ASSERT_TRUE(platform::SendKeyStroke(window, 'T'));
    EXPECT_TRUE(WaitFor(kStepSeconds, [&] { return StatusTextShown(window); }));

    // A second start, whatever its switch, ends at once and leaves the first running.
    auto second = Start({"/s"});
    EXPECT_TRUE(second->Wait(kStartSeconds + kEndSeconds));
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
    EXPECT_FALSE(ShowsColour(PixelAt(parent, 100, 75), kClearColour));
    const uint32_t corner = PixelAt(parent, 5, 5);
    auto saver = Start({"/p", std::to_string(parent)});
    // The middle looks far into the water, fogged to its colour; the scene covers the corner.
    EXPECT_TRUE(
        WaitFor(kStartSeconds, [&] { return ShowsColour(PixelAt(parent, 100, 75), kClearColour); }))
        << std::hex << PixelAt(parent, 100, 75);
    EXPECT_TRUE(WaitFor(kStepSeconds, [&] { return PixelAt(parent, 5, 5) != corner; }));
    platform::DestroyPlainWindow(parent);
}

TEST_F(ProgramRunTest, ConfigurationWindowOpensWithoutTheSceneAndClosesWithEscape) {
    auto saver = Start({"/c"});
    int32_t width = 0;
    int32_t height = 0;
    const Hwnd window = WaitForDrawingWindow(*saver, width, height, kEmptySceneColour);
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
    EXPECT_TRUE(MoveUntilItEnds(*saver, [](int32_t x, int32_t y) {
        platform::MovePointerTo(x, y);
    })) << "further moves did not close it";
}

} // namespace
