#pragma once

#include "services/storage/PathBuffer.h"

// The program folder (from the App Paths entry) and the user folder (documents folder plus
// "Pelagon"), each with a trailing backslash once the entry has set them; empty before.
extern PathBuffer g_programFolder;
extern PathBuffer g_userFolder;

// The App Paths key of the program under the local machine, whose default value is the
// program's path in Windows form (its folder is everything up to the last backslash).
extern const char* const kAppPathsKey;
