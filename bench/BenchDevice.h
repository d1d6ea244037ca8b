#pragma once

// What the device benchmarks share: the installation they run from and the windowed device
// they draw on, made as the application makes it.

#include "platform/gfx/Direct3D.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#ifndef PELAGON_PROGRAM_FOLDER_DEFAULT
#define PELAGON_PROGRAM_FOLDER_DEFAULT ""
#endif

namespace bench_device {

// The program folder: PELAGON_PROGRAM_FOLDER, else the installation of this build.
inline std::string ProgramFolder() {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    return folder != nullptr ? folder : PELAGON_PROGRAM_FOLDER_DEFAULT;
}

// Creates a windowed width x height device on d3d with an A8R8G8B8 back buffer, a D24S8 depth
// buffer and immediate presentation, into *device; window is the device window (null: the
// device's own hidden window). False when the device could not be made.
inline bool CreateWindowedDevice(platform::gfx::Direct3D* d3d, uint32_t width, uint32_t height,
                                 platform::gfx::Device** device,
                                 platform::gfx::WindowHandle window = nullptr) {
    using namespace platform::gfx;
    PresentParameters pp;
    pp.windowed = true;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = FmtA8R8G8B8;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = FmtD24S8;
    pp.presentationInterval = PresentIntervalImmediate;
    pp.deviceWindow = window;
    return !platform::Failed(
        d3d->CreateDevice(0, DevTypeHal, window, CreateHardwareVertexProcessing, &pp, device));
}

} // namespace bench_device
