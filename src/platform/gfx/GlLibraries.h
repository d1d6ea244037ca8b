#pragma once

namespace platform::gfx {

// Keeps every shared library loaded so far resident for the life of the process. Call it once
// a GL context exists: the GL driver (Mesa's DRI driver and what it pulls in) is loaded with the
// first context, and closing the X display that SDL opened unloads it again, which makes the
// next device load it afresh and leaves what the driver's one-time setup allocated without the
// library that owns it. Safe to call any number of times, from the thread that draws.
void KeepLoadedLibrariesResident();

} // namespace platform::gfx
