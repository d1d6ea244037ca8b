#include "platform/gfx/Direct3D.h"

#include <gtest/gtest.h>

#include <link.h>

#include <set>
#include <string>

namespace {

using namespace platform::gfx;

std::set<std::string> LoadedLibraries() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0') {
                static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
            }
            return 0;
        },
        &names);
    return names;
}

// The first OpenGL Direct3D object loads the GL driver to describe the adapter. Releasing it
// before any device is made closes the display SDL opened; the driver and what it pulled in
// must stay loaded all the same, so that what their one-time setup allocated keeps its owner
// and the next device finds the driver already there.
TEST(GlLibrariesTest, ReleasingTheFirstDirect3DKeepsTheDriverLoaded) {
    Direct3D* direct3d = Direct3DCreate(Backend::OpenGl);
    if (direct3d == nullptr) {
        GTEST_SKIP() << "no display for OpenGL";
    }
    const std::set<std::string> whileOpen = LoadedLibraries();
    direct3d->Release();
    const std::set<std::string> afterRelease = LoadedLibraries();
    for (const std::string& name : whileOpen) {
        EXPECT_EQ(afterRelease.count(name), 1u) << name << " was unloaded";
    }
}

} // namespace
