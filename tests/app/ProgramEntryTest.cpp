/*
 * Tests the program's entry path: a command line is stored as process state, ParseCommandLine or
 * RunProgram acts on it, and the resulting run mode, window and user settings are checked. The
 * cases share globals such as g_runMode and g_userSettings as well as the environment, so the
 * fixture resets the application state before a case and blanks the arguments after it. Preview
 * cases create and close real windows, while settings cases run the entry against a scratch
 * documents folder. The second-instance case starts this same test binary as a child process while
 * it keeps a window of its own open.
 */
#include "../framework/TestApp.h"

#include "app/CommandLine.h"
#include "app/ProgramEntry.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/NullDevice.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "services/settings/ScreenSize.h"
#include "services/settings/UserSettings.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using platform::SetProcessCommandLine;

extern char** environ;

namespace {

using platform::Hwnd;

// An application that notes whether the framework was asked to create it.
bool g_created = false;
class EntryApp : public TestApp {
public:
    explicit EntryApp(platform::gfx::Backend backend = platform::gfx::Backend::Null)
        : TestApp(backend) {}
    HResult Create(void* instance) override {
        // Set before the base call, so the flag turns true even when the base creation fails; a
        // flag that stays false proves Create was never entered.
        g_created = true;
        return TestApp::Create(instance);
    }
};

// A plain window of another program (the display control panel's preview box).
Hwnd MakeHostWindow(int width, int height) {
    platform::WindowClass host;
    host.name = "PreviewHost";
    host.proc = [](Hwnd hwnd, uint32_t message, platform::WParam wParam, platform::LParam lParam) {
        return platform::DefWindowProc(hwnd, message, wParam, lParam);
    };
    platform::RegisterWindowClass(host);
    return platform::CreateWindow("PreviewHost", "Display Properties", 0x90000000u, 100, 100, width,
                                  height, platform::kNoWindow);
}

// The process arguments after the program name, split at blanks as a shell would.
void SetCommandLine(const std::string& arguments) {
    // The first word takes the place of argv[0], so the arguments proper begin at index 1.
    std::vector<std::string> words = {"/opt/pelagon/Pelagon"};
    size_t start = 0;
    while (start < arguments.size()) {
        const size_t end = arguments.find(' ', start);
        // For "/a 1234" the first blank is at 2, which gives "/a" and start 3; then no blank is
        // found, the rest "1234" is taken and start becomes the size, which ends the loop. Two
        // blanks in a row give an empty word.
        words.push_back(arguments.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? arguments.size() : end + 1;
    }
    // The pointers borrow the storage of the strings, so they are collected only once words is
    // complete; a later push_back could move the strings.
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    SetProcessCommandLine(static_cast<int>(argv.size()), argv.data());
}

class ProgramEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceApp::ResetProcessStateForTest();
        g_created = false;
    }
    // An empty string leaves only the program name, so the next case does not inherit these
    // arguments.
    void TearDown() override { SetCommandLine(""); }
    SteppingTimeSource clock;
    // Declared after clock because it refers to it: members are destroyed in reverse order, so the
    // scope ends while the clock still exists.
    platform::ScopedTimeSource scope{clock};
};

