/*
 * Connects the framework's callbacks to the fish tank, the settings window, the playlist and the
 * input manager. Device resources come and go in pairs: CreateDeviceObjects with
 * DestroyDeviceObjects, ResetDeviceObjects with LoseDeviceObjects. In Configure mode the fish tank
 * is left out of every device, update and render step, and the settings window does the drawing.
 * HandleMessage changes the shared switches and panel state that UpdateFrame and RenderFrame read
 * on later frames. Shutdown saves the settings and releases the input manager and the font, which
 * is why other methods test these for null.
 */
#include "app/SaverApp.h"

#include "app/AppGlobals.h"
#include "services/device/GlobalDevice.h"
#include "app/CommandLine.h"
#include "app/SceneFileList.h"
#include "framework/AppTimer.h"
#include "framework/DisplayModeEnumerator.h"
#include "gui/FishPage.h"
#include "gui/SettingsWindow.h"
#include "platform/gfx/Constants.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/xfile/ImageFile.h"
#include "scene/OrbitCamera.h"
#include "scene/World.h"
#include "services/settings/UserSettings.h"
#include "services/sound/Playlist.h"
#include "services/storage/ProgramFolders.h"
#include "services/storage/ResourcePack.h"
#include "services/storage/TextTable.h"
#include "services/textures/TextureCache.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace platform;
using namespace platform::gfx;

namespace {

constexpr uint32_t kKeyT = 84;
// The major and minor bytes of vertex shader version 1.1.
constexpr uint32_t kVertexShader11 = VertexShaderVersion(1, 1) & 0xFFFF;
// Bits of the first flag word of the user settings that device creation hands on.
constexpr uint32_t kGroupFocusFlag = UserSettings::kGroupFocus;
constexpr uint32_t kAutoFocusFlag = UserSettings::kAutoFocus;
constexpr int kMouseMovesBeforeClose = 10;
// The settings window's bottom button that hides the panel, and the tool-bar item that opens it.
constexpr int kClosePanelButton = 9022;
constexpr int kOpenPanelItem = 3;
constexpr int kCursorFreeCamera = 3;
constexpr int kCursorGui = 0;

// The low word of a command message holds the command's identifier; the high word carries other
// data and must not take part in the comparison.
uint16_t CommandOf(WParam wParam) {
    return static_cast<uint16_t>(wParam & 0xFFFF);
}

} // namespace

// Runs after the program folder is set but before the user settings are loaded, so nothing here
// may depend on saved choices. There is no window or device yet; the fields assigned here are what
// the framework's Create later works from.
SaverApp::SaverApp() {
    defaultWidth = 640;
    defaultHeight = 480;
    title = "Velmora Pelagon";
    enumeration.appUsesDepthBuffer = true;
    startFullscreen = true;
    showCursorWhenFullscreen = true;
    statusFont = std::make_unique<BitmapFont>("Arial", 12, kFontBold);
    loading = true;
    orbitCamera = std::make_unique<OrbitCamera>(true);
    mouseMoveCount = 0;
    // The starting position is the reference for CountMouseMoveForClose, so a cursor that merely
    // rests where it was does not count as moved.
    GetCursorPos(lastCursor);
    fishTank.Scan();
    PathBuffer folder;
    // The folder already ends in a backslash, so "C:\Pelagon\" becomes "C:\Pelagon\Scene\Rock\".
    folder.Format("%sScene\\Rock\\", g_programFolder.Get());
    g_rockFileList.Refresh(folder.Get());
    folder.Format("%sScene\\Sand\\", g_programFolder.Get());
    g_sandFileList.Refresh(folder.Get());
    lastLightUpdate = static_cast<float>(ControlAppTimer(kTimerGetAppTime));
    g_settingsWindow.toolBarPosition = Point();
}

// Covers the case where LoseDeviceObjects did not run last; that method sets the pointer to null,
// so the buffer is not released twice.
SaverApp::~SaverApp() {
    if (overlayBuffer != nullptr) {
        overlayBuffer->Release();
        overlayBuffer = nullptr;
    }
}

