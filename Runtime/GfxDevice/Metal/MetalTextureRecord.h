#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metalsw
{
class MTLTexture;
class MTLBlitCommandEncoder;
}
class TextureBindingState;

// What the Metal device knows of a texture id, stored in the process's resource-id map: the texture
// bound for sampling, the single-sample copy of a multisampled surface that copies and readbacks
// use in its place, the sampler settings and whether the texture was handed to native code. Ids
// at or above 2^20 are refused by the map with its logged error. Records come from a pool of
// blocks that is given back only at shutdown. Device thread; lookups any thread.
struct MetalTextureRecord
{
    metalsw::MTLTexture* texture = nullptr;          // strong
    metalsw::MTLTexture* resolvedTexture = nullptr;  // strong, or null
    // filter, wrap U, V, W, anisotropy, flags (bit 0: has mip maps)
    uint8_t samplerKey[6] = {};
    // Bit 0: the texture was handed out (GetNativeTexturePointer); the export cache holds it.
    uint8_t exported = 0;
};

// The id's record, or null (an id out of range logs the map's error).
MetalTextureRecord* GetMetalTextureRecord(TextureID id);
// The id's texture becomes texture (retained) and its resolved copy goes; a new record when it has none.
void RegisterTexture(TextureID id, metalsw::MTLTexture* texture);
// The resolved copy of an id that has a record; nothing for one without.
void SetResolvedTexture(TextureID id, metalsw::MTLTexture* texture);
// Releases the id's textures and record (and its export); the id then has none.
void DeleteTextureRecord(TextureID id);
// The sampler settings of the parameters into the id's record.
void SetMetalTextureParams(TextureID id, const GfxTextureParams& params);

// ---- Export to native code ----
// An upload's new texture into the id's record (a new record for an id without one). An exported
// id whose new texture has the shape of the one handed out keeps the handed-out object, which the
// next pending copy refreshes: the new texture is added to pending. One of another shape logs the
// reformatting error and ends the export. False when the map refuses the id (nothing kept).
bool StoreUploadedTexture(TextureID id, metalsw::MTLTexture* texture, TextureBindingState& pending);
// The texture handed to native code for the id: on the first call the record's texture, kept in
// the export cache from then on (retained there); null for an id without a record.
metalsw::MTLTexture* ExportTexture(TextureID id);
// The texture the export cache holds for the id, or null (a lock-free read).
metalsw::MTLTexture* GetExportedTexture(TextureID id);
// Copies each pending texture into the exported object of its id, every slice and level of it,
// where the record still holds that texture; then empties the list. The encoder is asked for only
// when something is pending, and ended here.
void CopyPendingToExported(TextureBindingState& pending, metalsw::MTLBlitCommandEncoder* (*getEncoder)(void* context), void* context);
// The pool's blocks (255 records each) in use and the records taken from them.
size_t GetMetalTextureRecordBlockCount();
size_t GetMetalTextureRecordCount();
