#pragma once

#include "platform/base/Result.h"

#include <string>

// Result codes of the device framework (negative is failure).
constexpr platform::HResult kAppErrNoDirect3D = static_cast<platform::HResult>(0x82000001u);
constexpr platform::HResult kAppErrNoCompatibleDevices =
    static_cast<platform::HResult>(0x82000003u);
constexpr platform::HResult kAppErrNonZeroRefCount = static_cast<platform::HResult>(0x8200000Au);
constexpr platform::HResult kAppErrMediaNotFound = static_cast<platform::HResult>(0x8200000Bu);
constexpr platform::HResult kAppErrResetFailed = static_cast<platform::HResult>(0x8200000Cu);
constexpr platform::HResult kAppErrNullRefDevice = static_cast<platform::HResult>(0x8200000Du);

// How an error box is shown.
enum ErrorKind : int {
    kErrorWarning = 0,          // a warning box; the program goes on
    kErrorFatal = 1,            // an error box; the window then closes
    kErrorSwitchToReference = 2 // a warning that the reference device is tried next
};

// The text of a code, before any suffix of its kind.
const char* DeviceAppErrorText(platform::HResult code);
// The whole text of the box for a code and kind.
std::string ComposeErrorText(platform::HResult code, int kind);