TEST_F(ProgramEntryTest, PreviewFillsItsParentAndDrawsInside) {
    const Hwnd host = MakeHostWindow(320, 240);
    ASSERT_NE(host, platform::kNoWindow);
    // The window handle travels as decimal text, and ParentWindow() below must give the same
    // number back.
    SetCommandLine("/p " + std::to_string(host));
    // Drawn on the OpenGL device where the display has one, else on the null device.
    const bool drawn = OpenGlAvailable();
    EntryApp app(drawn ? platform::gfx::Backend::OpenGl : platform::gfx::Backend::Null);
    ParseCommandLine(app);
    EXPECT_EQ(g_runMode, Preview);
    EXPECT_EQ(g_modeString, "pP");
    EXPECT_EQ(app.Style(), kStyleChildVisible);
    EXPECT_FALSE(app.StartFullscreen());
    EXPECT_EQ(app.ParentWindow(), host);
    // Parsing alone already takes the size from the host; the application has no window before
    // Create.
    EXPECT_EQ(app.ClientRect(), (platform::Rect{0, 0, 320, 240}));

    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    EXPECT_EQ(platform::GetParent(app.MainWindow()), host);
    platform::Rect client;
    platform::GetClientRect(app.MainWindow(), client);
    EXPECT_EQ(client.Width(), 320);
    EXPECT_EQ(client.Height(), 240);
    EXPECT_EQ(app.StepFrame(), platform::kOk);
    EXPECT_EQ(app.renders, 1);
    if (drawn) {
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> pixels = ReadBackBuffer(app.GetDevice(), width, height);
        ASSERT_EQ(width, 320u);
        ASSERT_EQ(height, 240u);
        // Pixels lie row by row, so 120 * 320 + 160 = 38560 is the middle of the 320 x 240 picture
        // and index 0 is a corner.
        EXPECT_EQ(pixels[120 * 320 + 160], app.clearColour);
        EXPECT_EQ(pixels[0], app.clearColour);
    }
    // The preview's own window is found as a running instance inside the host.
    EXPECT_EQ(FindRunningInstance("PELAGON TEST"), app.MainWindow());

    // The preview is closed and its loop run to the end first, so its parent window still exists
    // while the application shuts down.
    platform::SendMessage(app.MainWindow(), platform::kWmClose, 0, 0);
    app.Run();
    platform::DestroyWindow(host);
}

TEST_F(ProgramEntryTest, PreviewWithoutParentNumberGetsTheDefaultCentredWindow) {
    SetCommandLine("/p");
    EntryApp app;
    ParseCommandLine(app);
    // Without a parent there is no size to take over, and the width of 0 leaves Create to choose
    // the default size checked below.
    EXPECT_EQ(app.ClientRect().Width(), 0);
    // A top-level child-styled window cannot exist; as a test window it takes the default size.
    app.SetStyle(0x90000000u);
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    platform::Rect window;
    platform::GetWindowRect(app.MainWindow(), window);
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    platform::GetScreenSize(screenWidth, screenHeight);
    EXPECT_EQ(window.Width(), 640);
    EXPECT_EQ(window.Height(), 480);
    // On a 1024 x 768 screen, for example, the window would start at (1024 - 640) / 2 = 192 and
    // (768 - 480) / 2 = 144.
    EXPECT_EQ(window.left, (screenWidth - 640) / 2);
    EXPECT_EQ(window.top, (screenHeight - 480) / 2);
    platform::SendMessage(app.MainWindow(), platform::kWmClose, 0, 0);
    app.Run();
}

TEST_F(ProgramEntryTest, PasswordChangeEndsAtOnce) {
    // The user folder goes to a scratch documents folder.
    const std::string documents = ::testing::TempDir() + "password-documents";
    // The last argument replaces a value that is already set, so the run does not use the real
    // documents folder.
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    SetCommandLine("/a 1234");
    EXPECT_EQ(RunProgram([] { return std::make_unique<EntryApp>(); }), 0);
    EXPECT_FALSE(g_created);
    EXPECT_EQ(g_runMode, ChangePassword);
    EXPECT_EQ(g_saverApp, nullptr);
    unsetenv("XDG_DOCUMENTS_DIR");
}

// Starts the entry with "/a", which ends right after "UserSet" is loaded from a fresh user folder
// below the test's scratch folder.
std::string RunEntryToUserSettings(const std::string& name) {
    // This only prepares the run: the caller calls RunProgram itself and unsets XDG_DOCUMENTS_DIR
    // afterwards.
    const std::string documents = ::testing::TempDir() + name;
    // A "UserSet" left by an earlier run or loop pass would be loaded instead of a new one being
    // made.
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents + "/Pelagon");
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    SetCommandLine("/a");
    return documents + "/Pelagon/UserSet";
}

