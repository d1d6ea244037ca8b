/*
 * Checks how an error code becomes the text of a message box. The first test compares the
 * beginning of the text for a table of codes; the second compares whole messages, with the ending
 * that the kind of error adds.
 */
#include "framework/DeviceAppErrors.h"

#include "platform/gfx/Constants.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceAppErrorsTest, TextsByCode) {
    const struct {
        platform::HResult code;
        const char* starts;
    } cases[] = {
        {kAppErrNoDirect3D, "Could not initialize Direct3D. You may\nwant to check"},
        {kAppErrNoCompatibleDevices, "Could not find any compatible Direct3D\ndevices."},
        {kAppErrNonZeroRefCount, "A D3D object has a non-zero reference\ncount"},
        {kAppErrMediaNotFound, "Could not load required media."},
        {platform::kFileNotFound, "Could not load required media."},
        {kAppErrResetFailed, "Could not reset the Direct3D device."},
        {kAppErrNullRefDevice, "Warning: Nothing will be rendered.\n"},
        {platform::kOutOfMemory, "Not enough memory."},
        {platform::gfx::kErrOutOfVideoMemory, "Not enough video memory."},
        {platform::kFail, "Generic application error. Enable\ndebug output"},
        {static_cast<platform::HResult>(0x82000002u), "Generic application error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A search backwards from position 0 can match at the start alone, so a result of 0 means
        // the text has this prefix; otherwise it is npos. The last row shows that a code without a
        // named constant still gets the generic text.
        EXPECT_EQ(std::string(DeviceAppErrorText(c.code)).rfind(c.starts, 0), 0u);
    }
}

TEST(DeviceAppErrorsTest, SuffixByKind) {
    // A warning leaves the text as it is, because the program goes on.
    EXPECT_EQ(ComposeErrorText(kAppErrResetFailed, kErrorWarning),
              "Could not reset the Direct3D device.");
    EXPECT_EQ(ComposeErrorText(kAppErrResetFailed, kErrorFatal),
              "Could not reset the Direct3D device.\n\nThis sample will now exit.");
    EXPECT_EQ(ComposeErrorText(kAppErrMediaNotFound, kErrorSwitchToReference),
              "Could not load required media.\n\nSwitching to the reference rasterizer,\na "
              "software device that implements the entire\nDirect3D feature set, but runs very "
              "slowly.");
}

} // namespace
