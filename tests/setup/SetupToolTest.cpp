// The setup tool's command words, run in-process and as the installed program, against a
// redirected registry, a temporary documents folder and windows on this test's X server.
#include "platform/files/Files.h"
#include "platform/registry/Registry.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSearch.h"
#include "services/storage/NamedList.h"
#include "services/storage/ProgramFolders.h"
#include "services/storage/RegistryKey.h"
#include "setup/SetupCommands.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Hwnd;
using platform::kNoWindow;
using testing_support::ChildProcess;
using testing_support::kProcessEndSeconds;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// The tool looks for a window by this class and title, and both have to match.
constexpr const char* kSaverClass = "Trevik D3D Window";
constexpr const char* kSaverTitle = "Velmora Pelagon";
constexpr const char* kOtherClass = "Setup Test Other";

// Runs the tool's entry point inside the test process, with the text as its whole command line,
// and returns its exit code.
int RunSetup(const char* text) {
    return SetupMain(nullptr, nullptr, text, 0);
}

// The current user's screensaver value, empty when there is none.
std::string ScreenSaverValue() {
    RegistryKey key;
    char value[PathBuffer::kCapacity] = {};
    // A missing key, a missing value and a failed read all end as an empty string, so a test
    // cannot tell them apart.
    if (!key.Open(RegistryCurrentUser(), "Control Panel\\Desktop") ||
        !key.QueryValue("SCRNSAVE.EXE", value, sizeof(value), "")) {
        return std::string();
    }
    return value;
}

void SetAppPathsEntry(const std::string& programPath) {
    platform::registry::Key* key =
        platform::registry::OpenKey(platform::registry::LocalMachine(), kAppPathsKey, true);
    // A failure here leaves just this helper, and the calling test runs on with the entry unset.
    ASSERT_NE(key, nullptr);
    platform::registry::Value value;
    value.text = programPath;
    EXPECT_TRUE(platform::registry::SetValue(key, "", value));
    platform::registry::CloseKey(key);
}

// A new user: own home, documents folder and registry.
class SetupToolTest : public ::testing::Test {
protected:
    // Must be declared before the variables below, whose initialisers ask it for paths. Being
    // destroyed last, it also outlives the redirections that point into it.
    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.Native().c_str()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", home.Native(".config").c_str()};
    ScopedEnv documentsEnv{"XDG_DOCUMENTS_DIR", home.Native("Documents").c_str()};
    ScopedEnv registryEnv{"PELAGON_REGISTRY_DIR", home.Native("registry").c_str()};
};

TEST_F(SetupToolTest, OnlyOneWholeCommandWordActsInAnyLetterCase) {
    struct Case {
        std::string text;
        bool writes;
    };
    // The text has to equal the command word apart from letter case: a leading or trailing space,
    // a second word or an extra letter makes it no command. The last case is 312 characters long,
    // to show that overlong text is not cut down to something that matches.
    const std::vector<Case> cases = {
        {"DefaultSaver", true},
        {"defaultsaver", true},
        {"DEFAULTsaver", true},
        {"DefaultSaver DeleteSaved", false},
        {" DefaultSaver", false},
        {"DefaultSaver ", false},
        {"Default", false},
        {"DefaultSaverX", false},
        {"/s", false},
        {"", false},
        {"DefaultSaver" + std::string(300, ' '), false},
    };
    // Set once for the whole loop: it belongs to the machine's part of the registry, so removing
    // user.reg below does not touch it.
    SetAppPathsEntry("\\opt\\Pelagon\\Pelagon");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("\"" + cases[i].text + "\"");
        // Starts each case without a screensaver value, so that one written by an earlier case
        // cannot pass for this one's result.
        fs::remove(home.Native("registry/user.reg"));
        EXPECT_EQ(RunSetup(cases[i].text.c_str()), 0);
        // The program's own file name is replaced by the screensaver's, in the same folder. A text
        // that is no command also returns 0, so this value is what shows whether it acted.
        EXPECT_EQ(ScreenSaverValue(), cases[i].writes ? "\\opt\\Pelagon\\Pelagon.scr" : "");
    }
    // Null text counts as no command. The last case wrote nothing, so the value is still empty
    // here.
    EXPECT_EQ(RunSetup(nullptr), 0);
    EXPECT_EQ(ScreenSaverValue(), "");
}

