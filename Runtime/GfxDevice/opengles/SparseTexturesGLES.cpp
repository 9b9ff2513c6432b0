/*
 * Creates GL sparse textures, remembers the tile layout of each by texture ID, and commits, fills
 * or releases their pages one tile at a time. Creation fills in the texture record and, on success
 * only, a registry entry; a tile upload needs both and does nothing without them. The device
 * methods at the end pass their calls to the free functions.
 */
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include <algorithm>
#include <map>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
typedef std::map<int32_t, SparseTextureInfoGLES> SparseTextureMap;

// Made by its first user; the clean-up pass frees it.
LazyStaticObject<SparseTextureMap> s_Registry(kMemGfxDevice, nullptr, nullptr, false);

// Creation and page commits are given a GL target and no texture name, so the texture must be
// bound before them.
void BindOnUnitZero(GfxDevice& device, TextureID texture)
{
    TextureBinding binding;
    binding.textureIndex = 0;
    binding.textureID = texture;
    device.SetTextures(kShaderFragment, 1, &binding);
}
}

// The registry is null until the first successful creation, so forgetting a texture before that
// does nothing, as does an unknown ID.
void ForgetSparseTexture(TextureID texture)
{
    if (SparseTextureMap* registry = s_Registry.Get())
        registry->erase(int32_t(texture));
}

// Pass a null info to ask only whether the texture is registered; on false, info is left
// untouched.
bool FindSparseTextureGLES(TextureID texture, SparseTextureInfoGLES* info)
{
    const SparseTextureMap* registry = s_Registry.Get();
    if (registry == nullptr)
        return false;
    auto found = registry->find(int32_t(texture));
    if (found == registry->end())
        return false;
    if (info != nullptr)
        *info = found->second;
    return true;
}

// Answers the tile size packed in 64 bits, width in the low half and height in the high half: 128
// x 64 gives 128 | (64 << 32). A failure answers 1 x 1, so neither half is ever zero.
uint64_t CreateSparseTextureGLES(GfxDevice& device, GLESApiLayer& api, TextureID texture, int width, int height, int32_t format, int mipCount)
{
    constexpr uint64_t kNoTiles = uint64_t(1) | (uint64_t(1) << 32);
    // Dropped before anything can fail, so a failed re-creation leaves no stale layout for uploads
    // to use.
    ForgetSparseTexture(texture);
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record == nullptr || width <= 0 || height <= 0)
        return kNoTiles;
    if (record->name == 0)
    {
        record->name = api.GenerateTexture();
        record->target = GL_TEXTURE_2D;
    }
    record->format = format;
    record->width = uint32_t(width);
    record->height = uint32_t(height);
    record->depth = 1;
    record->mipCount = uint32_t(std::max(1, mipCount));
    BindOnUnitZero(device, texture);
    int tileWidth = 0, tileHeight = 0, firstTailMip = 0;
    if (!api.CreateSparseTexture(record->target, format, int(record->mipCount), width, height, &tileWidth, &tileHeight, &firstTailMip) ||
        tileWidth <= 0 || tileHeight <= 0)
        return kNoTiles;
    s_Registry.GetOrCreate()[int32_t(texture)] = SparseTextureInfoGLES{width, height, tileWidth, tileHeight, firstTailMip, format};
    return uint64_t(uint32_t(tileWidth)) | (uint64_t(uint32_t(tileHeight)) << 32);
}

void UploadSparseTextureTileGLES(GfxDevice& device, GLESApiLayer& api, TextureID texture, int tileX, int tileY, int mip, const void* data,
                                 size_t dataSize, int)
{
    SparseTextureInfoGLES info;
    const TextureRecordGLES* record = GetTextureRecordGLES(texture);
    if (!FindSparseTextureGLES(texture, &info) || record == nullptr || mip < 0 || tileX < 0 || tileY < 0 || mip >= int(record->mipCount))
        return;
    BindOnUnitZero(device, texture);
    // With 128-wide tiles, tileX 2 starts at x 256: inside mip 1 of a 1024-wide texture (512
    // wide), but outside mip 2 (256 wide).
    const int x = tileX * info.tileWidth;
    const int y = tileY * info.tileHeight;
    const int mipWidth = std::max(info.width >> mip, 1);
    const int mipHeight = std::max(info.height >> mip, 1);
    // A tile outside the mip has no page to commit.
    if (x >= mipWidth || y >= mipHeight)
        return;
    const int width = std::min(info.tileWidth, mipWidth);
    const int height = std::min(info.tileHeight, mipHeight);
    // GL reads the whole block from data: a shorter buffer would be read past its end.
    const uint64_t needed = ComputeGraphicsFormatImageSize(width, height, info.format);
    // Checked before the commit, so a rejected upload leaves the pages as they were. Null data
    // passes, as it asks for a release.
    ZELKO_FAIL_IF_VOID(data != nullptr && dataSize < needed,
                       "UploadSparseTextureTile: %zu bytes given for a %dx%d tile of %llu bytes; nothing uploaded", dataSize, width, height,
                       static_cast<unsigned long long>(needed));
    // Commits the tile's pages when there is data and releases them when there is none. It must
    // precede the upload, since writes to uncommitted pages are lost. Mips from firstTailMip on
    // skip this step.
    if (mip < info.firstTailMip)
        api.CommitSparsePages(record->target, mip, x, y, 0, info.tileWidth, info.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    api.UploadTextureRegion(record->name, record->target, info.format, mip, x, y, 0, width, height, 1, GLsizei(dataSize), data);
}

// ---- The device's sparse-texture operations ----

void GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int& tileWidth, int& tileHeight)
{
    const uint64_t tiles = CreateSparseTextureGLES(*this, m_Api, texture, width, height, format, mipCount);
    tileWidth = int(uint32_t(tiles));
    tileHeight = int(uint32_t(tiles >> 32));
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const void* data, size_t dataSize, int stride)
{
    UploadSparseTextureTileGLES(*this, m_Api, texture, tileX, tileY, mip, data, dataSize, stride);
}
