/*
 * Fixed world limits, returned through functions; the water surface is height 0.
 */
#include "services/math/WorldConstants.h"

float SeaFloorHeight() {
    return -1200.0f;
}

float WaterSurfaceHeight() {
    return 0.0f;
}

float WorldRadius() {
    return 30000.0f;
}
