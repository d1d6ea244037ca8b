/*
 * Checks the message box in its unattended mode and the call that makes a thread idle. The box is
 * run once per flag combination with stderr captured, so both the returned button and the printed
 * text can be compared. Whoever starts the program must set PELAGON_NONINTERACTIVE to 1.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/window/MessageBox.h"
#include "platform/window/SystemServices.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace platform;

namespace {

TEST(MessageBoxTest, NonInteractiveBoxPrintsItsTextAndReturnsTheDefaultAtOnce) {
    // Checked first and fatally, so that no box is opened when the unattended mode was not asked
    // for.
    ASSERT_STREQ(std::getenv("PELAGON_NONINTERACTIVE"), "1");
    struct Case {
        uint32_t flags;
        int expected;
    };
    const Case cases[] = {
        {kMbOk | kMbIconError, kIdOk},
        {kMbOkCancel | kMbDefButton2, kIdCancel},
        {kMbYesNo, kIdYes},
        {kMbYesNo | kMbDefButton2, kIdNo},
        {kMbYesNoCancel | kMbDefButton3, kIdCancel},
        {kMbOk | kMbDefButton3, kIdOk}, // a default beyond the buttons is the first one
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const int result =
            MessageBox(kNoWindow, "Could not load required media.", "Velmora Pelagon", c.flags);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.expected) << std::hex << c.flags;
        EXPECT_NE(printed.find("Velmora Pelagon"), std::string::npos);
        EXPECT_NE(printed.find("Could not load required media."), std::string::npos);
    }
}

TEST(SystemServicesTest, IdlePriorityLowersOnlyTheCallingThread) {
    const int before = getpriority(PRIO_PROCESS, 0);
    int inThread = 0;
    std::thread worker([&] {
        EXPECT_TRUE(SetThreadPriorityIdle());
        // Linux keeps a nice value per thread, so the worker asks by its own thread id; 19 is the
        // lowest priority.
        inThread = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    });
    // The join also makes inThread ready to read without a race.
    worker.join();
    EXPECT_EQ(inThread, 19);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), before);
}

} // namespace
