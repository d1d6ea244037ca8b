#include "platform/gfx/GlLibraries.h"

#include <dlfcn.h>
#include <link.h>

namespace platform::gfx {

void KeepLoadedLibrariesResident() {
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0') {
                // Already loaded, so this only marks the library as never to be unloaded.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

} // namespace platform::gfx
