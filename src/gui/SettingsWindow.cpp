/*
 * Holds the program's one settings window, with the panel flag and light colours shared beside it,
 * and closes the panel on two of the bottom buttons.
 */
#include "gui/SettingsWindow.h"

SettingsWindow g_settingsWindow;
bool g_settingsPanelOpen = false;
uint32_t g_bgLightColors[3] = {0, 0, 0};

void SettingsWindow::Animate(float elapsed) {}

void SettingsWindow::UpdateBackgroundLight(float elapsed) {}

void SettingsWindow::OnBottomButton(int id) {
    if (id == 9022 || id == 9023) {
        // The frame's own flag is cleared as well as the global one, since IsToolBarOrPanelShown
        // reads only the former.
        panelShown_ = false;
        ShowToolBar(0);
        g_settingsPanelOpen = false;
        RefreshCursor(1);
    }
}

void SettingsWindow::ShowToolBar(int mode) {}

void SettingsWindow::OnResize(int32_t width, int32_t height) {}
