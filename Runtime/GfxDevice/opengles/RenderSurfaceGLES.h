#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

class GfxDevice;
class GLESApiLayer;

// What the resource-id map holds for a texture id of the OpenGL ES device: the GL texture (0
// until one is generated), its target, graphics format, size, mip count and GL internal format,
// the barrier counter of its last shader write and the linear view made for binding an sRGB
// texture as an image (0 when none). Owned through the map: DeleteTextureRecordGLES frees it with its GL texture. Used on the thread
// that owns the GL context.
struct TextureRecordGLES
{
    GLuint name;
    GLenum target;
    int32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t mipCount;
    GLenum imageFormat;
    uint64_t lastWriteStamp;
    GLuint linearViewName;
    // Every live record is on one list, so the device's end frees those nobody deleted.
    TextureRecordGLES* previous;
    TextureRecordGLES* next;
    TextureID id;
};

// The texture id's record, or null (an id over the map's range is logged by the map).
TextureRecordGLES* GetTextureRecordGLES(TextureID id);
// The id's record, made (GL_TEXTURE_2D, format 8, 1 x 1, one mip, no GL texture) when missing;
// null for id 0 or an id over the map's range.
TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID id);
// Frees the id's record and, when deleteTexture is set, its GL texture and linear view (every unit
// holding them binds 0 first).
void DeleteTextureRecordGLES(GLESApiLayer& api, TextureID id, bool deleteTexture);
// Frees every record still registered, with its GL texture when a layer is given (device end).
void DeleteAllTextureRecordsGLES(GLESApiLayer* api);
// Copies the GL side of a record (name, target, format, sizes), keeping the destination's links.
void CopyTextureRecordGLES(TextureRecordGLES& destination, const TextureRecordGLES& source);

// The OpenGL ES render surface: the common head, then the storage a surface and its copies share.
// The count is made (1) when the surface first gets storage or is wrapped; each copy made through
// AliasRenderSurfaceGLES adds one and owns only its own texture-id record; the last release
// deletes the GL objects. Used on the thread that owns the GL context.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    std::atomic<int32_t>* refCount;
    GLuint renderbuffer;
    int32_t graphicsFormat;
    GLuint stencilRenderbuffer;
};

enum RenderSurfaceGLESFlags : uint32_t
{
    kSurfaceHasMips = 0x2,
    kSurfaceShadowCompare = 0x8,
    kSurfaceAutoMips = 0x80,
    kSurfaceMultiview = 0x200,
    // The storage lives outside the surface (the shell's framebuffer): nothing is allocated for it.
    kSurfaceWithoutStorage = 0x40,
    kSurfaceMultisampledTexture = 0x4000
};

inline bool IsSurfaceWithoutStorage(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceWithoutStorage) != 0;
}
// The GL target a surface's texture takes from its dimension and flags.
GLenum GetSurfaceTextureTarget(const RenderSurfaceBase& surface);

// Storage for a surface the device gave a texture id: a GL texture when it has an id (made in the
// dimension's target), else a renderbuffer (with a separate stencil renderbuffer where the driver
// cannot pack depth and stencil). Surfaces without storage get the count and the record only.
void CreateColorRenderSurfaceGLES(GLESApiLayer& api, RenderSurfaceGLES& surface, int32_t graphicsFormat);
void CreateDepthRenderSurfaceGLES(GLESApiLayer& api, RenderSurfaceGLES& surface, int32_t graphicsFormat);
// Drops one reference: the last deletes the texture (with its record) and the renderbuffers;
// otherwise only the surface's own texture-id record goes. A surface that never got storage
// releases nothing.
void DestroyRenderSurfaceGLES(GLESApiLayer& api, RenderSurfaceGLES& surface);
// A copy of a surface under its own texture id shares the source's storage: one more reference,
// and a copy of the source id's record registered under the copy's id.
void AliasRenderSurfaceGLES(RenderSurfaceGLES& surface, TextureID sourceID);

// The shell's own GL objects as surfaces. WrapShellTextureGLES answers the texture id that holds
// the GL texture (the surface's, or a new one of the device; 0 without either).
TextureID WrapShellTextureGLES(GfxDevice& device, RenderSurfaceGLES* surface, GLuint texture);
// A surface over the shell's texture id or renderbuffer, in the GL internal format; with the
// without-storage flag a surface of the descriptor's size that holds nothing.
RenderSurfaceGLES* CreateShellSurfaceGLES(GfxDevice& device, RenderSurfaceGLES* surface, bool isColor, int dimension, TextureID textureID,
                                          GLuint renderbuffer, GLenum internalFormat, uint32_t flags, const RenderSurfaceBase& descriptor);
RenderSurfaceGLES* CreateShellSurfaceBasic(GfxDevice& device, bool isColor, const RenderSurfaceBase& descriptor);
