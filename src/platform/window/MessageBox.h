#pragma once

#include <cstdint>

#include "platform/window/Messages.h"

namespace platform {

// Buttons, icons and default button of a message box, as Windows numbers them.
constexpr uint32_t kMbOk = 0x00;
constexpr uint32_t kMbOkCancel = 0x01;
constexpr uint32_t kMbAbortRetryIgnore = 0x02;
constexpr uint32_t kMbYesNoCancel = 0x03;
constexpr uint32_t kMbYesNo = 0x04;
constexpr uint32_t kMbRetryCancel = 0x05;
constexpr uint32_t kMbIconError = 0x10;
constexpr uint32_t kMbIconQuestion = 0x20;
constexpr uint32_t kMbIconWarning = 0x30;
constexpr uint32_t kMbIconInformation = 0x40;
constexpr uint32_t kMbDefButton2 = 0x100;
constexpr uint32_t kMbDefButton3 = 0x200;

// Results.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Shows a modal message box and returns the button chosen (closing the box chooses Cancel where
// there is one, else the default button). With the environment variable PELAGON_NONINTERACTIVE
// set to 1, or when no box can be shown, the caption and text go to the standard error stream and
// the default button is returned at once.
int MessageBox(Hwnd owner, const char* text, const char* caption, uint32_t flags);

} // namespace platform
