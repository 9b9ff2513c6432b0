// The API layer's texture operations.
#include <algorithm>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Sparse-texture values of the desktop extension.
constexpr GLenum kGLTextureSparse = 0x91A6;
constexpr GLenum kGLNumSparseLevels = 0x91AA;
constexpr GLenum kGLVirtualPageSizeX = 0x9195;
constexpr GLenum kGLVirtualPageSizeY = 0x9196;
// Not one of the sparse values: ApplySamplerState uses it to set the mip bias.
constexpr GLenum kGLTextureLodBias = 0x8501;

// Picks the dimensions whose storage goes through the 3D entry points with a depth argument. In
// this file 3 is a volume texture, 4 a cube map, and 5 and 6 are arrays.
bool IsLayered(int dimension)
{
    return dimension == 3 || dimension == 5 || dimension == 6;
}

bool IsMultisampleTarget(GLenum target)
{
    return target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

// Halves until the value reaches 1, so 4 gives 2 and 12 (12, 6, 3, 1) gives 3. Both 0 and 1 give
// 0, without looping.
int FloorLog2(uint32_t value)
{
    int result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}

GLenum WrapMode(const GraphicsCaps& caps, int wrap)
{
    // The fallback has to run before the table lookup. On devices without mirror-once, mode 3
    // becomes mode 2; a mode outside 0 to 3 then reads entry 0 instead of running off the table.
    if (wrap == 3 && !caps.hasMirrorOnceWrap)
        wrap = 2;
    return kGLESTextureWrap[wrap >= 0 && wrap < 4 ? wrap : 0];
}

int FilterIndex(int filter)
{
    return filter >= 0 && filter < 3 ? filter : 0;
}

// Binds a texture on the active unit for one operation and gives the unit its texture back after.
class ScopedTextureBinding
{
public:
    // The unit index is limited to the tracked range before it is used to look up the saved name
    // and target. Both must be read before the bind in the body, which replaces them.
    ScopedTextureBinding(GLESApiLayer& api, GLuint name, GLenum target)
        : m_Api(api), m_Unit(api.GetActiveTextureUnit() < kGLESMaxTextureUnits ? api.GetActiveTextureUnit() : 0),
          m_SavedName(api.GetBoundTexture(m_Unit)), m_SavedTarget(api.GetTextureUnitTarget(m_Unit))
    {
        m_Api.BindTextureOnActiveUnit(name, target);
    }
    // Rebinds on whichever unit is active at that moment, so code inside the scope must not switch
    // units. The bind is skipped when the same texture was already there, and a unit with no
    // recorded target is restored through GL_TEXTURE_2D.
    ~ScopedTextureBinding()
    {
        if (m_Api.GetBoundTexture(m_Unit) != m_SavedName)
            m_Api.BindTextureOnActiveUnit(m_SavedName, m_SavedTarget != 0 ? m_SavedTarget : GL_TEXTURE_2D);
    }
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLESApiLayer& m_Api;
    // Must stay declared ahead of the two saved fields: members initialize in declaration order,
    // and both of those initializers read it.
    int m_Unit;
    GLuint m_SavedName;
    GLenum m_SavedTarget;
};
}

GLuint GLESApiLayer::GenerateTexture()
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    return name;
}

// Drops the level count that AllocateTextureStorage returns; a caller that needs the trimmed count
// has to call that method itself.
GLuint GLESApiLayer::CreateTexture(GLenum target, int32_t format, int mipCount, int samples, int width, int height, int depth)
{
    const GLuint name = GenerateTexture();
    AllocateTextureStorage(name, target, format, mipCount, samples, width, height, depth);
    return name;
}

