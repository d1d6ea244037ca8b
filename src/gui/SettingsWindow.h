#pragma once

#include "gui/GuiFrame.h"
#include "platform/base/Geometry.h"

#include <cstdint>

class FishPage;

// The program's GUI frame: the settings window with its pages, bottom buttons and tool bar.
// This class holds so far only the operations the application calls; the pages, the day/night
// light and the tool bar actions are not built yet.
class SettingsWindow : public GuiFrame {
public:
    // The per-frame animation step.
    void Animate(float elapsed);
    // The day/night background light, advanced by the seconds since the last call.
    void UpdateBackgroundLight(float elapsed);
    // Bottom buttons 9020 to 9023; 9022 hides the panel and goes back to the show.
    void OnBottomButton(int id);
    // Mode 0 shows the tool bar at the bottom centre of the screen (outside free-camera mode).
    void ShowToolBar(int mode);
    // The new back-buffer size.
    void OnResize(int32_t width, int32_t height);
    // The tool bar or the panel is shown: messages then do not reach the World.
    bool IsToolBarOrPanelShown() const { return toolBarShown_ || panelShown_; }

    // The remembered tool-bar position: the last right-click position.
    platform::Point toolBarPosition;
    // The fish page, null until it is created.
    FishPage* fishPage = nullptr;
};

extern SettingsWindow g_settingsWindow;

// The settings panel was opened (Space or the tool bar); false at start.
extern bool g_settingsPanelOpen;

// The three background-light colours (0x00RRGGBB) of the day/night light: day, night and the
// third of the "BGLight" table.
extern uint32_t g_bgLightColors[3];
