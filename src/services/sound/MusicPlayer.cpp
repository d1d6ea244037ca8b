/*
 * Plays one music file at a time through a media graph and reports to a window callback. Init
 * stores the callback, PlayFile replaces the old graph with a new one and runs it, and
 * HandleGraphEvents then decides what happens at the end of the piece: loop, post a message or
 * rewind. The controls test rendered_, which is true only while graph_ holds a rendered file, and
 * so use graph_ without a null check.
 */
#include "services/sound/MusicPlayer.h"

#include "platform/audio/Mixer.h"
#include "platform/window/MessageQueue.h"

using platform::HResult;
using platform::audio::MusicGraph;

MusicPlayer::~MusicPlayer() {
    Shutdown();
}

bool MusicPlayer::Init(platform::audio::MessagePoster window, bool initializeMixer) {
    window_ = std::move(window);
    if (!window_) {
        return false;
    }
    // A repeated Init takes no second hold, which matches the single release in Shutdown. Failing
    // to get the mixer does not fail Init.
    if (initializeMixer && !mixerHeld_) {
        mixerHeld_ = platform::Succeeded(platform::audio::AcquireMixer(44100, 2, 16));
    }
    return true;
}

platform::audio::MessagePoster WindowPoster(platform::Hwnd window) {
    if (window == platform::kNoWindow) {
        return nullptr;
    }
    return [window](uint32_t message, uintptr_t wParam, intptr_t lParam) {
        platform::PostMessage(window, message, wParam, lParam);
    };
}

bool MusicPlayer::Init(platform::Hwnd window, bool initializeMixer) {
    return Init(WindowPoster(window), initializeMixer);
}

// The graph message is handed over when a file is opened, so a change waits for the next PlayFile;
// the end message is read at each completion.
void MusicPlayer::SetMessages(uint32_t graphMessage, uint32_t endMessage) {
    graphMessage_ = graphMessage;
    endMessage_ = endMessage;
}

bool MusicPlayer::PlayFile(const char* path) {
    lastResult_ = OpenAndPlay(path != nullptr ? path : "");
    return platform::Succeeded(lastResult_);
}

// A failure leaves state_ at kOpening, so the next call goes through Stop first. If only Run
// failed, rendered_ is already true and TogglePause can try Run again.
HResult MusicPlayer::OpenAndPlay(const std::string& path) {
    if (state_ != kClosed) {
        Stop();
    }
    state_ = kOpening;
    graph_ = std::make_unique<MusicGraph>();
    rendered_ = false;
    HResult result = graph_->RenderFile(path);
    if (platform::Failed(result)) {
        return result;
    }
    rendered_ = true;
    // The graph plays sound only; there is never a video window to show.
    audioOnly_ = true;
    graph_->SetNotifyWindow(window_, graphMessage_, 0);
    duration_ = 0;
    graph_->GetDuration(&duration_);
    rate_ = 1.0;
    result = graph_->Run();
    if (platform::Failed(result)) {
        return result;
    }
    state_ = kRunning;
    return platform::kOk;
}

void MusicPlayer::ReleaseGraph() {
    if (graph_ != nullptr) {
        graph_->Stop();
        graph_->SetNotifyWindow(nullptr, 0, 0);
    }
    graph_.reset();
    rendered_ = false;
}

void MusicPlayer::Stop() {
    lastResult_ = platform::kOk;
    duration_ = 0;
    rate_ = 1.0;
    audioOnly_ = true;
    ReleaseGraph();
    state_ = kClosed;
}

void MusicPlayer::TogglePause() {
    if (!rendered_) {
        return;
    }
    if (state_ == kPaused || state_ == kOpening) {
        graph_->Run();
        state_ = kRunning;
    } else {
        graph_->Pause();
        state_ = kPaused;
    }
}

void MusicPlayer::Rewind() {
    if (!rendered_ || (state_ != kRunning && state_ != kPaused)) {
        return;
    }
    graph_->Stop();
    graph_->SetPosition(0);
    graph_->Pause();
}

int64_t MusicPlayer::GetPosition() const {
    int64_t position = 0;
    if (rendered_) {
        graph_->GetCurrentPosition(&position);
    }
    return position;
}

void MusicPlayer::SetPosition(int64_t position) {
    if (rendered_) {
        graph_->SetPosition(position);
    }
}

// Expects a negative range, the quiet end. With -10000, v 0.5 gives (1 - 0.7854) x -5000, about
// -1073; from about 0.64 up the result is held at 0; v 0 keeps the range itself, which becomes
// kSilence. A range of 0 or more gives kSilence for any v.
int32_t MusicPlayer::VolumeValue(float v, int32_t range) {
    int32_t value = range;
    if (v != 0.0f) {
        value = static_cast<int32_t>((1.0f - v * 1.5707964f) * static_cast<float>(range) * 0.5f);
    }
    if (value > 0) {
        value = 0;
    }
    if (value <= range) {
        value = platform::audio::kSilence;
    }
    return value;
}

void MusicPlayer::SetVolume(float v, int32_t range) {
    if (!rendered_) {
        return;
    }
    graph_->PutVolume(VolumeValue(v, range));
}

int32_t MusicPlayer::GetVolume() const {
    int32_t volume = 0;
    if (rendered_) {
        graph_->GetVolume(&volume);
    }
    return volume;
}

HResult MusicPlayer::HandleGraphEvents() {
    if (!rendered_) {
        return platform::kOk;
    }
    long code = 0;
    intptr_t param1 = 0;
    intptr_t param2 = 0;
    // Runs until GetEvent fails. graph_ is tested on each pass because the callback is called
    // inside the loop and could release it through Stop.
    while (graph_ != nullptr && platform::Succeeded(graph_->GetEvent(&code, &param1, &param2, 0))) {
        if (code != platform::audio::kEventComplete) {
            continue;
        }
        if (looping_) {
            // A successful seek is enough to loop; the graph is stopped and run again only when
            // seeking fails.
            if (platform::Failed(graph_->SetPosition(0))) {
                HResult result = graph_->Stop();
                if (platform::Succeeded(result)) {
                    result = graph_->Run();
                }
                if (platform::Failed(result)) {
                    return result;
                }
            }
        } else if (endMessage_ != 0) {
            if (window_) {
                window_(endMessage_, 0, 0);
            }
        } else {
            Rewind();
        }
    }
    return platform::kOk;
}

// The graph goes before the mixer, and mixerHeld_ keeps a second call, such as the destructor's,
// from releasing twice.
void MusicPlayer::Shutdown() {
    ReleaseGraph();
    state_ = kClosed;
    if (mixerHeld_) {
        platform::audio::ReleaseMixer();
        mixerHeld_ = false;
    }
}

// Works on a graph of its own, so current playback and lastResult_ stay untouched; the duration is
// 0 when the file cannot be rendered.
HResult MusicPlayer::ProbeDuration(const char* path, int64_t* duration) {
    if (duration == nullptr) {
        return platform::kPointer;
    }
    *duration = 0;
    MusicGraph graph;
    const HResult result = graph.RenderFile(path != nullptr ? path : "");
    if (platform::Failed(result)) {
        return result;
    }
    return graph.GetDuration(duration);
}
