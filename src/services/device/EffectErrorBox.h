#pragma once

#include <string>

// The effect layer's error box: caption "Kesh", OK button, no owner window; returns when the
// user closes it.
void ShowEffectErrorBox(const std::string& text);

// Replaces how the box is shown (null: the default). Tests record the texts with it.
using EffectErrorBoxFn = void (*)(const std::string& text, const std::string& caption);
void SetEffectErrorBox(EffectErrorBoxFn box);
