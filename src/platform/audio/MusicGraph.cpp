/*
 * Drives SDL_mixer's one music stream for several graphs, with g_streamOwner naming the graph
 * whose track is in it. RenderFile must come first; Run then resumes the stream or calls
 * StartStream, which saves the former owner's position and detaches it. Outside the stream a graph
 * keeps its place in position_; inside it, the decoder is asked. The end of a track arrives on the
 * mixer's thread in OnMusicFinished, which marks the owner finished and queues an event for
 * GetEvent. When both locks are needed, g_streamMutex is taken before eventMutex_.
 */
#include "platform/audio/MusicGraph.h"

#include "platform/audio/Mixer.h"
#include "platform/files/Files.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>

namespace platform::audio {
namespace {

// The graph whose music is in the mixer's one music stream, and the lock the mixer's thread
// takes to reach it. Never held while calling the mixer (the mixer's thread holds the mixer's
// lock when it takes this one).
std::mutex g_streamMutex;
MusicGraph* g_streamOwner = nullptr;
// Set while this layer halts or replaces the music itself, so the mixer's finished hook does
// not take that for the end of the track.
std::atomic<bool> g_halting{false};

// Default output format when music opens the mixer before any sound does.
constexpr int kMusicRate = 44100;
constexpr int kMusicChannels = 2;
constexpr int kMusicBits = 16;

double Seconds(MediaTime time) {
    return static_cast<double>(time) / kMediaTimePerSecond;
}

// Fractions of a unit are cut off; 2.5 seconds become 25,000,000 units of 100 ns.
MediaTime FromSeconds(double seconds) {
    return static_cast<MediaTime>(seconds * static_cast<double>(kMediaTimePerSecond));
}

// Mix_HaltMusic runs the finished hook itself before it returns, so the flag has to cover the
// whole call or a halt would queue a completion event.
void HaltMixerMusic() {
    g_halting.store(true);
    Mix_HaltMusic();
    g_halting.store(false);
}

} // namespace

MusicGraph::MusicGraph() = default;

MusicGraph::~MusicGraph() {
    // The stream must let go of the music before it is freed, and the music must be freed before
    // the mixer may close.
    DetachStream();
    if (music_ != nullptr) {
        Mix_FreeMusic(music_);
    }
    if (mixerHeld_) {
        ReleaseMixer();
    }
}

void MusicGraph::OnMusicFinished() {
    if (g_halting.load()) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_streamMutex);
    if (g_streamOwner != nullptr) {
        // Set before the event is queued, so a caller who receives the completion already reads
        // the end position. The graph stays the stream's owner.
        g_streamOwner->finished_.store(true);
        g_streamOwner->QueueEvent(kEventComplete);
    }
}

void MusicGraph::QueueEvent(long code) {
    // The lock is held through the call to the poster, so the poster must not call GetEvent or
    // SetNotifyWindow on this graph: the mutex is not recursive and the thread would block on
    // itself.
    std::lock_guard<std::mutex> lock(eventMutex_);
    events_.push_back(Event{code, 0, 0});
    eventArrived_.notify_all();
    if (poster_) {
        poster_(message_, 0, instanceData_);
    }
}

bool MusicGraph::OwnsStream() const {
    std::lock_guard<std::mutex> lock(g_streamMutex);
    return g_streamOwner == this;
}

void MusicGraph::DetachStream() {
    // When another graph has the stream, halting would cut off that graph's music, so just the
    // local flag is cleared.
    if (!OwnsStream()) {
        started_ = false;
        return;
    }
    HaltMixerMusic();
    {
        std::lock_guard<std::mutex> lock(g_streamMutex);
        g_streamOwner = nullptr;
    }
    started_ = false;
}

HResult MusicGraph::StartStream() {
    MusicGraph* other = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_streamMutex);
        other = g_streamOwner != this ? g_streamOwner : nullptr;
    }
    if (other != nullptr) {
        // Read while the other graph still owns the stream; after DetachStream the decoder would
        // no longer be asked and its place would be lost.
        other->GetCurrentPosition(&other->position_);
        other->DetachStream();
    }
    finished_.store(false);
    Mix_HookMusicFinished(&MusicGraph::OnMusicFinished);
    Mix_VolumeMusic(MixerVolume(volume_));
    {
        std::lock_guard<std::mutex> lock(g_streamMutex);
        // The owner is in place before playback starts, so the finished hook can find the graph
        // from the first moment the mixer's thread plays it.
        g_streamOwner = this;
    }
    g_halting.store(true);
    const int played = Mix_PlayMusic(music_, 0);
    g_halting.store(false);
    if (played != 0) {
        std::lock_guard<std::mutex> lock(g_streamMutex);
        g_streamOwner = nullptr;
        return kFail;
    }
    started_ = true;
    // Mix_SetMusicPosition acts on the music that is playing, so the seek has to follow
    // Mix_PlayMusic.
    if (position_ > 0) {
        Mix_SetMusicPosition(Seconds(position_));
    }
    return kOk;
}

HResult MusicGraph::RenderFile(const std::string& path) {
    if (music_ != nullptr) {
        return kInvalidCall;
    }
    if (!files::CanOpenForReading(path)) {
        return kFileNotFound;
    }
    // The hold on the mixer survives a failed load. A second RenderFile then reuses it, and the
    // destructor's single release still balances the count.
    if (!mixerHeld_) {
        if (Failed(AcquireMixer(kMusicRate, kMusicChannels, kMusicBits))) {
            return kNoAudioHardware;
        }
        mixerHeld_ = true;
    }
    music_ = Mix_LoadMUS(files::ToNativePath(path).c_str());
    return music_ != nullptr ? kOk : kUnknownFileType;
}

