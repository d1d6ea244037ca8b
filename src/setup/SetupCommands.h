#pragma once

// The setup tool: carries out the one command word of its argument text (everything after the
// program name), compared whole and without regard to case:
// "LaunchClose"  brings a running screensaver window to the front and sends it 0x8005 (0, 0);
// "DeleteSaved"  deletes the user's "Pelagon" folder in the documents folder with all it holds
//                (nothing when the documents folder is unknown);
// "DefaultSaver" makes "Pelagon.scr" the current user's screensaver.
// Anything else does nothing. Instance, previous instance and show command are not used.
// Returns 0 in every case.
int SetupMain(void* instance, void* previousInstance, const char* argumentText, int showCommand);

// The message "LaunchClose" sends to the screensaver's window.
constexpr unsigned kLaunchCloseMessage = 0x8005;
