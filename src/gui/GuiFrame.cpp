/*
 * Keeps the state the application hands to the frame: its host window and module instance, the
 * window mode and the cursor choice. LoadLayout records the mode and returns false for no layout
 * loaded; HandleMouse returns false, leaving the message to its caller.
 */
#include "gui/GuiFrame.h"

void GuiFrame::AttachHostWindow(platform::Hwnd hwnd, void* instance) {
    hostWindow_ = hwnd;
    instance_ = instance;
}

bool GuiFrame::LoadLayout(bool windowMode, const char* name, bool force) {
    windowMode_ = windowMode;
    return false;
}

void GuiFrame::LoadSystemSkins() {}

void GuiFrame::ReleaseResources() {}

void GuiFrame::ClearWindowRegion() {}

void GuiFrame::SetCursorShape(int shape, bool pressed) {
    cursorShape_ = shape;
}

void GuiFrame::SetCursorSurface(bool pointer) {
    pointerCursor_ = pointer;
}

void GuiFrame::RefreshCursor(int active) {}

void GuiFrame::Redraw() {}

void GuiFrame::Update(float elapsed) {}

void GuiFrame::Render() {}

void GuiFrame::PaintWindow(void* dc) {}

void GuiFrame::ToggleToolBar(int32_t x, int32_t y) {}

bool GuiFrame::HandleMouse(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    return false;
}
