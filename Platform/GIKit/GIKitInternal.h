#pragma once
#include <cstdint>

// What the facade's sources share and the header does not offer.
namespace gikit
{
namespace Geo
{
// Counts a kit object made (1) or released (-1) in GeoGetLiveObjectCount.
void CountLiveObject(int32_t delta);
} // namespace Geo
} // namespace gikit