// In Configure mode the layout is loaded first, because it supplies the 3D view that replaces the
// main window as the drawing target. If the layout has no such view, deviceWindow keeps its value.
// The base class is called last and so sees the final target.
void SaverApp::SetWindowStyleForMode() {
    g_settingsWindow.AttachHostWindow(mainWindow, nullptr);
    if (g_runMode == Configure) {
        g_settingsWindow.LoadLayout(true, "Layout\\Layout", false);
        if (g_settingsWindow.View3D() != kNoWindow) {
            deviceWindow = g_settingsWindow.View3D();
        }
    }
    DeviceApp::SetWindowStyleForMode();
}

// Accepts or refuses one way of processing vertices on a device. A hardware device with vertex
// shader 1.1 or better passes with hardware or mixed processing and fails with software
// processing; any other device passes with software processing alone. Pure devices are refused in
// both cases.
HResult SaverApp::CheckDevice(const Caps& deviceCaps, uint32_t flags, Format backBufferFormat) {
    if ((flags & CreatePureDevice) != 0) {
        return kFail;
    }
    const bool hardware = deviceCaps.deviceType == DevTypeHal;
    // The upper half of a version word is a type marker, so only the lower half is compared:
    // 0xFFFE0200 counts as 0x0200, which is above 0x0101.
    const bool vertexShaders = (deviceCaps.vertexShaderVersion & 0xFFFF) >= kVertexShader11;
    if (!hardware || !vertexShaders) {
        return (flags & CreateSoftwareVertexProcessing) != 0 ? kOk : kFail;
    }
    return (flags & (CreateHardwareVertexProcessing | CreateMixedVertexProcessing)) != 0 ? kOk
                                                                                         : kFail;
}

HResult SaverApp::InitOnce() {
    // "UserSet" is loaded by now. The configuration window has no world to fill: the fish page
    // finds the selection, the pool and the filled slots taken from the settings.
    if (g_runMode == Configure) {
        fishTank.TakeSlotsFromSettings();
    }
    SetUpInput(mainWindow);
    loading = false;
    PathBuffer listFile;
    listFile.Format("%sMusics.txt", g_userFolder.Get());
    g_playlist.Init(mainWindow, listFile.Get(), &g_userSettings);
    // Posted rather than called, so the first track starts from the message loop and takes the
    // same path through HandleMessage as later tracks, including the update of the settings
    // window.
    PostMessage(mainWindow, Playlist::kNextTrackMessage, 0, 0);
    return kOk;
}

