#pragma once

#include "platform/audio/AudioTypes.h"
#include "platform/audio/MusicGraph.h"
#include "platform/window/Messages.h"

#include <cstdint>
#include <memory>
#include <string>

// A poster that posts to the window through the window layer; empty for kNoWindow.
platform::audio::MessagePoster WindowPoster(platform::Hwnd window);

// Plays one music file through a media graph and reports the graph's events and the end of a
// track to a window by posted messages. Main thread only; the graph posts from its own thread.
class MusicPlayer {
public:
    // Player states.
    static constexpr int kOpening = 0;
    static constexpr int kPaused = 1;
    static constexpr int kRunning = 2;
    static constexpr int kClosed = 3;

    MusicPlayer() = default;
    virtual ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Keeps the window's poster (false without one). With initializeMixer the player holds the
    // shared audio mixer open until Shutdown, so tracks after the first do not reopen the device.
    bool Init(platform::audio::MessagePoster window, bool initializeMixer);
    // The same for a window of the window layer: messages go through its PostMessage.
    bool Init(platform::Hwnd window, bool initializeMixer);
    // Plays the file at path; keeps the result as the last result; true on success.
    bool PlayFile(const char* path);
    // Closes any open file, then opens and runs the new one. On failure the player stays in
    // its opening state and the failure is returned.
    platform::HResult OpenAndPlay(const std::string& path);
    // Stops and closes the file.
    void Stop();
    // Runs from paused or opening, else pauses; nothing before a file was opened.
    void TogglePause();
    // While running or paused: back to the start, paused there.
    void Rewind();
    // Position in 100-ns units; 0 without a file.
    int64_t GetPosition() const;
    void SetPosition(int64_t position);
    // v from 0 to 1 over a range of hundredths of a decibel (negative).
    void SetVolume(float v, int32_t range);
    // The graph's volume in hundredths of a decibel; 0 without a file.
    int32_t GetVolume() const;
    // Drains the graph's events; at the end of a track loops, posts the end message, or
    // rewinds when there is no end message.
    platform::HResult HandleGraphEvents();
    // Shuts the graph and the mixer hold of Init down.
    void Shutdown();

    // Reads the duration of the file at path (100-ns units) with a graph of its own.
    static platform::HResult ProbeDuration(const char* path, int64_t* duration);

    // The value SetVolume sets on the graph.
    static int32_t VolumeValue(float v, int32_t range);

    int State() const { return state_; }
    bool Looping() const { return looping_; }
    void SetLooping(bool looping) { looping_ = looping; }
    void SetMessages(uint32_t graphMessage, uint32_t endMessage);
    uint32_t GraphMessage() const { return graphMessage_; }
    uint32_t EndMessage() const { return endMessage_; }
    platform::HResult LastResult() const { return lastResult_; }
    int64_t Duration() const { return duration_; }
    bool AudioOnly() const { return audioOnly_; }

private:
    void ReleaseGraph();

    platform::audio::MessagePoster window_;
    bool mixerHeld_ = false;
    uint32_t graphMessage_ = 1037;
    uint32_t endMessage_ = 0;
    bool looping_ = false;
    int state_ = kClosed;
    platform::HResult lastResult_ = platform::kOk;
    int64_t duration_ = 0;
    bool audioOnly_ = true;
    double rate_ = 1.0;
    std::unique_ptr<platform::audio::MusicGraph> graph_;
    // The graph took the file, so it can be controlled.
    bool rendered_ = false;
};
