/*
 * Builds the underwater scene, steps it, draws it and turns window messages into changes of it. A
 * device is created and then reset before frames run; in a frame the update comes first and the
 * drawing after it, both reading the same camera and environment. Messages leave their effect in
 * shared state (performing, handTouched, the timers, the focus target, clearColor) that the next
 * update or draw picks up. The flag freeCameraMode decides which of two update paths moves the
 * camera and which requests are accepted. Creatures are owned elsewhere and reached through weak
 * handles, which are locked before use because a creature may be gone by then.
 */
#include "scene/World.h"

#include "creatures/DolphinTouchEvent.h"
#include "creatures/FishPopulation.h"
#include "creatures/FrameSource.h"
#include "creatures/GroupDirector.h"
#include "creatures/SchoolEvent.h"
#include "creatures/TouchHand.h"
#include "platform/base/Random.h"
#include "platform/gfx/Constants.h"
#include "platform/window/Window.h"
#include "models/ModelSource.h"
#include "scene/Environment.h"
#include "scene/ModelKind.h"
#include "scene/SceneCamera.h"
#include "scene/SceneGraph.h"
#include "scene/ViewRegions.h"
#include "services/core/FrameClock.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/ShaderSettings.h"
#include "services/sound/SoundManager.h"
#include "services/storage/ProgramFolders.h"

#include <cmath>
#include <string>

using namespace platform::gfx;
using platform::HResult;

// Constructed during static initialization, before a device or a window exists, so the constructor
// only sets up objects and device_ stays null until CreateDeviceObjects.
World g_world;

