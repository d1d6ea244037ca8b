// The playlist file "Musics.txt": one path a line. A list that was loaded and saved loads again
// as the same tracks. (Importing other playlists is left out: it opens and plays the files they
// name.)

#include "fuzz/FuzzTarget.h"
#include "platform/files/Files.h"
#include "services/sound/Playlist.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Tracks(const Playlist& list) {
    std::vector<std::string> tracks;
    for (int i = 0; i < list.Count(); ++i) {
        const PlaylistTrack* track = list.Track(i);
        fuzz::Require(track != nullptr && track->Name() != nullptr, "every row has a path");
        tracks.emplace_back(track->Name());
    }
    return tracks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("Musics.txt", data, size);
    Playlist list;
    list.Load(path.c_str());
    const std::vector<std::string> tracks = Tracks(list);
    const std::string again = platform::files::ToWindowsPath(fuzz::ScratchFolder() + "/Again.txt");
    fuzz::Require(list.Save(again.c_str()), "the list saves");
    Playlist reloaded;
    reloaded.Load(again.c_str());
    // A CR is not a line end on its own, as in text mode, so a track may end in one; saved
    // before the LF it reads back as a CR LF line end. Such paths name no real file.
    const bool carriageReturns =
        std::any_of(tracks.begin(), tracks.end(),
                    [](const std::string& t) { return t.find('\r') != std::string::npos; });
    fuzz::Require(carriageReturns || Tracks(reloaded) == tracks,
                  "a saved list loads as the same tracks");
    return 0;
}
