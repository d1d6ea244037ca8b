/*
 * Runs the logic of a settings dialog as a chain of dependent combo boxes. Fill loads a box and
 * picks an entry, then calls OnChanged, which stores the choice in the settings and fills the next
 * box, down to the present interval. The order is adapter, device, windowed or full-screen,
 * adapter format, resolution, refresh rate, back buffer, depth/stencil, multisample type and
 * quality, vertex processing, present interval. A change made through Select or SetWindowed
 * therefore refreshes everything after it before the call returns, while the boxes before it keep
 * their state.
 */
#include "framework/DeviceSettingsDialog.h"

#include "framework/DeviceNames.h"

#include <algorithm>
#include <cstdio>

using namespace platform::gfx;

namespace {

// The position of an id is its slot in boxes_, so the length here must agree with the loop in
// BoxIndex.
const DeviceSettingsDialog::ControlId kBoxIds[12] = {
    DeviceSettingsDialog::kAdapter,
    DeviceSettingsDialog::kDevice,
    DeviceSettingsDialog::kAdapterFormat,
    DeviceSettingsDialog::kResolution,
    DeviceSettingsDialog::kRefreshRate,
    DeviceSettingsDialog::kBackBufferFormat,
    DeviceSettingsDialog::kDepthStencil,
    DeviceSettingsDialog::kMultisampleType,
    DeviceSettingsDialog::kMultisampleQuality,
    DeviceSettingsDialog::kVertexProcessing,
    DeviceSettingsDialog::kPresentInterval,
    DeviceSettingsDialog::kWindowed,
};

// An id that is not in the table, such as kFullscreen, gets slot 11 and so shares the box of
// kWindowed.
int BoxIndex(DeviceSettingsDialog::ControlId id) {
    for (int i = 0; i < 12; ++i) {
        if (kBoxIds[i] == id) {
            return i;
        }
    }
    return 11;
}

// Packs a size into one box value, with the width in the upper half; the kResolution case takes it
// apart again. The width is widened first, because shifting a 32-bit value by 32 is undefined. 640
// by 480 becomes 640 * 2^32 + 480.
uint64_t SizeValue(uint32_t width, uint32_t height) {
    return (uint64_t{width} << 32) | height;
}

// A format with one conversion ignores b. Output beyond 63 characters is cut.
std::string Text(const char* format, uint32_t a, uint32_t b = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return buffer;
}

// A rate of 0 stands for the adapter's default and is not shown as a number.
std::string RateText(uint32_t rate) {
    return rate == 0 ? "Default Rate" : Text("%d Hz", rate);
}

// Keeps both lists parallel and in order of first appearance. Several combos or modes may share a
// value: 640 by 480 at 60 Hz and at 75 Hz makes a single resolution entry.
template <class T>
void AddOnce(std::vector<std::string>& texts, std::vector<uint64_t>& values, uint64_t value,
             const T& text) {
    if (std::find(values.begin(), values.end(), value) == values.end()) {
        values.push_back(value);
        texts.push_back(text);
    }
}

} // namespace

// Loads the adapter box, and through the chain started by the last line all the other boxes as
// well. That Fill has to come last, since it already reads the settings and the enumeration.
DeviceSettingsDialog::DeviceSettingsDialog(const DeviceEnumeration& enumeration,
                                           const DeviceSettings& settings)
    : enumeration_(enumeration), settings_(settings) {
    std::vector<std::string> texts;
    std::vector<uint64_t> values;
    uint64_t current = 0;
    for (size_t i = 0; i < enumeration_.adapters.size(); ++i) {
        texts.push_back(enumeration_.adapters[i].identifier.description);
        values.push_back(i);
        // Compared by address, so the settings must point into this same enumeration. Without a
        // match the first adapter is preselected.
        if (&enumeration_.adapters[i] == Set().adapterInfo) {
            current = i;
        }
    }
    Fill(kAdapter, texts, values, current, true);
}

DeviceSettingsDialog::ComboBox& DeviceSettingsDialog::Box(ControlId id) {
    return boxes_[BoxIndex(id)];
}

const DeviceSettingsDialog::ComboBox& DeviceSettingsDialog::Combo(ControlId id) const {
    return boxes_[BoxIndex(id)];
}

