#pragma once

// What the creature drawing benchmarks share: the device they draw on with the installation's
// effects, the camera that frames a grid of creatures, and the share of the picture a frame drew.

#include "BenchDevice.h"
#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "services/device/EffectCache.h"
#include "services/device/EffectManager.h"
#include "services/device/ShaderSettings.h"
#include "services/math/Matrix4.h"

#include <cstdint>

namespace creature_frame {

// The OpenGL device in a hidden width x height window, run from the installation with its
// effects brought up as the application brings them up.
struct InstalledDevice {
    platform::gfx::Direct3D* d3d = nullptr;
    platform::gfx::Device* device = nullptr;
    platform::fx::EffectPool* pool = nullptr;

    // False, with *error saying why, when the installation or the device is missing.
    bool Open(uint32_t width, uint32_t height, const char** error) {
        namespace files = platform::files;
        if (!files::SetCurrentDirectory(files::ToWindowsPath(bench_device::ProgramFolder()))) {
            *error = "the installation's folder is missing";
            return false;
        }
        d3d = platform::gfx::Direct3DCreate(platform::gfx::Backend::OpenGl);
        if (d3d == nullptr || !bench_device::CreateWindowedDevice(d3d, width, height, &device)) {
            *error = "no OpenGL device on the display (run under xvfb-run -a)";
            return false;
        }
        ShaderSettings::Instance().folder = ".\\Shader\\";
        pool = platform::fx::CreateEffectPool();
        EffectCache::Instance().SetPool(pool);
        EffectManager::Instance().OnCreateDevice(device);
        return true;
    }

    void Release() {
        if (device != nullptr) {
            EffectManager::Instance().OnDestroyDevice();
            EffectCache::Instance().OnDestroyDevice();
            device->Release();
            device = nullptr;
        }
        if (pool != nullptr) {
            pool->Release();
            pool = nullptr;
        }
        if (d3d != nullptr) {
            d3d->Release();
            d3d = nullptr;
        }
    }
};

// The camera 3.5 creature lengths back on -z looking at the grid's centre, with a 60-degree
// view of a width x height picture, set on the device and as the shared effect's g_mViewProj.
inline void SetCamera(platform::gfx::Device* device, float length, uint32_t width,
                      uint32_t height) {
    namespace gfx = platform::gfx;
    Matrix4 view;
    view._43 = 3.5f * length;
    Matrix4 projection = Matrix4::Zero();
    const float yScale = 1.7320508f;
    const float nearPlane = 0.1f * length;
    const float farPlane = 20.0f * length;
    const float depth = farPlane / (farPlane - nearPlane);
    projection(0, 0) = yScale * static_cast<float>(height) / static_cast<float>(width);
    projection(1, 1) = yScale;
    projection(2, 2) = depth;
    projection(2, 3) = 1.0f;
    projection(3, 2) = -nearPlane * depth;
    const Matrix4 viewProj = view * projection;
    EffectHandle global("GlobalParameter.fx");
    if (platform::fx::Effect* shared = global.GetEffect()) {
        shared->SetMatrix("g_mViewProj", viewProj.m);
    }
    device->SetTransform(gfx::TsView, view.m);
    device->SetTransform(gfx::TsProjection, projection.m);
}

// The share of render target 0's pixels (width x height, A8R8G8B8) that differ from the clear
// colour; 0 when it cannot be read back.
inline double CoveredShare(platform::gfx::Device* device, uint32_t width, uint32_t height,
                           uint32_t clearColor) {
    namespace gfx = platform::gfx;
    double covered = 0.0;
    gfx::Surface* back = nullptr;
    gfx::Surface* copy = nullptr;
    gfx::LockedRect locked{};
    if (platform::Succeeded(device->GetRenderTarget(0, &back)) &&
        platform::Succeeded(device->CreateOffscreenPlainSurface(width, height, gfx::FmtA8R8G8B8,
                                                                gfx::PoolSystemMem, &copy)) &&
        platform::Succeeded(device->GetRenderTargetData(back, copy)) &&
        platform::Succeeded(copy->LockRect(&locked, nullptr, gfx::LockReadOnly))) {
        size_t changed = 0;
        for (uint32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch);
            for (uint32_t x = 0; x < width; ++x) {
                changed += (row[x] | 0xFF000000u) != clearColor;
            }
        }
        copy->UnlockRect();
        covered = static_cast<double>(changed) / (static_cast<double>(width) * height);
    }
    if (copy != nullptr) {
        copy->Release();
    }
    if (back != nullptr) {
        back->Release();
    }
    return covered;
}

} // namespace creature_frame
