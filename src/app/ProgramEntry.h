#pragma once

#include "framework/DeviceApp.h"

#include <functional>
#include <memory>

// The one application object, set once the single-instance test has passed.
extern DeviceApp* g_saverApp;

// Makes the application object; called once the program and user folders are set.
using AppFactory = std::function<std::unique_ptr<DeviceApp>()>;

// The screensaver's start-up and run: program folder from the App Paths entry (made the current
// directory), user folder, the application object, "UserSet", the single-instance test, idle
// priority, the command line, Create and Run. Returns the exit code of the message loop, or 0
// when another instance has a window, when the command line asks for the password change, or
// when the framework cannot be created (without an X display it says so in one line on stderr).
int RunProgram(const AppFactory& makeApp);

// Applies the process command line to the application: run mode and mode string, window style,
// start-windowed flag, parent window and, for a preview in a parent window, the client rectangle
// that fills the parent.
void ParseCommandLine(DeviceApp& app);

// A window of the application's class and title, top level or a child of any top-level window
// (a preview running in the control panel); kNoWindow when there is none.
platform::Hwnd FindRunningInstance(const std::string& title);
