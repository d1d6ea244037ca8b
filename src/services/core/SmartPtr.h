#pragma once

// Loki's single-count smart pointer, the handle of behaviours, effect resources, some textures
// and .x data objects: SmartPtr<T> with Loki's defaults (one external count from the
// small-object allocator, no implicit conversion to a raw pointer; GetImpl(p) gives it).
#include <loki/SmartPtr.h>

using Loki::SmartPtr;
