/*
 * Translates device setting values into the names of their constants for display. Multisample,
 * device and vertex-processing types index a table after a range check, while present intervals
 * are searched for. Each function returns a constant string, with an "Unknown" text for a value
 * outside its table.
 */
#include "framework/DeviceNames.h"

using namespace platform::gfx;

namespace {

// The position is the type: 0 is none, 1 nonmaskable, and from 2 on the sample count itself.
const char* const kMultisampleNames[] = {
    "D3DMULTISAMPLE_NONE",       "D3DMULTISAMPLE_NONMASKABLE", "D3DMULTISAMPLE_2_SAMPLES",
    "D3DMULTISAMPLE_3_SAMPLES",  "D3DMULTISAMPLE_4_SAMPLES",   "D3DMULTISAMPLE_5_SAMPLES",
    "D3DMULTISAMPLE_6_SAMPLES",  "D3DMULTISAMPLE_7_SAMPLES",   "D3DMULTISAMPLE_8_SAMPLES",
    "D3DMULTISAMPLE_9_SAMPLES",  "D3DMULTISAMPLE_10_SAMPLES",  "D3DMULTISAMPLE_11_SAMPLES",
    "D3DMULTISAMPLE_12_SAMPLES", "D3DMULTISAMPLE_13_SAMPLES",  "D3DMULTISAMPLE_14_SAMPLES",
    "D3DMULTISAMPLE_15_SAMPLES", "D3DMULTISAMPLE_16_SAMPLES",
};

const char* const kDeviceTypeNames[] = {"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF", "D3DDEVTYPE_SW"};

const char* const kVertexProcessingNames[] = {"SOFTWARE_VP", "MIXED_VP", "HARDWARE_VP",
                                              "PURE_HARDWARE_VP"};

struct IntervalName {
    uint32_t interval;
    const char* name;
};

const IntervalName kIntervalNames[] = {
    {PresentIntervalImmediate, "D3DPRESENT_INTERVAL_IMMEDIATE"},
    {PresentIntervalDefault, "D3DPRESENT_INTERVAL_DEFAULT"},
    {PresentIntervalOne, "D3DPRESENT_INTERVAL_ONE"},
    {PresentIntervalTwo, "D3DPRESENT_INTERVAL_TWO"},
    {PresentIntervalThree, "D3DPRESENT_INTERVAL_THREE"},
    {PresentIntervalFour, "D3DPRESENT_INTERVAL_FOUR"},
};

} // namespace

// The type is unsigned, so the upper bound alone protects the index.
const char* MultisampleTypeName(uint32_t type) {
    return type < 17 ? kMultisampleNames[type] : "Unknown Multisample Type";
}

// The device types start at DevTypeHal, which is subtracted to reach index 0. The table must
// follow the numeric order HAL, REF, SW.
const char* DeviceTypeName(DeviceType type) {
    return type >= DevTypeHal && type <= DevTypeSw ? kDeviceTypeNames[type - DevTypeHal]
                                                   : "Unknown devType";
}

const char* VertexProcessingTypeName(int type) {
    return type >= 0 && type < 4 ? kVertexProcessingNames[type] : "Unknown VertexProcessingType";
}

// Interval values are flags spread over the bits of a word and not consecutive numbers, so they
// cannot serve as an index.
const char* PresentIntervalName(uint32_t interval) {
    for (const IntervalName& entry : kIntervalNames) {
        if (entry.interval == interval) {
            return entry.name;
        }
    }
    return "Unknown PresentInterval";
}