TEST_F(SetupToolTest, DefaultSaverNamesTheFileInTheProgramsFolder) {
    // Without the screensaver's App Paths entry, the folder is the tool's own.
    RunSetup("DefaultSaver");
    EXPECT_EQ(ScreenSaverValue(), platform::files::ExecutableFolder() + "\\Pelagon.scr");

    SetAppPathsEntry("\\usr\\lib\\Pelagon Saver\\Pelagon");
    RunSetup("DefaultSaver");
    // The earlier value is overwritten, and the space in the folder name is kept as it is.
    EXPECT_EQ(ScreenSaverValue(), "\\usr\\lib\\Pelagon Saver\\Pelagon.scr");

    // A path that would pass 259 characters is not written cut.
    SetAppPathsEntry("\\" + std::string(250, 'a') + "\\Pelagon");
    RunSetup("DefaultSaver");
    // The entry itself is 1 + 250 + 8 = 259 characters and still fits, but with ".scr" the result
    // would be 263. Nothing is written, so the value from the step before remains.
    EXPECT_EQ(ScreenSaverValue(), "\\usr\\lib\\Pelagon Saver\\Pelagon.scr");
}

TEST_F(SetupToolTest, DeleteSavedRemovesTheTreeAndLinksButNothingTheyPointTo) {
    TempFolder outside;
    outside.Write("keep/precious.txt", "x");
    home.Write("Documents/other.txt", "mine");
    home.Write("Documents/Pelagon/UserSet", "settings");
    home.Write("Documents/Pelagon/Musics.txt", "list");
    home.Write("Documents/Pelagon/a/b/c/deep.bin", "deep");
    // A hidden file in a folder with a capital letter: deletion has to work with names as they are
    // on disk.
    home.Write("Documents/Pelagon/a/B2/.hidden", "h");
    fs::create_directories(home.Native("Documents/Pelagon/a/empty"));
    const std::string longName(200, 'n');
    // Two names of 200 characters give a path well past 259, so deleting the tree must not depend
    // on a full path fitting that length.
    home.Write("Documents/Pelagon/" + longName + "/" + longName + "/file", "long");
    // Three kinds of link inside the tree: to a folder, to a file and to nothing. Following the
    // first would delete the file in the other folder, and the last has no target to look at.
    fs::create_directory_symlink(outside.Native("keep"), home.Native("Documents/Pelagon/a/out"));
    fs::create_symlink(outside.Native("keep/precious.txt"), home.Native("Documents/Pelagon/f"));
    fs::create_symlink(home.Native("nowhere"), home.Native("Documents/Pelagon/dangling"));

    EXPECT_EQ(RunSetup("deletesaved"), 0);

    // symlink_status looks at the link itself, so a link left behind is noticed even if its target
    // is gone. A plain exists would follow it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.Native("Documents/Pelagon"))));
    EXPECT_EQ(outside.Read("keep/precious.txt"), "x");
    EXPECT_EQ(home.Read("Documents/other.txt"), "mine");
}

TEST_F(SetupToolTest, DeleteSavedRemovesALinkedUserFolderItselfOnly) {
    TempFolder outside;
    outside.Write("UserSet", "settings");
    fs::create_directories(home.Native("Documents"));
    // Here the user folder itself is the link, so removing its contents first would empty the
    // folder it points to.
    fs::create_directory_symlink(outside.Native(), home.Native("Documents/Pelagon"));

    RunSetup("DeleteSaved");

    EXPECT_FALSE(fs::exists(fs::symlink_status(home.Native("Documents/Pelagon"))));
    EXPECT_EQ(outside.Read("UserSet"), "settings");
}

TEST_F(SetupToolTest, DeleteSavedLeavesNoUserFolderWhenThereWasNone) {
    home.Write("Documents/other.txt", "mine");
    RunSetup("DeleteSaved");
    // Looking up the folder in order to delete it must not create it as a side effect.
    EXPECT_FALSE(fs::exists(home.Native("Documents/Pelagon")));
    EXPECT_EQ(home.Read("Documents/other.txt"), "mine");
}

