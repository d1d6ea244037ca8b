#include "services/EffectErrorBox.h"

#include <cstdio>

namespace {

// Until the window layer's message boxes are in place the box goes to the error stream,
// which never waits for a click.
void WriteBox(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "[%s] %s", caption.c_str(), text.c_str());
    if (text.empty() || text.back() != '\n') {
        std::fputc('\n', stderr);
    }
}

EffectErrorBoxFn g_effectErrorBox = nullptr;

} // namespace

void ShowEffectErrorBox(const std::string& text) {
    (g_effectErrorBox != nullptr ? g_effectErrorBox : WriteBox)(text, "Kesh");
}

void SetEffectErrorBox(EffectErrorBoxFn box) {
    g_effectErrorBox = box;
}
