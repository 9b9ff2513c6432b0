#pragma once
#include <cstdint>

// The channel numbering of the vertex declaration a GPU skinning request reads its source
// vertices through. The device binds the channels of GetSkinChannelMask and gives each the
// attribute location of its rank among them; the skinning program declares position, normal
// (when captured), bone indices, bone weights (2 and 4 bones) and tangent (when captured) at
// consecutive locations in that order. So each source attribute lives in the channel of its
// place in that order: GetSkinChannel says which. Channel flags: bit 0 position, bit 1 normals,
// bit 2 tangents. Plain functions, any thread.
enum SkinSourceAttribute
{
    kSkinPosition = 0,
    kSkinNormal = 1,
    kSkinBoneIndices = 2,
    kSkinBoneWeights = 3,
    kSkinTangent = 4,
    kSkinSourceAttributeCount = 5
};

// The channels the device binds: normals and tangents as flagged, position and bone indices
// always, bone weights unless there is one bone per vertex.
uint32_t GetSkinChannelMask(int bonesPerVertex, uint32_t channelFlags);
// The declaration channel of a source attribute for that shape; -1 when the shape has none.
int GetSkinChannel(SkinSourceAttribute attribute, int bonesPerVertex, uint32_t channelFlags);
