#pragma once

#include "platform/audio/AudioTypes.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

struct _Mix_Music;

namespace platform::audio {

// States of a graph, numbered as media graphs number them.
enum class GraphState { kStopped = 0, kPaused = 1, kRunning = 2 };

// Graph events.
constexpr long kEventComplete = 1;

// Playback of one music file over the shared mixer, shaped as a media graph: render a file,
// run / pause / stop, seek and read the position and duration in 100-ns units, set the volume
// in hundredths of a decibel, and read queued graph events. When the file plays to its end
// while running, the graph stays running at its end, queues kEventComplete and posts the
// notify message; seeking then plays on from the new position. The mixer has one music
// stream: running a graph stops the music of any other graph. Main thread only, except that
// the mixer's thread queues the completion event and posts through the poster.
class MusicGraph {
public:
    MusicGraph();
    ~MusicGraph();
    MusicGraph(const MusicGraph&) = delete;
    MusicGraph& operator=(const MusicGraph&) = delete;

    // Opens and decodes the file at a Windows-form path. kFileNotFound when it cannot be
    // opened, kNoAudioHardware without a sound device, kUnknownFileType when no decoder takes
    // it, kInvalidCall when the graph already has a file.
    HResult RenderFile(const std::string& path);

    // kInvalidCall while no file is rendered.
    HResult Run();
    HResult Pause();
    HResult Stop();
    GraphState State() const { return state_; }

    // kNotImplemented when the decoder cannot tell the length.
    HResult GetDuration(MediaTime* duration) const;
    HResult GetCurrentPosition(MediaTime* position) const;
    // Absolute seek; kFail when the decoder cannot seek.
    HResult SetPosition(MediaTime position);

    // Hundredths of a decibel, kSilence to 0 (kInvalidArg outside).
    HResult PutVolume(int32_t volume);
    HResult GetVolume(int32_t* volume) const;

    // Where the notify message goes when events are queued; an empty poster stops notices.
    HResult SetNotifyWindow(MessagePoster poster, uint32_t message, intptr_t instanceData);
    // The oldest queued event; kAbort when none arrives within timeoutMs (0: do not wait;
    // negative: wait as long as it takes).
    HResult GetEvent(long* code, intptr_t* param1, intptr_t* param2, long timeoutMs);

private:
    struct Event {
        long code = 0;
        intptr_t param1 = 0;
        intptr_t param2 = 0;
    };

    static void OnMusicFinished();
    void QueueEvent(long code);
    HResult StartStream();
    void DetachStream();
    bool OwnsStream() const;

    _Mix_Music* music_ = nullptr;
    bool mixerHeld_ = false;
    GraphState state_ = GraphState::kStopped;
    // The music is in the mixer (playing or paused there).
    bool started_ = false;
    // Played to its end while started; written by the mixer's thread.
    std::atomic<bool> finished_{false};
    MediaTime position_ = 0;
    int32_t volume_ = 0;

    mutable std::mutex eventMutex_;
    std::condition_variable eventArrived_;
    std::deque<Event> events_;
    MessagePoster poster_;
    uint32_t message_ = 0;
    intptr_t instanceData_ = 0;
};

} // namespace platform::audio