// Publishes the device, reads its abilities and loads what depends on it. A fish tank failure ends
// the method early, before the world and the cursor are set up. Texture formats are chosen ahead
// of the skins, sand and rock that are loaded afterwards.
HResult SaverApp::CreateDeviceObjects() {
    g_device = device;
    device->GetDeviceCaps(&caps);
    // The major version sits in bits 8 to 15 and the minor in bits 0 to 7, so 0xFFFF0104 is shown
    // as 1.4.
    pixelShaderMajor = (caps.pixelShaderVersion >> 8) & 0xFF;
    pixelShaderMinor = caps.pixelShaderVersion & 0xFF;
    vertexShaderMajor = (caps.vertexShaderVersion >> 8) & 0xFF;
    vertexShaderMinor = caps.vertexShaderVersion & 0xFF;

    DisplayModeEnumerator& modes = GetDisplayModeEnumerator();
    uint32_t adapter = 0;
    modes.Enumerate(direct3d, &adapter, AcceptDeviceCallback());
    modes.wantedDeviceType = DevTypeHal;
    modes.SelectDeviceCombo(true);

    g_textureCache.ChooseFormats(device);
    g_settingsWindow.LoadSystemSkins();
    if (g_runMode != Configure) {
        const HResult hr = fishTank.CreateDeviceObjects(backBufferDesc);
        if (Failed(hr)) {
            return hr;
        }
    }

    g_world.SetFreeCameraMode(true);
    g_world.groupOnlyFocus = g_userSettings.HasFlags(kGroupFocusFlag, 0);
    g_world.SetAutoFocus(g_userSettings.HasFlags(kAutoFocusFlag, 0));
    // An empty file name means no sand is chosen, and the load is skipped; the rock below follows
    // the same rule.
    if (g_userSettings.sandFile[0] != '\0') {
        g_world.LoadSand(g_userSettings.sandFile);
    }
    if (g_userSettings.rockFile[0] != '\0') {
        g_world.LoadRock(g_userSettings.rockFile);
    }

    g_settingsWindow.SetCursorShape(g_runMode != Configure ? kCursorFreeCamera : kCursorGui, false);
    g_settingsWindow.SetCursorSurface(g_userSettings.LacksFlags(UserSettings::kHideCursor, 0));
    g_settingsWindow.Redraw();
    if (g_settingsWindow.fishPage != nullptr) {
        g_settingsWindow.fishPage->RefreshCountText();
    }
    g_world.SetSoundEnabled(g_userSettings.HasFlags(UserSettings::kSoundEffects, 0));
    LoadBackgroundLightColors(g_bgLightColors, "BGLight");
    return statusFont != nullptr ? statusFont->CreateDeviceObjects(device) : kOk;
}

// Builds everything that depends on the back buffer's size, and sets the render states that the
// frame code takes as given. The help image is optional: without the pack or the entry the method
// still succeeds. Failures of the overlay buffer, the font or the fish tank are returned at once.
HResult SaverApp::ResetDeviceObjects() {
    // A quad of zero size makes sure the buffer exists even if the help image cannot be read;
    // drawing it covers no pixels. With the image's size known, the same buffer is filled again
    // below.
    HResult hr = FillOverlayQuad(device, &overlayBuffer, 0.0f, 0.0f, 0.0f, 0.0f);
    if (Failed(hr)) {
        return hr;
    }
    PathBuffer packagePath;
    packagePath.Format("%sSystem", g_programFolder.Get());
    ResourcePack systemPack;
    if (systemPack.Open(packagePath.Get())) {
        TextureEntry* entry = g_textureCache.Get(&systemPack, "F1.tga", 0, -1);
        helpTexture = entry != nullptr ? entry->texture : nullptr;
        // The texture comes from the cache, but the quad needs the picture's own width and height,
        // which are read from the file's header here.
        const PackBlock* image = systemPack.ReadEntry("F1.tga");
        xfile::ImageInfo info;
        if (image != nullptr &&
            Succeeded(xfile::ReadImageInfo(image->data, static_cast<size_t>(image->size), &info))) {
            const float width = static_cast<float>(info.width);
            const float height = static_cast<float>(info.height);
            // Signed arithmetic lets the image be larger than the back buffer: 512 pixels in 800
            // start at 144, while 1024 pixels in 640 start at -192 and are cropped equally on both
            // sides.
            const float left =
                static_cast<float>((static_cast<int64_t>(backBufferDesc.width) - info.width) / 2);
            const float top =
                static_cast<float>((static_cast<int64_t>(backBufferDesc.height) - info.height) / 2);
            FillOverlayQuad(device, &overlayBuffer, left, top, width, height);
        }
    }

    hr = statusFont != nullptr ? statusFont->ResetDeviceObjects() : kOk;
    if (Failed(hr)) {
        return hr;
    }

    Material material;
    InitMaterial(material, 1.0f, 1.0f, 1.0f, 1.0f);
    device->SetMaterial(&material);
    // Colour and alpha are both texture times diffuse, so a vertex colour can tint or fade a
    // textured surface.
    device->SetTextureStageState(0, TssColorOp, TopModulate);
    device->SetTextureStageState(0, TssColorArg1, TaTexture);
    device->SetTextureStageState(0, TssColorArg2, TaDiffuse);
    device->SetTextureStageState(0, TssAlphaOp, TopModulate);
    device->SetTextureStageState(0, TssAlphaArg1, TaTexture);
    device->SetTextureStageState(0, TssAlphaArg2, TaDiffuse);
    device->SetSamplerState(0, SampMinFilter, TexfLinear);
    device->SetSamplerState(0, SampMagFilter, TexfLinear);
    device->SetRenderState(RsDitherEnable, 0);
    device->SetRenderState(RsSpecularEnable, 0);
    device->SetRenderState(RsZEnable, ZbTrue);
    device->SetRenderState(RsAmbient, 0x000F0F0F);

    device->SetTransform(TsWorld, IdentityMatrix()->data());
    Vector3 eye;
    // The camera starts 300 units in front of the origin, looks at it and takes y as up.
    eye.z = -300.0f;
    Vector3 up;
    up.y = 1.0f;
    orbitCamera->LookAt(eye, Vector3(), up);
    device->SetTransform(TsView, orbitCamera->GetViewMatrix().data());
    // The test avoids dividing by a zero height; 1024 by 768 gives about 1.33.
    const float aspect = backBufferDesc.height > 0 ? static_cast<float>(backBufferDesc.width) /
                                                         static_cast<float>(backBufferDesc.height)
                                                   : 1.0f;
    // The field of view is 45 degrees in radians, with the visible range from 0.1 to 3000 units.
    orbitCamera->SetProjection(0.7853982f, aspect, 0.1f, 3000.0f);
    device->SetTransform(TsProjection, orbitCamera->Projection().data());

    Light light;
    InitLight(light, LightDirectional, 1.0f, 1.0f, 1.0f);
    device->SetLight(0, &light);
    device->LightEnable(0, true);
    device->SetRenderState(RsLighting, 1);

    if (g_runMode != Configure) {
        hr = fishTank.ResetDeviceObjects(backBufferDesc);
        if (Failed(hr)) {
            return hr;
        }
    }
    g_settingsWindow.OnResize(static_cast<int32_t>(backBufferDesc.width),
                              static_cast<int32_t>(backBufferDesc.height));
    return kOk;
}

