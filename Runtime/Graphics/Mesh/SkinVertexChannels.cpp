/*
 * Maps each skinning source attribute to a declaration channel by counting the attributes present
 * before it and taking the channel of that rank in the mask.
 */
#include "Runtime/Graphics/Mesh/SkinVertexChannels.h"

uint32_t GetSkinChannelMask(int bonesPerVertex, uint32_t channelFlags)
{
    return (channelFlags & 6u) | (bonesPerVertex == 1 ? 0x21u : 0x61u);
}

int GetSkinChannel(SkinSourceAttribute attribute, int bonesPerVertex, uint32_t channelFlags)
{
    const bool weighted = bonesPerVertex == 2 || bonesPerVertex == 4;
    const bool present[kSkinSourceAttributeCount] = {true, (channelFlags & 2u) != 0, true, weighted, (channelFlags & 4u) != 0};
    if (attribute < 0 || attribute >= kSkinSourceAttributeCount || !present[attribute])
        return -1;
    int rank = 0;
    for (int a = 0; a < attribute; ++a)
        rank += present[a] ? 1 : 0;
    // The rank-th channel of the mask, in ascending channel order.
    const uint32_t mask = GetSkinChannelMask(bonesPerVertex, channelFlags);
    // With two bones and flags 7 the mask is 0x67, channels 0, 1, 2, 5 and 6. Bone weights have
    // rank 3 and get channel 5; tangents have rank 4 and get channel 6.
    for (int channel = 0; channel < 32; ++channel)
        if ((mask & (1u << channel)) != 0 && rank-- == 0)
            return channel;
    return -1;
}
