/*
 * Pins how a slider position turns into seconds on a scale that grows coarser towards a day, and
 * how seconds are written as text.
 */
#include "services/core/TimeScale.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeScaleTest, SliderPositionsMapToSecondsAndTexts) {
    struct Case {
        float position;
        float seconds;
        const char* text;
    };
    // With a start of 30 seconds, positions 0 to 30 cover 30 seconds, while 189 to 201 cover 12
    // hours. Past 201 the result stays at 86400.
    const Case cases[] = {
        {0.0f, 30.0f, "00:00:30"},      {30.0f, 60.0f, "00:01:00"},
        {42.0f, 180.0f, "00:03:00"},    {54.0f, 300.0f, "00:05:00"},
        {69.0f, 600.0f, "00:10:00"},    {109.0f, 1800.0f, "00:30:00"},
        {139.0f, 3600.0f, "01:00:00"},  {163.0f, 10800.0f, "03:00:00"},
        {175.0f, 18000.0f, "05:00:00"}, {189.0f, 43200.0f, "12:00:00"},
        {201.0f, 86400.0f, "24:00:00"}, {500.0f, 86400.0f, "24:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_FLOAT_EQ(SliderPositionToSeconds(c.position, 30.0f), c.seconds);
        EXPECT_EQ(
            FormatDuration(static_cast<int>(SliderPositionToSeconds(c.position, 30.0f)), false),
            c.text);
    }
    EXPECT_FLOAT_EQ(SliderPositionToSeconds(10.0f, 0.0f), 10.0f) << "seconds up to a minute";
    EXPECT_EQ(ReverseSliderPosition(30), 201);
    EXPECT_EQ(FormatDuration(3725, true), "01:02:05");
    // With true, an hour field of zero is dropped: 125 s is 2 min 5 s.
    EXPECT_EQ(FormatDuration(125, true), "02:05");
    EXPECT_EQ(FormatDuration(125, false), "00:02:05");
    EXPECT_EQ(FormatDuration(0, true), "00:00");
}

} // namespace