namespace {

// Letter keys have their upper-case character code as virtual key code, so these index keyDown
// directly.
constexpr uint32_t kKeyW = 'W';
constexpr uint32_t kKeyD = 'D';
constexpr float kQuarterPi = 0.7853982f;

// u = rand() / 32767, a fresh draw at each call.
float Uniform() {
    // Both ends can occur. The casts come before the division, since an integer quotient would be
    // 0 for almost every draw.
    return static_cast<float>(platform::Rand()) / static_cast<float>(platform::kRandMax);
}

// The frame's time step. A rate per second times this step is the chance of an event in one frame,
// so random events keep their pace at different frame rates.
float FrameStep() {
    return static_cast<float>(FrameClock::Instance().SmoothedDelta());
}

// Alpha is whatever the caller passes; the ambient light in ApplyLight uses 0.1.
ColorValue Opaque(float r, float g, float b, float a) {
    ColorValue value;
    value.r = r;
    value.g = g;
    value.b = b;
    value.a = a;
    return value;
}

// Every channel = value x 255, truncated.
uint32_t PackColor(const ColorValue& c) {
    // Channels are expected in 0..1: 1.0 gives 255 and 0.1 gives 25 (25.5 cut off). A larger value
    // wraps in the mask instead of stopping at 255.
    auto channel = [](float value) { return static_cast<uint32_t>(value * 255.0f) & 0xFFu; };
    return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// Shift 16 is red, 8 green, 0 blue. The default clear colour 0x001939A0 gives 25/255, 57/255 and
// 160/255, about 0.10, 0.22 and 0.63.
float Channel(uint32_t argb, int shift) {
    return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
}

} // namespace

// Members are built in declaration order and allocatorFirst_ stands before the owning pointers, so
// this runs ahead of everything the constructor body creates. Moving that member down would break
// the guarantee.
World::AllocatorFirst::AllocatorFirst() {
    CountBlock::PrepareAllocator();
}

// The order matters: the school event and the fish population take the scene graph, the director
// takes the school event, and the stage needs a placed camera.
World::World() {
    freeCameraMode = true;
    sceneGraph_ = std::make_unique<SceneGraph>();
    camera_ = std::make_unique<SceneCamera>();
    touchHand_ = std::make_unique<TouchHand>();
    focusTimer = Timer();
    lightIntensity = 0.6f;
    // The environment receives a world still under construction: the school event, the director
    // and the population are null at this point.
    environment_ = std::make_unique<Environment>(this);

    // The device methods of this class do not call the touch hand, so it is registered separately
    // as a listener.
    DeviceListenerRegistry::Instance().Register(touchHand_.get());
    previousSeabed_ = g_seabed;
    g_seabed = &environment_->seabed;
    clearColor = kDefaultClearColor;

    // The ocean box spans x and z from -15000 to 15000 and y from -1000 to -100.
    Matrix4 oceanBox;
    // Half the height is 450 and the centre moves to -550, which gives -550 - 450 = -1000 and -550
    // + 450 = -100. The element _42 is the y translation.
    oceanBox.PreScale(30000.0f, 900.0f, 30000.0f);
    oceanBox._42 -= 550.0f;
    sceneGraph_->SetOceanBoxMatrix(oceanBox);

    // The aspect ratio 1 lasts only until a back buffer of known size replaces it.
    camera_->SetProjection(kQuarterPi, 1.0f, 1.0f, 2000.0f);
    // z is drawn before x; swapping the lines would change the start position for a given random
    // sequence. Both fall in -800..800, for example u = 0.25 gives -400.
    const float z = 800.0f * (2.0f * Uniform() - 1.0f);
    const float x = 800.0f * (2.0f * Uniform() - 1.0f);
    camera_->SetPosition(x, -300.0f, z);

    schoolEvent_ = std::make_unique<SchoolEvent>(sceneGraph_.get());
    groupDirector_ = std::make_unique<GroupDirector>(schoolEvent_.get());
    fishPopulation_ = std::make_unique<FishPopulation>(sceneGraph_.get());

    camera_->GetFrustumShape(true);
    fishPopulation_->DisbandAll();
    groupDirector_->SetStage(MakeNearViewRegion(camera_->CameraToWorld()));
    freeCameraMode = false;
    showTimer = Timer{0.0, 60.0};
}

// Runs while environment_ still exists, so the global pointer is given back before the seabed it
// names is destroyed. If something else has replaced the pointer since, it is left alone.
World::~World() {
    if (g_seabed == &environment_->seabed) {
        g_seabed = previousSeabed_;
    }
}

HResult World::CreateDeviceObjects(Device* device, const SurfaceDesc& backBuffer, int preloadKind) {
    if (!configLoaded_) {
        // Set before loading, so the file is tried once only, even if the load fails or the device
        // is created again.
        configLoaded_ = true;
        const std::string path = std::string(g_programFolder.Get()) + "media\\config.xml";
        environment_->config.Load(path.c_str());
    }
    device_ = device;
    // Covers a second creation without a destruction in between: the old pool is released before
    // its pointer is overwritten.
    if (environment_->effectPool != nullptr) {
        environment_->effectPool->Release();
    }
    environment_->effectPool = platform::fx::CreateEffectPool();
    sceneGraph_->CreateDeviceObjects(device, environment_->effectPool);
    fishPopulation_->PreloadModels(device, preloadKind);
    environment_->seabed.CreateDeviceObjects(device);
    environment_->waterSurface.CreateDeviceObjects(device);
    // A height of 0 would divide by zero; the camera then keeps its previous ratio.
    if (backBuffer.height > 0) {
        camera_->SetAspectRatio(static_cast<float>(backBuffer.width) /
                                static_cast<float>(backBuffer.height));
    }
    // Comes after the aspect ratio so that the camera's frustum and the stage start from the new
    // shape. Whatever mode was active, a newly created device begins in the automatic show.
    camera_->GetFrustumShape(true);
    fishPopulation_->DisbandAll();
    groupDirector_->SetStage(MakeNearViewRegion(camera_->CameraToWorld()));
    freeCameraMode = false;
    return platform::kOk;
}

HResult World::ResetDeviceObjects(Device* device, const SurfaceDesc& backBuffer) {
    // The mouse code scales and picks with this size. While it is 0, clicks choose nothing and
    // mouse positions pass through unscaled.
    backBufferHeight = backBuffer.height;
    backBufferWidth = backBuffer.width;
    sceneGraph_->ResetDeviceObjects(device, backBuffer);
    if (backBuffer.height > 0) {
        camera_->SetAspectRatio(static_cast<float>(backBuffer.width) /
                                static_cast<float>(backBuffer.height));
    }
    environment_->seabed.ResetDeviceObjects(device, backBuffer);
    environment_->waterSurface.ResetDeviceObjects(device, backBuffer);
    // Level 0 gets its fog distances from render states; the global effect has its own in
    // SetGlobalParameters. Render states hold 32-bit integers, so the floats are passed as their
    // bit patterns; a plain conversion would change their meaning.
    if (ShaderSettings::Instance().effectLevel == 0) {
        device->SetRenderState(RsFogStart, FloatBits(0.0f));
        device->SetRenderState(RsFogEnd, FloatBits(1800.0f));
        device->SetRenderState(RsFogVertexMode, FogLinear);
    }
    ApplyLight(device_);
    return platform::kOk;
}

// Keeps device_ and the effect pool, which go only in DestroyDeviceObjects, so a reset can follow
// directly.
HResult World::LoseDeviceObjects() {
    sceneGraph_->LoseDeviceObjects();
    environment_->seabed.LoseDeviceObjects();
    environment_->waterSurface.LoseDeviceObjects();
    return platform::kOk;
}

// The scene graph was given the pool at creation, so it is torn down before the pool is released.
// With device_ null, SetFishCount refuses and ApplyLight skips the device calls.
HResult World::DestroyDeviceObjects() {
    sceneGraph_->DestroyDeviceObjects();
    if (environment_->effectPool != nullptr) {
        environment_->effectPool->Release();
        environment_->effectPool = nullptr;
    }
    environment_->seabed.DestroyDeviceObjects();
    environment_->waterSurface.DestroyDeviceObjects();
    device_ = nullptr;
    return platform::kOk;
}

HResult World::UpdateFrame(float elapsed) {
    // The result is kept until the end of the frame, because acting on it here would change the
    // mode before the mode's own update has run.
    const bool bumpEnded = groupDirector_->Update(*camera_);
    fishPopulation_->Update(*camera_, camera_->GetFrustumShape(false));
    schoolEvent_->Update(camera_->GetFrustumShape(false));
    sceneGraph_->Update();
    // A touch performance ends by itself when its performer is gone or the director leaves the
    // touch state. This is checked before the show update, which holds its timer at 60 s while
    // performing is set.
    if (performing) {
        performing = groupDirector_->GetPerformer().IsLive() &&
                     groupDirector_->state == GroupDirector::kTouchEvent;
    }
    if (freeCameraMode) {
        UpdateFreeCameraMode();
    } else {
        UpdateAutoMode();
    }
    // The tiles move after the camera has, otherwise they would trail it by a frame. The water
    // takes the whole matrix because its light also depends on the view direction.
    environment_->seabed.FollowCamera(camera_->Eye());
    environment_->waterSurface.FollowCamera(camera_->CameraToWorld());
    // After a bump the user gets the camera. The show timer then stands still, since only
    // UpdateAutoMode advances it.
    if (bumpEnded && !freeCameraMode) {
        SetFreeCameraMode(true);
    }
    return platform::kOk;
}

void World::UpdateFreeCameraMode() {
    Environment& environment = *environment_;
    // Focus.
    if (!focusTimer.IsRunning()) {
        WeakHandle<ModelEntity> candidate;
        if (autoFocus) {
            candidate = environment.PickFocusTarget();
            RestartFocusTimer();
        }
        // An empty candidate means that the camera follows the group. Without group members there
        // is nothing to follow, so the present target is kept.
        if (!candidate.IsLive() && groupDirector_->memberCount == 0) {
            candidate = environment.focusTarget;
        }
        if (candidate.Get() != environment.focusTarget.Get()) {
            environment.SetFocusTarget(candidate);
        }
    } else {
        focusTimer.Advance(FrameClock::Instance().SmoothedDelta());
    }

    // Camera.
    const SharedHandle<ModelEntity> target = environment.focusTarget.Lock();
    const Matrix4* groupFrame = groupDirector_->GetGroupFrame();
    if (target) {
        camera_->FollowTarget(&target->worldMatrix, 0.6f * target->body->size, false);
    } else if (groupFrame != nullptr) {
        // The cube root follows the width of a group whose volume grows with its members: 8 give
        // 200 and 27 give 300.
        camera_->FollowTarget(
            groupFrame, 100.0f * std::cbrt(static_cast<float>(groupDirector_->memberCount)), false);
    } else {
        camera_->KeepAboveGround();
    }

    // Ambient schools: at most six, fewer the more there are, none in slow frames.
    const float dt = FrameStep();
    const unsigned schools = fishPopulation_->SchoolCount();
    // The rate falls from 0.9 schools per second with none present to 0.1 with five. At dt = 0.02
    // an empty scene has a chance of 0.018 per frame.
    if (schools < 6 && (0.9f - 0.16f * static_cast<float>(schools)) * dt > Uniform() &&
        dt < 0.05f) {
        fishPopulation_->SpawnSchool(device_, *camera_);
    }

    // Random act.
    if (0.8f * dt > Uniform()) {
        const bool acted = groupDirector_->PerformRandomAct();
        // Stays 0 when there is no target or no group frame, so the sound then plays as if the
        // group were near. Row 3 of a matrix is its position.
        float distance = 0.0f;
        if (groupFrame != nullptr && target) {
            distance = (groupFrame->GetRow(3) - target->worldMatrix.GetRow(3)).Length();
        }
        if (acted && distance < 500.0f) {
            Sound* sound = SoundManager::Instance().GetSound("sound\\dol2.wav");
            if (sound != nullptr && !sound->IsPlaying()) {
                sound->Play(false);
            }
        }
    }
}

void World::UpdateAutoMode() {
    const SharedHandle<Matrix4>& stage = groupDirector_->stage;
    // Drifts toward the height of the stage set in the previous frame, or keeps the camera's own
    // height without one. Only then is the stage rebuilt from the moved camera.
    camera_->Drift(stage ? stage->_42 : camera_->Eye().y);
    groupDirector_->SetStage(MakeNearViewRegion(camera_->CameraToWorld()));
    if (performing) {
        showTimer.Restart(60.0);
        return;
    }
    if (!showTimer.IsRunning()) {
        // The result is not used: if no performer is found, the next try comes after another full
        // 60 s.
        StartBumpEvent();
        showTimer.Restart(60.0);
    } else {
        showTimer.Advance(FrameClock::Instance().SmoothedDelta());
    }
}

HResult World::RenderFrame(Device* device) {
    device->SetTransform(TsView, camera_->GetViewMatrix().data());
    device->SetTransform(TsProjection, camera_->Projection().data());
    device->SetRenderState(RsShadeMode, ShadeGouraud);
    device->SetRenderState(RsAlphaBlendEnable, 1);
    device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    device->SetRenderState(RsFogEnable, 1);

    // A white material lets the light's colours through unchanged.
    Material material;
    material.diffuse = Opaque(1.0f, 1.0f, 1.0f, 1.0f);
    material.ambient = Opaque(1.0f, 1.0f, 1.0f, 1.0f);
    device->SetMaterial(&material);
    ApplyLight(device_);

    // Fog and background share one colour, so distant objects fade into the background without a
    // visible edge.
    device->SetRenderState(RsFogColor, clearColor);
    device->Clear(0, nullptr, ClearTarget | ClearZBuffer, clearColor, 1.0f, 0);
    SetGlobalParameters();

    device->SetRenderState(RsFillMode, wireframe ? FillWireframe : FillSolid);
    device->SetTransform(TsWorld, IdentityMatrix()->data());
    SetViewShaderConstants();

    environment_->seabed.Render(device);
    environment_->waterSurface.Render(device);
    sceneGraph_->Render(device, *camera_);

    // Cleared first, so it is false in a frame without a live performance.
    handShown = false;
    if (performing) {
        const SharedHandle<ModelEntity> performer = groupDirector_->GetPerformer().Lock();
        // The performer has moved since the last mouse message, so a touching hand is fitted to
        // its present shape and place even when the mouse rests.
        if (performer && handTouched) {
            touchHand_->FollowTarget(performer->CollisionShape(), performer->worldMatrix);
        }
        handShown = touchHand_->Render(device);
    }
    environment_->caustics.Render(device);
    return platform::kOk;
}

void World::SetGlobalParameters() {
    platform::fx::Effect* effect = environment_->globalEffect.GetEffect();
    // Without the global effect the frame is still drawn; only its parameters are skipped.
    if (effect == nullptr) {
        return;
    }
    const float fogParam[4] = {0.2f, 0.6f, 1.0f, 0.0f};
    effect->SetVector("g_vFogParam", fogParam);
    // The last two values derive from the first two: 1 / 1200 and 1 / (1900 - 1200). Changing a
    // distance means changing its reciprocal too.
    const float fogDistance[4] = {1200.0f, 1900.0f, 1.0f / 1200.0f, 1.0f / 700.0f};
    effect->SetVector("g_vFogDist", fogDistance);
    const float fogColor[3] = {Channel(clearColor, 16), Channel(clearColor, 8),
                               Channel(clearColor, 0)};
    // Only three floats are passed, so the size is given explicitly; SetVector takes four.
    effect->SetValue("g_vFogColor", fogColor, sizeof fogColor);
    effect->SetFloat("g_fLightIntensity", lightIntensity);
    const float ambient[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    effect->SetVector("g_cAmbientColor1", ambient);
    // The power lifts dark scenes: intensity 0.6 gives about 0.86 and 0.1 about 0.5, while 0 stays
    // 0.
    const float k = std::pow(lightIntensity, 0.3f);
    const float diffuse[4] = {k, k, k, 1.0f};
    effect->SetVector("g_cDiffuseColor1", diffuse);
    effect->SetMatrix("g_mViewInvert", camera_->CameraToWorld().data());
}

void World::SetViewShaderConstants() {
    platform::fx::Effect* effect = environment_->globalEffect.GetEffect();
    if (effect == nullptr) {
        return;
    }
    // Vectors are rows here, so the view matrix stands on the left and is applied first.
    const Matrix4 viewProjection = camera_->GetViewMatrix() * camera_->Projection();
    effect->SetMatrix("g_mViewProj", viewProjection.data());
    effect->SetMatrix("g_mViewInvert", camera_->CameraToWorld().data());
}

void World::ApplyLight(Device* device) {
    Light light;
    light.type = LightDirectional;
    light.diffuse = Opaque(1.0f, 1.0f, 1.0f, 1.0f);
    light.specular = Opaque(1.0f, 1.0f, 1.0f, 1.0f);
    light.ambient = Opaque(0.1f, 0.1f, 0.1f, 0.1f);
    // A directional light has no place or reach, so the position, range and attenuation do not
    // affect it.
    light.position = Vector3f{1.0f, 100.0f, 1.0f};
    const Vector3& direction = environment_->lightDirection;
    light.direction = Vector3f{direction.x, direction.y, direction.z};
    light.range = 1000.0f;
    light.attenuation0 = 1.0f;
    // Nothing else turns the light: it always points straight down.
    environment_->lightDirection = Vector3{0.0f, -1.0f, 0.0f};
    if (device != nullptr) {
        device->SetLight(0, &light);
        device->SetRenderState(RsLighting, 1);
        device->LightEnable(0, true);
    }
    sceneGraph_->SetLightDirection(Vector3{0.0f, -1.0f, 0.0f});
    // Packed, the white diffuse colour is 0xFFFFFFFF and the ambient colour 0x19191919.
    sceneGraph_->SetDiffuseColor(PackColor(light.diffuse));
    sceneGraph_->SetAmbientColor(PackColor(light.ambient));
}

void World::HandleMessage(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                          platform::LParam lParam) {
    SoundManager& sounds = SoundManager::Instance();
    // Opening the sound device needs a window handle, and the first message brings one. The flag
    // is set before the attempt, so a failure is not retried with every message.
    if (!sounds.DeviceOpened()) {
        sounds.SetDeviceOpened(true);
        sounds.Device().Create(hwnd, SoundDevice::kPriorityLevel, 2, 22050, 16);
    }
    switch (message) {
    case platform::kWmKeyDown:
    case platform::kWmSysKeyDown:
    case platform::kWmKeyUp:
    case platform::kWmSysKeyUp: {
        const bool down = message == platform::kWmKeyDown || message == platform::kWmSysKeyDown;
        // The entry is updated before the tests below, so releasing W does not toggle, while its
        // press and its automatic repeats do.
        keyDown[wParam & 0xFF] = down ? 1 : 0;
        if (keyDown[kKeyW] != 0) {
            wireframe = !wireframe;
        }
        if (keyDown[kKeyD] != 0) {
            ApplyLight(device_);
        }
        return;
    }
    case platform::kWmMouseMove:
        lParam = ToBackBufferPixels(hwnd, lParam);
        mouseMoved_ = true;
        // A touch has to be confirmed by each move: HandleTouchMouse sets the flag again if the
        // hand still meets the performer.
        handTouched = false;
        if (performing) {
            HandleTouchMouse(hwnd, message, wParam, lParam);
        }
        // A move that steers the camera puts off the next automatic change of focus.
        if (freeCameraMode && camera_->HandleMouseMessage(wParam, lParam)) {
            RestartFocusTimer();
        }
        return;
    case platform::kWmLButtonDown:
        if (freeCameraMode) {
            // The release counts as a click only if no move arrives in between, so dragging the
            // camera does not choose a creature.
            mouseMoved_ = false;
        }
        return;
    case platform::kWmLButtonUp:
        if (freeCameraMode && !mouseMoved_) {
            lParam = ToBackBufferPixels(hwnd, lParam);
            HandleClick(static_cast<int>(lParam & 0xFFFF),
                        static_cast<int>((lParam >> 16) & 0xFFFF));
        }
        return;
    case platform::kWmMouseWheel:
        if (freeCameraMode) {
            // The wheel step is the signed high word, so the 16-bit cast keeps backward turns
            // negative. One notch is 120: a distance of 500 becomes 440 forward or 560 backward,
            // so steps shrink close to the target.
            const float delta = static_cast<float>(static_cast<int16_t>((wParam >> 16) & 0xFFFF));
            const float distance = camera_->Distance();
            camera_->SetDistance(distance - distance * delta * 0.001f);
        }
        return;
    default:
        return;
    }
}

void World::HandleClick(int x, int y) {
    if (backBufferWidth == 0 || backBufferHeight == 0) {
        return;
    }
    // Pixels become -1..1 with y pointing up. In an 800 x 600 back buffer, pixel (400, 150) gives
    // (0, 0.5).
    const float pointX = 2.0f * static_cast<float>(x) / static_cast<float>(backBufferWidth) - 1.0f;
    const float pointY = 1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(backBufferHeight);
    // The point itself, then four retries around it, up to the first hit.
    static const float kOffsets[5][2] = {
        {0.0f, 0.0f}, {0.0f, -0.03f}, {-0.03f, 0.0f}, {0.0f, 0.03f}, {0.03f, 0.0f}};
    SharedHandle<ModelEntity> hit;
    for (const auto& offset : kOffsets) {
        hit = sceneGraph_->PickEntity(pointX + offset[0], pointY + offset[1], *camera_);
        if (hit) {
            break;
        }
    }
    // A creature with a negative body size cannot be followed; the click then counts as a miss and
    // clears the focus.
    if (hit && hit->body->size < 0.0f) {
        hit.Reset();
    }
    environment_->SetFocusTarget(WeakHandle<ModelEntity>(hit));
}

void World::HandleTouchMouse(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                             platform::LParam lParam) {
    const SharedHandle<ModelEntity> performer = groupDirector_->GetPerformer().Lock();
    if (!performer || groupDirector_->state != GroupDirector::kTouchEvent) {
        return;
    }
    Matrix4 touchPoint = performer->worldMatrix;
    const Vector3 forward = touchPoint.GetRow(2);
    // The touch point is shifted from the performer's origin along its forward axis, in proportion
    // to body size; the orientation is kept.
    touchPoint.SetRow(3, touchPoint.GetRow(3) +
                             forward * (performer->SpineCentreFraction() * performer->body->size));
    // A snapshot that does not move with the performer, so it is made anew for each mouse move
    // handled here.
    const SharedHandle<FrameSource> frame(new FixedFrame(touchPoint));
    const SharedHandle<DolphinTouchEvent> touchEvent = groupDirector_->GetTouchEvent().Lock();
    if (!performer->GetEvent().IsLive() || !touchEvent || !touchEvent->IsTouchable()) {
        return;
    }
    // The target must be current before HandleMouse tests the pointer against it.
    touchHand_->SetTarget(frame, 20.0f, camera_.get());
    if (touchHand_->HandleMouse(hwnd, message, wParam, lParam)) {
        handTouched = true;
        // Near the edge of the stroke, at 0.8 or more, the hand still counts as touching, but no
        // reaction is started and a running one is not ended.
        if (std::fabs(touchHand_->StrokeX()) < 0.8f) {
            touchEvent->ReactToTouch();
        }
    } else {
        touchEvent->EndReaction();
    }
}

platform::LParam World::ToBackBufferPixels(platform::Hwnd hwnd, platform::LParam lParam) const {
    platform::Rect client;
    if (backBufferWidth == 0 || backBufferHeight == 0 || !platform::GetClientRect(hwnd, client)) {
        return lParam;
    }
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    // An empty client area would divide by zero, and equal sizes need no scaling.
    if (width <= 0 || height <= 0 ||
        (static_cast<uint32_t>(width) == backBufferWidth &&
         static_cast<uint32_t>(height) == backBufferHeight)) {
        return lParam;
    }
    // Read as signed, because a captured mouse can report positions left of or above the window.
    // The 64-bit product keeps the sign beside the unsigned size: -10 in a client width of 800
    // with a 1600-pixel back buffer gives -20.
    const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
    const int32_t y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    return platform::MakeLParam(
        static_cast<int32_t>(static_cast<int64_t>(x) * backBufferWidth / width),
        static_cast<int32_t>(static_cast<int64_t>(y) * backBufferHeight / height));
}

// There is no early return, so asking for the current mode repeats its whole setup. The show timer
// is not touched and goes on from where it stood.
void World::SetFreeCameraMode(bool on) {
    camera_->GetFrustumShape(true);
    if (on) {
        schoolEvent_->End();
        EndPerformance();
        groupDirector_->EndHunt(*camera_);
        groupDirector_->ClearStage();
        camera_->SetFollowTime(5.0f);
    } else {
        fishPopulation_->DisbandAll();
        groupDirector_->SetStage(MakeNearViewRegion(camera_->CameraToWorld()));
    }
    freeCameraMode = on;
}

void World::SetAutoFocus(bool on) {
    autoFocus = on;
    if (!on) {
        // The next free-camera update then finds the timer run out and picks no creature, so the
        // focus goes to the group if it has members.
        focusTimer.MakeDue();
    }
}

HResult World::LoadSand(const char* path) {
    return environment_->seabed.LoadSand(path, device_);
}

HResult World::LoadRock(const char* path) {
    return environment_->seabed.LoadRock(path, device_);
}

void World::SetSoundEnabled(bool on) {
    SoundManager::Instance().SetEnabled(on);
}

HResult World::SetFishCount(const char* name, int wanted) {
    if (device_ == nullptr || name == nullptr) {
        return platform::kFail;
    }
    const unsigned n = wanted > 0 ? static_cast<unsigned>(wanted) : 0u;
    const uint32_t kind = GetModelKindId(name);
    const unsigned count = CountEntitiesOfKind(*sceneGraph_, kind);
    if (n <= count) {
        // Index 0 is asked for again each time because a removal changes which creature is first.
        // With 5 present and 3 wanted, two are removed; a failed removal ends the loop.
        for (unsigned removed = 0; removed < count - n; ++removed) {
            if (!sceneGraph_->RemoveEntity(GetEntityOfKind(*sceneGraph_, kind, 0))) {
                break;
            }
        }
        return platform::kOk;
    }
    ModelFile source(std::string("fish\\") + name);
    for (unsigned made = 0; made < n - count; ++made) {
        // Made one at a time, so one failure does not stop the rest. The director receives only a
        // weak handle.
        const SharedHandle<ModelEntity> entity = sceneGraph_->CreateEntities(source, device_, 1);
        if (entity) {
            groupDirector_->AddMember(WeakHandle<ModelEntity>(entity));
        }
    }
    return platform::kOk;
}

void World::SetBackgroundColor(uint32_t argb) {
    clearColor = argb;
    // 765 is 3 x 255, so white gives 0.7 and black 0; 0x1939A0 sums to 242 and gives about 0.22.
    // Alpha does not count.
    const uint32_t sum = ((argb >> 16) & 0xFFu) + ((argb >> 8) & 0xFFu) + (argb & 0xFFu);
    lightIntensity = static_cast<float>(sum) * 0.7f / 765.0f;
}

bool World::StartTouchEvent() {
    if (freeCameraMode) {
        return false;
    }
    // A call during a running performance starts nothing new and still returns true.
    if (!performing) {
        performing = groupDirector_->StartTouchEvent(&camera_->CameraToWorld()).IsLive();
    }
    return performing;
}

bool World::StartFeedingShow() {
    if (freeCameraMode) {
        return false;
    }
    // The running performance is ended before the group is sent hunting, and the restarted timer
    // keeps a bump from cutting in for 60 s.
    EndPerformance();
    schoolEvent_->Start(device_, *camera_);
    groupDirector_->StartHunt(*camera_);
    showTimer.Restart(60.0);
    return true;
}

void World::EnableShowTimer(bool on) {
    if (on) {
        showTimer.Restart(60.0);
        return;
    }
    EndPerformance();
    // UpdateAutoMode starts a bump only when the timer is not running, so an endless duration
    // holds it back without a separate flag.
    showTimer.Restart(Timer::kEndless);
}

bool World::StartBumpEvent() {
    if (freeCameraMode || performing) {
        return false;
    }
    // The flag performing is left alone, as it stands for touch performances only; the end of a
    // bump is reported by the director's Update.
    return groupDirector_->StartBumpEvent(*camera_).IsLive();
}

void World::EndPerformance() {
    performing = false;
    groupDirector_->EndPerformance();
    // The empty handle makes the hand let go of its last touch frame.
    touchHand_->SetTarget(SharedHandle<FrameSource>(), 1.0f, camera_.get());
}

void World::RestartFocusTimer() {
    focusTimer.Restart(40.0 + 10.0 * (2.0 * Uniform() - 1.0));
}