TEST_F(SetupToolTest, DeleteSavedIsRefusedWithoutADocumentsFolder) {
    // These hide the fixture's variables until the end of the test, leaving nothing from which a
    // documents folder could be worked out.
    ScopedEnv noHome("HOME", nullptr);
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnv noDocuments("XDG_DOCUMENTS_DIR", nullptr);
    ASSERT_EQ(platform::files::DocumentsFolder(), "");
    // With an empty documents folder, a path built from it could become the relative "Pelagon".
    // The file is placed where that would lead from the current folder, so a wrong deletion is
    // seen.
    home.Write("Pelagon/UserSet", "settings");
    testing_support::ScopedCurrentDirectory here(home.Native());

    EXPECT_EQ(RunSetup("DeleteSaved"), 0);

    EXPECT_EQ(home.Read("Pelagon/UserSet"), "settings");
}

TEST(FolderEntriesTest, ListsFilesAndFoldersWithoutDotEntries) {
    TempFolder folder;
    folder.Write("one.txt", "1");
    folder.Write("Sub/two.txt", "2");
    NamedList list;
    list.ListFolderEntries(platform::files::ToWindowsPath(folder.Native()).c_str(), "*", 1, false);
    // Two entries mean that "." and ".." were left out and that the contents of Sub were not
    // listed.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.ItemAt(0)->Name(), "one.txt");
    // The trailing backslash is what marks a folder in the list.
    EXPECT_STREQ(list.ItemAt(1)->Name(), "Sub\\");
}

// Windows of this process standing in for the screensaver's: every private message they get is
// recorded.
struct ReceivedMessage {
    Hwnd hwnd;
    uint32_t message;
    platform::WParam wParam;
    platform::LParam lParam;
};
// Filled by RecordingProc while a test pumps messages. It is shared by the tests in this process,
// so each LaunchCloseTest clears it first.
std::vector<ReceivedMessage> g_received;

platform::LResult RecordingProc(Hwnd hwnd, uint32_t message, platform::WParam wParam,
                                platform::LParam lParam) {
    // Private messages start at kWmApp. Lower ones are the system's own and go to the default
    // handling, so they neither disturb the counts nor go unanswered.
    if (message >= platform::kWmApp) {
        g_received.push_back({hwnd, message, wParam, lParam});
        return 0;
    }
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

// Owns one visible popup window for the length of a scope. The constructor returns once a search
// finds the window, so a test can run the tool straight away.
class TestWindow {
public:
    TestWindow(const char* className, const char* title) {
        platform::RegisterWindowClass({className, 0, RecordingProc});
        hwnd = platform::CreateWindow(className, title, platform::kWsPopup | platform::kWsVisible,
                                      10, 10, 120, 90, kNoWindow);
        // Until the X server shows it to a search.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Messages are pumped while waiting, since the window's own events have to be handled
        // here. After 30 seconds the loop gives up without an error, so the tests check the window
        // themselves. A second window with the same class and title could be found instead of this
        // one and use up the whole wait.
        while (platform::FindWindow(className, title) != hwnd &&
               std::chrono::steady_clock::now() < until) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~TestWindow() { platform::DestroyWindow(hwnd); }
    // A copy would destroy the same window twice.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    static void Pump() {
        platform::Msg msg;
        // Takes messages until the queue is empty and then returns; it does not wait for new ones.
        while (platform::PeekMessage(msg, kNoWindow, 0, 0, platform::kPmRemove)) {
            platform::DispatchMessage(msg);
        }
    }

    Hwnd hwnd = kNoWindow;
};

TEST(LaunchCloseTest, SendsNothingWithoutAScreensaverWindow) {
    g_received.clear();
    // The right title with more text after it, so a match on the beginning alone would be caught.
    // The next window has the right title but another class.
    TestWindow wrongTitle(kSaverClass, "Velmora Pelagon 2");
    TestWindow wrongClass(kOtherClass, kSaverTitle);
    ASSERT_NE(wrongTitle.hwnd, kNoWindow);
    ASSERT_NE(wrongClass.hwnd, kNoWindow);

    EXPECT_EQ(RunSetup("LaunchClose"), 0);
    // Gives a wrongly sent message the chance to be recorded; without this the check below could
    // pass too early.
    TestWindow::Pump();

    EXPECT_TRUE(g_received.empty());
}

TEST(LaunchCloseTest, TheScreensaverWindowReceivesItsMessage) {
    g_received.clear();
    TestWindow decoy(kSaverClass, "Another Title");
    // The title differs from kSaverTitle in letter case alone, and must still be found beside a
    // decoy of the same class.
    TestWindow saver(kSaverClass, "VELMORA pelagon");
    ASSERT_NE(saver.hwnd, kNoWindow);
    // Confirms that the search finds the right window before the tool runs, so a later failure
    // points to the sending.
    ASSERT_EQ(platform::FindWindow(kSaverClass, kSaverTitle), saver.hwnd);

    EXPECT_EQ(RunSetup("launchclose"), 0);
    TestWindow::Pump();

    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].hwnd, saver.hwnd);
    EXPECT_EQ(g_received[0].message, kLaunchCloseMessage);
    EXPECT_EQ(g_received[0].wParam, 0u);
    EXPECT_EQ(g_received[0].lParam, 0);
}

