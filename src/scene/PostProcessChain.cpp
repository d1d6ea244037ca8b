/*
 * Draws a source texture through the steps in order, bouncing between the output and a scratch
 * target. Run fixes the order of the two targets, RunStep brackets one effect with Begin and End,
 * and RunPass draws one quad. The running rectangle, the target index and the first-pass flag are
 * passed by reference, so they carry over from pass to pass and from step to step. SetOutput has
 * to come before Run.
 */
#include "scene/PostProcessChain.h"

#include "platform/gfx/Constants.h"
#include "scene/RenderTargetPool.h"
#include "scene/ScreenQuad.h"

namespace {

constexpr const char* kTechnique = "PostProcess";
constexpr const char* kSourceParameter = "g_txSrcColor";

// Multiplies the rectangle's x or y edges by the pass's annotation of that name, when it has
// one.
void ScaleByAnnotation(const platform::fx::Effect& effect, uint32_t pass, const char* name,
                       float& low, float& high) {
    // A missing, non-float or empty annotation leaves the edges alone, as a scale of 1 would.
    const platform::fx::Annotation* note = effect.GetPassAnnotation(kTechnique, pass, name);
    if (note == nullptr || note->type != platform::fx::ParamType::Float || note->numbers.empty()) {
        return;
    }
    low *= note->numbers[0];
    high *= note->numbers[0];
}

} // namespace

PostProcess& PostProcessChain::Append(const std::string& fileName) {
    steps_.push_back(std::make_unique<PostProcess>(fileName));
    return *steps_.back();
}

platform::HResult PostProcessChain::SetOutput(const ScreenRect& rect, RenderTarget* target) {
    outputRect_ = rect;
    output_ = target;
    return platform::kOk;
}

platform::HResult PostProcessChain::Run(platform::gfx::Device* device,
                                        platform::gfx::Texture* source) {
    if (output_ == nullptr || steps_.empty()) {
        return platform::kFail;
    }
    const RenderTargetHandle scratch =
        RenderTargetPool::Instance().Acquire(outputRect_.width, outputRect_.height, device);
    const TargetListHandle list = MakeHandle<TargetList>();
    // The parity counts steps, not passes. Six one-pass steps write scratch, output, scratch,
    // output, scratch, output; three write output, scratch, output.
    const bool odd = steps_.size() % 2 == 1;
    list->targets[0] = odd ? output_ : scratch.Get();
    list->targets[1] = odd ? scratch.Get() : output_;

    device->SetRenderState(platform::gfx::RsAlphaBlendEnable, 0);
    device->SetRenderState(platform::gfx::RsAlphaTestEnable, 0);
    // The passes scale this copy, so the next Run starts again from the full output rectangle.
    ScreenRect rect = outputRect_;
    bool first = true;
    platform::HResult result = platform::kOk;
    for (const std::unique_ptr<PostProcess>& step : steps_) {
        result = RunStep(device, *step, source, *list, rect, first);
        if (platform::Failed(result)) {
            break;
        }
    }
    return result;
}

platform::HResult PostProcessChain::RunStep(platform::gfx::Device* device, PostProcess& step,
                                            platform::gfx::Texture* source, TargetList& list,
                                            ScreenRect& rect, bool& first) {
    platform::fx::Effect* effect = step.GetEffect();
    if (effect == nullptr) {
        return platform::kFail;
    }
    platform::HResult hr = effect->SetTechnique(kTechnique);
    uint32_t passes = 0;
    if (platform::Succeeded(hr)) {
        hr = effect->Begin(&passes, 0);
    }
    if (platform::Failed(hr)) {
        return hr;
    }
    for (uint32_t pass = 0; pass < passes && platform::Succeeded(hr); ++pass) {
        hr = RunPass(device, *effect, pass, source, list, rect, first);
    }
    // Begin has succeeded by here, so End is owed even when a pass failed; the pass's failure then
    // takes precedence over End's result.
    const platform::HResult ended = effect->End();
    // The effect would otherwise keep the last texture it read, and a target held past the
    // device's loss keeps the device from being reset.
    effect->SetTexture(kSourceParameter, nullptr);
    return platform::Failed(hr) ? hr : ended;
}

platform::HResult PostProcessChain::RunPass(platform::gfx::Device* device,
                                            platform::fx::Effect& effect, uint32_t pass,
                                            platform::gfx::Texture* source, TargetList& list,
                                            ScreenRect& rect, bool& first) {
    // Taken before scaling, because this is the area the previous pass filled. Scaling is about
    // the origin: with fScaleX 0.25, edges 100 and 200 become 25 and 50, and the next pass samples
    // 25 to 50.
    const ScreenRect sampled = rect;
    ScaleByAnnotation(effect, pass, "fScaleX", rect.left, rect.right);
    ScaleByAnnotation(effect, pass, "fScaleY", rect.top, rect.bottom);
    const ScreenQuad quad = ScreenQuad::FromRects(rect, sampled);
    platform::Rect pixels;
    rect.ToPixelRect(pixels);

    // The index flips after each drawn pass, so the other slot is the one written last. Before the
    // first pass neither slot holds an image, hence the source.
    RenderTarget* written = list.targets[1 - list.index];
    platform::gfx::Texture* input = first ? source : written->GetTexture();
    effect.SetTexture(kSourceParameter, input);
    first = false;

    RenderTarget* target = list.targets[list.index];
    platform::HResult hr = device->SetRenderTarget(0, target->GetSurface());
    if (platform::Succeeded(hr)) {
        hr = device->Clear(1, &pixels, platform::gfx::ClearTarget, 0, 1.0f, 0);
    }
    if (platform::Succeeded(hr)) {
        hr = effect.BeginPass(pass);
    }
    // Nothing was drawn and no pass is open, so EndPass is not owed and the index stays.
    if (platform::Failed(hr)) {
        return hr;
    }
    device->SetFVF(kScreenQuadFvf);
    hr = quad.Draw(device);
    // Runs even after a failed draw, since BeginPass succeeded.
    const platform::HResult ended = effect.EndPass();
    list.index = 1 - list.index;
    return platform::Failed(hr) ? hr : ended;
}