// Undoes ResetDeviceObjects. The overlay pointer must become null, because FillOverlayQuad creates
// a new buffer only when it finds none.
HResult SaverApp::LoseDeviceObjects() {
    if (g_runMode != Configure) {
        fishTank.LoseDeviceObjects();
    }
    if (statusFont != nullptr) {
        statusFont->LoseDeviceObjects();
    }
    if (overlayBuffer != nullptr) {
        overlayBuffer->Release();
        overlayBuffer = nullptr;
    }
    return kOk;
}

HResult SaverApp::DestroyDeviceObjects() {
    g_textureCache.ReleaseAll();
    // This pointer was borrowed from the texture cache, so it is dropped together with the cache's
    // contents and not released separately.
    helpTexture = nullptr;
    g_settingsWindow.ReleaseResources();
    g_device = nullptr;
    if (g_runMode != Configure) {
        fishTank.DestroyDeviceObjects();
    }
    if (statusFont != nullptr) {
        statusFont->DestroyDeviceObjects();
    }
    return kOk;
}

// Advances the settings window and then the fish tank by the frame's time, and carries out a
// pending display mode change here, between frames, where no scene is open.
HResult SaverApp::UpdateFrame() {
    g_settingsWindow.Animate(elapsedTime);
    g_settingsWindow.Update(elapsedTime);
    if (g_runMode != Configure) {
        fishTank.UpdateFrame(elapsedTime);
    }
    // The background light moves in steps of more than a quarter of a second. The time really
    // passed is handed on, so a slow frame of 0.4 seconds counts in full.
    if (time - lastLightUpdate > 0.25f) {
        g_settingsWindow.UpdateBackgroundLight(time - lastLightUpdate);
        lastLightUpdate = time;
    }
    if (g_displayModeRequest) {
        // The application is paused around the change, which also clears the input states; the
        // request is cleared last so that it is carried out once.
        Pause(true);
        ApplyRequestedDisplayMode();
        Pause(false);
        g_displayModeRequest = false;
    }
    return kOk;
}

