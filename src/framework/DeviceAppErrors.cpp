/*
 * Turns a result code of the framework or the platform into the text of a message box.
 * ComposeErrorText takes the base text from DeviceAppErrorText, which searches a fixed table, and
 * appends a closing sentence that depends on the kind of error. A code without a row gets a
 * generic text, so there is a message for every code.
 */
#include "framework/DeviceAppErrors.h"

#include "platform/gfx/Constants.h"

namespace {

struct ErrorRow {
    platform::HResult code;
    const char* text;
};

// Searched from the top, so the first row with a code wins. The line breaks inside the texts are
// part of what is shown.
const ErrorRow kErrorTexts[] = {
    {kAppErrNoDirect3D, "Could not initialize Direct3D. You may\nwant to check that the latest "
                        "version of\nDirectX is correctly installed on your\nsystem.  Also make "
                        "sure that this program\nwas compiled with header files that match\nthe "
                        "installed DirectX DLLs."},
    {kAppErrNoCompatibleDevices, "Could not find any compatible Direct3D\ndevices."},
    {kAppErrNonZeroRefCount, "A D3D object has a non-zero reference\ncount (meaning things were "
                             "not properly\ncleaned up)."},
    {kAppErrMediaNotFound, "Could not load required media."},
    {platform::kFileNotFound, "Could not load required media."},
    {kAppErrResetFailed, "Could not reset the Direct3D device."},
    {kAppErrNullRefDevice,
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but "
     "your\ncomputer only has a reduced-functionality reference device\ninstalled.  Install the "
     "DirectX SDK to get the full\nreference device.\n"},
    {platform::kOutOfMemory, "Not enough memory."},
    {platform::gfx::kErrOutOfVideoMemory, "Not enough video memory."},
};

const char kGenericText[] =
    "Generic application error. Enable\ndebug output for detailed information.";
const char kFatalSuffix[] = "\n\nThis sample will now exit.";
const char kReferenceSuffix[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the "
    "entire\nDirect3D feature set, but runs very slowly.";

} // namespace

// The result points to a string constant: it stays valid for the whole run and must not be freed.
const char* DeviceAppErrorText(platform::HResult code) {
    for (const ErrorRow& row : kErrorTexts) {
        if (row.code == code) {
            return row.text;
        }
    }
    return kGenericText;
}

std::string ComposeErrorText(platform::HResult code, int kind) {
    std::string text = DeviceAppErrorText(code);
    // Only these two kinds add a suffix; kErrorWarning and any unknown kind leave the text as it
    // is.
    if (kind == kErrorFatal) {
        text += kFatalSuffix;
    } else if (kind == kErrorSwitchToReference) {
        text += kReferenceSuffix;
    }
    return text;
}