TEST_F(ProgramEntryTest, UserSettingsAreCheckedAgainstTheRealScreen) {
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    ASSERT_TRUE(platform::GetScreenSize(screenWidth, screenHeight));
    RunEntryToUserSettings("real-screen-documents");
    EXPECT_EQ(RunProgram([] { return std::make_unique<EntryApp>(); }), 0);
    unsetenv("XDG_DOCUMENTS_DIR");
    // Read before the provider is cleared, because the size to check is the one seen through what
    // the entry left installed.
    const ScreenSize screen = GetScreenSize();
    SetScreenSizeProvider(nullptr);
    EXPECT_EQ(screen.width, screenWidth);
    EXPECT_EQ(screen.height, screenHeight);
    // The new file's window is centred on this screen.
    EXPECT_EQ(g_userSettings.windowLeft, (screenWidth - g_userSettings.windowWidth) / 2);
    EXPECT_EQ(g_userSettings.windowTop, (screenHeight - g_userSettings.windowHeight) / 2);
}

TEST_F(ProgramEntryTest, CorruptUserSettingsAtStartAreKeptAndNeverFatal) {
    // A file of the right size full of nonsense, a short one, and one that is too long.
    const std::string cases[] = {std::string(UserSettings::kFileSize, '\xFF'),
                                 std::string(37, '\x80'),
                                 std::string(UserSettings::kFileSize + 9, '\x7F')};
    for (const std::string& bytes : cases) {
        const std::string path = RunEntryToUserSettings("corrupt-documents");
        {
            // The enclosing block closes the stream, so the bytes are written out before
            // RunProgram reads the file.
            std::ofstream file(path, std::ios::binary);
            file << bytes;
        }
        EXPECT_EQ(RunProgram([] { return std::make_unique<EntryApp>(); }), 0);
        unsetenv("XDG_DOCUMENTS_DIR");
        SetScreenSizeProvider(nullptr);
        std::ifstream file(path, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, bytes) << "a file of " << bytes.size() << " bytes";
        // Four 0xFF bytes taken as a signed number would be -1, so a value of 0 or more shows that
        // the first case's bytes were not used as they are.
        EXPECT_GE(g_userSettings.windowLeft, 0);
        EXPECT_GE(g_userSettings.windowWidth, 0);
    }
}

// Runs in a second process: the entry with the test application, exit code 0 only when it
// refused to start without making a window.
TEST(ProgramEntrySecondInstance, Child) {
    if (std::getenv("PELAGON_SECOND_INSTANCE") == nullptr) {
        GTEST_SKIP() << "run by SecondInstanceExitsWithoutAWindow";
    }
    SetCommandLine("/s");
    const int code = RunProgram([] { return std::make_unique<EntryApp>(); });
    // _Exit skips destructors and the test framework's own result, so the parent sees exactly this
    // status: 0 for a refusal, 10 when the run returned 0 but created the application, 13 for a
    // return code of 3.
    std::_Exit(code == 0 && !g_created ? 0 : 10 + code);
}

TEST_F(ProgramEntryTest, SecondInstanceExitsWithoutAWindow) {
    // This window must exist before the child starts, since it is the running instance the child
    // has to find.
    EntryApp app;
    ASSERT_EQ(app.Create(nullptr), platform::kOk);

    char self[4096] = {};
    // readlink adds no terminator; the zeroed array and the byte held back by sizeof(self) - 1
    // supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    char filter[] = "--gtest_filter=ProgramEntrySecondInstance.Child";
    char* argv[] = {self, filter, nullptr};
    // The child gets a copy of the environment with two additions, so this process's own variables
    // stay as they were.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.emplace_back("PELAGON_SECOND_INSTANCE=1");
    env.emplace_back("XDG_DOCUMENTS_DIR=" + std::string(::testing::TempDir()) + "second");
    std::vector<char*> envp;
    // Pointers are taken only after the last string is added, because growing the vector would
    // move the strings.
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only for a normal exit, so a child ended by a signal must fail
    // here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    platform::SendMessage(app.MainWindow(), platform::kWmClose, 0, 0);
    app.Run();
}

} // namespace