void SaverApp::ApplyRequestedDisplayMode() {
    // Copied before ApplyDisplayMode runs, so a failed change can be undone.
    const DisplayMode previous = settings.fullscreenSet.displayMode;
    if (Succeeded(ApplyDisplayMode())) {
        g_settingsWindow.RefreshCursor(1);
        return;
    }
    // The new mode failed: the frame is not drawn, and the mode before comes back (else the
    // desktop's).
    skipRender = true;
    settings.fullscreenSet.displayMode = previous;
    // The present parameters are derived from the settings, so they must be filled again after
    // each change of mode and before the device is reset.
    FillPresentParameters();
    if (Failed(ResetDevice()) && direct3d != nullptr && settings.fullscreenSet.adapterInfo) {
        direct3d->GetAdapterDisplayMode(settings.fullscreenSet.adapterInfo->adapterOrdinal,
                                        &settings.fullscreenSet.displayMode);
        FillPresentParameters();
        ResetDevice();
    }
}

HResult SaverApp::RenderFrame() {
    // Set by a failed mode change; it suppresses a single frame and clears itself.
    if (skipRender) {
        skipRender = false;
        return kOk;
    }
    device->Clear(0, nullptr, ClearTarget | ClearZBuffer, kSaverClearColour, 1.0f, 0);
    // A scene that cannot begin costs one frame and is not reported as an error, so the loop
    // carries on.
    if (Failed(device->BeginScene())) {
        return kOk;
    }
    if (g_runMode != Configure) {
        fishTank.RenderFrame();
    }
    // The settings window and the help overlay are flat pictures laid over the scene. They need
    // alpha blending, and fog, depth and lighting would spoil them. The shaders are unset because
    // the fish tank may have left its own in place.
    device->SetRenderState(RsFogEnable, 0);
    device->SetRenderState(RsZWriteEnable, 0);
    device->SetRenderState(RsZEnable, ZbFalse);
    device->SetRenderState(RsAlphaBlendEnable, 1);
    device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    device->SetRenderState(RsLighting, 0);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);

    g_settingsWindow.Render();
    // Drawn after the settings window and without depth testing, so the help picture covers it.
    if (g_runMode != Configure && g_showHelpOverlay) {
        DrawOverlayQuad(device, overlayBuffer, helpTexture);
    }

    // Puts back the states that the next frame's scene starts from; without this the fish would be
    // drawn without depth or light.
    device->SetRenderState(RsAlphaBlendEnable, 0);
    device->SetRenderState(RsZWriteEnable, 1);
    device->SetRenderState(RsZEnable, ZbTrue);
    device->SetRenderState(RsFogEnable, 1);
    device->SetRenderState(RsLighting, 1);
    if (g_showStatus) {
        DrawStatus();
    }
    device->EndScene();
    return kOk;
}

// For a saver started with "/s" on a device with pixel shader 1.4 and vertex shader 1.1 this reads
// "Mode : s PixelShader (1.4) VertexShader (1.1)". Text beyond 255 characters is cut off.
std::string SaverApp::ModeStatusText() const {
    char text[256] = {};
    std::snprintf(text, sizeof(text), "Mode : %s PixelShader (%i.%i) VertexShader (%i.%i)",
                  g_modeString.c_str(), static_cast<int>(pixelShaderMajor),
                  static_cast<int>(pixelShaderMinor), static_cast<int>(vertexShaderMajor),
                  static_cast<int>(vertexShaderMinor));
    return text;
}

