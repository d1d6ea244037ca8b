/*
 * Keeps the ordered list of music tracks, loads and saves it as a text file, and drives one player
 * through it. Init stores the settings, prepares the player and loads the list, so it has to come
 * before playback. Tracks come in through Load, AddTrack, AddFiles and Import, and PlayNext picks
 * an index by the play flags and tries tracks through PlayTrack. The current track pointer ties
 * the list to the player, so code that removes or replaces tracks also stops the player and resets
 * that pointer. Volume, flags, track and position live in the settings object, which may be null
 * and is then skipped.
 */
#include "services/sound/Playlist.h"

#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "platform/files/Files.h"
#include "services/core/TimeScale.h"
#include "services/settings/UserSettings.h"
#include "services/storage/DesktopShell.h"
#include "services/storage/PathText.h"
#include "services/storage/TextTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

Playlist g_playlist;

namespace {

// Pieces of a line as a text-mode read with a 260-byte buffer gives them: CR LF reads as LF,
// and a piece ends after its LF or at 259 characters.
constexpr size_t kPieceChars = PathBuffer::kMaxLength;
// A line shorter than this, its LF counted, is no track.
constexpr size_t kShortestLine = 4;

// GUIInfo texts: dialog titles, and the first duration failure (the others follow it).
constexpr int kTextAddFilesTitle = 1501;
constexpr int kTextImportTitle = 1503;
constexpr int kTextSaveTitle = 1504;
constexpr int kTextCannotOpen = 1510;

// unique_ptr calls its deleter for a non-null pointer alone, so a failed open never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The next piece; false at the end of the file. A NUL ends the piece's text as it ends a C
// string.
bool ReadPiece(std::FILE* file, std::string& piece) {
    piece.clear();
    int c = 0;
    // The size is tested before a character is read, so at the limit nothing is taken from the
    // stream and lost. A line of 300 characters gives a piece of 259 and then one of 41 plus its
    // LF.
    while (piece.size() < kPieceChars && (c = std::fgetc(file)) != EOF) {
        if (c == '\r') {
            // CR LF is stored as one LF and counts as one character. After a lone CR the next
            // character goes back to the stream and the CR stays in the piece.
            const int next = std::fgetc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        piece.push_back(static_cast<char>(c));
        if (c == '\n') {
            break;
        }
    }
    // Nothing was read, which happens at the end of the file alone, since even an empty line
    // yields its LF.
    if (piece.empty()) {
        return false;
    }
    // Cuts the text at the first NUL. A piece that begins with a NUL becomes empty but still
    // returns true, so the caller skips it and reads on.
    piece.resize(std::strlen(piece.c_str()));
    return true;
}

// Calls take(line) for every line of at least kShortestLine characters, its LF removed.
template <typename Take> void ForEachListLine(const char* file, Take take) {
    FilePtr stream(file != nullptr ? platform::files::OpenStream(file, "rb") : nullptr);
    if (stream == nullptr) {
        return;
    }
    std::string piece;
    while (ReadPiece(stream.get(), piece)) {
        // The LF is still in the piece here: "abc" with its LF has 4 characters and passes, while
        // "ab" with its LF, or "abc" at the end of the file without one, is skipped.
        if (piece.size() < kShortestLine) {
            continue;
        }
        const size_t end = piece.find('\n');
        if (end != std::string::npos) {
            piece.resize(end);
        }
        take(piece);
    }
}

// Loads the language table on first use, when it holds no entries yet. An unknown id gives an
// empty string and never null, so callers can append the result directly.
const char* GuiInfoText(int id) {
    if (g_languageTables[kLanguageGuiInfo].Count() == 0) {
        LoadLanguageTable(kLanguageGuiInfo);
    }
    const char* text = g_languageTables[kLanguageGuiInfo].Find(id);
    return text != nullptr ? text : "";
}

bool Opens(const std::string& path) {
    return platform::files::CanOpenForReading(path);
}

// Cached duration for a failed probe; any failure not listed is kOtherFailure.
int DurationFailure(platform::HResult result) {
    static const struct {
        platform::HResult result;
        int duration;
    } kFailures[] = {
        {platform::audio::kFileNotFound, PlaylistTrack::kCannotOpen},
        {platform::audio::kUnsupportedStream, PlaylistTrack::kCannotRender},
        {platform::audio::kInvalidFileFormat, PlaylistTrack::kCannotRender},
        {platform::audio::kUnknownFileType, PlaylistTrack::kCannotRender},
        {platform::kOutOfMemory, PlaylistTrack::kOutOfMemory},
    };
    for (const auto& failure : kFailures) {
        if (failure.result == result) {
            return failure.duration;
        }
    }
    // Callers pass failed results alone, so reaching this point means a failure without a text of
    // its own.
    return PlaylistTrack::kOtherFailure;
}

} // namespace

Playlist::~Playlist() {
    player_.Shutdown();
}

// Without settings no flag is set: no repeat, no random order and no mute.
uint32_t Playlist::PlayFlags() const {
    return settings_ != nullptr ? settings_->musicPlayFlags : 0;
}

// The order matters: Load reads the current track and the play flags from the settings, and it
// clears resumeStored_, so the settings are stored before it and the resume flag is set after it.
void Playlist::Init(platform::audio::MessagePoster window, const char* listFile,
                    UserSettings* settings) {
    settings_ = settings;
    SetName(listFile);
    player_.SetMessages(kGraphMessage, kNextTrackMessage);
    player_.Init(std::move(window), true);
    Load(listFile);
    // The stored track and position belong to the list loaded here.
    resumeStored_ = true;
}

void Playlist::Init(platform::Hwnd window, const char* listFile, UserSettings* settings) {
    Init(WindowPoster(window), listFile, settings);
}

// The player stops before the old tracks go, and current_ is reset so that it does not point at a
// removed one. Tracks are appended directly and not through AddTrack, so a path listed twice in
// the file stays twice and the stored track index still matches the file's order.
void Playlist::Load(const char* file) {
    player_.Stop();
    NamedList::Clear();
    current_ = nullptr;
    resumeStored_ = false;
    ForEachListLine(file,
                    [this](const std::string& line) { Append(new PlaylistTrack(line.c_str())); });
    changed_ = false;
    // This marks the stored track without playing it; PlayNext later uses its index as the place
    // to start.
    current_ = settings_ != nullptr ? Track(settings_->currentTrack) : nullptr;
    player_.SetLooping((PlayFlags() & UserSettings::kMusicRepeat) != 0);
}

bool Playlist::Save(const char* file) {
    if (file == nullptr) {
        PathBuffer chosen;
        // A file dialog can change the process's current directory, so it is saved before and put
        // back after, whether or not the user confirmed.
        const std::string folder = platform::files::CurrentDirectory();
        // The save dialog: the file chosen gets the extension "txt".
        const bool confirmed = chosen.FileDialog(nullptr, false, "TXT Playlist (*.txt)\0*.txt\0\0",
                                                 "txt", GuiInfoText(kTextSaveTitle), DialogStart());
        platform::files::SetCurrentDirectory(folder);
        if (!confirmed) {
            return false;
        }
        chosen.ReplaceExtension("txt");
        // Calls itself with the chosen path, which takes the writing branch below.
        return Save(chosen.Get());
    }
    std::string text;
    for (NamedNode* node = First(); node != nullptr; node = node->Next()) {
        // A track without a name writes a bare LF, which Load skips as too short.
        text += node->Name() != nullptr ? node->Name() : "";
        text += '\n';
    }
    return platform::files::WriteFileAtomic(file, text.data(), text.size());
}

// The changed flag is cleared after a successful write alone, so a failed save is tried again on
// the next call. A list without a name has no file to go to and is left as it is.
void Playlist::SaveIfChanged() {
    if (changed_ && Name() != nullptr && Save(Name())) {
        changed_ = false;
    }
}

PlaylistTrack* Playlist::AddTrack(PlaylistControl* control, const char* path) {
    // Set before the checks, so even a null or already listed path marks the list as changed.
    changed_ = true;
    if (path == nullptr || Find(path) != nullptr) {
        return nullptr;
    }
    auto* track = new PlaylistTrack(path);
    // The list takes the new node here; RemoveTrack later unlinks and deletes it.
    Append(track);
    if (control != nullptr) {
        control->AddTrackRow(track);
    }
    return track;
}

int Playlist::RemoveTrack(int index) {
    PlaylistTrack* track = Track(index);
    if (track == nullptr) {
        return -1;
    }
    // Stop the player and drop current_ before the delete, or current_ would point at freed
    // memory.
    if (track == current_) {
        player_.Stop();
        current_ = nullptr;
    }
    Unlink(track);
    delete track;
    changed_ = true;
    return index;
}

void Playlist::Clear() {
    player_.Stop();
    NamedList::Clear();
    current_ = nullptr;
    changed_ = true;
}

// The old track is stopped and current_ cleared first, so after a failure no track is current.
// current_ is set again once the player has taken the file.
bool Playlist::PlayTrack(int index) {
    player_.Stop();
    current_ = nullptr;
    PlaylistTrack* track = Track(index);
    if (track == nullptr) {
        return false;
    }
    trackPath_.Set(track->Name());
    if (!trackPath_.Exists()) {
        return false;
    }
    const bool played = player_.PlayFile(trackPath_.Get());
    if (played) {
        current_ = track;
        if (settings_ != nullptr) {
            SetVolume(settings_->musicVolume);
        }
    }
    // A track that has just started is running, so mute pauses it at once, while without mute
    // Pause finds nothing to change.
    Pause((PlayFlags() & UserSettings::kMusicMute) != 0);
    return played;
}

// Chooses a start index, then tries each track once from there, wrapping around, until one plays.
// The current index is read up front because PlayTrack resets current_.
void Playlist::PlayNext() {
    const int count = Count();
    const int stored = CurrentIndex();
    const bool resume = resumeStored_ && stored >= 0;
    // The resume applies to one call and is used up even when the list is empty.
    resumeStored_ = false;
    if (count == 0) {
        return;
    }
    int start = 0;
    const uint32_t flags = PlayFlags();
    if (count == 1) {
        start = 0;
    } else if (resume) {
        start = stored;
    } else if ((flags & UserSettings::kMusicRandom) != 0) {
        platform::Srand(platform::TimeGetTime());
        const float u = static_cast<float>(platform::Rand()) * 3.0518509e-5f;
        const int r = static_cast<int>(u * static_cast<float>(count));
        // A random pick equal to the current track moves on by one, so the same track does not
        // come twice in a row. With 5 tracks and track 4 current, a pick of 4 becomes 5, which the
        // range check below turns into 0.
        start = r == stored ? r + 1 : r;
    } else {
        // Repeat starts at the current track again; otherwise the next one is taken. After the
        // last track the index equals count and wraps to 0.
        start = (flags & UserSettings::kMusicRepeat) != 0 ? stored : stored + 1;
    }
    if (start >= count || start < 0) {
        start = 0;
    }
    // With 3 tracks and start 2 the order is 2, 0, 1. The bound of count tries ends the loop when
    // no track plays.
    for (int tried = 0; tried < count; ++tried) {
        if (PlayTrack((start + tried) % count)) {
            break;
        }
    }
    // The stored position is cleared whether or not it was applied, so it cannot carry over to a
    // later track. If the stored track failed and another one started, that one plays from its
    // beginning.
    if (settings_ != nullptr && settings_->trackPosition != 0) {
        // The position belongs to the stored track only.
        if (resume && CurrentIndex() == stored) {
            player_.SetPosition(settings_->trackPosition);
        }
        settings_->trackPosition = 0;
    }
}

void Playlist::Pause(bool muted) {
    const int state = player_.State();
    // A player still in its opening state counts as paused, because TogglePause runs it from
    // there. When the state already matches the request nothing is toggled, so repeated calls do
    // no harm.
    const bool paused = state == MusicPlayer::kPaused || state == MusicPlayer::kOpening;
    if (paused == muted) {
        return;
    }
    player_.TogglePause();
    if (!muted && settings_ != nullptr) {
        SetVolume(settings_->musicVolume);
    }
}

// The clamped value goes to the settings even when no file is open, and PlayTrack applies it to
// the next one. For example, 150 is stored as 100 and reaches the player as 1.0.
void Playlist::SetVolume(int v) {
    const int clamped = std::clamp(v, 0, 100);
    if (settings_ != nullptr) {
        settings_->musicVolume = clamped;
    }
    player_.SetVolume(static_cast<float>(clamped) * 0.01f, platform::audio::kSilence);
}

const char* Playlist::DialogStart() const {
    return dialogFolder_.IsEmpty() ? nullptr : dialogFolder_.Get();
}

int Playlist::CurrentIndex() const {
    return IndexOf(current_);
}

// Nothing is stored without settings. The position is 0 when no file is open.
void Playlist::UpdatePlayState() {
    if (settings_ == nullptr) {
        return;
    }
    settings_->currentTrack = CurrentIndex();
    settings_->trackPosition = player_.GetPosition();
}

void Playlist::AddFiles(PlaylistControl* control, const char* selection, size_t size) {
    if (selection == nullptr || size == 0 || selection[0] == '\0') {
        return;
    }
    const int countBefore = Count();
    // The strings of the buffer, each ended by a NUL, up to the empty one (or the buffer's end).
    std::vector<std::string> parts;
    // strnlen keeps the scan inside the buffer when the last string has no NUL. The folder
    // "C:\Music" followed by "a.mp3" and "b.mp3" gives three parts and adds "C:\Music\a.mp3" and
    // "C:\Music\b.mp3".
    for (size_t at = 0; at < size && selection[at] != '\0';) {
        const size_t length = strnlen(selection + at, size - at);
        parts.emplace_back(selection + at, length);
        at += length + 1;
    }
    if (parts.size() == 1) {
        AddTrack(control, parts[0].c_str());
        dialogFolder_.Set(std::string(PathDirectoryRange(parts[0])).c_str());
    } else {
        for (size_t i = 1; i < parts.size(); ++i) {
            AddTrack(control, (parts[0] + "\\" + parts[i]).c_str());
        }
        dialogFolder_.Set(parts[0].c_str());
    }
    if (!PlayerRunning()) {
        // For several files, the index the list ended at before is that of the first new track. If
        // none was added, that index is past the end and PlayTrack returns false.
        PlayTrack(std::max(parts.size() == 1 ? Count() - 1 : countBefore, 0));
    }
}

void Playlist::Import(PlaylistControl* control, const char* file) {
    if (file == nullptr) {
        return;
    }
    const int countBefore = Count();
    // Set before the lines are read, because relative paths below are joined to this folder.
    dialogFolder_.Set(std::string(PathDirectoryRange(file)).c_str());
    std::string lowered(file);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The name is lowered first, so ".PLS" matches too.
    const bool pls = lowered.find(".pls") != std::string::npos;
    ForEachListLine(file, [&](const std::string& line) {
        if (line.find("#EXT") != std::string::npos) {
            return;
        }
        std::string path = line;
        if (pls) {
            // An entry such as "File1=C:\a.mp3" keeps the part after the first equals sign. Other
            // keys pass through here as well and are dropped below when their value opens no file.
            const size_t equals = line.find('=');
            if (equals != std::string::npos) {
                path = line.substr(equals + 1);
            }
        }
        // Playlists written on Linux separate folders with "/".
        std::replace(path.begin(), path.end(), '/', '\\');
        // A path with a drive colon or a leading backslash is used as it stands, and one that
        // cannot be opened is left out.
        if (line.find(':') != std::string::npos || path.rfind('\\', 0) == 0) {
            if (Opens(path)) {
                AddTrack(control, path.c_str());
            }
            return;
        }
        PathBuffer joined;
        joined.Set(dialogFolder_.Get());
        joined.EnsureTrailingSlash();
        if (joined.Append(path.c_str()) && (Opens(path) || Opens(joined.Get()))) {
            AddTrack(control, joined.Get());
        }
    });
    if (!PlayerRunning()) {
        PlayTrack(countBefore);
    }
}

void Playlist::AddFilesDialog(PlaylistControl* control) {
    const std::string folder = platform::files::CurrentDirectory();
    // Filled with zeros, so the selection is ended by NULs whatever part of it the dialog writes.
    std::vector<char> selection(kSelectionBytes, '\0');
    const bool confirmed = ShowOpenFileDialog(
        nullptr, selection.data(), static_cast<int>(selection.size()),
        "Audio Files (*.wav; *.mp3; *.wma; *.mpa; *.mp2; *.au; *.aif; *.aiff; *.snd)\0"
        "*.wav; *.mp3; *.wma; *.mpa; *.mp2; *.au; *.aif; *.aiff; *.snd\0"
        "MIDI Files (*.mid; *.midi; *.rmi)\0*.mid; *.midi; *.rmi\0\0",
        nullptr, GuiInfoText(kTextAddFilesTitle), DialogStart());
    if (confirmed) {
        AddFiles(control, selection.data(), selection.size());
        if (control != nullptr) {
            control->Refresh();
        }
    }
    // Restored on both ways out, confirmed or cancelled, since the dialog may have changed it.
    platform::files::SetCurrentDirectory(folder);
}

void Playlist::ImportDialog(PlaylistControl* control) {
    const std::string folder = platform::files::CurrentDirectory();
    PathBuffer chosen;
    const bool confirmed =
        chosen.FileDialog(nullptr, true,
                          "TXT Playlist (*.txt)\0*.txt\0M3U Playlist (*.m3u)\0*.m3u\0"
                          "PLS Playlist (*.pls)\0*.pls\0\0",
                          nullptr, GuiInfoText(kTextImportTitle), DialogStart());
    if (confirmed) {
        Import(control, chosen.Get());
        if (control != nullptr) {
            control->Refresh();
        }
    }
    platform::files::SetCurrentDirectory(folder);
}

std::string Playlist::TrackTimeText(PlaylistTrack* track) {
    if (track == nullptr || track->Name() == nullptr) {
        return "*";
    }
    const std::string path = track->Name();
    // Cuts after the last backslash or colon, so "C:a.mp3" also shows as "a.mp3".
    const size_t cut = path.find_last_of("\\:");
    std::string text = cut == std::string::npos ? path : path.substr(cut + 1);
    text += '*';
    // The probe opens the file, so its outcome is cached in the track. A failure is stored as a
    // negative number and is not probed again.
    if (track->duration == 0) {
        int64_t duration = 0;
        const platform::HResult result = MusicPlayer::ProbeDuration(path.c_str(), &duration);
        track->duration = platform::Succeeded(result)
                              ? static_cast<int>(duration / platform::audio::kMediaTimePerSecond)
                              : DurationFailure(result);
    }
    if (track->duration < 0) {
        // Turns the failure into a text id: -1 gives 1510, -2 gives 1511, -3 gives 1512 and -4
        // gives 1513. The order of the failure constants must therefore match the order of the
        // texts.
        text += GuiInfoText(kTextCannotOpen - 1 - track->duration);
    } else {
        text += FormatDuration(track->duration, true);
    }
    return text;
}
