/*
 * Checks the two status lines as exact strings: the device line built from its type and vertex
 * processing, and the frame line built from rate, size, formats and multisampling. Both are also
 * given overlong names to show the limit of 89 characters.
 */
#include "framework/DeviceAppText.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceAppTextTest, DeviceStatsByTypeAndProcessing) {
    const struct {
        int type;
        int processing;
        const char* text;
    } cases[] = {
        {1, 3, "HAL (pure hw vp): Card"},
        {1, 2, "HAL (hw vp): Card"},
        {1, 1, "HAL (mixed vp): Card"},
        {1, 0, "HAL (sw vp): Card"},
        {2, 3, "REF (simulated pure hw vp)"},
        {2, 2, "REF (simulated hw vp)"},
        {2, 1, "REF (simulated mixed vp)"},
        {2, 0, "REF (sw vp)"},
        {3, 0, "SW (sw vp)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DeviceStatsText(c.type, c.processing, "Card"), c.text);
    }
    // A long adapter description is cut so the line stays within 89 characters.
    const std::string cut = DeviceStatsText(1, 2, std::string(200, 'd'));
    EXPECT_EQ(cut.size(), 89u);
    EXPECT_EQ(cut.rfind("HAL (hw vp): ddd", 0), 0u);
}

TEST(DeviceAppTextTest, FrameStatsParts) {
    const std::string d24s8 = "D24S8";
    // Equal back buffer and adapter formats are named once; different ones are both named and
    // labelled. A null depth format drops its parentheses.
    EXPECT_EQ(FrameStatsText(59.94f, 640, 480, "X8R8G8B8", "X8R8G8B8", &d24s8, 0),
              "59.94 fps (640x480), X8R8G8B8 (D24S8)");
    EXPECT_EQ(FrameStatsText(30.0f, 800, 600, "A8R8G8B8", "X8R8G8B8", nullptr, 1),
              "30.00 fps (800x600), backbuf A8R8G8B8, adapter X8R8G8B8 (Nonmaskable Multisample)");
    // Sample counts have a suffix up to 16; 0 and 17 give an empty one.
    EXPECT_EQ(MultisampleSuffix(0), "");
    EXPECT_EQ(MultisampleSuffix(2), " (2x Multisample)");
    EXPECT_EQ(MultisampleSuffix(16), " (16x Multisample)");
    EXPECT_EQ(MultisampleSuffix(17), "");
    const std::string longName(100, 'F');
    EXPECT_EQ(FrameStatsText(1.0f, 1, 1, longName, "X", nullptr, 0).size(), 89u);
}

} // namespace