HResult MusicGraph::Run() {
    if (music_ == nullptr) {
        return kInvalidCall;
    }
    if (state_ == GraphState::kRunning) {
        return kOk;
    }
    // A paused track is still in the stream and goes on where it was. A track that has played out
    // also comes this way and stays at its end until SetPosition starts it again.
    if (started_ && OwnsStream()) {
        Mix_VolumeMusic(MixerVolume(volume_));
        Mix_ResumeMusic();
    } else {
        const HResult result = StartStream();
        if (Failed(result)) {
            return result;
        }
    }
    state_ = GraphState::kRunning;
    return kOk;
}

HResult MusicGraph::Pause() {
    if (music_ == nullptr) {
        return kInvalidCall;
    }
    // Pausing a graph that is not in the stream starts nothing; it changes the state, and a later
    // Run starts from position_.
    if (started_ && OwnsStream()) {
        Mix_PauseMusic();
    }
    state_ = GraphState::kPaused;
    return kOk;
}

HResult MusicGraph::Stop() {
    if (music_ == nullptr) {
        return kInvalidCall;
    }
    if (started_) {
        // Must come before DetachStream, which clears started_ and with it the way to the live
        // position. The saved value is where the next Run begins.
        GetCurrentPosition(&position_);
        DetachStream();
    }
    state_ = GraphState::kStopped;
    return kOk;
}

HResult MusicGraph::GetDuration(MediaTime* duration) const {
    if (duration == nullptr) {
        return kPointer;
    }
    *duration = 0;
    if (music_ == nullptr) {
        return kInvalidCall;
    }
    const double seconds = Mix_MusicDuration(music_);
    if (seconds < 0.0) {
        return kNotImplemented;
    }
    *duration = FromSeconds(seconds);
    return kOk;
}

HResult MusicGraph::GetCurrentPosition(MediaTime* position) const {
    if (position == nullptr) {
        return kPointer;
    }
    *position = position_;
    if (music_ == nullptr) {
        return kInvalidCall;
    }
    // A finished track reports its full length, a track in the stream reports the decoder's
    // position, and in other cases, or when the decoder gives a negative value, the saved
    // position_ stands.
    if (started_ && finished_.load()) {
        GetDuration(position);
    } else if (started_ && OwnsStream()) {
        const double seconds = Mix_GetMusicPosition(music_);
        if (seconds >= 0.0) {
            *position = FromSeconds(seconds);
        }
    }
    return kOk;
}

HResult MusicGraph::SetPosition(MediaTime position) {
    if (music_ == nullptr) {
        return kInvalidCall;
    }
    position_ = position > 0 ? position : 0;
    if (!started_) {
        return kOk;
    }
    if (finished_.load() || !OwnsStream()) {
        // Played out (or taken over by another graph): start again from the new position.
        DetachStream();
        if (state_ == GraphState::kStopped) {
            return kOk;
        }
        const HResult result = StartStream();
        // StartStream leaves the music playing, so a paused graph has to be paused again after the
        // restart.
        if (Succeeded(result) && state_ == GraphState::kPaused) {
            Mix_PauseMusic();
        }
        return result;
    }
    return Mix_SetMusicPosition(Seconds(position_)) == 0 ? kOk : kFail;
}

HResult MusicGraph::PutVolume(int32_t volume) {
    if (volume < kSilence || volume > 0) {
        return kInvalidArg;
    }
    // Kept even while another graph has the stream; StartStream applies it when this graph's turn
    // comes.
    volume_ = volume;
    if (OwnsStream()) {
        Mix_VolumeMusic(MixerVolume(volume_));
    }
    return kOk;
}

HResult MusicGraph::GetVolume(int32_t* volume) const {
    if (volume == nullptr) {
        return kPointer;
    }
    *volume = volume_;
    return kOk;
}

HResult MusicGraph::SetNotifyWindow(MessagePoster poster, uint32_t message, intptr_t instanceData) {
    // The mixer's thread reads these three fields under the same lock, so it cannot post a new
    // message number through an old poster.
    std::lock_guard<std::mutex> lock(eventMutex_);
    poster_ = std::move(poster);
    message_ = message;
    instanceData_ = instanceData;
    return kOk;
}

HResult MusicGraph::GetEvent(long* code, intptr_t* param1, intptr_t* param2, long timeoutMs) {
    if (code == nullptr || param1 == nullptr || param2 == nullptr) {
        return kPointer;
    }
    std::unique_lock<std::mutex> lock(eventMutex_);
    if (events_.empty() && timeoutMs != 0) {
        // The predicate is checked again at each wake-up, so a spurious one does not end the wait.
        // With a timeout of 200 and no event, the call waits about 200 ms and returns kAbort,
        // leaving the outputs unwritten.
        const auto ready = [this] { return !events_.empty(); };
        if (timeoutMs < 0) {
            eventArrived_.wait(lock, ready);
        } else {
            eventArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
        }
    }
    if (events_.empty()) {
        return kAbort;
    }
    const Event event = events_.front();
    events_.pop_front();
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return kOk;
}

} // namespace platform::audio
