#pragma once

#include "framework/DeviceApp.h"
#include "platform/gfx/Direct3D.h"
#include "platform/base/Clock.h"
#include "support/BackBuffer.h"

#include <string>
#include <vector>

// A small application on the device framework: records which lifecycle slots ran, in order,
// can make a slot fail, and clears the frame to a known colour.
class TestApp : public DeviceApp {
public:
    explicit TestApp(platform::gfx::Backend backend = platform::gfx::Backend::Null) {
        gfxBackend = backend;
        title = "Pelagon Test";
        windowStyle = 0x90000000u; // popup, visible
    }

    std::vector<std::string> slots;
    HResult failCreateObjects = platform::kOk;
    HResult failResetObjects = platform::kOk;
    // A device reference kept from CreateDeviceObjects until shutdown (a leak when set).
    bool leakDeviceReference = false;
    platform::gfx::Device* leakedDevice = nullptr;
    uint32_t clearColour = 0xFF2040A0u;
    int renders = 0;

    void SetWindowStyleForMode() override {
        slots.push_back("SetWindowStyleForMode");
        DeviceApp::SetWindowStyleForMode();
    }
    HResult InitOnce() override { return Record("InitOnce"); }
    HResult CreateDeviceObjects() override {
        if (leakDeviceReference && device != nullptr) {
            device->AddRef();
            leakedDevice = device;
        }
        Record("CreateDeviceObjects");
        return failCreateObjects;
    }
    HResult ResetDeviceObjects() override {
        Record("ResetDeviceObjects");
        return failResetObjects;
    }
    HResult UpdateFrame() override { return Record("UpdateFrame"); }
    HResult RenderFrame() override {
        Record("RenderFrame");
        ++renders;
        device->Clear(0, nullptr, platform::gfx::ClearTarget, clearColour, 1.0f, 0);
        return platform::kOk;
    }
    HResult LoseDeviceObjects() override { return Record("LoseDeviceObjects"); }
    HResult DestroyDeviceObjects() override { return Record("DestroyDeviceObjects"); }
    HResult Shutdown() override { return Record("Shutdown"); }

    // Access for tests.
    void SetStartFullscreen(bool value) { startFullscreen = value; }
    void SetClientRect(const platform::Rect& rect) { clientRect = rect; }
    void SetParentWindow(platform::Hwnd parent) { parentWindow = parent; }
    void SetStyle(uint32_t style) { windowStyle = style; }
    bool Windowed() const { return windowed; }
    bool StartFullscreen() const { return startFullscreen; }
    uint32_t Style() const { return windowStyle; }
    platform::Hwnd ParentWindow() const { return parentWindow; }
    const platform::Rect& ClientRect() const { return clientRect; }
    float Time() const { return time; }
    float ElapsedTime() const { return elapsedTime; }
    DeviceEnumeration& Enumeration() { return enumeration; }

private:
    HResult Record(const char* slot) {
        slots.push_back(slot);
        return platform::kOk;
    }
};

// A manual clock that moves by a step at every counter read, so a frame loop always sees time
// pass, and that counts the sleeps it was asked for.
class SteppingTimeSource : public platform::ManualTimeSource {
public:
    double step = 0.001;
    std::vector<uint32_t> sleeps;

    bool QueryCounter(int64_t& count) override {
        Advance(step);
        return ManualTimeSource::QueryCounter(count);
    }
    void Sleep(uint32_t milliseconds) override {
        sleeps.push_back(milliseconds);
        ManualTimeSource::Sleep(milliseconds);
    }
};

// The back buffer as 0xFFRRGGBB pixels (the shared reader of the test support).
using testing_support::ReadBackBuffer;

inline bool OpenGlAvailable() {
    platform::gfx::Direct3D* direct3d =
        platform::gfx::Direct3DCreate(platform::gfx::Backend::OpenGl);
    if (direct3d == nullptr) {
        return false;
    }
    direct3d->Release();
    return true;
}
