/*
 * Checks the file dialogs and the opening of web addresses without showing a window. A fake shell
 * takes the place of the desktop, gives prepared answers in native paths and records each request.
 * The code under test turns Windows-style arguments into that request, and turns the answer back
 * into Windows paths in the caller's buffer or PathBuffer. Each test must therefore create the
 * fake before its first dialog or open call.
 */
#include "services/storage/DesktopShell.h"

#include "services/storage/PathBuffer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::TempFolder;

// Answers dialogs with fixed paths and records what it was asked.
class FakeShell : public DesktopShell {
public:
    // The shell is a single global pointer, so only one fake can be active at a time. The
    // destructor resets it to null, which keeps later code from calling an object that is gone.
    FakeShell() { SetDesktopShell(this); }
    ~FakeShell() override { SetDesktopShell(nullptr); }

    bool ChooseFiles(const platform::shell::FileDialogSpec& spec,
                     std::vector<std::string>& nativePaths) override {
        asked = spec;
        nativePaths = answer;
        // An empty answer stands for the user cancelling.
        return !answer.empty();
    }
    bool OpenAddress(const std::string& address) override {
        opened.push_back(address);
        return openWorks;
    }

    std::vector<std::string> answer;
    platform::shell::FileDialogSpec asked;
    std::vector<std::string> opened;
    bool openWorks = true;
};

// Pairs of description and pattern list, each ended by a null. The literal's own terminator adds
// the second null that marks the end of the whole list.
const char kAudioFilter[] =
    "Audio Files (*.wav; *.mp3; *.wma)\0*.wav; *.mp3; *.wma\0MIDI Files (*.mid; *.midi; *.rmi)\0"
    "*.mid; *.midi; *.rmi\0";

TEST(DesktopShellTest, MultipleSelectionFillsTheBufferFolderFirst) {
    FakeShell shell;
    shell.answer = {"/music/a.wav", "/music/b c.mp3"};
    char buffer[64];
    ASSERT_TRUE(ShowOpenFileDialog(nullptr, buffer, sizeof(buffer), kAudioFilter, nullptr,
                                   "Add Music Files", nullptr));
    // The length is given because the text contains nulls: 7 bytes for the folder, 6 and 8 for the
    // names and 1 for the closing null make 22. Without it the string would end after the folder.
    const std::string expected("\\music\0a.wav\0b c.mp3\0\0", 22);
    EXPECT_EQ(std::string(buffer, expected.size()), expected);
    EXPECT_TRUE(shell.asked.multiple);
    EXPECT_EQ(shell.asked.title, "Add Music Files");
    ASSERT_EQ(shell.asked.filters.size(), 2u);
    EXPECT_EQ(shell.asked.filters[1].description, "MIDI Files (*.mid; *.midi; *.rmi)");
    EXPECT_EQ(shell.asked.filters[1].patterns,
              (std::vector<std::string>{"*.mid", "*.midi", "*.rmi"}));

    shell.answer = {"/music/one.wav"};
    ASSERT_TRUE(
        ShowOpenFileDialog(nullptr, buffer, sizeof(buffer), nullptr, nullptr, nullptr, nullptr));
    // A single choice is one full path, not folder and name apart. The 17 bytes are 14 characters
    // and three nulls, the last being the literal's own terminator, so leftovers of the longer
    // first result must be gone there.
    EXPECT_EQ(std::string(buffer, 17), std::string("\\music\\one.wav\0\0", 17));
    EXPECT_EQ(shell.asked.title, "Load");
    ASSERT_EQ(shell.asked.filters.size(), 1u);
    EXPECT_EQ(shell.asked.filters[0].description, "All Files(*.*)");
    EXPECT_EQ(shell.asked.filters[0].patterns, (std::vector<std::string>{"*.*"}));

    // A result that does not fit, a cancel and a missing buffer all fail with an empty buffer.
    ASSERT_FALSE(ShowOpenFileDialog(nullptr, buffer, 10, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(buffer[0], '\0');
    shell.answer.clear();
    // Puts a mark in the buffer, which is already empty here, so that the check after the cancel
    // shows it being cleared again.
    buffer[0] = 'x';
    EXPECT_FALSE(
        ShowOpenFileDialog(nullptr, buffer, sizeof(buffer), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_FALSE(ShowOpenFileDialog(nullptr, nullptr, 10, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(ShowOpenFileDialog(nullptr, buffer, 0, nullptr, nullptr, nullptr, nullptr));
}

TEST(DesktopShellTest, PathBufferDialogs) {
    TempFolder folder;
    folder.Write("list.m3u", "x");
    FakeShell shell;
    PathBuffer path;
    path.Set("Musics.txt");
    shell.answer = {folder.Native("saved")};
    ASSERT_TRUE(path.FileDialog(nullptr, false, "TXT Playlist (*.txt)\0*.txt\0", "txt", nullptr,
                                folder.Windows().c_str()));
    // The answer has no extension, so the default one is added. The file need not exist for
    // saving.
    EXPECT_EQ(std::string(path.Get()), folder.Windows() + "saved.txt");
    EXPECT_TRUE(shell.asked.save);
    EXPECT_EQ(shell.asked.title, "Save");
    EXPECT_EQ(shell.asked.initialName, "Musics.txt") << "the path's file name is proposed";

    shell.answer = {folder.Native("list.m3u")};
    ASSERT_TRUE(path.FileDialog(nullptr, true, nullptr, nullptr, "Import Playlist", nullptr));
    EXPECT_EQ(std::string(path.Get()), folder.Windows() + "list.m3u");
    EXPECT_FALSE(shell.asked.multiple);

    // The shell does answer here, but opening requires a file that exists, so the dialog still
    // fails and the path keeps its earlier value.
    shell.answer = {folder.Native("missing.m3u")};
    EXPECT_FALSE(path.FileDialog(nullptr, true, nullptr, nullptr, nullptr, nullptr));
    shell.answer.clear();
    EXPECT_FALSE(path.FileDialog(nullptr, true, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::string(path.Get()), folder.Windows() + "list.m3u") << "cancel keeps the path";
}

TEST(DesktopShellTest, ShellOpenOpensOnlyWebAddresses) {
    FakeShell shell;
    struct Case {
        const char* text;
        bool opened;
    };
    // The scheme must be http or https in either case. An address followed by a space and more
    // text is refused whole, not cut at the space.
    const Case cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org/a?b=c", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"javascript:alert(1)", false},
        {"https://a.org/ --new-window", false},
        {"", false},
    };
    for (const Case& c : cases) {
        shell.opened.clear();
        const int result = ShellOpen(c.text, 1);
        // Results above 32 mean success, as with the Windows ShellExecute call.
        EXPECT_EQ(result > 32, c.opened) << c.text;
        // Looks at the fake's record as well as the result, so a refused text is known never to
        // have reached the desktop.
        EXPECT_EQ(shell.opened.size(), c.opened ? 1u : 0u) << c.text;
    }
    EXPECT_LE(ShellOpen(nullptr, 1), 32);
    shell.openWorks = false;
    EXPECT_LE(ShellOpen("https://example.org/", 1), 32);
    EXPECT_EQ(GetOsVersionClass(), 10);
}

} // namespace
