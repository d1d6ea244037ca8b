/*
 * Follows the playlist from its list file to the player: loading, choosing and playing tracks,
 * importing other lists, adding files and saving. The fixture fills a temporary folder with
 * playable tracks and a broken one, and InitWith writes a text as the list file and loads it. The
 * playlist works on the test's own settings object, so tests change that object to steer it and
 * read back what it stored there. Ends of tracks arrive as window messages, which a test has to
 * pump by hand. The dialog tests at the end put a shell that gives prepared answers in place of
 * the desktop.
 */
#include "services/sound/Playlist.h"

#include "platform/audio/Mixer.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "platform/files/Files.h"
#include "services/settings/UserSettings.h"
#include "services/storage/DesktopShell.h"
#include "services/storage/ProgramFolders.h"

#include "support/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using platform::audio::kMediaTimePerSecond;

// A list control that records the rows the playlist gives it.
class RecordingControl : public PlaylistControl {
public:
    // Keeps the name as a string and not the track pointer, so the rows can still be compared
    // after a track is removed.
    void AddTrackRow(PlaylistTrack* track) override { rows.push_back(track->Name()); }
    void Refresh() override { ++refreshes; }
    std::vector<std::string> rows;
    int refreshes = 0;
};

class PlaylistTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These settings are not loaded from a file, so the volume is set by hand; 100 is the top
        // of its range.
        settings_.musicVolume = 100;
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            ASSERT_TRUE(folder_.WriteTrack(name, 3.0f));
        }
        ASSERT_TRUE(folder_.WriteTrack("short.wav", 0.3f));
        ASSERT_TRUE(folder_.Write("bad.mp3", {'n', 'o', 'i', 's', 'e', 0, 1, 2}));
        // The tests must be started with this variable set, since a missing one ends the setup
        // before the test body. The native path is turned into Windows form and closed with a
        // backslash before it becomes the program folder.
        const char* program = std::getenv("PELAGON_PROGRAM_FOLDER");
        ASSERT_NE(program, nullptr);
        g_programFolder.Set((platform::files::ToWindowsPath(program) + "\\").c_str());
    }

    // Writes the list file (native bytes as given) and initialises the playlist with it.
    void InitWith(const std::string& text) {
        ASSERT_TRUE(folder_.Write("Musics.txt", std::vector<uint8_t>(text.begin(), text.end())));
        // The settings are passed by pointer, so a test can change them after this call and the
        // playlist sees the new values.
        playlist_.Init(window_.Poster(), ListFile().c_str(), &settings_);
    }

    // A list of the given tracks of the folder, one a line.
    std::string ListOf(std::initializer_list<const char*> names) const {
        std::string text;
        for (const char* name : names) {
            text += folder_.File(name) + "\n";
        }
        return text;
    }

    std::string ListFile() const { return folder_.File("Musics.txt"); }

    std::string FileText(const std::string& name) const {
        std::ifstream in(folder_.Native(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Walks the linked nodes from the first to the last, so the result shows the order of the list
    // and any name that occurs twice.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (NamedNode* node = playlist_.First(); node != nullptr; node = node->Next()) {
            names.push_back(node->Name());
        }
        return names;
    }

    bool Running() { return playlist_.Player().State() == MusicPlayer::kRunning; }

    // The order matters: members are destroyed from the last to the first, so the playlist goes
    // before the settings and the window it was given.
    audiotest::TempFolder folder_;
    audiotest::PostedMessages window_;
    UserSettings settings_;
    Playlist playlist_;
};

TEST_F(PlaylistTest, ListFileLinesOfFourOrMoreCharactersBecomeTracks) {
    const std::string longLine(300, 'x');
    // The line break counts towards the four characters. So "abc" with its break is a track, while
    // "ab" with a break and the closing "xyz" without one are dropped. The 300 characters are
    // split into 259 + 41, the carriage return after "efgh" is removed, and neither a repeated
    // name nor a file that does not exist is refused on loading.
    InitWith("ab\nabc\n" + longLine + "\nefgh\r\nabc\nno such file\n\nxyz");
    const std::vector<std::string> expected = {
        "abc", std::string(259, 'x'), std::string(41, 'x'), "efgh", "abc", "no such file"};
    EXPECT_EQ(Names(), expected);
    // Filling the list from its file does not count as a change, or every session would rewrite
    // the file.
    EXPECT_FALSE(playlist_.Changed());
    EXPECT_STREQ(playlist_.Name(), ListFile().c_str());
    EXPECT_EQ(playlist_.Current(), playlist_.Track(0));
}