// Returns the number of usable mip levels, which can be lower than mipCount for block-compressed
// formats. It takes one of two routes: immutable storage for the whole chain at once, or mutable
// images for level 0 that later uploads complete.
int GLESApiLayer::AllocateTextureStorage(GLuint name, GLenum target, int32_t format, int mipCount, int samples, int width, int height,
                                         int depth)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const GraphicsCapsGLES& gles = caps.gles;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    const bool compressed = IsGraphicsFormatCompressed(format);
    int levels = mipCount;
    if (mipCount >= 2)
    {
        // Drops the mips smaller than one block. With 4x4 blocks, smallest is 2 + 1 = 3, so a 1024
        // texture with 11 mips keeps 11 - 3 + 1 = 9, the last being 4x4. A chain shorter than
        // smallest keeps one level. Uncompressed formats use a block of 1 and keep every mip. The
        // extra 1 in the max guards against a block size of zero.
        const uint32_t block = compressed ? std::max({desc.blockWidth, desc.blockHeight, desc.blockDepth, uint8_t(1)}) : 1;
        const int smallest = FloorLog2(block) + 1;
        levels = mipCount < smallest ? 1 : mipCount - smallest + 1;
    }
    // Some devices want the full chain reserved. Even then the returned count and the maximum
    // level stay at the trimmed value, so the extra levels are allocated but not sampled.
    const int storageLevels = gles.textureStorageFullMipCount ? mipCount : levels;

    ScopedTextureBinding binding(*this, name, target);
    if (gles.hasTextureStorage)
    {
        // Immutable storage cannot be specified twice; GL raises an error on the second attempt. A
        // texture that already has it is left as it is, filters included, and its existing size
        // and format are not compared with the arguments.
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return levels;
    }
    const bool multisampled = IsMultisampleTarget(target) && (m_Level >= kGLESDeviceLevelES31);
    // Multisample targets accept no filter parameters, so setting them would raise a GL error.
    if (!multisampled)
    {
        // GL's default minification filter reads mipmaps, which would leave a one-level texture
        // incomplete where the maximum level cannot be set.
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (gles.hasTextureBaseLevel)
            gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // The parameter is an index, not a count: 9 levels give 8. It keeps sampling away from
        // mips that were trimmed off.
        if (gles.hasTextureMaxLevel)
            gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    }
    const GLESFormatRecord& record = m_Translation->GetFormat(format);
    const int dimension = GLESTranslationTables::GetTargetDimension(target);
    if ((record.flags & GLESTranslationTables::kFormatFlagImmutableStorage) != 0)
    {
        if (IsLayered(dimension))
        {
            if (multisampled)
                gl.glTexStorage3DMultisample(target, samples, record.internalFormat, width, height, depth, GL_FALSE);
            else
                gl.glTexStorage3D(target, storageLevels, record.internalFormat, width, height, depth);
        }
        else if (multisampled)
            gl.glTexStorage2DMultisample(target, samples, record.internalFormat, width, height, GL_TRUE);
        else
            gl.glTexStorage2D(target, storageLevels, record.internalFormat, width, height);
        return levels;
    }

    if (compressed)
    {
        if (dimension == 4)
            for (int face = 0; face < 6; ++face)
                gl.glCompressedTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, record.internalFormat, width, height, 0, 0,
                                          nullptr);
        else if (IsLayered(dimension))
            gl.glCompressedTexImage3D(target, 0, record.internalFormat, width, height, depth, 0, 0, nullptr);
        else
            gl.glCompressedTexImage2D(target, 0, record.internalFormat, width, height, 0, 0, nullptr);
    }
    else
    {
        // ES 2.0 requires the internal format of glTexImage2D to equal the external one, so
        // unsized formats are passed there. Float formats are the exception on devices whose caps
        // ask for the sized format.
        GLenum internal = m_Level == kGLESDeviceLevelES20 ? record.externalFormat : record.internalFormat;
        if (gles.useInternalFormatForFloatTextures && (desc.flags & kGraphicsFormatFlagFloat) != 0)
            internal = record.internalFormat;
        if (dimension == 4)
            for (int face = 0; face < 6; ++face)
                gl.glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GLint(internal), width, height, 0, record.externalFormat,
                                record.type, nullptr);
        else if (IsLayered(dimension))
            gl.glTexImage3D(target, 0, GLint(internal), width, height, depth, 0, record.externalFormat, record.type, nullptr);
        else if (multisampled && gl.glTexImage2DMultisample != nullptr)
            gl.glTexImage2DMultisample(target, samples, internal, width, height, GL_TRUE);
        else
            gl.glTexImage2D(target, 0, GLint(internal), width, height, 0, record.externalFormat, record.type, nullptr);
    }
    // Only level 0 has been specified so far. For uncompressed formats this makes GL define the
    // remaining levels too, so that array uploads, which only replace contents, find them in
    // place.
    if (mipCount >= 2)
        gl.glGenerateMipmap(target);
    return levels;
}

