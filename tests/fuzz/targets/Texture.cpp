// Texture files: textures made from image bytes on the null device, at their own size and
// fitted to a small one with a colour key, and an image loaded into a surface.

#include "fuzz/FuzzTarget.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/Device.h"
#include "platform/xfile/TextureFile.h"

namespace gfx = platform::gfx;
namespace xf = platform::xfile;

namespace {

// The null device, made once and kept for the process.
gfx::Device* NullDevice() {
    static gfx::Device* device = [] {
        gfx::Direct3D* d3d = gfx::Direct3DCreate(gfx::Backend::Null);
        gfx::PresentParameters pp;
        pp.windowed = true;
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 64;
        gfx::Device* made = nullptr;
        d3d->CreateDevice(0, gfx::DevTypeHal, nullptr, gfx::CreateHardwareVertexProcessing, &pp,
                          &made);
        fuzz::Require(made != nullptr, "the null device is made");
        return made;
    }();
    return device;
}

void Release(gfx::Texture*& texture) {
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::Device* device = NullDevice();
    gfx::Texture* texture = nullptr;
    xf::CreateTextureFromFileInMemory(device, data, size, &texture);
    Release(texture);

    xf::TextureFileOptions fitted;
    fitted.width = 16;
    fitted.height = 8;
    fitted.format = gfx::FmtA8R8G8B8;
    fitted.colorKey = 0xFF000000u;
    fitted.filter = xf::kFilterPoint;
    xf::ImageInfo info;
    xf::CreateTextureFromFileInMemoryEx(device, data, size, fitted, &info, &texture);
    Release(texture);

    gfx::Surface* surface = nullptr;
    device->CreateOffscreenPlainSurface(32, 32, gfx::FmtA8R8G8B8, gfx::PoolScratch, &surface);
    fuzz::Require(surface != nullptr, "a scratch surface is made");
    xf::LoadSurfaceFromFileInMemory(surface, nullptr, data, size, nullptr, xf::kFilterLinear, 0,
                                    &info);
    surface->Release();
    return 0;
}
