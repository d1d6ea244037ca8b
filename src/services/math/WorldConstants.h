#pragma once

// Height of the seabed plane and the lowest height of fish placement: -1200.
float SeaFloorHeight();
// Height of the water surface and the highest height of fish placement: 0.
float WaterSurfaceHeight();
// Distance from the origin beyond which creatures are turned back: 30000.
float WorldRadius();
