#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "scene/PostProcess.h"
#include "scene/RenderTarget.h"
#include "scene/ScreenRect.h"
#include "services/core/Handles.h"

#include <memory>
#include <string>
#include <vector>

// The two targets a run of a chain writes in turn, and which of them the next pass writes.
// Not owned.
struct TargetList {
    int index = 0;
    RenderTarget* targets[2] = {nullptr, nullptr};
};
using TargetListHandle = SharedHandle<TargetList>;

// A list of image filters run one after another over a rectangle: the first pass reads the
// source texture, every later pass the target the pass before it wrote. The passes write in
// turn into the output target and a scratch target of the output's size from the
// RenderTargetPool, ordered so that the last pass of one-pass steps writes into the output.
// Each pass scales the running rectangle by its "fScaleX" and "fScaleY" annotations (so a
// quarter-size step followed by a four-times step comes back to the start) and samples the
// rectangle the pass before it wrote.
class PostProcessChain {
public:
    PostProcessChain() = default;
    PostProcessChain(const PostProcessChain&) = delete;
    PostProcessChain& operator=(const PostProcessChain&) = delete;

    // Appends a step running the effect file; the owner forwards the device reset to every step.
    PostProcess& Append(const std::string& fileName);
    const std::vector<std::unique_ptr<PostProcess>>& Steps() const { return steps_; }

    // The target written last (not owned) and the rectangle of it to fill, with its size.
    platform::HResult SetOutput(const ScreenRect& rect, RenderTarget* target);

    // Runs every step from source (a texture of the output's size). Alpha blending and alpha
    // testing are switched off and stay off. Render target 0 is left on the target written last:
    // the caller restores its own. kFail without an output or steps, or for a step without an
    // effect; any other failure of the device or an effect stops the run and is returned (the
    // effect that failed is ended first). The targets of the run are let go on every path.
    platform::HResult Run(platform::gfx::Device* device, platform::gfx::Texture* source);

private:
    platform::HResult RunStep(platform::gfx::Device* device, PostProcess& step,
                              platform::gfx::Texture* source, TargetList& list, ScreenRect& rect,
                              bool& first);
    platform::HResult RunPass(platform::gfx::Device* device, platform::fx::Effect& effect,
                              uint32_t pass, platform::gfx::Texture* source, TargetList& list,
                              ScreenRect& rect, bool& first);

    std::vector<std::unique_ptr<PostProcess>> steps_;
    RenderTarget* output_ = nullptr;
    ScreenRect outputRect_;
};
