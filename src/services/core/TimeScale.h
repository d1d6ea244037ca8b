#pragma once

#include <string>

// The program's time scale for interval sliders (the fish change interval, the scene colours'
// period, the music page): a slider position plus a base maps to seconds, one second a step up
// to a minute and then ever coarser steps up to a day.

// Seconds for p = position + base: p itself up to 60, then linear between 60 -> 60, 84 -> 300,
// 99 -> 600, 139 -> 1800, 169 -> 3600, 193 -> 10800, 205 -> 18000, 219 -> 43200 and
// 231 -> 86400; 86400 above 231.
float SliderPositionToSeconds(float position, float base);
// The scale's last position (231) minus p: the slider's range for a scale starting at p.
int ReverseSliderPosition(int p);
// "%02d:%02d" of minutes and seconds when shortForm and there are no whole hours, else
// "%02d:%02d:%02d" of hours, minutes and seconds.
std::string FormatDuration(int seconds, bool shortForm);
