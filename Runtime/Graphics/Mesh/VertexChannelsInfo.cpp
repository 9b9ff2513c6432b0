/*
 * Builds the presence mask from the low three dimension bits, channel 0 first.
 */
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"

uint32_t VertexChannelsInfo::GetChannelMask() const
{
    uint32_t mask = 0;
    for (int i = 0; i < kChannelCount; ++i)
        if (GetDimension(i) != 0)
            mask |= 1u << i;
    return mask;
}