// Reads the box and not the settings, so it is already right while the kAdapter case is still
// storing the choice. Null means that there are no adapters to choose from.
const AdapterInfo* DeviceSettingsDialog::Adapter() const {
    const ComboBox& box = Combo(kAdapter);
    return box.selected >= 0 ? &enumeration_.adapters[box.Value()] : nullptr;
}

// The box value is an index into the devices of the current adapter. It fits only because the
// kAdapter case refills this box before anything asks for the device.
const DeviceInfo* DeviceSettingsDialog::Device() const {
    const AdapterInfo* adapter = Adapter();
    const ComboBox& box = Combo(kDevice);
    return adapter && box.selected >= 0 ? &adapter->devices[box.Value()] : nullptr;
}

// Finds the combo by windowed flag, adapter format and back-buffer format. It is meaningful only
// once both format boxes are filled, which is the case when the kBackBufferFormat case calls it.
const DeviceCombo* DeviceSettingsDialog::FindCombo() const {
    const DeviceInfo* device = Device();
    if (!device) {
        return nullptr;
    }
    auto adapterFormat = static_cast<Format>(Combo(kAdapterFormat).Value());
    auto backBuffer = static_cast<Format>(Combo(kBackBufferFormat).Value());
    for (const DeviceCombo& combo : device->combos) {
        if (combo.windowed == settings_.windowed && combo.adapterFormat == adapterFormat &&
            combo.backBufferFormat == backBuffer) {
            return &combo;
        }
    }
    return nullptr;
}

void DeviceSettingsDialog::Fill(ControlId id, std::vector<std::string> texts,
                                std::vector<uint64_t> values, uint64_t current, bool enabled) {
    ComboBox& box = Box(id);
    box.texts = std::move(texts);
    box.values = std::move(values);
    box.enabled = enabled;
    // Keeps the user's earlier choice if the new list still offers it, else takes the first entry,
    // or -1 for an empty list. With rates 60 and 85 an earlier 85 stays selected, while an earlier
    // 75 falls back to 60.
    auto it = std::find(box.values.begin(), box.values.end(), current);
    box.selected = box.values.empty()       ? -1
                   : it != box.values.end() ? static_cast<int>(it - box.values.begin())
                                            : 0;
    // Called even when the selection is the same as before, because the lists further down may
    // depend on a control that did change.
    OnChanged(id);
}

void DeviceSettingsDialog::Select(ControlId id, int index) {
    ComboBox& box = Box(id);
    // An index outside the list is ignored and leaves box and settings untouched.
    if (index < 0 || index >= static_cast<int>(box.values.size())) {
        return;
    }
    box.selected = index;
    OnChanged(id);
}

void DeviceSettingsDialog::SetWindowed(bool windowed) {
    // Refuses a mode for which the current device has no combo. The flags come from the kDevice
    // case, which must have run for this device.
    if ((windowed && !windowedAvailable_) || (!windowed && !fullscreenAvailable_)) {
        return;
    }
    // A copy and not a reference, taken before the flag changes which half is in use.
    DeviceSettingsSet previous = Set();
    settings_.windowed = windowed;
    // The other half starts from the same adapter and device.
    Set().adapterInfo = previous.adapterInfo;
    Set().deviceInfo = previous.deviceInfo;
    OnChanged(kWindowed);
}

