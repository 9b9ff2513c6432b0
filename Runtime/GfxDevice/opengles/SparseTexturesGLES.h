#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class GLESApiLayer;

// What the sparse-texture registry keeps of a texture id: its size, its tile size, the first mip
// of the packed tail (committed whole at creation) and its graphics format.
struct SparseTextureInfoGLES
{
    int32_t width;
    int32_t height;
    int32_t tileWidth;
    int32_t tileHeight;
    int32_t firstTailMip;
    int32_t format;
};

// Sparse (tiled) textures of the OpenGL ES device. A texture id is registered when its sparse
// storage could be made and forgotten when the texture is deleted; tile uploads of an id that is
// not registered do nothing. The registry is made on first use and freed by the clean-up pass.
// Used on the thread that owns the GL context.

// The tile size of the new storage, tile width in the low 32 bits and tile height in the high 32;
// 1 x 1 and nothing registered when the driver cannot make it.
uint64_t CreateSparseTextureGLES(GfxDevice& device, GLESApiLayer& api, TextureID texture, int width, int height, int32_t format,
                                 int mipCount);
// Commits (with data) or decommits (without) the tile's page of a mip above the tail, then
// uploads the data as the tile's block, clipped to the mip's size.
void UploadSparseTextureTileGLES(GfxDevice& device, GLESApiLayer& api, TextureID texture, int tileX, int tileY, int mip, const void* data,
                                 size_t dataSize, int stride);
void ForgetSparseTexture(TextureID texture);
// The id's entry (copied into info); false when the id is not registered.
bool FindSparseTextureGLES(TextureID texture, SparseTextureInfoGLES* info);
