/*
 * Keeps the GL textures and renderbuffers behind render surfaces, and the records through which
 * texture ids reach them. The two create functions first settle a surface's count, sample number
 * and record, then allocate storage unless it lives elsewhere. Copies share that storage through
 * one counter, which AliasRenderSurfaceGLES raises and DestroyRenderSurfaceGLES lowers. Records
 * sit both in the resource-id map and on a file-wide list that has no lock, so creating and
 * freeing them must stay on one thread. The shell functions wrap GL names made elsewhere and
 * allocate no GL storage.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
constexpr int32_t kSurfaceFormatRGBA8 = 8;
constexpr int32_t kGraphicsFormatStencil8 = 95;

// Plain data: the list outlives no device (DeleteAllTextureRecordsGLES runs at its end).
TextureRecordGLES* s_FirstRecord = nullptr;

// Links the new record in at the head of the list but does not register it:
// GetOrCreateTextureRecordGLES puts it in the map. The memory is raw, so the whole record is
// assigned before any field is read.
TextureRecordGLES* NewTextureRecord(TextureID id)
{
    TextureRecordGLES* record = static_cast<TextureRecordGLES*>(ZELKO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(TextureRecordGLES), 16));
    *record = TextureRecordGLES{0, GL_TEXTURE_2D, kSurfaceFormatRGBA8, 1, 1, 1, 1, 0, 0, 0, nullptr, s_FirstRecord, id};
    if (s_FirstRecord != nullptr)
        s_FirstRecord->previous = record;
    s_FirstRecord = record;
    return record;
}

// Only unlinks and frees. The callers must first delete the GL names and clear the map entry,
// because both are reached through this record.
void FreeTextureRecord(TextureRecordGLES* record)
{
    // A record without a predecessor is the head, so the list start itself has to move on.
    if (record->previous != nullptr)
        record->previous->next = record->next;
    else
        s_FirstRecord = record->next;
    if (record->next != nullptr)
        record->next->previous = record->previous;
    ZELKO_FREE(kMemGfxDevice, record);
}

// Counts the levels of a full mip chain by halving the largest side down to 1. For 256 x 64 x 1
// that is eight halvings, so 9 levels; 300 also gives 9, since odd sizes round down. A size of 0
// or 1 gives 1.
uint32_t MipLevelCount(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t largest = std::max(std::max(width, height), depth);
    uint32_t count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

// The surface's texture record, with its GL texture generated in the surface's target when it has
// none yet. A surface held in a renderbuffer answers what the map holds.
TextureRecordGLES* GetSurfaceTextureRecord(GLESApiLayer& api, RenderSurfaceGLES& surface)
{
    // Null here sends AllocateStorage down its renderbuffer path.
    if (surface.textureID == 0)
        return nullptr;
    if (surface.renderbuffer != 0)
        return GetTextureRecordGLES(surface.textureID);
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(surface.textureID);
    // A name already in the record is kept, so preparing a surface twice does not replace its
    // texture.
    if (record != nullptr && record->name == 0)
    {
        record->name = api.GenerateTexture();
        record->target = GetSurfaceTextureTarget(surface);
    }
    return record;
}

// The part colour and depth surfaces share. It must run before AllocateStorage, which reads the
// format, the clamped sample count and the record's texture name set here.
void PrepareSurface(GLESApiLayer& api, RenderSurfaceGLES& surface, int32_t graphicsFormat)
{
    surface.graphicsFormat = graphicsFormat;
    // An existing count is kept, since copies may already share it.
    if (surface.refCount == nullptr)
        surface.refCount = ZELKO_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    // The sample count ends between 1 and the driver's limit: with a limit of 4, a request for 8
    // becomes 4 and a request for 0 becomes 1. The outer max keeps the limit usable when the caps
    // report 0.
    const int maxSamples = std::max(1, GraphicsCaps::Instance().gles.maxSamples);
    surface.samples = std::max(1u, std::min(surface.samples, uint32_t(maxSamples)));
    if (TextureRecordGLES* record = GetSurfaceTextureRecord(api, surface))
        record->format = graphicsFormat;
}

// Gives the surface either a texture or renderbuffers, never both in one call: a record with a
// texture name takes the first path and returns.
void AllocateStorage(GLESApiLayer& api, RenderSurfaceGLES& surface)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    TextureRecordGLES* record = surface.textureID != 0 ? GetTextureRecordGLES(surface.textureID) : nullptr;
    if (record != nullptr && record->name != 0)
    {
        record->imageFormat = api.GetTranslationTables().GetFormat(surface.graphicsFormat).internalFormat;
        const bool volume = surface.dimension == 3;
        // Depth counts towards the mip chain only for volumes, because the layers of an array do
        // not shrink from level to level.
        const uint32_t mipCount = (surface.flags & kSurfaceHasMips) != 0 ? MipLevelCount(surface.width, surface.height, volume ? surface.depth : 1) : 1;
        // A cube map is allocated with its six faces as the depth, whatever depth the surface
        // states.
        const uint32_t depth = surface.dimension == 4 ? 6 : std::max(1u, surface.depth);
        const int allocated = api.AllocateTextureStorage(record->name, record->target, surface.graphicsFormat, int(mipCount), int(surface.samples),
                                                         int(surface.width), int(surface.height), int(depth));
        record->width = surface.width;
        record->height = surface.height;
        record->depth = depth;
        // The record takes the mip count the allocation reports rather than the one asked for, and
        // at least 1.
        record->mipCount = uint32_t(std::max(1, allocated));
        if (record->target == GL_TEXTURE_2D)
        {
            // Render textures sample bilinear and clamped until their owner sets otherwise.
            const int unit = api.GetActiveTextureUnit();
            // Sampler state is set on the bound texture, so the active unit's texture and target
            // are noted here and bound again afterwards. Without that, the next draw could sample
            // this render texture by accident.
            const GLuint previous = api.GetBoundTexture(unit);
            const GLenum previousTarget = api.GetTextureUnitTarget(unit);
            api.BindTextureOnActiveUnit(record->name, record->target);
            const GLESSamplerDescription sampler = {1, 1, 1, 1, 1, 0.0f, false, 2};
            api.ApplySamplerState(record->target, sampler, false);
            api.BindTextureOnActiveUnit(previous, previousTarget);
        }
        return;
    }
    // A renderbuffer the surface already has is kept and not allocated again.
    if (surface.renderbuffer == 0)
        surface.renderbuffer = api.CreateRenderbuffer(surface.graphicsFormat, int(surface.samples), int(surface.width), int(surface.height));
    const bool depthOrStencil = IsGraphicsFormatDepth(surface.graphicsFormat) || IsGraphicsFormatStencil(surface.graphicsFormat);
    if (surface.stencilRenderbuffer == 0 && !caps.gles.noDepthCubemap && !caps.gles.hasPackedDepthStencil && depthOrStencil &&
        IsGraphicsFormatStencil(surface.graphicsFormat))
        surface.stencilRenderbuffer = api.CreateRenderbuffer(kGraphicsFormatStencil8, int(surface.samples), int(surface.width), int(surface.height));
}
}

TextureRecordGLES* GetTextureRecordGLES(TextureID id)
{
    return id != 0 ? static_cast<TextureRecordGLES*>(GetResource(id)) : nullptr;
}

TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID id)
{
    // An id over the range still goes through GetResource, so that the map logs it, but no record
    // is made for it.
    if (id == 0 || id > ResourceIDMap::kMaxID)
    {
        if (id != 0)
            GetResource(id);
        return nullptr;
    }
    TextureRecordGLES* record = GetTextureRecordGLES(id);
    if (record == nullptr)
    {
        record = NewTextureRecord(id);
        GetResourceIDMap().Update(id, record);
    }
    return record;
}

// Does nothing for an id without a record. Copies of a surface pass false for deleteTexture,
// because their GL texture still belongs to the other holders.
void DeleteTextureRecordGLES(GLESApiLayer& api, TextureID id, bool deleteTexture)
{
    TextureRecordGLES* record = GetTextureRecordGLES(id);
    if (record == nullptr)
        return;
    if (deleteTexture && record->name != 0)
        api.DeleteTexture(record->name);
    if (deleteTexture && record->linearViewName != 0)
        api.DeleteTexture(record->linearViewName);
    // The map entry goes before the memory does, so the id cannot lead to a freed record.
    GetResourceIDMap().Update(id, nullptr);
    FreeTextureRecord(record);
}

// Takes the head off until the list is empty. With a null api the records are freed without any GL
// call.
void DeleteAllTextureRecordsGLES(GLESApiLayer* api)
{
    while (s_FirstRecord != nullptr)
    {
        TextureRecordGLES* record = s_FirstRecord;
        if (api != nullptr && record->name != 0)
            api->DeleteTexture(record->name);
        if (api != nullptr && record->linearViewName != 0)
            api->DeleteTexture(record->linearViewName);
        // The entry is cleared only while it still leads to this record, so anything else
        // registered under the id stays.
        if (GetResource(record->id) == record)
            GetResourceIDMap().Update(record->id, nullptr);
        FreeTextureRecord(record);
    }
}

// The list links, the id, the write stamp and the linear view stay the destination's own. Copying
// the links or the id would break the list and the map lookup.
void CopyTextureRecordGLES(TextureRecordGLES& destination, const TextureRecordGLES& source)
{
    destination.name = source.name;
    destination.target = source.target;
    destination.format = source.format;
    destination.width = source.width;
    destination.height = source.height;
    destination.depth = source.depth;
    destination.mipCount = source.mipCount;
    destination.imageFormat = source.imageFormat;
}

// Multisample targets exist here for dimensions 2 and 5 only; with the flag set, the other
// dimensions still take their plain target from the switch.
GLenum GetSurfaceTextureTarget(const RenderSurfaceBase& surface)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // An array with more than one sample becomes a multisample array even without the flag when
    // the driver lacks multisampled multiview. Dimension 5 with 4 samples then gives
    // GL_TEXTURE_2D_MULTISAMPLE_ARRAY instead of GL_TEXTURE_2D_ARRAY.
    const bool multisampledTexture = (surface.flags & kSurfaceMultisampledTexture) != 0 ||
                                     (surface.dimension == 5 && surface.samples > 1 && !caps.hasMultisampleMultiview);
    if (multisampledTexture && surface.dimension == 2)
        return GL_TEXTURE_2D_MULTISAMPLE;
    if (multisampledTexture && surface.dimension == 5)
        return GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
    switch (surface.dimension)
    {
        case 3:
            return GL_TEXTURE_3D;
        case 4:
            return GL_TEXTURE_CUBE_MAP;
        case 5:
            return GL_TEXTURE_2D_ARRAY;
        case 6:
            return GL_TEXTURE_CUBE_MAP_ARRAY;
        case 7:
            return GL_TEXTURE_BUFFER;
        default:
            return GL_TEXTURE_2D;
    }
}

void CreateColorRenderSurfaceGLES(GLESApiLayer& api, RenderSurfaceGLES& surface, int32_t graphicsFormat)
{
    PrepareSurface(api, surface, graphicsFormat);
    if (!IsSurfaceWithoutStorage(&surface))
        AllocateStorage(api, surface);
}

void CreateDepthRenderSurfaceGLES(GLESApiLayer& api, RenderSurfaceGLES& surface, int32_t graphicsFormat)
{
    PrepareSurface(api, surface, graphicsFormat);
    if (IsSurfaceWithoutStorage(&surface))
        return;
    AllocateStorage(api, surface);
    const TextureRecordGLES* record = surface.textureID != 0 ? GetTextureRecordGLES(surface.textureID) : nullptr;
    // Comparison is set only on single-sampled textures, since multisample textures have no
    // sampler state in GL. With GL_LEQUAL a lookup passes when the reference depth is less than or
    // equal to the stored one.
    if (record != nullptr && record->name != 0 && (surface.flags & kSurfaceShadowCompare) != 0 && surface.samples <= 1)
    {
        const int unit = api.GetActiveTextureUnit();
        const GLuint previous = api.GetBoundTexture(unit);
        const GLenum previousTarget = api.GetTextureUnitTarget(unit);
        api.BindTextureOnActiveUnit(record->name, record->target);
        api.gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        api.gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        api.BindTextureOnActiveUnit(previous, previousTarget);
    }
}

void DestroyRenderSurfaceGLES(GLESApiLayer& api, RenderSurfaceGLES& surface)
{
    // A surface whose storage was never made shares nothing to release.
    if (surface.refCount == nullptr)
        return;
    // fetch_sub returns the value before the drop, so 1 marks the last holder. With a surface and
    // one copy the count is 2: the first destroy sees 2 and removes only its own record, the
    // second sees 1 and deletes the GL objects.
    if (surface.refCount->fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ZELKO_DELETE(surface.refCount, kMemGfxDevice);
        if (surface.textureID != 0)
            DeleteTextureRecordGLES(api, surface.textureID, true);
        if (surface.renderbuffer != 0)
            api.DeleteRenderbuffer(surface.renderbuffer);
        if (surface.stencilRenderbuffer != 0)
            api.DeleteRenderbuffer(surface.stencilRenderbuffer);
    }
    else if (surface.textureID != 0)
        DeleteTextureRecordGLES(api, surface.textureID, false);
    // With the count cleared, a second destroy of the same surface returns at the top.
    surface.refCount = nullptr;
    surface.renderbuffer = 0;
    surface.stencilRenderbuffer = 0;
}

// Expects a surface already copied from its source, so that refCount points to the shared counter.
// The reference is added even when no record needs copying.
void AliasRenderSurfaceGLES(RenderSurfaceGLES& surface, TextureID sourceID)
{
    if (surface.refCount != nullptr)
        surface.refCount->fetch_add(1, std::memory_order_relaxed);
    const TextureRecordGLES* source = GetTextureRecordGLES(sourceID);
    if (source == nullptr || surface.textureID == 0 || surface.textureID == sourceID)
        return;
    TextureRecordGLES* copy = GetOrCreateTextureRecordGLES(surface.textureID);
    if (copy != nullptr)
        CopyTextureRecordGLES(*copy, *source);
}

// A new id is taken only when there is a texture to hold. Without a surface the size and format
// are unknown, so the record says 1 x 1 in format 8.
TextureID WrapShellTextureGLES(GfxDevice& device, RenderSurfaceGLES* surface, GLuint texture)
{
    TextureID id = surface != nullptr ? surface->textureID : 0;
    if (id == 0 && texture != 0)
        id = device.CreateTextureID();
    if (id == 0)
        return 0;
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(id);
    if (record == nullptr)
        return 0;
    record->name = texture;
    record->target = GL_TEXTURE_2D;
    record->format = surface != nullptr ? surface->graphicsFormat : kSurfaceFormatRGBA8;
    record->width = surface != nullptr ? surface->width : 1;
    record->height = surface != nullptr ? surface->height : 1;
    record->depth = 1;
    record->mipCount = 1;
    return id;
}

// Gets a count of its own, so it can go through DestroyRenderSurfaceGLES like other surfaces.
RenderSurfaceGLES* CreateShellSurfaceBasic(GfxDevice& device, bool isColor, const RenderSurfaceBase& descriptor)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(isColor));
    surface->width = descriptor.width;
    surface->height = descriptor.height;
    surface->dimension = 2;
    surface->isBackBuffer = descriptor.isBackBuffer;
    surface->flags = kSurfaceWithoutStorage;
    if (surface->refCount == nullptr)
        surface->refCount = ZELKO_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    return surface;
}

RenderSurfaceGLES* CreateShellSurfaceGLES(GfxDevice& device, RenderSurfaceGLES* surface, bool isColor, int dimension, TextureID textureID,
                                          GLuint renderbuffer, GLenum internalFormat, uint32_t flags, const RenderSurfaceBase& descriptor)
{
    if ((flags & kSurfaceWithoutStorage) != 0 && surface == nullptr)
        return CreateShellSurfaceBasic(device, isColor, descriptor);
    // Remembered before a surface is allocated below: only a surface the caller passed in has its
    // size written to the record, a new one is recorded as 1 x 1.
    const bool passed = surface != nullptr;
    if (surface == nullptr)
        surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(isColor));
    surface->textureID = textureID;
    surface->flags = flags;
    surface->dimension = uint32_t(dimension);
    surface->width = descriptor.width;
    surface->height = descriptor.height;
    surface->depth = descriptor.depth;
    surface->samples = std::max(1u, descriptor.samples);
    surface->isBackBuffer = descriptor.isBackBuffer;
    // Memoryless contents do not outlive the pass, so there is nothing to load at its start and
    // nothing worth storing at its end.
    if ((flags & kSurfaceCreateMemoryless) != 0 && GraphicsCaps::Instance().hasMemorylessRenderTextures)
    {
        surface->loadAction = kGfxLoadActionClear;
        surface->storeAction = kGfxStoreActionDontCare;
    }
    if (surface->refCount == nullptr)
        surface->refCount = ZELKO_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    const int maxSamples = std::max(1, GraphicsCaps::Instance().gles.maxSamples);
    surface->samples = std::min(surface->samples, uint32_t(maxSamples));
    surface->renderbuffer = renderbuffer;
    // The graphics format is worked out from the GL internal format, not taken from the
    // descriptor.
    surface->graphicsFormat = GLESTranslationTables::GetGraphicsFormatForInternalFormat(internalFormat);
    surface->stencilRenderbuffer = 0;
    if (renderbuffer == 0)
    {
        // Only the description is filled in here; the GL name in the record is left as it is, for
        // example as WrapShellTextureGLES set it.
        if (TextureRecordGLES* record = GetOrCreateTextureRecordGLES(textureID))
        {
            record->format = surface->graphicsFormat;
            record->width = passed ? surface->width : 1;
            record->height = passed ? surface->height : 1;
            record->depth = 1;
            record->mipCount = 1;
        }
    }
    return surface;
}
