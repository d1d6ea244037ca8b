#pragma once

#include "framework/BitmapFont.h"
#include "framework/DeviceApp.h"
#include "framework/InputManager.h"
#include "platform/base/Geometry.h"
#include "scene/FishTank.h"

#include <cstdint>
#include <memory>

class OrbitCamera;

// Commands the application consumes without acting: the framework's display and input dialogs.
constexpr uint16_t kCmdConfigureInput = 40011;

// Colour the frame is cleared to before the world draws (0x00RRGGBB).
constexpr uint32_t kSaverClearColour = 0x005555FFu;
// Colour of the help overlay quad's vertices: white at 0xDD alpha.
constexpr uint32_t kHelpOverlayColour = 0xDDFFFFFFu;

// One vertex of the help overlay quad: pre-transformed position with reciprocal w, diffuse
// colour and one texture coordinate (format 0x144, 28 bytes).
struct OverlayVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t colour = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(OverlayVertex) == 28, "overlay vertices are 28 bytes");
constexpr uint32_t kOverlayFvf = 0x144;
constexpr uint32_t kOverlayVertexCount = 6;

// The screensaver application: fills in the framework's lifecycle with the status font, the
// help overlay, the render states, its camera and light, the per-frame update and render of
// the World (in every run mode but configuration), the saver's keys and mouse rules, the music
// messages, and the shutdown that saves the user's settings and playlist.
class SaverApp : public DeviceApp {
public:
    SaverApp();
    ~SaverApp() override;

    void SetWindowStyleForMode() override;
    HResult CheckDevice(const platform::gfx::Caps& caps, uint32_t behaviourFlags,
                        platform::gfx::Format backBufferFormat) override;
    HResult InitOnce() override;
    HResult CreateDeviceObjects() override;
    HResult ResetDeviceObjects() override;
    HResult UpdateFrame() override;
    HResult RenderFrame() override;
    HResult LoseDeviceObjects() override;
    HResult DestroyDeviceObjects() override;
    HResult Shutdown() override;
    platform::LResult HandleMessage(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                                    platform::LParam lParam) override;
    void Pause(bool pause) override;

    // Counts a real mouse move (the cursor left the position seen last); in the saver started
    // with "/s" and with the user's flag 0x40, the eleventh move posts WM_CLOSE.
    void CountMouseMoveForClose();
    int MouseMoveCount() const { return mouseMoveCount; }

    // Creates the buffer when there is none (managed pool, no usage), then fills the two
    // triangles of the rectangle. Failures of the creation or the lock are returned.
    static HResult FillOverlayQuad(platform::gfx::Device* device,
                                   platform::gfx::VertexBuffer** buffer, float left, float top,
                                   float width, float height);
    static void DrawOverlayQuad(platform::gfx::Device* device, platform::gfx::VertexBuffer* buffer,
                                platform::gfx::Texture* texture);
    static void InitMaterial(platform::gfx::Material& material, float r, float g, float b, float a);
    static void InitLight(platform::gfx::Light& light, platform::gfx::LightType type, float x,
                          float y, float z);

    // The first status line: the mode string and the device's shader versions.
    std::string ModeStatusText() const;

    bool IsLoading() const { return loading; }
    platform::gfx::VertexBuffer* OverlayBuffer() const { return overlayBuffer; }
    platform::gfx::Texture* HelpTexture() const { return helpTexture; }
    OrbitCamera& Camera() { return *orbitCamera; }

private:
    void SetUpInput(platform::Hwnd window);
    void ReleaseInput();
    void DrawStatus();
    // Space: opens or closes the settings panel.
    void ToggleSettingsPanel();
    // A display mode applied on the options page: a failure goes back to the mode before.
    void ApplyRequestedDisplayMode();

    FishTank fishTank;
    std::unique_ptr<BitmapFont> statusFont;
    bool loading = true;
    std::unique_ptr<InputManager> inputManager;
    ActionFormat actionFormat;
    std::unique_ptr<OrbitCamera> orbitCamera;
    platform::Point lastCursor;
    int mouseMoveCount = 0;
    float lastLightUpdate = 0.0f;
    platform::gfx::Texture* helpTexture = nullptr;
    platform::gfx::VertexBuffer* overlayBuffer = nullptr;
    // Set by a failed display-mode change: the frame is not drawn.
    bool skipRender = false;

    uint32_t pixelShaderMajor = 0;
    uint32_t pixelShaderMinor = 0;
    uint32_t vertexShaderMajor = 0;
    uint32_t vertexShaderMinor = 0;
};