// The installed program: its arguments are the command word, and it always ends with 0.
TEST_F(SetupToolTest, TheInstalledToolTakesItsArgumentsAsTheCommandWord) {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    // The folder comes from the environment of the test run; without it the test fails and is not
    // skipped.
    ASSERT_NE(folder, nullptr);
    const std::string tool = std::string(folder) + "/saversetup";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    // Points the child process at this test's registry folder, so that both read and write the
    // same values.
    const std::map<std::string, std::string> environment = {
        {"PELAGON_REGISTRY_DIR", home.Native("registry")}};
    SetAppPathsEntry("\\opt\\Pelagon\\Pelagon");

    // Two arguments must not be run together into "DefaultSaver", so no value may be written.
    ChildProcess twoWords({tool, "Default", "Saver"}, environment);
    ASSERT_TRUE(twoWords.Wait(kProcessEndSeconds));
    EXPECT_EQ(twoWords.ExitCode(), 0);
    EXPECT_EQ(ScreenSaverValue(), "");

    // The same registry still holds no value, so what is read below was written by this second
    // run.
    ChildProcess oneWord({tool, "DefaultSaver"}, environment);
    ASSERT_TRUE(oneWord.Wait(kProcessEndSeconds));
    EXPECT_EQ(oneWord.ExitCode(), 0);
    EXPECT_EQ(ScreenSaverValue(), "\\opt\\Pelagon\\Pelagon.scr");
}

} // namespace

namespace {

// The installed tool, a process with no window of its own, reaches the screensaver's window in
// another process.
TEST(LaunchCloseTest, TheInstalledToolSendsToAWindowOfAnotherProcess) {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    ASSERT_NE(folder, nullptr);
    g_received.clear();
    TestWindow saver(kSaverClass, kSaverTitle);
    ASSERT_EQ(platform::FindWindow(kSaverClass, kSaverTitle), saver.hwnd);

    ChildProcess tool({std::string(folder) + "/saversetup", "LaunchClose"}, {});
    ASSERT_TRUE(tool.Wait(kProcessEndSeconds));
    EXPECT_EQ(tool.ExitCode(), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The tool may have ended before its message arrives from the other process, so the queue is
    // pumped for up to 30 seconds. The loop ends at the first message.
    while (g_received.empty() && std::chrono::steady_clock::now() < until) {
        TestWindow::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Exactly one message is expected; if the wait ran out, the test stops here before reading an
    // empty list.
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].hwnd, saver.hwnd);
    EXPECT_EQ(g_received[0].message, kLaunchCloseMessage);
    EXPECT_EQ(g_received[0].wParam, 0u);
    EXPECT_EQ(g_received[0].lParam, 0);
}

} // namespace
