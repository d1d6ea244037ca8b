#pragma once

#include "platform/audio/AudioTypes.h"
#include "platform/window/Messages.h"
#include "services/sound/MusicPlayer.h"
#include "services/storage/NamedList.h"
#include "services/storage/PathBuffer.h"

#include <cstddef>
#include <string>

class UserSettings;

// One track of the playlist, named with the track's full path.
class PlaylistTrack : public NamedNode {
public:
    // Cached duration: 0 not yet known, seconds when known, or one of the failures.
    static constexpr int kCannotOpen = -1;
    static constexpr int kCannotRender = -2;
    static constexpr int kOutOfMemory = -3;
    static constexpr int kOtherFailure = -4;

    explicit PlaylistTrack(const char* path) : NamedNode(path) {}
    int duration = 0;
};

// What a playlist's view (the music page's list) offers the playlist: a row for a new track,
// and a rebuild after the list changed.
class PlaylistControl {
public:
    virtual ~PlaylistControl() = default;
    virtual void AddTrackRow(PlaylistTrack* track) = 0;
    virtual void Refresh() = 0;
};

// The program's playlist: the tracks of the list file "Musics.txt" in the user folder, the
// player that plays them, and the play state kept in the user settings (play flags, current
// track, position, volume). The list's own name is the path of its list file. Main thread only.
class Playlist : public NamedList {
public:
    static constexpr uint32_t kGraphMessage = 0x8003;
    static constexpr uint32_t kNextTrackMessage = 0x8004;
    // Bytes of the open dialog's selection buffer for music files.
    static constexpr size_t kSelectionBytes = 26000;

    Playlist() = default;
    ~Playlist() override;

    // Keeps the settings and the list file's path, sets up the player for the window (graph
    // message 0x8003, end-of-track message 0x8004) and loads the list file.
    void Init(platform::audio::MessagePoster window, const char* listFile, UserSettings* settings);
    void Init(platform::Hwnd window, const char* listFile, UserSettings* settings);

    // Replaces the tracks with those of a list file: one path a line; a line shorter than 4
    // characters with its line end is skipped, a line longer than 259 characters comes in
    // pieces. A missing file gives an empty list. Afterwards the list is unchanged.
    void Load(const char* file);
    // Writes every track's path and "\n" to the file, replacing it whole or not at all; with
    // no file asks for one in a save dialog (the name gets the extension "txt"). False when
    // nothing was written.
    bool Save(const char* file);
    // Saves to the list file when the list changed since it was loaded or saved.
    void SaveIfChanged();

    // Appends a track unless one of that path is listed (the row goes to the control when one
    // is given); the new track, or null when it was listed. The list counts as changed.
    PlaylistTrack* AddTrack(PlaylistControl* control, const char* path);
    // Removes the track (stopping it when it plays); its index, or -1 when there is none.
    int RemoveTrack(int index);
    // Stops and removes every track.
    void Clear();

    // Plays the track (the stored volume and mute applied). False when there is no such
    // track, its file does not exist, or it does not play.
    bool PlayTrack(int index);
    // The next track by the play flags: random, the same again with repeat, else the one after
    // the current; tracks that do not play are passed over. The first call after Init plays
    // the stored track from the stored position.
    void PlayNext();
    // Pauses when muted, runs (at the stored volume) when not.
    void Pause(bool muted);
    // Stores v clamped to 0..100 as the music volume and sets it on the player.
    void SetVolume(int v);
    int CurrentIndex() const;
    // Stores the current index and position in the settings.
    void UpdatePlayState();

    // The music page's dialogs: add music files, import a playlist file. Each refreshes the
    // control after a confirmed choice and starts the first new track when nothing runs.
    void AddFilesDialog(PlaylistControl* control);
    void ImportDialog(PlaylistControl* control);
    // What the dialogs do with their answer. selection is the open dialog's buffer: one path,
    // or the folder and then the file names, each ended by a NUL, an empty string after them.
    void AddFiles(PlaylistControl* control, const char* selection, size_t size);
    // Adds the tracks of a ".txt", ".m3u" or ".pls" playlist file that can be opened; paths
    // without a drive colon or leading backslash are taken relative to the file's folder.
    void Import(PlaylistControl* control, const char* file);

    // The music page's text for a track: its file name, "*", then its duration ("mm:ss" or
    // "hh:mm:ss") or the failure text of the language table.
    std::string TrackTimeText(PlaylistTrack* track);

    MusicPlayer& Player() { return player_; }
    PlaylistTrack* Current() const { return current_; }
    PlaylistTrack* Track(int index) const { return static_cast<PlaylistTrack*>(ItemAt(index)); }
    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }
    const char* DialogFolder() const { return dialogFolder_.Get(); }

private:
    bool PlayerRunning() const { return player_.State() == MusicPlayer::kRunning; }
    uint32_t PlayFlags() const;
    // The folder the dialogs start in: the last one used, else none.
    const char* DialogStart() const;

    MusicPlayer player_;
    UserSettings* settings_ = nullptr;
    bool changed_ = false;
    PlaylistTrack* current_ = nullptr;
    PathBuffer trackPath_;
    PathBuffer dialogFolder_;
    // Init loaded the list: the next PlayNext resumes the stored track.
    bool resumeStored_ = false;
};

extern Playlist g_playlist;
