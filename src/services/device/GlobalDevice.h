#pragma once

#include "platform/gfx/Device.h"

// The drawing device while it exists, published by the application at device creation and
// cleared when its objects are destroyed; null otherwise. Not owned.
extern platform::gfx::Device* g_device;