void SaverApp::DrawStatus() {
    if (statusFont == nullptr) {
        return;
    }
    statusFont->DrawText(2.0f, 40.0f, 0xFFFF0000u, ModeStatusText().c_str(), 0);
    statusFont->DrawText(2.0f, 20.0f, 0xFFFFFF00u, DeviceStats(), 0);
    statusFont->DrawText(2.0f, 0.0f, 0xFFFFFF00u, FrameStats(), 0);
}

// Writes a textured rectangle in screen pixels into the buffer, creating the buffer on first use
// and reusing it afterwards. The caller owns the buffer and releases it. A failed creation or lock
// is returned before anything is written.
HResult SaverApp::FillOverlayQuad(Device* device, VertexBuffer** buffer, float left, float top,
                                  float width, float height) {
    if (*buffer == nullptr) {
        const HResult hr = device->CreateVertexBuffer(kOverlayVertexCount * sizeof(OverlayVertex),
                                                      0, kOverlayFvf, PoolManaged, buffer);
        if (Failed(hr)) {
            return hr;
        }
    }
    void* data = nullptr;
    const HResult hr = (*buffer)->Lock(0, 0, &data, 0);
    if (Failed(hr)) {
        return hr;
    }
    const float right = left + width;
    const float bottom = top + height;
    // Each row is x, y, u, v. Two triangles share the diagonal from top left to bottom right, so
    // those two corners appear twice and six vertices make up the quad.
    const float corners[kOverlayVertexCount][4] = {
        {left, top, 0.0f, 0.0f}, {right, top, 1.0f, 0.0f},    {right, bottom, 1.0f, 1.0f},
        {left, top, 0.0f, 0.0f}, {right, bottom, 1.0f, 1.0f}, {left, bottom, 0.0f, 1.0f},
    };
    OverlayVertex vertices[kOverlayVertexCount];
    for (uint32_t i = 0; i < kOverlayVertexCount; ++i) {
        vertices[i].x = corners[i][0];
        vertices[i].y = corners[i][1];
        vertices[i].z = 0.0f;
        // A reciprocal w of 1 marks positions that are already on the screen, so the camera's
        // matrices do not move the quad.
        vertices[i].rhw = 1.0f;
        vertices[i].colour = kHelpOverlayColour;
        vertices[i].u = corners[i][2];
        vertices[i].v = corners[i][3];
    }
    std::memcpy(data, vertices, sizeof(vertices));
    return (*buffer)->Unlock();
}

// Draws the two triangles without culling, so their winding does not matter. Afterwards the
// texture and vertex format are unset and the usual counter-clockwise culling returns, which
// leaves the scene's drawing unaffected.
void SaverApp::DrawOverlayQuad(Device* device, VertexBuffer* buffer, Texture* texture) {
    device->SetRenderState(RsCullMode, CullNone);
    device->SetTexture(0, texture);
    device->SetStreamSource(0, buffer, 0, sizeof(OverlayVertex));
    device->SetFVF(kOverlayFvf);
    device->DrawPrimitive(PtTriangleList, 0, 2);
    device->SetTexture(0, nullptr);
    device->SetFVF(0);
    device->SetRenderState(RsCullMode, CullCcw);
}

void SaverApp::InitMaterial(Material& material, float r, float g, float b, float a) {
    // Starting from an empty material clears the specular and emissive parts, so only diffuse and
    // ambient have a colour.
    material = Material();
    material.diffuse = {r, g, b, a};
    material.ambient = {r, g, b, a};
}

// Uses the same three numbers as position and, scaled to unit length, as direction: (1, 1, 1)
// gives about 0.577 on each axis. A zero vector has no direction, so the default one is kept and
// no division by zero occurs.
void SaverApp::InitLight(Light& light, LightType type, float x, float y, float z) {
    light = Light();
    light.type = type;
    light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.position = {x, y, z};
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0f) {
        light.direction = {x / length, y / length, z / length};
    }
    light.range = 1000.0f;
}

