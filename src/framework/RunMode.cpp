/*
 * Defines the two start-mode globals, the text being empty at first.
 */
#include "framework/RunMode.h"

int32_t g_runMode = Saver;
std::string g_modeString;