// Replaces one whole level of one face or layer. Immutable storage rejects the glTexImage calls,
// so it is filled through the sub-image calls; mutable 2D, cube and volume levels are respecified
// instead, which also allocates them.
void GLESApiLayer::UploadTextureLevel(GLuint name, GLenum target, int faceOrLayer, int32_t format, int level, int width, int height,
                                      int depth, GLsizei dataSize, const void* data)
{
    ScopedTextureBinding binding(*this, name, target);
    const GLESFormatRecord& record = m_Translation->GetFormat(format);
    const int dimension = GLESTranslationTables::GetTargetDimension(target);
    // Cube faces are consecutive GL enums, so faceOrLayer must be 0 to 5 here; 2 selects the
    // positive Y face. For arrays the same argument becomes the z offset, and for other textures
    // it is ignored.
    const GLenum image = dimension == 4 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + faceOrLayer) : target;
    const bool immutable = (record.flags & GLESTranslationTables::kFormatFlagImmutableStorage) != 0;
    const bool array = dimension == 5 || dimension == 6;
    const GLenum internal = m_Level == kGLESDeviceLevelES20 ? record.externalFormat : record.internalFormat;
    if (IsGraphicsFormatCompressed(format))
    {
        if (array)
            gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, record.internalFormat, dataSize, data);
        else if (immutable)
            gl.glCompressedTexSubImage2D(image, level, 0, 0, width, height, record.internalFormat, dataSize, data);
        else
            gl.glCompressedTexImage2D(image, level, record.internalFormat, width, height, 0, dataSize, data);
        return;
    }
    // Arrays take this path with mutable storage as well, because respecifying the level for one
    // layer would discard the others. The level must therefore exist already.
    if (array)
        gl.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, record.externalFormat, record.type, data);
    else if (dimension == 3)
    {
        if (immutable)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, record.externalFormat, record.type, data);
        else
            gl.glTexImage3D(target, level, GLint(internal), width, height, depth, 0, record.externalFormat, record.type, data);
    }
    else if (immutable)
        gl.glTexSubImage2D(image, level, 0, 0, width, height, record.externalFormat, record.type, data);
    else
        gl.glTexImage2D(image, level, GLint(internal), width, height, 0, record.externalFormat, record.type, data);
}

// Overwrites part of a level that must already have storage. z and depth count only for
// uncompressed volume textures, and dataSize only for compressed formats, where GL also expects x
// and y to lie on block boundaries.
void GLESApiLayer::UploadTextureRegion(GLuint name, GLenum target, int32_t format, int level, int x, int y, int z, int width,
                                       int height, int depth, GLsizei dataSize, const void* data)
{
    ScopedTextureBinding binding(*this, name, target);
    const GLESFormatRecord& record = m_Translation->GetFormat(format);
    if (IsGraphicsFormatCompressed(format))
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, record.internalFormat, dataSize, data);
    else if (GLESTranslationTables::GetTargetDimension(target) == 3)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, record.externalFormat, record.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, record.externalFormat, record.type, data);
}