// Closes the saver after enough real mouse movement. Mouse messages can arrive without the cursor
// having moved, so the position is compared with lastCursor first. The caller updates lastCursor,
// not this method.
void SaverApp::CountMouseMoveForClose() {
    Point cursor;
    GetCursorPos(cursor);
    if (cursor.x == lastCursor.x && cursor.y == lastCursor.y) {
        return;
    }
    // The comparison is case-sensitive: "/s" gives the mode string "s" and can close this way,
    // whereas "/S" gives "S" and cannot.
    if (g_modeString == "s" && g_userSettings.HasFlags(UserSettings::kMouseMoveCloses, 0)) {
        ++mouseMoveCount;
        // Ten counted moves are tolerated and the eleventh posts the close message. The count is
        // not reset between moves, so slow movements add up as well.
        if (mouseMoveCount > kMouseMovesBeforeClose) {
            PostMessage(mainWindow, kWmClose, 0, 0);
        }
    }
}

// Opens or closes the settings panel and keeps cursor and tool bar in step with it. Closing
// returns to the cursor of the current camera mode; with the free camera off, the tool bar is also
// toggled at its remembered position.
void SaverApp::ToggleSettingsPanel() {
    if (g_settingsPanelOpen) {
        g_settingsPanelOpen = false;
        g_settingsWindow.OnBottomButton(kClosePanelButton);
        g_settingsWindow.SetCursorShape(g_world.freeCameraMode ? kCursorFreeCamera : kCursorGui,
                                        false);
        g_settingsWindow.RefreshCursor(1);
        if (!g_world.freeCameraMode) {
            g_settingsWindow.ToggleToolBar(g_settingsWindow.toolBarPosition.x,
                                           g_settingsWindow.toolBarPosition.y);
        }
        g_settingsWindow.ShowToolBar(0);
        return;
    }
    g_settingsPanelOpen = true;
    // The middle of the back buffer becomes the remembered position, for example 512, 384 at 1024
    // by 768. A right click replaces it with the clicked point.
    g_settingsWindow.toolBarPosition.x = static_cast<int32_t>(backBufferDesc.width / 2);
    g_settingsWindow.toolBarPosition.y = static_cast<int32_t>(backBufferDesc.height / 2);
    g_settingsWindow.RunToolBarItem(kOpenPanelItem);
    g_settingsWindow.SetCursorShape(kCursorGui, false);
    g_settingsWindow.RefreshCursor(1);
}

