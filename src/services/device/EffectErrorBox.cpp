/*
 * Routes effect error texts through a replaceable function pointer; while that is null, the
 * platform's message box is used.
 */
#include "services/device/EffectErrorBox.h"

#include "platform/window/MessageBox.h"

namespace {

void ShowBox(const std::string& text, const std::string& caption) {
    platform::MessageBox(platform::kNoWindow, text.c_str(), caption.c_str(), platform::kMbOk);
}

EffectErrorBoxFn g_effectErrorBox = nullptr;

} // namespace

void ShowEffectErrorBox(const std::string& text) {
    (g_effectErrorBox != nullptr ? g_effectErrorBox : ShowBox)(text, "Kesh");
}

void SetEffectErrorBox(EffectErrorBoxFn box) {
    g_effectErrorBox = box;
}
