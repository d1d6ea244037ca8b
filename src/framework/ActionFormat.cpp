/*
 * Copies a constant table of input actions, with identifier, genre and axis range, into the
 * caller's record.
 */
#include "framework/ActionFormat.h"

#include <cstring>

namespace {

// The first field is not the row number: the seventh row carries 8 and the eighth 7.
const InputAction kActions[ActionFormat::kActionCount] = {
    {1, 0x24008201u, 0, "Rotate left/right"},
    {2, 0x24010202u, 0, "Rotate up/down"},
    {3, 0x810004CBu, 0, "Rotate left"},
    {4, 0x810004CDu, 0, "Rotate right"},
    {5, 0x810004C8u, 0, "Rotate up"},
    {6, 0x810004D0u, 0, "Rotate down"},
    {8, 0x8100043Cu, kActionFixedByApp, "Configure Display"},
    {7, 0x8100043Du, kActionFixedByApp, "Configure Input"},
};

// {D094E4C8-4B08-463C-A768-58260D1C467F} in its in-memory byte order.
const uint8_t kActionMapGuid[16] = {0xC8, 0xE4, 0x94, 0xD0, 0x08, 0x4B, 0x3C, 0x46,
                                    0xA7, 0x68, 0x58, 0x26, 0x0D, 0x1C, 0x46, 0x7F};

} // namespace

void FillActionFormat(ActionFormat& format) {
    format = ActionFormat();
    format.actionCount = ActionFormat::kActionCount;
    // Eight actions of 4 bytes each give 32.
    format.dataSize = format.actionCount * 4;
    for (int i = 0; i < ActionFormat::kActionCount; ++i) {
        format.actions[i] = kActions[i];
    }
    std::memcpy(format.guid, kActionMapGuid, sizeof(format.guid));
    format.genre = kGenreBrowser;
    format.bufferSize = 16;
    format.axisMin = -100;
    format.axisMax = 100;
    // At most 259 characters are copied, so the last byte keeps the 0 from the reset above and the
    // name stays terminated.
    std::strncpy(format.name, "Skinmeshtest Game", sizeof(format.name) - 1);
}