// Handles what concerns the program itself and then passes the message on. A case that breaks lets
// the world, if it is active, and then the framework see the message too; a case that returns ends
// its handling here.
LResult SaverApp::HandleMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    if (device == nullptr) {
        // Without a device only the window's end reaches the framework, so that the loop ends
        // and the user's data is saved.
        if (message == kWmDestroy) {
            return DeviceApp::HandleMessage(hwnd, message, wParam, lParam);
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case kWmEraseBkgnd:
        if (g_runMode == Configure) {
            g_settingsWindow.PaintWindow(nullptr);
        }
        break;
    case kWmSetCursor:
        // The system cursor is hidden and the device draws its own instead. Returning 1 tells the
        // system that the cursor is settled, so it does not put the window's default back.
        SetCursor(kNoCursor);
        device->ShowCursor(true);
        return 1;
    case kWmKeyDown:
        if (wParam == kVkEscape) {
            PostMessage(mainWindow, kWmClose, 0, 0);
        } else if (wParam == kKeyT) {
            g_showStatus = !g_showStatus;
        }
        break;
    case kWmCommand:
        switch (CommandOf(wParam)) {
        case kCmdChangeDevice:
        case kCmdConfigureInput:
            g_showHelpOverlay = false;
            return 0;
        case kCmdToggleSettings:
            ToggleSettingsPanel();
            g_showHelpOverlay = false;
            break;
        case kCmdHelp:
            g_showHelpOverlay = !g_showHelpOverlay;
            break;
        default:
            break;
        }
        break;
    case kWmSysCommand:
        // The system uses the low four bits of this value itself, so they are masked off before
        // comparing. Unless the user keeps the monitor on, the default handling may switch it off.
        if ((wParam & 0xFFF0) == kScMonitorPower &&
            g_userSettings.LacksFlags(UserSettings::kKeepMonitorOn, 0)) {
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
        break;
    case kWmMouseMove: {
        // Must run before lastCursor is updated below, or the two positions would be equal and no
        // move would be counted.
        CountMouseMoveForClose();
        if (orbitCamera->HandleMouseMessage(wParam, lParam)) {
            device->SetTransform(TsView, orbitCamera->GetViewMatrix().data());
        }
        GetCursorPos(lastCursor);
        g_settingsWindow.HandleMouse(message, wParam, lParam);
        break;
    }
    case kWmLButtonDown:
        g_settingsWindow.HandleMouse(message, wParam, lParam);
        CountMouseMoveForClose();
        g_showHelpOverlay = false;
        break;
    case kWmLButtonUp:
    case kWmLButtonDblClk:
    case kWmMouseWheel:
        g_settingsWindow.HandleMouse(message, wParam, lParam);
        CountMouseMoveForClose();
        break;
    case kWmRButtonDown:
        g_settingsWindow.HandleMouse(message, wParam, lParam);
        CountMouseMoveForClose();
        g_showHelpOverlay = false;
        // The coordinates are signed 16-bit values: 0xFFF6 means -10, not 65526, which occurs when
        // the pointer is left of or above the client area.
        g_settingsWindow.toolBarPosition.x = static_cast<int16_t>(lParam & 0xFFFF);
        g_settingsWindow.toolBarPosition.y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
        break;
    case Playlist::kGraphMessage:
        g_playlist.Player().HandleGraphEvents();
        // Kept in the settings so that the next save records the track now playing.
        g_userSettings.currentTrack = g_playlist.CurrentIndex();
        return 0;
    case Playlist::kNextTrackMessage:
        g_playlist.PlayNext();
        g_settingsWindow.OnPlaylistLoaded();
        return 0;
    default:
        break;
    }
    // While the tool bar or panel is shown, input belongs to it, so the world does not react to
    // the same clicks and keys.
    if (g_runMode != Configure && !g_settingsWindow.IsToolBarOrPanelShown()) {
        g_world.HandleMessage(hwnd, message, wParam, lParam);
    }
    return DeviceApp::HandleMessage(hwnd, message, wParam, lParam);
}

// Clearing the action states keeps a key held at the moment of pausing from still counting as
// pressed later. There is no input manager before InitOnce or after Shutdown, hence the test.
void SaverApp::Pause(bool pause) {
    if (inputManager != nullptr) {
        inputManager->ClearActionStates();
    }
    DeviceApp::Pause(pause);
}

// Brings the playlist's play state up to date before the settings are written. The font and the
// input manager are given up here, ahead of the object's destruction, so later calls must cope
// with their absence.
HResult SaverApp::Shutdown() {
    g_playlist.UpdatePlayState();
    g_userSettings.Save();
    parentWindow = kNoWindow;
    g_settingsWindow.ClearWindowRegion();
    g_playlist.SaveIfChanged();
    g_sandFileList.Clear();
    g_rockFileList.Clear();
    statusFont.reset();
    ReleaseInput();
    return kOk;
}

// The action format must be filled before Create receives it. The callback gets this object as its
// context, so the manager must be released before the object goes away.
void SaverApp::SetUpInput(Hwnd window) {
    FillActionFormat(actionFormat);
    inputManager = std::make_unique<InputManager>();
    inputManager->Create(window, nullptr, actionFormat, ConfigureInputDevice, this);
}

void SaverApp::ReleaseInput() {
    // A repeated call finds no manager and does nothing.
    if (inputManager != nullptr) {
        inputManager->Release();
        inputManager.reset();
    }
}
