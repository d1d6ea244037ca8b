/*
 * Builds the two statistics lines, one for the device and one for the frame, from plain numbers
 * and format names. Each line is put together in full and then passed through CutToRoom, so the
 * length limit is applied in one place and what stands last is lost first.
 */
#include "framework/DeviceAppText.h"

#include <cstdio>

namespace {

constexpr int kDeviceHardware = 1;

struct ProcessingRow {
    const char* hardware;
    const char* simulated;
};

// By vertex-processing type 0 to 3.
const ProcessingRow kProcessingNames[] = {
    {" (sw vp)", " (sw vp)"},
    {" (mixed vp)", " (simulated mixed vp)"},
    {" (hw vp)", " (simulated hw vp)"},
    {" (pure hw vp)", " (simulated pure hw vp)"},
};

const char* const kDeviceTypeNames[] = {"", "HAL", "REF", "SW"};

// Keeps one character of the room for a terminator: a text of 95 characters is cut to 89, one of
// 89 stays whole.
std::string CutToRoom(std::string text) {
    if (text.size() > kStatsTextRoom - 1) {
        text.resize(kStatsTextRoom - 1);
    }
    return text;
}

} // namespace

std::string DeviceStatsText(int deviceType, int vertexProcessing, const std::string& description) {
    // The range check guards the table index; a type outside 1 to 3 gives an empty name.
    std::string text = deviceType >= 1 && deviceType <= 3 ? kDeviceTypeNames[deviceType] : "";
    if (vertexProcessing >= 0 && vertexProcessing <= 3) {
        const ProcessingRow& row = kProcessingNames[vertexProcessing];
        text += deviceType == kDeviceHardware ? row.hardware : row.simulated;
    }
    // The description comes last so that a long one is what gets cut: after "HAL (pure hw vp): ",
    // 18 characters, 71 remain for it.
    if (deviceType == kDeviceHardware) {
        text += ": ";
        text += description;
    }
    return CutToRoom(text);
}

std::string MultisampleSuffix(int multisampleType) {
    if (multisampleType == 1) {
        return " (Nonmaskable Multisample)";
    }
    if (multisampleType >= 2 && multisampleType <= 16) {
        return " (" + std::to_string(multisampleType) + "x Multisample)";
    }
    return "";
}

std::string FrameStatsText(float framesPerSecond, uint32_t width, uint32_t height,
                           const std::string& backBufferFormat, const std::string& displayFormat,
                           const std::string* depthFormat, int multisampleType) {
    const std::string format = backBufferFormat == displayFormat
                                   ? displayFormat
                                   : "backbuf " + backBufferFormat + ", adapter " + displayFormat;
    const std::string depth = depthFormat != nullptr ? " (" + *depthFormat + ")" : "";
    // snprintf cuts at 63 characters and terminates. 60 frames at 640 by 480 give "60.00 fps
    // (640x480), ".
    char head[64] = {};
    std::snprintf(head, sizeof(head), "%.02f fps (%ux%u), ", framesPerSecond, width, height);
    return CutToRoom(head + format + depth + MultisampleSuffix(multisampleType));
}