TEST_F(PlaylistTest, LoadTakesTheStoredTrackAndTheRepeatFlag) {
    settings_.currentTrack = 2;
    settings_.musicPlayFlags = UserSettings::kMusicRepeat;
    InitWith(ListOf({"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(playlist_.CurrentIndex(), 2);
    EXPECT_TRUE(playlist_.Player().Looping());
    // Index 3 is one past the last of three tracks, so Load leaves no current track instead of
    // falling back to 2. It also reads the flags again, which switches looping off.
    settings_.currentTrack = 3;
    settings_.musicPlayFlags = 0;
    playlist_.Load(ListFile().c_str());
    EXPECT_EQ(playlist_.Current(), nullptr);
    EXPECT_FALSE(playlist_.Player().Looping());
    // A missing list file empties the playlist; the tracks of the load before do not stay.
    playlist_.Load(folder_.File("absent.txt").c_str());
    EXPECT_EQ(playlist_.Count(), 0);
}

TEST_F(PlaylistTest, ListFileIsSavedOnlyWhenChangedAndThroughATemporaryFile) {
    // Leading blanks, a carriage return and no final line break make a needless rewrite visible.
    // The real save further down keeps the blanks but ends each line, the last one included, with
    // a plain line feed.
    const std::string original = "  " + folder_.File("a.wav") + "\r\n" + folder_.File("b.wav");
    InitWith(original);
    playlist_.SaveIfChanged();
    EXPECT_EQ(FileText("Musics.txt"), original);

    // Static because the hook below captures nothing and can reach only variables with static
    // lifetime. It is cleared since it would keep its contents if the test ran again in the same
    // process.
    static std::vector<platform::files::WriteStage> stages;
    stages.clear();
    platform::files::SetWriteStageHook([](platform::files::WriteStage s) { stages.push_back(s); });
    RecordingControl control;
    EXPECT_NE(playlist_.AddTrack(&control, folder_.File("c.wav").c_str()), nullptr);
    // Names are compared without regard to case, so this is the track added just before: the
    // result is null and the control gets no second row.
    EXPECT_EQ(playlist_.AddTrack(&control, folder_.File("C.WAV").c_str()), nullptr);
    EXPECT_EQ(control.rows, std::vector<std::string>{folder_.File("c.wav")});
    EXPECT_TRUE(playlist_.Changed());
    playlist_.SaveIfChanged();
    // Removed before the test ends, so that writes of later tests are not recorded here.
    platform::files::SetWriteStageHook(nullptr);
    EXPECT_FALSE(playlist_.Changed());
    EXPECT_EQ(FileText("Musics.txt"), "  " + folder_.File("a.wav") + "\n" + folder_.File("b.wav") +
                                          "\n" + folder_.File("c.wav") + "\n");
    ASSERT_FALSE(stages.empty());
    // The rename comes last, so the old list stays in place until the new one has been written
    // completely.
    EXPECT_EQ(stages.back(), platform::files::WriteStage::kRenamed);

    // A save that cannot be written keeps the change for the next try.
    playlist_.RemoveTrack(0);
    EXPECT_FALSE(playlist_.Save(folder_.File("no folder\\Musics.txt").c_str()));
    EXPECT_TRUE(playlist_.Changed());
}

// A list file the user made read-only stays as it is; the change waits for a later save.
TEST_F(PlaylistTest, ReadOnlyListFileIsNeverReplaced) {
    const std::string original = folder_.File("a.wav") + "\n";
    InitWith(original);
    // On POSIX systems a rename needs write permission on the folder and not on the file it
    // replaces. Saving through a temporary file would therefore get past this mode unless the
    // playlist looks at it first.
    ASSERT_EQ(::chmod(folder_.Native("Musics.txt").c_str(), 0444), 0);
    // The control may be null; the track is added all the same.
    EXPECT_NE(playlist_.AddTrack(nullptr, folder_.File("b.wav").c_str()), nullptr);
    playlist_.SaveIfChanged();
    EXPECT_TRUE(playlist_.Changed());
    EXPECT_EQ(FileText("Musics.txt"), original);
    struct stat info {};
    ASSERT_EQ(::stat(folder_.Native("Musics.txt").c_str(), &info), 0);
    // The mode is compared too, because a file that was replaced and then given the old text could
    // still have lost it.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

TEST_F(PlaylistTest, RemovingAndClearingStopThePlayingTrack) {
    InitWith(ListOf({"a.wav", "b.wav", "c.wav"}));
    // Track b plays at index 1. Removing a only moves it to index 0 and it keeps running. The
    // second removal hits b itself, so the player closes and no track is current. That leaves c at
    // index 0 for the part below.
    ASSERT_TRUE(playlist_.PlayTrack(1));
    EXPECT_EQ(playlist_.RemoveTrack(0), 0);
    EXPECT_TRUE(Running());
    EXPECT_EQ(playlist_.CurrentIndex(), 0);
    EXPECT_EQ(playlist_.RemoveTrack(0), 0);
    EXPECT_EQ(playlist_.Player().State(), MusicPlayer::kClosed);
    EXPECT_EQ(playlist_.Current(), nullptr);
    // An index outside the list gives -1 and removes nothing.
    EXPECT_EQ(playlist_.RemoveTrack(5), -1);
    ASSERT_TRUE(playlist_.PlayTrack(0));
    playlist_.Clear();
    EXPECT_EQ(playlist_.Count(), 0);
    EXPECT_EQ(playlist_.Player().State(), MusicPlayer::kClosed);
    EXPECT_TRUE(playlist_.Changed());
}

TEST_F(PlaylistTest, PlayNextChoosesByThePlayFlags) {
    // The random pick of the first case's clock: a start equal to the current track moves on.
    platform::ManualTimeSource clock;
    // Time stands still in this scope, so the seed taken here equals the one the playlist gets
    // from the clock, and the first random number is the same for both.
    const platform::ScopedTimeSource scope(clock);
    platform::Srand(platform::TimeGetTime());
    // Must stay the same calculation, in float, as the pick it predicts. A random number of 16384
    // gives 16384 * 3.0518509e-5 * 3, about 1.5, which is cut to index 1.
    const int r = static_cast<int>(static_cast<float>(platform::Rand()) * 3.0518509e-5f * 3.0f);

    // A current index of -1 stands for no current track. In the random case the pick equals the
    // current track, so the one after it is played; with r = 2 that is (2 + 1) % 3 = 0.
    const struct {
        const char* what;
        uint32_t flags;
        int current;
        int played;
    } cases[] = {
        {"random, pick is the current track", UserSettings::kMusicRandom, r, (r + 1) % 3},
        {"next after the last wraps", 0, 2, 0},
        {"next", 0, 0, 1},
        {"none playing starts at the first", 0, -1, 0},
        {"repeat plays the current again", UserSettings::kMusicRepeat, 1, 1},
        {"repeat with none playing", UserSettings::kMusicRepeat, -1, 0},
    };
    InitWith(ListOf({"a.wav", "b.wav", "c.wav"}));
    for (const auto& c : cases) {
        settings_.musicPlayFlags = c.flags;
        settings_.currentTrack = c.current;
        // Load carries the stored index into the playlist, so each case needs its own before
        // PlayNext.
        playlist_.Load(ListFile().c_str());
        playlist_.PlayNext();
        EXPECT_EQ(playlist_.CurrentIndex(), c.played) << c.what;
        EXPECT_TRUE(Running()) << c.what;
    }
}

TEST_F(PlaylistTest, PlayNextPassesOverTracksThatDoNotPlay) {
    InitWith(ListOf({"bad.mp3", "absent.wav", "b.wav"}));
    // Without a current track the search begins at index 0: bad.mp3 and absent.wav fail in turn,
    // and b.wav at index 2 plays.
    settings_.currentTrack = -1;
    playlist_.Load(ListFile().c_str());
    playlist_.PlayNext();
    EXPECT_EQ(playlist_.CurrentIndex(), 2);

    // Nothing that plays: every track is tried once and nothing runs.
    ASSERT_TRUE(folder_.Write("Musics.txt", {}));
    InitWith(ListOf({"bad.mp3", "absent.wav"}));
    // The search has to stop after one round, or a list without a playable track would keep it
    // going forever.
    playlist_.PlayNext();
    EXPECT_EQ(playlist_.Current(), nullptr);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(playlist_.PlayTrack(0));
    EXPECT_FALSE(playlist_.PlayTrack(7));
}

TEST_F(PlaylistTest, FirstPlayNextResumesTheStoredTrackWhereItWasLeft) {
    settings_.currentTrack = 1;
    settings_.trackPosition = 2 * kMediaTimePerSecond;
    InitWith(ListOf({"a.wav", "b.wav", "c.wav"}));
    playlist_.PlayNext();
    EXPECT_EQ(playlist_.CurrentIndex(), 1);
    EXPECT_GE(playlist_.Player().GetPosition(), 2 * kMediaTimePerSecond);
    // The stored position is used up by the first start. Otherwise the next track would begin at 2
    // seconds as well.
    EXPECT_EQ(settings_.trackPosition, 0);
    const auto next = std::chrono::steady_clock::now();
    playlist_.PlayNext();
    EXPECT_EQ(playlist_.CurrentIndex(), 2);
    // If 0.1 seconds have passed, the limit is 1.1 seconds, well below the 2 seconds that a
    // position carried over would show.
    EXPECT_LT(static_cast<double>(playlist_.Player().GetPosition()),
              (1.0 + audiotest::SecondsSince(next)) * kMediaTimePerSecond);

    // Writes the index of the current track to the settings, where a later load finds it.
    playlist_.UpdatePlayState();
    EXPECT_EQ(settings_.currentTrack, 2);
}

TEST_F(PlaylistTest, EndOfTrackMovesOnAndRepeatLoops) {
    InitWith(ListOf({"short.wav", "a.wav"}));
    // The window's handlers: 0x8003 to the player, 0x8004 to the playlist.
    const auto pump = [&] {
        for (uint32_t message : window_.Take()) {
            if (message == Playlist::kGraphMessage) {
                playlist_.Player().HandleGraphEvents();
            } else if (message == Playlist::kNextTrackMessage) {
                playlist_.PlayNext();
            }
        }
    };
    playlist_.PlayNext();
    // The first PlayNext after Init plays the stored track 0 itself and not the one after it.
    ASSERT_EQ(playlist_.CurrentIndex(), 0);
    ASSERT_TRUE(audiotest::WaitUntil([&] {
        pump();
        return playlist_.CurrentIndex() == 1;
    }));

    settings_.musicPlayFlags = UserSettings::kMusicRepeat;
    // Load passes the repeat flag on to the player as looping. From here the end of a track is
    // dealt with inside HandleGraphEvents, without a next-track message.
    playlist_.Load(ListFile().c_str());
    settings_.currentTrack = -1;
    playlist_.PlayNext();
    ASSERT_EQ(playlist_.CurrentIndex(), 0);
    // Two ends of the short track pass without leaving it.
    for (int end = 0; end < 2; ++end) {
        ASSERT_TRUE(audiotest::WaitUntil([&] { return window_.Count() > 0; }));
        pump();
        // A next-track message posted by mistake at the first end would be pumped in the second
        // round at the latest and show up here.
        EXPECT_EQ(playlist_.CurrentIndex(), 0);
        EXPECT_TRUE(Running());
    }
}

TEST_F(PlaylistTest, VolumeIsClampedAndMuteHoldsThePlayer) {
    InitWith(ListOf({"a.wav"}));
    ASSERT_TRUE(playlist_.PlayTrack(0));
    // Volumes run from 0 to 100. 150 is cut to 100 and stored that way, which the player holds as
    // 0, its full level; volume 0 becomes -10000.
    playlist_.SetVolume(150);
    EXPECT_EQ(settings_.musicVolume, 100);
    EXPECT_EQ(playlist_.Player().GetVolume(), 0);
    playlist_.SetVolume(0);
    EXPECT_EQ(playlist_.Player().GetVolume(), -10000);

    playlist_.Pause(true);
    EXPECT_EQ(playlist_.Player().State(), MusicPlayer::kPaused);
    // Changed directly and without SetVolume, so the resume has to read the setting again: 50 is
    // passed on as 0.5, which gives -1073.
    settings_.musicVolume = 50;
    playlist_.Pause(false);
    EXPECT_TRUE(Running());
    EXPECT_EQ(playlist_.Player().GetVolume(), -1073);

    // A muted playlist starts its tracks paused.
    settings_.musicPlayFlags = UserSettings::kMusicMute;
    ASSERT_TRUE(playlist_.PlayTrack(0));
    EXPECT_EQ(playlist_.Player().State(), MusicPlayer::kPaused);
}

TEST_F(PlaylistTest, ImportsTextM3uAndPlsListsRelativeAndAbsolute) {
    InitWith("");
    // An empty file exists, so it can be imported, but it cannot be played.
    ASSERT_TRUE(folder_.Write("lists/sub/d.wav", {}));
    const std::string absolute = folder_.File("b.wav");
    const std::string native = folder_.Native("c.wav");
    // The relative entry is resolved against the list's own folder, and the native path becomes a
    // Windows path. Lines starting with # are skipped, and so is the missing file. The last line
    // names the first track again with a forward slash. Seven lines therefore give three tracks.
    const std::string m3u = "#EXTM3U\r\n#EXTINF:3,Tone\r\nsub\\d.wav\r\n" + absolute + "\r\n" +
                            native + "\r\nmissing.wav\r\nsub/d.wav\r\n";
    ASSERT_TRUE(folder_.Write("lists/mix.m3u", std::vector<uint8_t>(m3u.begin(), m3u.end())));
    RecordingControl control;
    playlist_.Import(&control, folder_.File("lists\\mix.m3u").c_str());
    const std::string d = folder_.File("lists") + "\\sub\\d.wav";
    EXPECT_EQ(Names(), (std::vector<std::string>{d, absolute, folder_.File("c.wav")}));
    EXPECT_STREQ(playlist_.DialogFolder(), (folder_.File("lists") + "\\").c_str());
    EXPECT_EQ(control.rows.size(), 3u);
    // Nothing ran, so the first imported track plays (d.wav is empty and does not).
    EXPECT_EQ(playlist_.Current(), nullptr);

    const std::string pls = "[playlist]\nFile1=" + folder_.File("a.wav") +
                            "\nTitle1=Tone A\nFile2=sub\\d.wav\nNumberOfEntries=2\nVersion=2\n";
    // The extension in capitals shows that the type of list is recognised without regard to case.
    ASSERT_TRUE(folder_.Write("lists/more.PLS", std::vector<uint8_t>(pls.begin(), pls.end())));
    playlist_.Import(&control, folder_.File("lists\\more.PLS").c_str());
    // Only a.wav is new, because sub\d.wav is listed already: 3 + 1 = 4. Nothing was running, so
    // the new track at index 3 starts.
    EXPECT_EQ(playlist_.Count(), 4);
    EXPECT_STREQ(playlist_.Track(3)->Name(), folder_.File("a.wav").c_str());
    EXPECT_EQ(playlist_.CurrentIndex(), 3);

    // Tracks already listed are not added twice.
    const std::string txt = "a.wav\nshort.wav\n";
    ASSERT_TRUE(folder_.Write("t.txt", std::vector<uint8_t>(txt.begin(), txt.end())));
    playlist_.Import(&control, folder_.File("t.txt").c_str());
    // The relative a.wav resolves to the path already taken from the PLS list, so only short.wav
    // is added.
    EXPECT_EQ(playlist_.Count(), 5);
    EXPECT_STREQ(playlist_.Track(4)->Name(), folder_.File("short.wav").c_str());
    EXPECT_TRUE(playlist_.Changed());
}

TEST_F(PlaylistTest, AddFilesTakesOnePathOrAFolderWithNames) {
    InitWith("");
    RecordingControl control;
    const std::string one = folder_.File("a.wav");
    // The size includes the closing zero. The buffer holds a single string, so it is taken as the
    // full path of one file.
    playlist_.AddFiles(&control, one.c_str(), one.size() + 1);
    EXPECT_EQ(playlist_.CurrentIndex(), 0);
    EXPECT_TRUE(Running());

    // Several files come as the folder, then the bare names, each ended by a zero, with an empty
    // string at the end, the form the Windows file dialog uses. The zeros are added as single
    // characters, because a zero inside a literal would cut it short. Since a.wav is already
    // listed, the count goes from 1 to 3.
    std::string several = folder_.Folder() + '\0' + "b.wav" + '\0' + "a.wav" + '\0' + "c.wav";
    several += std::string(2, '\0');
    playlist_.AddFiles(&control, several.data(), several.size());
    EXPECT_EQ(playlist_.Count(), 3);
    EXPECT_STREQ(playlist_.Track(2)->Name(), (folder_.Folder() + "\\c.wav").c_str());
    // The first track keeps playing.
    EXPECT_EQ(playlist_.CurrentIndex(), 0);
    // A buffer without its closing empty string ends at its size.
    const std::string cut = folder_.Folder() + '\0' + "short.wav";
    // The size passed here leaves out the closing zero too, so the reader has to stop by the size
    // alone.
    playlist_.AddFiles(&control, cut.data(), cut.size());
    EXPECT_EQ(playlist_.Count(), 4);
}

TEST_F(PlaylistTest, TrackTimeTextShowsTheDurationOrWhyNot) {
    InitWith(ListOf({"a.wav", "bad.mp3", "absent.wav"}));
    EXPECT_EQ(playlist_.TrackTimeText(playlist_.Track(0)), "a.wav*00:03");
    EXPECT_EQ(playlist_.Track(0)->duration, 3);
    EXPECT_EQ(playlist_.TrackTimeText(playlist_.Track(1)), "bad.mp3*Unsupported format");
    // The failure is kept in the duration field as a special value, so the file need not be opened
    // again to show the same text.
    EXPECT_EQ(playlist_.Track(1)->duration, PlaylistTrack::kCannotRender);
    EXPECT_EQ(playlist_.TrackTimeText(playlist_.Track(2)), "absent.wav*File not found");
    // The cached value is used from then on.
    playlist_.Track(0)->duration = 3725;
    EXPECT_EQ(playlist_.TrackTimeText(playlist_.Track(0)), "a.wav*01:02:05");
}

TEST(PlaylistNoDeviceTest, LoadsSavesAndPlaysNothing) {
    // The fixture is not used, because the device must be gone before the playlist is created.
    const audiotest::ScopedEnv noDevice = audiotest::NoAudioDevice();
    audiotest::TempFolder folder;
    ASSERT_TRUE(folder.WriteTrack("a.wav", 0.2f));
    g_programFolder.Set(
        (platform::files::ToWindowsPath(std::getenv("PELAGON_PROGRAM_FOLDER")) + "\\").c_str());
    const std::string list = folder.File("a.wav") + "\n";
    ASSERT_TRUE(folder.Write("Musics.txt", std::vector<uint8_t>(list.begin(), list.end())));
    audiotest::PostedMessages window;
    UserSettings settings;
    Playlist playlist;
    playlist.Init(window.Poster(), folder.File("Musics.txt").c_str(), &settings);
    EXPECT_EQ(playlist.Count(), 1);
    playlist.PlayNext();
    EXPECT_EQ(playlist.Current(), nullptr);
    // The file itself is good, so the text differs from the ones for a missing file or an
    // unsupported format.
    EXPECT_EQ(playlist.TrackTimeText(playlist.Track(0)), "a.wav*Cannot be played");
    // This file is never written, and AddTrack takes it all the same. The second playlist reads
    // both lines back, which shows that saving does not depend on a device.
    playlist.AddTrack(nullptr, folder.File("b.wav").c_str());
    playlist.UpdatePlayState();
    playlist.SaveIfChanged();
    EXPECT_FALSE(playlist.Changed());
    Playlist again;
    again.Init(window.Poster(), folder.File("Musics.txt").c_str(), &settings);
    EXPECT_EQ(again.Count(), 2);
    EXPECT_EQ(window.Count(), 0u);
}

} // namespace

namespace {

// A desktop whose dialogs answer with the paths a test gives and remember how they were asked.
class AnsweringShell : public DesktopShell {
public:
    // An empty answer plays the part of a cancelled dialog and returns false. The request is
    // copied, so a test can examine it after the dialog call has ended.
    bool ChooseFiles(const platform::shell::FileDialogSpec& spec,
                     std::vector<std::string>& nativePaths) override {
        asked.push_back(spec);
        nativePaths = answer;
        return !answer.empty();
    }
    bool OpenAddress(const std::string&) override { return false; }
    std::vector<std::string> answer;
    std::vector<platform::shell::FileDialogSpec> asked;
};

class PlaylistDialogTest : public PlaylistTest {
protected:
    // Overriding SetUp replaces the one of the base class, so it has to be called here for the
    // tracks and the program folder to exist.
    void SetUp() override {
        PlaylistTest::SetUp();
        SetDesktopShell(&shell_);
    }
    // The shell is a member of the fixture, so the global pointer must be cleared before it is
    // destroyed.
    void TearDown() override { SetDesktopShell(nullptr); }
    AnsweringShell shell_;
};

TEST_F(PlaylistDialogTest, AddFilesAsksForMusicAndRemembersTheFolder) {
    InitWith("");
    RecordingControl control;
    // The dialog answers with native paths, as the shell's interface asks for.
    shell_.answer = {folder_.Native("b.wav"), folder_.Native("c.wav")};
    playlist_.AddFilesDialog(&control);
    ASSERT_EQ(shell_.asked.size(), 1u);
    const platform::shell::FileDialogSpec& spec = shell_.asked[0];
    EXPECT_TRUE(spec.multiple);
    EXPECT_FALSE(spec.save);
    EXPECT_EQ(spec.title, "Add Music Files");
    ASSERT_EQ(spec.filters.size(), 2u);
    EXPECT_EQ(spec.filters[0].description,
              "Audio Files (*.wav; *.mp3; *.wma; *.mpa; *.mp2; *.au; *.aif; *.aiff; *.snd)");
    EXPECT_EQ(spec.filters[0].patterns.size(), 9u);
    EXPECT_EQ(spec.filters[1].description, "MIDI Files (*.mid; *.midi; *.rmi)");
    EXPECT_EQ(playlist_.Count(), 2);
    EXPECT_EQ(control.rows.size(), 2u);
    // Two rows are added but the control is refreshed once, after the whole selection.
    EXPECT_EQ(control.refreshes, 1);
    EXPECT_EQ(playlist_.CurrentIndex(), 0);

    // The next dialog starts where the last one ended; a cancel changes nothing.
    shell_.answer.clear();
    // With the answer cleared, this dialog counts as cancelled, so the refresh count below stays
    // at 1.
    playlist_.ImportDialog(&control);
    ASSERT_EQ(shell_.asked.size(), 2u);
    // The folder is kept in Windows form but handed to the shell as a native path.
    EXPECT_EQ(shell_.asked[1].initialFolder, folder_.Native());
    EXPECT_EQ(shell_.asked[1].title, "Import Playlist");
    ASSERT_EQ(shell_.asked[1].filters.size(), 3u);
    EXPECT_EQ(shell_.asked[1].filters[2].description, "PLS Playlist (*.pls)");
    EXPECT_EQ(control.refreshes, 1);
}

TEST_F(PlaylistDialogTest, ImportDialogReadsTheChosenList) {
    InitWith("");
    // The entry has no folder, so it is looked up beside the list file.
    const std::string m3u = "#EXTM3U\na.wav\n";
    ASSERT_TRUE(folder_.Write("list.m3u", std::vector<uint8_t>(m3u.begin(), m3u.end())));
    shell_.answer = {folder_.Native("list.m3u")};
    RecordingControl control;
    playlist_.ImportDialog(&control);
    EXPECT_EQ(Names(), std::vector<std::string>{folder_.File("a.wav")});
    EXPECT_EQ(control.refreshes, 1);
    EXPECT_TRUE(Running());
}

TEST_F(PlaylistDialogTest, SaveDialogWritesATxtList) {
    InitWith(ListOf({"a.wav", "b.wav"}));
    shell_.answer = {folder_.Native("mine")};
    // A null path makes Save ask for a file. The chosen name has no extension, so .txt is added
    // and the list lands in mine.txt.
    ASSERT_TRUE(playlist_.Save(nullptr));
    ASSERT_EQ(shell_.asked.size(), 1u);
    EXPECT_TRUE(shell_.asked[0].save);
    EXPECT_EQ(shell_.asked[0].title, "Save Playlist");
    ASSERT_EQ(shell_.asked[0].filters.size(), 1u);
    EXPECT_EQ(shell_.asked[0].filters[0].description, "TXT Playlist (*.txt)");
    EXPECT_EQ(FileText("mine.txt"), ListOf({"a.wav", "b.wav"}));
    shell_.answer.clear();
    // A cancelled dialog counts as a failed save.
    EXPECT_FALSE(playlist_.Save(nullptr));
}

} // namespace