// Copies on the GPU by texture name, so no binding is touched. Without copy support it returns
// silently and the destination keeps its contents.
void GLESApiLayer::CopyTexture(GLuint source, GLenum sourceTarget, int sourceMip, int sourceX, int sourceY, int sourceSlice,
                               int sourceZ, GLuint destination, GLenum destinationTarget, int destinationMip, int destinationX,
                               int destinationY, int destinationSlice, int destinationZ, int width, int height, int depth,
                               int mipCount, int sliceCount)
{
    if (GraphicsCaps::Instance().copyTextureSupport == 0)
        return;
    const bool source3D = GLESTranslationTables::GetTargetDimension(sourceTarget) == 3;
    const bool destination3D = GLESTranslationTables::GetTargetDimension(destinationTarget) == 3;
    // Issues one copy per slice and mip. Sizes describe the first copied mip, not mip 0, and halve
    // from there with a floor of 1: width 5 gives 5, 2, 1, 1. Depth halves only for a volume
    // destination, since array layers do not shrink with mips.
    for (int slice = 0; slice < sliceCount; ++slice)
        for (int mip = 0; mip < mipCount; ++mip)
            gl.glCopyImageSubData(source, sourceTarget, sourceMip + mip, sourceX, sourceY, (source3D ? sourceZ : sourceSlice) + slice,
                                  destination, destinationTarget, destinationMip + mip, destinationX, destinationY,
                                  (destination3D ? destinationZ : destinationSlice) + slice, std::max(1, width >> mip),
                                  std::max(1, height >> mip), destination3D ? std::max(1, depth >> mip) : depth);
}

void GLESApiLayer::GenerateMips(GLuint name, GLenum target)
{
    ScopedTextureBinding binding(*this, name, target);
    // Rebuilds the levels above the base from its contents, up to the maximum level set at
    // allocation, so the base level has to be filled first.
    gl.glGenerateMipmap(target);
}

// A buffer texture has no storage of its own: it reads the buffer's memory through the given
// format. Without the entry point the call does nothing.
void GLESApiLayer::SetBufferTexture(GLuint name, int32_t format, GLuint buffer)
{
    ScopedTextureBinding binding(*this, name, GL_TEXTURE_BUFFER);
    if (gl.glTexBuffer != nullptr)
        gl.glTexBuffer(GL_TEXTURE_BUFFER, m_Translation->GetFormat(format).internalFormat, buffer);
}

// Unlike the methods that take a texture name, this works on whatever is bound to target on the
// active unit, so the caller must bind the new texture first. The tile sizes are written before
// the size check, sparseLevels only after the storage exists.
bool GLESApiLayer::CreateSparseTexture(GLenum target, int32_t format, int mipCount, int width, int height, int* tileWidth,
                                       int* tileHeight, int* sparseLevels)
{
    const GLenum internal = m_Translation->GetFormat(format).internalFormat;
    GLint tileX = 0, tileY = 0;
    gl.glGetInternalformativ(target, internal, kGLVirtualPageSizeX, 1, &tileX);
    gl.glGetInternalformativ(target, internal, kGLVirtualPageSizeY, 1, &tileY);
    *tileWidth = tileX;
    *tileHeight = tileY;
    // A tile of -1 accepts any size. A tile of 0, the value left when the query reports nothing,
    // accepts only size 0 and avoids a division by zero. With a tile of 128, 1024 fits and 1000
    // does not.
    auto fits = [](int size, int tile) { return tile == -1 || (tile == 0 ? size == 0 : size % tile == 0); };
    ZELKO_FAIL_IF(!fits(width, tileX) || !fits(height, tileY), false,
                  "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to "
                  "create texture of size %ix%i", tileX, tileY, width, height);
    // The sparse flag has to be set before the storage call, because GL refuses to change it once
    // the storage is immutable.
    gl.glTexParameteri(target, kGLTextureSparse, 1);
    gl.glTexStorage2D(target, mipCount, internal, width, height);
    GLint levels = 0;
    gl.glGetTexParameteriv(target, kGLNumSparseLevels, &levels);
    *sparseLevels = levels;
    // Levels from this index on form the mip tail, whose pages are committed as a unit, so one
    // call at its first level makes all the small mips resident. With width 1024 and 4 sparse
    // levels, the tail starts at 1024 >> 4 = 64.
    if (levels < mipCount)
        CommitSparsePages(target, levels, 0, 0, 0, std::max(1, width >> levels), std::max(1, height >> levels), 1, true);
    return true;
}

