#include "app/CommandLine.h"

#include <gtest/gtest.h>

using platform::GetProcessCommandLine;
using platform::JoinCommandLine;
using platform::SetProcessCommandLine;

namespace {

struct Case {
    const char* line;
    int32_t runMode;
    const char* modeString;
    bool hasStyle;
    uint32_t style;
    bool setsWindowed; // start windowed is then true; otherwise the application keeps its own
    uint64_t parent;
};

constexpr uint32_t kCaptioned = kStyleCaptionedVisible;
constexpr uint32_t kPopup = kStylePopupVisible;

const Case kCases[] = {
    // Only the program name, bare or quoted: the saver, windowed, popup, "cC".
    {"Pelagon.scr", Saver, "cC", true, kPopup, true, 0},
    {"Pelagon.scr ", Saver, "cC", true, kPopup, true, 0},
    {"\"C:\\Program Files\\Pelagon.scr\"", Saver, "cC", true, kPopup, true, 0},
    {"\"C:\\Program Files\\Pelagon.scr\" ", Saver, "cC", true, kPopup, true, 0},
    // A bare or unclosed-quote name has no arguments, even when it holds switch characters.
    {"/usr/lib/pelagon/Pelagon", Saver, "cC", true, kPopup, true, 0},
    {"\"/opt/my saver/Pelagon /s", Saver, "cC", true, kPopup, true, 0},
    {"", Saver, "cC", true, kPopup, true, 0},
    // The switch characters of a quoted name do not count.
    {"\"/opt/my-saver/Pelagon\" /t", Test, "tT", true, kPopup, false, 0},
    // Every letter of the table, with "/" and "-".
    {"Pelagon.scr /a", ChangePassword, "aA", false, 0, false, 0},
    {"Pelagon.scr -A", ChangePassword, "aA", false, 0, false, 0},
    {"Pelagon.scr /c", Configure, "cC", true, kStyleConfigure, true, 0},
    {"Pelagon.scr -C", Configure, "cC", true, kStyleConfigure, true, 0},
    {"Pelagon.scr /p", Preview, "pP", true, kStyleChildVisible, true, 0},
    {"Pelagon.scr -P", Preview, "pP", true, kStyleChildVisible, true, 0},
    {"Pelagon.scr /S", Saver, "S", true, kCaptioned, false, 0},
    {"Pelagon.scr -S", Saver, "S", true, kCaptioned, false, 0},
    {"Pelagon.scr /s", Saver, "s", true, kPopup, false, 0},
    {"Pelagon.scr -s", Saver, "s", true, kPopup, false, 0},
    {"Pelagon.scr /t", Test, "tT", true, kPopup, false, 0},
    {"Pelagon.scr -T", Test, "tT", true, kPopup, false, 0},
    {"Pelagon.scr /x", Saver, "Other", true, kCaptioned, false, 0},
    {"Pelagon.scr -1", Saver, "Other", true, kCaptioned, false, 0},
    {"Pelagon.scr /", Saver, "Other", true, kCaptioned, false, 0},
    // Numbers after a blank, a colon or nothing; only after "A", "C" and "P".
    {"Pelagon.scr /p 4194307", Preview, "pP", true, kStyleChildVisible, true, 4194307},
    {"Pelagon.scr /p:4194307", Preview, "pP", true, kStyleChildVisible, true, 4194307},
    {"Pelagon.scr /p4194307", Preview, "pP", true, kStyleChildVisible, true, 4194307},
    {"Pelagon.scr /p 0", Preview, "pP", true, kStyleChildVisible, true, 0},
    {"Pelagon.scr /c:1234", Configure, "cC", true, kStyleConfigure, true, 1234},
    {"Pelagon.scr -a 77", ChangePassword, "aA", false, 0, false, 77},
    {"Pelagon.scr /s 99", Saver, "s", true, kPopup, false, 0},
    {"Pelagon.scr /t:99", Test, "tT", true, kPopup, false, 0},
    // Only the first switch counts; a number after it is still read for "A", "C" and "P".
    {"Pelagon.scr /s /c 5", Saver, "s", true, kPopup, false, 0},
    {"Pelagon.scr /c /p 5", Configure, "cC", true, kStyleConfigure, true, 5},
    // A number too large for a handle saturates.
    {"Pelagon.scr /p 99999999999999999999999", Preview, "pP", true, kStyleChildVisible, true,
     UINT64_MAX},
};

TEST(CommandLineTest, TableOfSwitches) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        const CommandLineChoice choice = ParseCommandLineText(c.line);
        EXPECT_EQ(choice.runMode, c.runMode);
        EXPECT_EQ(choice.modeString, c.modeString);
        EXPECT_EQ(choice.hasWindowStyle, c.hasStyle);
        if (c.hasStyle) {
            EXPECT_EQ(choice.windowStyle, c.style);
        }
        EXPECT_EQ(choice.hasStartWindowed, c.setsWindowed);
        if (c.setsWindowed) {
            EXPECT_TRUE(choice.startWindowed);
        }
        EXPECT_EQ(choice.parentWindow, c.parent);
    }
}

TEST(CommandLineTest, ArgumentsJoinWithTheProgramNameQuotedWhenItHoldsABlank) {
    const char* plain[] = {"/usr/bin/Pelagon", "/p", "123"};
    EXPECT_EQ(JoinCommandLine(3, plain), "/usr/bin/Pelagon /p 123");
    const char* spaced[] = {"/opt/my saver/Pelagon", "-c:5"};
    EXPECT_EQ(JoinCommandLine(2, spaced), "\"/opt/my saver/Pelagon\" -c:5");
    const char* onlyName[] = {"/opt/my saver/Pelagon"};
    SetProcessCommandLine(1, onlyName);
    EXPECT_EQ(GetProcessCommandLine(), "\"/opt/my saver/Pelagon\"");

    // The joined line parses as the system's own command line would.
    const CommandLineChoice choice = ParseCommandLineText(JoinCommandLine(2, spaced));
    EXPECT_EQ(choice.runMode, Configure);
    EXPECT_EQ(choice.parentWindow, 5u);
}

} // namespace
