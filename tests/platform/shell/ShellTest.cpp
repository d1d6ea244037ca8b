/*
 * Checks how command lines are built, how programs are started and how a file dialog's answer is
 * read. Argument lists are first compared for fixed specs without opening a dialog; the same audio
 * spec is then run end to end against a small script in a temporary folder. The tool is looked up
 * through PATH, so the scoped PATH value in force decides which tool a call finds, and it has to
 * stay alive until that call returns.
 */
#include "platform/shell/FileDialog.h"
#include "platform/shell/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using platform::shell::DialogTool;
using platform::shell::FileDialogSpec;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

TEST(ShellTest, ArgumentsReachTheProgramWithoutAShell) {
    std::string out;
    // The argument must come back from echo unchanged. A shell in between would split it at the
    // semicolon and the bar and run the touch and y commands.
    EXPECT_EQ(platform::shell::RunProgram({"echo", "a;b $(touch x) `y` | z"}, &out), 0);
    EXPECT_EQ(out, "a;b $(touch x) `y` | z\n");
    // The program's own exit status is handed through, here 1, while -1 stands for a program that
    // could not be started and for an empty argument list. A null output pointer is accepted.
    EXPECT_EQ(platform::shell::RunProgram({"false"}, nullptr), 1);
    EXPECT_EQ(platform::shell::RunProgram({"no-such-program-here"}, nullptr), -1);
    EXPECT_EQ(platform::shell::RunProgram({}, nullptr), -1);
}

FileDialogSpec AudioSpec() {
    FileDialogSpec spec;
    spec.multiple = true;
    spec.title = "Add Music Files";
    // The bar in the second name matters: zenity splits a filter at the bar between name and
    // patterns, so "MIDI | Files" is expected as "MIDI   Files", with a space in the bar's place.
    spec.filters = {{"Audio Files (*.wav; *.mp3)", {"*.wav", "*.mp3"}},
                    {"MIDI | Files", {"*.mid"}}};
    spec.initialFolder = "/music/my songs";
    return spec;
}

TEST(ShellTest, DialogCommandLines) {
    const std::vector<std::string> zenity =
        platform::shell::DialogCommand(DialogTool::kZenity, AudioSpec());
    // The folder gains a closing slash, "/music/my songs/", which makes zenity start inside it
    // instead of treating its last part as a file name.
    EXPECT_EQ(zenity, (std::vector<std::string>{
                          "zenity", "--file-selection", "--title=Add Music Files",
                          "--filename=/music/my songs/", "--multiple", "--separator=\n",
                          "--file-filter=Audio Files (*.wav; *.mp3) | *.wav *.mp3",
                          "--file-filter=MIDI   Files | *.mid"}));
    FileDialogSpec save;
    save.save = true;
    save.title = "Save Playlist";
    save.filters = {{"TXT Playlist (*.txt)", {"*.txt"}}};
    save.initialFolder = "/home/u";
    save.initialName = "Musics.txt";
    // For kdialog the folder and the proposed name are joined into one start path, and the
    // patterns stand before the filter's name, the reverse of zenity's order.
    EXPECT_EQ(platform::shell::DialogCommand(DialogTool::kKdialog, save),
              (std::vector<std::string>{"kdialog", "--title", "Save Playlist", "--getsavefilename",
                                        "/home/u/Musics.txt", "*.txt|TXT Playlist (*.txt)"}));
    EXPECT_TRUE(platform::shell::DialogCommand(DialogTool::kNone, save).empty());
    // The carriage return and the empty last line are dropped, but the space inside a path is
    // kept.
    EXPECT_EQ(platform::shell::ParseDialogOutput("/a/b.wav\n/a/c d.mp3\r\n\n"),
              (std::vector<std::string>{"/a/b.wav", "/a/c d.mp3"}));
}

TEST(ShellTest, DialogRunsTheInstalledToolOrCancels) {
    TempFolder bin;
    std::vector<std::string> paths;
    {
        ScopedEnv path("PATH", bin.Native().c_str());
        EXPECT_EQ(platform::shell::FindDialogTool(), DialogTool::kNone);
        EXPECT_FALSE(platform::shell::RunFileDialog(AudioSpec(), paths));
        EXPECT_FALSE(platform::shell::OpenWithDesktop("https://example.org/"));
    }
    // A stand-in for zenity that answers with two files.
    bin.Write("zenity", "#!/bin/sh\nprintf '/m/a.wav\\n/m/b.mp3\\n'\n");
    ::chmod(bin.Native("zenity").c_str(), 0755);
    // The temporary folder comes first, so its script wins over a zenity installed on the machine.
    const std::string searchPath = bin.Native() + ":/usr/bin:/bin";
    ScopedEnv path("PATH", searchPath.c_str());
    EXPECT_EQ(platform::shell::FindDialogTool(), DialogTool::kZenity);
    ASSERT_TRUE(platform::shell::RunFileDialog(AudioSpec(), paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"/m/a.wav", "/m/b.mp3"}));
    bin.Write("zenity", "#!/bin/sh\nexit 1\n");
    EXPECT_FALSE(platform::shell::RunFileDialog(AudioSpec(), paths)) << "cancel";
}

} // namespace
