#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

namespace
{
// The channel slots (the shared vertex-channel numbers the programs bind their inputs by) and
// vertex formats of the dynamic-geometry channels.
constexpr int kPositionChannel = kShaderChannelVertex;
constexpr int kColorChannel = kShaderChannelColor;
constexpr int kTexCoord0Channel = kShaderChannelTexCoord0;
constexpr uint8_t kFormatFloat = 0;
constexpr uint8_t kFormatUNorm8 = 2;
}

uint32_t VertexChannelsInfo::GetChannelMask() const
{
    uint32_t mask = 0;
    for (int i = 0; i < kChannelCount; ++i)
        if (GetDimension(i) != 0)
            mask |= 1u << i;
    return mask;
}

VertexChannelsInfo VertexChannelsInfo::FromDynamicChannels(uint32_t mask, uint32_t* stride)
{
    VertexChannelsInfo info;
    uint32_t offset = 0;
    auto add = [&](int channel, uint8_t format, uint8_t dimension, uint32_t bytes) {
        info.channels[channel] = Channel{0, uint8_t(offset), format, dimension};
        offset += bytes;
    };
    if ((mask & kDynamicVBOChannelPosition) != 0)
        add(kPositionChannel, kFormatFloat, 3, 12);
    if ((mask & kDynamicVBOChannelColor) != 0)
        add(kColorChannel, kFormatUNorm8, 4, 4);
    if ((mask & kDynamicVBOChannelTexCoord0) != 0)
        add(kTexCoord0Channel, kFormatFloat, 2, 8);
    if (stride != nullptr)
        *stride = offset;
    return info;
}
