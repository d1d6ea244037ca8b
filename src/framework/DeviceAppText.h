#pragma once

#include <cstdint>
#include <string>

// Room of the framework's statistics texts: 90 characters with the terminator, so at most 89
// are shown.
constexpr size_t kStatsTextRoom = 90;

// The device statistics line: "HAL", "REF" or "SW" by device type (1, 2, 3), the vertex
// processing (0 software, 1 mixed, 2 hardware, 3 pure hardware; "simulated" on a device that is
// not hardware), and for a hardware device ": " and the adapter's description, cut to the room.
std::string DeviceStatsText(int deviceType, int vertexProcessing, const std::string& description);

// The multisample part of the frame statistics: type 1 " (Nonmaskable Multisample)", types 2 to
// 16 " (Nx Multisample)", else empty.
std::string MultisampleSuffix(int multisampleType);

// The frame statistics line "%.02f fps (%dx%d), %s%s%s", cut to the room. The format part is the
// display format's name when it equals the back buffer's, else "backbuf %s, adapter %s"; the
// depth part is " (%s)" with the depth format's name, or empty when no depth buffer is used.
// Format names come without their "D3DFMT_" prefix.
std::string FrameStatsText(float framesPerSecond, uint32_t width, uint32_t height,
                           const std::string& backBufferFormat, const std::string& displayFormat,
                           const std::string* depthFormat, int multisampleType);
