#pragma once

#include <cstdint>

namespace platform {

// Result codes as the system speaks them: negative is failure, 0 is success, 1 is "success, but
// false". The numbers are the well-known COM values, so logs and tables keep their meaning.
using HResult = int32_t;

constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);
constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult kPointer = static_cast<HResult>(0x80004003u);
constexpr HResult kAbort = static_cast<HResult>(0x80004004u);
constexpr HResult kFail = static_cast<HResult>(0x80004005u);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
// The system's file-not-found result.
constexpr HResult kFileNotFound = static_cast<HResult>(0x80070002u);

constexpr bool Failed(HResult result) {
    return result < 0;
}
constexpr bool Succeeded(HResult result) {
    return result >= 0;
}

} // namespace platform
