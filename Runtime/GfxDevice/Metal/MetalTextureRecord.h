#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metalsw
{
class MTLTexture;
}

// What the Metal device knows of a texture id, stored in the process's resource-id map: the texture
// bound for sampling, the single-sample copy of a multisampled surface that copies and readbacks
// use in its place, the sampler settings and whether the texture was handed to native code. Ids
// at or above 2^20 are refused by the map with its logged error. Device thread; lookups any thread.
struct MetalTextureRecord
{
    metalsw::MTLTexture* texture = nullptr;          // strong
    metalsw::MTLTexture* resolvedTexture = nullptr;  // strong, or null
    // filter, wrap U, V, W, anisotropy, flags (bit 0: has mip maps)
    uint8_t samplerKey[6] = {};
    uint8_t exported = 0;
};

// The id's record, or null (an id out of range logs the map's error).
MetalTextureRecord* GetMetalTextureRecord(TextureID id);
// The id's texture becomes texture (retained) and its resolved copy goes; a new record when it has none.
void RegisterTexture(TextureID id, metalsw::MTLTexture* texture);
// The resolved copy of an id that has a record; nothing for one without.
void SetResolvedTexture(TextureID id, metalsw::MTLTexture* texture);
// Releases the id's textures and record; the id then has none.
void DeleteTextureRecord(TextureID id);
// The sampler settings of the parameters into the id's record.
void SetMetalTextureParams(TextureID id, const GfxTextureParams& params);
