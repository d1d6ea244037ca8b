#pragma once

#include "framework/DeviceSettings.h"

#include <string>
#include <vector>

// The control logic of the "Direct3D Settings" dialog (resource 144) over a copy of the device
// settings, without a window: each combo box is a list of texts with their values, filled when
// the control before it in the chain changes, with the entry equal to the copy's current value
// selected (else the first). Every selection is stored into the windowed or full-screen half of
// the copy, as the radio buttons say.
class DeviceSettingsDialog {
public:
    enum ControlId : int {
        kDevice = 1000,
        kAdapter = 1002,
        kAdapterFormat = 1003,
        kResolution = 1004,
        kMultisampleType = 1005,
        kRefreshRate = 1006,
        kBackBufferFormat = 1007,
        kDepthStencil = 1008,
        kVertexProcessing = 1009,
        kPresentInterval = 1010,
        kMultisampleQuality = 1011,
        kWindowed = 1016,
        kFullscreen = 1018,
    };

    struct ComboBox {
        std::vector<std::string> texts;
        std::vector<uint64_t> values;
        int selected = -1;
        bool enabled = true;
        uint64_t Value() const { return selected >= 0 ? values[selected] : 0; }
    };

    DeviceSettingsDialog(const DeviceEnumeration& enumeration, const DeviceSettings& settings);

    const ComboBox& Combo(ControlId id) const;
    bool Windowed() const { return settings_.windowed; }
    bool WindowedAvailable() const { return windowedAvailable_; }
    bool FullscreenAvailable() const { return fullscreenAvailable_; }
    // A new selection in a combo box (ignored when out of range), as the user makes it.
    void Select(ControlId id, int index);
    // The radio buttons; a mode the device does not offer is refused.
    void SetWindowed(bool windowed);
    // The edited copy, taken by the caller after OK.
    const DeviceSettings& Settings() const { return settings_; }

private:
    ComboBox& Box(ControlId id);
    DeviceSettingsSet& Set() { return settings_.InUse(); }
    const AdapterInfo* Adapter() const;
    const DeviceInfo* Device() const;
    const DeviceCombo* FindCombo() const;
    // Fills a box and selects the entry equal to current (else the first); returns the value.
    void Fill(ControlId id, std::vector<std::string> texts, std::vector<uint64_t> values,
              uint64_t current, bool enabled);
    void OnChanged(ControlId id);

    const DeviceEnumeration& enumeration_;
    DeviceSettings settings_;
    ComboBox boxes_[12];
    bool windowedAvailable_ = false;
    bool fullscreenAvailable_ = false;
};
