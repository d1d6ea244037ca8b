/*
 * Defines the shared device pointer, which starts out null.
 */
#include "services/device/GlobalDevice.h"

platform::gfx::Device* g_device = nullptr;
