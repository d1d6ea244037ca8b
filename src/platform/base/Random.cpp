/*
 * Steps one shared state modulo 2^32; from state 1 it becomes 2745024, giving 41.
 */
#include "platform/base/Random.h"

#include <cstdint>

namespace platform {
namespace {
uint32_t g_randState = 1;
}

int Rand() {
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7fffu);
}

void Srand(unsigned int seed) {
    g_randState = seed;
}

} // namespace platform
