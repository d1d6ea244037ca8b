/*
 * Defines the shared folder buffers and the registry path text.
 */
#include "services/storage/ProgramFolders.h"

PathBuffer g_programFolder;
PathBuffer g_userFolder;

const char* const kAppPathsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pelagon.scr";