// Acts on the texture currently bound to target. Passing false for commit releases the pages, and
// their contents are lost.
void GLESApiLayer::CommitSparsePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth, bool commit)
{
    if (gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// Writes to the texture bound to target on the active unit, which the caller must have bound. Each
// optional parameter is guarded by a capability, because GL raises an error for enums the device
// does not know.
void GLESApiLayer::ApplySamplerState(GLenum target, const GLESSamplerDescription& sampler, bool sRGBDecode)
{
    if (IsMultisampleTarget(target))
        return;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(WrapMode(caps, sampler.wrapU)));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(WrapMode(caps, sampler.wrapV)));
    if (caps.has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, GLint(WrapMode(caps, sampler.wrapW)));
    const int filter = FilterIndex(sampler.filterMode);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(kGLESMagnificationFilter[filter]));
    // A mipmapped filter on a texture without a mip chain would make it incomplete, so hasMips
    // selects the table.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                       GLint(sampler.hasMips ? kGLESMinificationFilterMipmapped[filter] : kGLESMinificationFilter[filter]));
    // Requests are capped at the device limit: 16 on a device with 8 gives 8. A value below 1
    // leaves the texture's earlier setting in place.
    if (sampler.anisotropy >= 1 && caps.hasAnisotropicFiltering)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(caps.maxAnisotropy, sampler.anisotropy));
    if (caps.hasMipLevelBias)
        gl.glTexParameterf(target, kGLTextureLodBias, sampler.mipBias);
    if (caps.hasNativeShadowMaps)
    {
        // Mode 1 turns depth comparison off and mode 0 turns it on; any other value leaves the
        // previous state. With GL_LEQUAL a sample passes when the reference depth is at most the
        // stored depth.
        if (sampler.compareMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (sampler.compareMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    if (caps.gles.hasSRGBDecode)
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GLint(sRGBDecode ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT));
}

void GLESApiLayer::SetSwizzle(GLenum target, int red, int green, int blue, int alpha)
{
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    const int channels[4] = {red, green, blue, alpha};
    // A channel outside 0 to 5 falls back to the table entry of its own position, so passing -1
    // for alpha uses entry 3.
    for (int i = 0; i < 4; ++i)
        gl.glTexParameteri(target, names[i], GLint(kGLESSwizzleSource[channels[i] >= 0 && channels[i] < 6 ? channels[i] : i]));
}

// While bound to a unit, a sampler object overrides the state of the texture there. The caller
// owns the returned name and releases it with DeleteSamplerObject.
GLuint GLESApiLayer::CreateSamplerObject(int filterMode, int wrapU, int wrapV, int wrapW, int anisotropy)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(WrapMode(caps, wrapU)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(WrapMode(caps, wrapV)));
    if (caps.has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(WrapMode(caps, wrapW)));
    const int filter = FilterIndex(filterMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(kGLESMagnificationFilter[filter]));
    // Takes the filter from the table without mipmaps, so textures sampled through this object
    // read only their base level, even if they have mips.
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(kGLESMinificationFilter[filter]));
    if (anisotropy > 0 && caps.hasAnisotropicFiltering)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(caps.maxAnisotropy, anisotropy));
    return sampler;
}

// Both 0 and 0xFFFFFFFF mean no sampler. Writing the latter back to the caller's variable makes a
// repeated call harmless, but other copies of the name are not updated.
void GLESApiLayer::DeleteSamplerObject(GLuint& sampler)
{
    if (sampler == 0 || sampler == 0xFFFFFFFFu)
        return;
    gl.glDeleteSamplers(1, &sampler);
    sampler = 0xFFFFFFFFu;
}

void GLESApiLayer::DeleteTexture(GLuint& name)
{
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    // Done before the delete, since GL may hand the same name to the next texture, and
    // ScopedTextureBinding compares names to decide whether to rebind.
    ForgetTexture(name);
    gl.glDeleteTextures(1, &name);
    name = 0xFFFFFFFFu;
}

GLenum GLESApiLayer::GetNativeTextureTarget(int dimension)
{
    return GLESTranslationTables::GetDefaultTarget(dimension);
}
