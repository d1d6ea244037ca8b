#pragma once

#include "platform/base/Geometry.h"
#include "platform/window/Messages.h"

#include <cstdint>

// The skinned frame of the configuration window and of the settings panel over the running
// saver. This class holds so far only the operations the application calls at the points of
// its lifecycle and message handling; the skins, layout, pages, tool bar, hints and device
// cursors are not built yet: they load and draw nothing, and neither the panel nor the tool bar
// is ever shown.
class GuiFrame {
public:
    GuiFrame() = default;
    virtual ~GuiFrame() = default;
    GuiFrame(const GuiFrame&) = delete;
    GuiFrame& operator=(const GuiFrame&) = delete;

    // The application's main window and module instance; in window mode the frame's host.
    void AttachHostWindow(platform::Hwnd hwnd, void* instance);
    // The layout pair "<name>.txt" / "<name>.bmp"; returns whether a layout was loaded.
    bool LoadLayout(bool windowMode, const char* name, bool force);
    // The "3DView" child window the scene is drawn into in window mode; none until the layout
    // makes it.
    platform::Hwnd View3D() const { return view3D_; }

    // At device creation: the "System" package's tool bar, tool tip, hint and cursor images.
    void LoadSystemSkins();
    // Releases the frame's device resources.
    void ReleaseResources();
    // Removes the frame window's shape.
    void ClearWindowRegion();

    void SetCursorShape(int shape, bool pressed);
    // With pointer the arrow cursor surface, otherwise the empty one.
    void SetCursorSurface(bool pointer);
    void RefreshCursor(int active);
    // Asks for the frame to be drawn again.
    void Redraw();

    void Update(float elapsed);
    // Draws the panel and the tool bar in the caller's 2D render state.
    void Render();
    // Window painting in window mode (a window device context).
    void PaintWindow(void* dc);
    // Right click: shows or hides the tool bar at (x, y).
    void ToggleToolBar(int32_t x, int32_t y);
    // A mouse message; true when the frame took it.
    virtual bool HandleMouse(uint32_t message, platform::WParam wParam, platform::LParam lParam);

    // Hooks.
    virtual void OnPlaylistLoaded() {}
    virtual void RunToolBarItem(int index) {}

    int CursorShape() const { return cursorShape_; }
    bool PointerCursor() const { return pointerCursor_; }
    platform::Hwnd HostWindow() const { return hostWindow_; }

protected:
    platform::Hwnd hostWindow_ = platform::kNoWindow;
    void* instance_ = nullptr;
    platform::Hwnd view3D_ = platform::kNoWindow;
    bool windowMode_ = false;
    int cursorShape_ = 0;
    bool pointerCursor_ = true;
    bool toolBarShown_ = false;
    bool panelShown_ = false;
};