// Stores the new value and refills the next control of the chain.
void DeviceSettingsDialog::OnChanged(ControlId id) {
    // Refers to the half in use on entry. The kDevice case can switch halves further down, so it
    // writes through this reference before that and not after.
    DeviceSettingsSet& set = Set();
    const ComboBox& box = Combo(id);
    std::vector<std::string> texts;
    std::vector<uint64_t> values;
    switch (id) {
    case kAdapter: {
        const AdapterInfo* adapter = Adapter();
        set.adapterInfo = adapter;
        uint64_t current = 0;
        for (size_t i = 0; adapter && i < adapter->devices.size(); ++i) {
            texts.push_back(DeviceTypeName(adapter->devices[i].devType));
            values.push_back(i);
            // After a change of adapter the stored device belongs to another list and no address
            // matches, so the first device is taken.
            if (&adapter->devices[i] == set.deviceInfo) {
                current = i;
            }
        }
        Fill(kDevice, texts, values, current, true);
        break;
    }
    case kDevice: {
        const DeviceInfo* device = Device();
        set.deviceInfo = device;
        // Recounted for each device; one combo of a kind is enough to make that mode available.
        windowedAvailable_ = fullscreenAvailable_ = false;
        for (size_t i = 0; device && i < device->combos.size(); ++i) {
            (device->combos[i].windowed ? windowedAvailable_ : fullscreenAvailable_) = true;
        }
        // If the device lacks the current mode but has the other, the mode is switched.
        // SetWindowed continues the chain itself, so each of the three branches reaches the
        // kWindowed case exactly once.
        if (settings_.windowed && !windowedAvailable_ && fullscreenAvailable_) {
            SetWindowed(false);
        } else if (!settings_.windowed && !fullscreenAvailable_ && windowedAvailable_) {
            SetWindowed(true);
        } else {
            OnChanged(kWindowed);
        }
        break;
    }
    case kWindowed:
    case kFullscreen: {
        const DeviceInfo* device = Device();
        if (settings_.windowed) {
            // Windowed use shows the desktop's format.
            Format desktop = settings_.windowedSet.displayMode.format;
            // A single, disabled entry: the format cannot be chosen in windowed use, but it still
            // passes through the box so that the later cases can read it there.
            Fill(kAdapterFormat, {FormatName(desktop, true)}, {desktop}, desktop, false);
        } else {
            for (size_t i = 0; device && i < device->combos.size(); ++i) {
                const DeviceCombo& combo = device->combos[i];
                if (!combo.windowed) {
                    // Many combos share an adapter format and differ in the back buffer, hence one
                    // entry per format.
                    AddOnce(texts, values, combo.adapterFormat,
                            FormatName(combo.adapterFormat, true));
                }
            }
            Fill(kAdapterFormat, texts, values, set.displayMode.format, true);
        }
        break;
    }
    case kAdapterFormat: {
        const AdapterInfo* adapter = Adapter();
        auto format = static_cast<Format>(box.Value());
        set.displayMode.format = format;
        if (settings_.windowed) {
            const DisplayMode& mode = settings_.windowedSet.displayMode;
            // The windowed size is shown as it is, again as one disabled entry.
            Fill(kResolution, {Text("%d by %d", mode.width, mode.height)},
                 {SizeValue(mode.width, mode.height)}, SizeValue(mode.width, mode.height), false);
        } else {
            // The modes are sorted by width and height, so the sizes appear in rising order
            // without sorting here.
            for (size_t i = 0; adapter && i < adapter->displayModes.size(); ++i) {
                const DisplayMode& mode = adapter->displayModes[i];
                if (mode.format == format) {
                    AddOnce(texts, values, SizeValue(mode.width, mode.height),
                            Text("%d by %d", mode.width, mode.height));
                }
            }
            Fill(kResolution, texts, values,
                 SizeValue(set.displayMode.width, set.displayMode.height), true);
        }
        break;
    }
    case kResolution: {
        const AdapterInfo* adapter = Adapter();
        // Undoes SizeValue: the upper 32 bits are the width, the lower 32 the height.
        set.displayMode.width = static_cast<uint32_t>(box.Value() >> 32);
        set.displayMode.height = static_cast<uint32_t>(box.Value() & 0xFFFFFFFFu);
        if (settings_.windowed) {
            uint32_t rate = settings_.windowedSet.displayMode.refreshRate;
            Fill(kRefreshRate, {RateText(rate)}, {rate}, rate, false);
        } else {
            for (size_t i = 0; adapter && i < adapter->displayModes.size(); ++i) {
                const DisplayMode& mode = adapter->displayModes[i];
                // Format and size were stored by the earlier steps, so only the rates of exactly
                // this mode are offered.
                if (mode.format == set.displayMode.format && mode.width == set.displayMode.width &&
                    mode.height == set.displayMode.height) {
                    AddOnce(texts, values, mode.refreshRate, RateText(mode.refreshRate));
                }
            }
            Fill(kRefreshRate, texts, values, set.displayMode.refreshRate, true);
        }
        break;
    }
    case kRefreshRate: {
        set.displayMode.refreshRate = static_cast<uint32_t>(box.Value());
        const DeviceInfo* device = Device();
        auto adapterFormat = static_cast<Format>(Combo(kAdapterFormat).Value());
        // The combo stored so far may belong to an earlier choice; only its back-buffer format is
        // used, as the preferred entry. Without one, the back buffer that equals the display
        // format is preferred.
        uint64_t current = set.deviceCombo ? set.deviceCombo->backBufferFormat : adapterFormat;
        for (size_t i = 0; device && i < device->combos.size(); ++i) {
            const DeviceCombo& combo = device->combos[i];
            if (combo.windowed == settings_.windowed && combo.adapterFormat == adapterFormat) {
                AddOnce(texts, values, combo.backBufferFormat,
                        FormatName(combo.backBufferFormat, true));
            }
        }
        Fill(kBackBufferFormat, texts, values, current, true);
        break;
    }
    case kBackBufferFormat: {
        const DeviceCombo* combo = FindCombo();
        // The later cases read the combo from the settings, so it must be stored before the next
        // Fill. It may be null, and their lists are then empty.
        set.deviceCombo = combo;
        if (!enumeration_.appUsesDepthBuffer) {
            // FmtUnknown stands for no depth buffer. The combos then carry no conflicts, so no
            // multisample type is filtered out in the next step.
            Fill(kDepthStencil, {"(not used)"}, {FmtUnknown}, FmtUnknown, false);
            break;
        }
        for (size_t i = 0; combo && i < combo->depthStencilFormats.size(); ++i) {
            Format f = combo->depthStencilFormats[i];
            values.push_back(f);
            texts.push_back(FormatName(f, true));
        }
        Fill(kDepthStencil, texts, values, set.depthStencilFormat, true);
        break;
    }
    case kDepthStencil: {
        const DeviceCombo* combo = set.deviceCombo;
        auto depth = static_cast<Format>(box.Value());
        set.depthStencilFormat = depth;
        for (size_t i = 0; combo && i < combo->multisampleTypes.size(); ++i) {
            uint32_t type = combo->multisampleTypes[i];
            // Hides a multisample type that the enumeration found unusable with the chosen depth
            // format, so the two boxes cannot form a pair that was refused.
            bool conflict =
                std::any_of(combo->conflicts.begin(), combo->conflicts.end(),
                            [&](const DepthMultisampleConflict& c) {
                                return c.depthStencilFormat == depth && c.multisampleType == type;
                            });
            if (!conflict) {
                values.push_back(type);
                texts.push_back(MultisampleTypeName(type));
            }
        }
        Fill(kMultisampleType, texts, values, set.multisampleType, true);
        break;
    }
    case kMultisampleType: {
        const DeviceCombo* combo = set.deviceCombo;
        set.multisampleType = static_cast<uint32_t>(box.Value());
        uint32_t qualities = 0;
        for (size_t i = 0; combo && i < combo->multisampleTypes.size(); ++i) {
            if (combo->multisampleTypes[i] == set.multisampleType) {
                // The quality count stands at the same position as its type in the parallel list.
                qualities = combo->multisampleQualities[i];
            }
        }
        // Levels count from 0: a count of 4 offers 0 to 3, and a count of 0 leaves the box empty.
        for (uint32_t q = 0; q < qualities; ++q) {
            values.push_back(q);
            texts.push_back(std::to_string(q));
        }
        Fill(kMultisampleQuality, texts, values, set.multisampleQuality, true);
        break;
    }
    case kMultisampleQuality: {
        const DeviceCombo* combo = set.deviceCombo;
        set.multisampleQuality = static_cast<uint32_t>(box.Value());
        // Keeps the enumeration's order, so when the earlier type is not offered, the fallback is
        // the entry that leans most on the hardware.
        for (size_t i = 0; combo && i < combo->vertexProcessingTypes.size(); ++i) {
            int type = combo->vertexProcessingTypes[i];
            values.push_back(static_cast<uint64_t>(type));
            texts.push_back(VertexProcessingTypeName(type));
        }
        Fill(kVertexProcessing, texts, values, static_cast<uint64_t>(set.vertexProcessingType),
             true);
        break;
    }
    case kVertexProcessing: {
        const DeviceCombo* combo = set.deviceCombo;
        set.vertexProcessingType = static_cast<int>(box.Value());
        for (size_t i = 0; combo && i < combo->presentIntervals.size(); ++i) {
            values.push_back(combo->presentIntervals[i]);
            texts.push_back(PresentIntervalName(combo->presentIntervals[i]));
        }
        Fill(kPresentInterval, texts, values, set.presentInterval, true);
        break;
    }
    // The end of the chain: the value is stored and no further box is filled, which ends the
    // nested calls.
    case kPresentInterval:
        set.presentInterval = static_cast<uint32_t>(box.Value());
        break;
    }
}
