// Runs the screensaver program itself from the generated installation, the way a person or the
// desktop starts it, on this test's own X server, and watches its window from outside.
#include "ProgramRunFixture.h"
#include "support/Screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>

namespace {

using namespace program_run;

class ProgramRunTest : public ProgramRunFixture {
protected:
    // Screenshots of a run's first seconds, one a second from its first frame on: those of its
    // first 10 s, and on a machine too slow to have presented kPictures different pictures by
    // then, more a second apart until it has.
    static constexpr int kPictures = 4;
    struct FirstSeconds {
        std::vector<std::vector<uint32_t>> shots;
        int32_t width = 0;
        int32_t height = 0;
        // How many shots differ from the one before, the first counted too.
        int pictures = 0;
    };

    // Starts the test mode with the home as it stands and takes the shots from the first frame
    // that shows the water; each is kept as "<label>-<n>.png". The run is closed with Escape.
    FirstSeconds WatchFirstSeconds(const std::string& label) {
        FirstSeconds watched;
        auto saver = Start({"/t"});
        const Hwnd window = WaitForWindow(*saver);
        EXPECT_NE(window, kNoWindow);
        if (window == kNoWindow) {
            return watched;
        }
        const bool drawn = WaitFor(kStartSeconds, [&] {
            int32_t width = 0;
            int32_t height = 0;
            const bool sized = platform::GetWindowSize(window, width, height) &&
                               width == watched.width && height == watched.height;
            watched.width = width;
            watched.height = height;
            if (sized && ShowsWater(window, width, height)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return false;
        });
        EXPECT_TRUE(drawn) << "no frame showed the water";
        const auto first = std::chrono::steady_clock::now();
        const auto firstSeconds = first + std::chrono::seconds(10);
        const auto slowest = firstSeconds + std::chrono::seconds(static_cast<int>(kStepSeconds));
        for (int i = 0; drawn; ++i) {
            std::this_thread::sleep_until(first + std::chrono::seconds(i));
            const auto now = std::chrono::steady_clock::now();
            if (now > slowest || (now > firstSeconds && watched.pictures >= kPictures)) {
                break;
            }
            std::vector<uint32_t> pixels;
            if (!platform::ReadWindowPixels(window, 0, 0, watched.width, watched.height, pixels)) {
                break;
            }
            if (watched.shots.empty() || pixels != watched.shots.back()) {
                ++watched.pictures;
            }
            watched.shots.push_back(std::move(pixels));
        }
        EXPECT_TRUE(CloseWithEscape(*saver, window));
        // The shots of a longer earlier run go, so the folder shows this run's alone.
        const auto path = [&](size_t i) {
            return testing_support::ArtifactPath("ProgramRunTest", label + "-" + std::to_string(i));
        };
        for (size_t i = 0; i < watched.shots.size(); ++i) {
            testing_support::WritePng(path(i), watched.shots[i],
                                      static_cast<uint32_t>(watched.width),
                                      static_cast<uint32_t>(watched.height));
        }
        std::error_code error;
        for (size_t i = watched.shots.size(); std::filesystem::remove(path(i), error); ++i) {
        }
        return watched;
    }

    // Whether one of 16 points spread over the window shows the water colour.
    static bool ShowsWater(Hwnd window, int32_t width, int32_t height) {
        for (int32_t y = height / 8; y < height; y += height / 4) {
            for (int32_t x = width / 8; x < width; x += width / 4) {
                if (ShowsColour(PixelAt(window, x, y), kClearColour)) {
                    return true;
                }
            }
        }
        return false;
    }

    // Water, lit or fogged, and the surface seen from below: blue leads red and green by 40.
    static bool SeaColoured(uint32_t p) {
        const int red = static_cast<int>(p >> 16 & 0xFF);
        const int green = static_cast<int>(p >> 8 & 0xFF);
        const int blue = static_cast<int>(p & 0xFF);
        return blue - std::max(red, green) >= 40;
    }

    // Colours told apart at 4 bits a channel.
    static size_t DistinctColours(const std::vector<uint32_t>& pixels) {
        std::set<uint32_t> seen;
        for (uint32_t p : pixels) {
            seen.insert((p >> 4 & 0xF) | (p >> 8 & 0xF0) | (p >> 12 & 0xF00));
        }
        return seen.size();
    }

    // The share of the picture that is not sea-coloured in one of two shots and changed between
    // them (some channel by more than 24): what moves apart from the water's own light.
    static double MovingShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.empty() || a.size() != b.size()) {
            return 0.0;
        }
        size_t moving = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (SeaColoured(a[i]) && SeaColoured(b[i])) {
                continue;
            }
            for (int shift : {0, 8, 16}) {
                const int d =
                    static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF);
                if (std::abs(d) > 24) {
                    ++moving;
                    break;
                }
            }
        }
        return static_cast<double>(moving) / static_cast<double>(a.size());
    }

    // What the shots show: the most colours of a shot and the largest moving share between a
    // shot and the one before it where they differ (a shot like the one before came before the
    // next frame); each shot's figures go to the text.
    static void Measure(const FirstSeconds& watched, size_t& colours, double& moving,
                        std::string& text) {
        colours = 0;
        moving = 0.0;
        for (size_t i = 0; i < watched.shots.size(); ++i) {
            const size_t c = DistinctColours(watched.shots[i]);
            colours = std::max(colours, c);
            text += " [" + std::to_string(c) + " colours";
            if (i > 0 && watched.shots[i] == watched.shots[i - 1]) {
                text += ", no new frame]";
                continue;
            }
            const double m = i > 0 ? MovingShare(watched.shots[i - 1], watched.shots[i]) : 0.0;
            moving = std::max(moving, m);
            text += ", " + std::to_string(m * 100.0) + "% moving]";
        }
    }
};

// A new user's first seconds: the default fish swim in the sea, a varied picture (many more
// colours than the water's) of which a share moves. The same sea without fish shows neither.
TEST_F(ProgramRunTest, NewUserSeesCreaturesSwimmingInTheSea) {
    constexpr size_t kVaried = 70;
    constexpr double kMoving = 0.002;
    const FirstSeconds fish = WatchFirstSeconds("NewUser");
    UserSettings empty;
    empty.SetDefaults();
    std::fill(std::begin(empty.selectedFish), std::end(empty.selectedFish), 0);
    WriteUserSet(std::string(reinterpret_cast<const char*>(&empty), sizeof(empty)));
    const FirstSeconds sea = WatchFirstSeconds("EmptySea");

    size_t colours = 0;
    double moving = 0.0;
    std::string shots;
    Measure(fish, colours, moving, shots);
    std::cout << "fish:" << shots << "\n";
    EXPECT_GE(fish.pictures, kPictures) << shots;
    EXPECT_GT(colours, kVaried) << shots;
    EXPECT_GT(moving, kMoving) << shots;
    shots.clear();
    Measure(sea, colours, moving, shots);
    std::cout << "empty sea:" << shots << "\n";
    EXPECT_GE(sea.pictures, kPictures) << shots;
    EXPECT_LE(colours, kVaried) << shots;
    EXPECT_LE(moving, kMoving) << shots;
}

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
