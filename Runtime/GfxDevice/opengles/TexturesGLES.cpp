// The texture operations of the OpenGL ES device: uploads of every dimension with format
// fallback, partial uploads, mips, native textures, plug-in updates and the three copies.
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include <algorithm>
#include "Runtime/GfxDevice/DrawTrace.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Each extent is halved per mip and held at 1, so 8 x 2 at mip 2 measures 2 x 1, not 2 x 0. Depth
// shrinks as well, which is right for a volume; layers of an array must be kept out of it by
// passing a depth of 1.
uint64_t MipSize(int width, int height, int depth, int mip, int32_t format)
{
    return ComputeGraphicsFormatVolumeSize(std::max(1, width >> mip), std::max(1, height >> mip), std::max(1, depth >> mip), format);
}

// Sums the mips from 0 up, with no padding between them. At 4 bytes a pixel, 4 x 4 with 3 mips
// gives 64 + 16 + 4 = 84 bytes. A mipCount of 0 gives 0.
uint64_t MipChainSize(int width, int height, int depth, int mipCount, int32_t format)
{
    uint64_t total = 0;
    for (int mip = 0; mip < mipCount; ++mip)
        total += MipSize(width, height, depth, mip, format);
    return total;
}

// The record of the id with its GL texture made in that target when it has none; null (the range
// error logged by the map) for ids without one.
TextureRecordGLES* PrepareRecord(GLESApiLayer& api, GLESStateRecord& state, TextureID id, GLenum target)
{
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(id);
    if (record == nullptr)
        return nullptr;
    // The target is fixed when the name is made. A later call with another target leaves it as it
    // is, which is why the uploads go by record->target and not by the target they were asked for.
    if (record->name == 0)
    {
        record->name = api.GenerateTexture();
        record->target = target;
    }
    // A write stamped after the last texture update barrier is not yet ordered before an upload,
    // so the barrier bit is requested. It is added to the bits already pending, not put in their
    // place.
    if (record->lastWriteStamp > state.lastBarrier[kGLESBarrierTextureUpdate])
        state.pendingBarriers |= kGLESBarrierBits[kGLESBarrierTextureUpdate];
    return record;
}

void BindOnUnitZero(GLESStateRecord& state, const TextureRecordGLES& record)
{
    // Passing back the sampler key that unit 0 already has changes the texture there and leaves
    // the sampler alone.
    state.SetTexture(record.name, record.target, 0, state.GetUnit(0).samplerKey);
}

// Whether both records of a copy exist with GL textures, in formats of one block size; the
// error is logged when not.
bool CheckCopy(const GLESTranslationTables& tables, TextureID source, TextureID destination, const TextureRecordGLES*& from,
               const TextureRecordGLES*& to)
{
    // Both out parameters are written before the checks, so after a false answer they may be null
    // or point to a record without a GL texture. Callers return at once in that case.
    from = GetTextureRecordGLES(source);
    to = GetTextureRecordGLES(destination);
    ZELKO_FAIL_IF(from == nullptr || from->name == 0, false,
                  "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
    ZELKO_FAIL_IF(to == nullptr || to->name == 0, false,
                  "Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
    // Block sizes are compared, not formats: two different formats of 8 bytes a block pass, while
    // 8 against 16 is refused. The formats are those stored at upload, so a texture held in its
    // fallback format is judged by the fallback.
    const uint32_t fromBlock = GetGraphicsFormatBlockSize(from->format);
    const uint32_t toBlock = GetGraphicsFormatBlockSize(to->format);
    ZELKO_FAIL_IF(fromBlock != toBlock, false,
                  "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, "
                  "blockSize=%i ; dst=%i, blockSize=%i)", int(tables.GetFormat(from->format).internalFormat), int(fromBlock),
                  int(tables.GetFormat(to->format).internalFormat), int(toBlock));
    return true;
}
}

uint64_t UploadLevelsConverted(GLESApiLayer& api, GLuint name, GLenum target, int imageCount, int32_t srcFormat,
                               const GLESTextureUpload& upload, int32_t dstFormat, uint8_t* conversionBuffer)
{
    const bool convert = srcFormat != dstFormat;
    const uint8_t* data = static_cast<const uint8_t*>(upload.data);
    // The stride is measured in the source format, since it steps through the caller's data. With
    // a packed chain of 84 bytes, image 2 starts at byte 168.
    const size_t stride = upload.imageStride != 0 ? upload.imageStride
                                                   : size_t(MipChainSize(upload.width, upload.height, upload.depth, upload.mipCount, srcFormat));
    uint64_t total = 0;
    bool reported = false;
    for (int image = 0; image < imageCount; ++image)
    {
        uint64_t offset = uint64_t(image) * stride;
        for (int mip = 0; mip < upload.mipCount; ++mip)
        {
            const int width = std::max(1, upload.width >> mip);
            const int height = std::max(1, upload.height >> mip);
            const int depth = std::max(1, upload.depth >> mip);
            const uint64_t srcSize = ComputeGraphicsFormatVolumeSize(width, height, depth, srcFormat);
            // The offset is tested first so that the subtraction cannot wrap around. With 70 bytes
            // of data, a 16-byte level at offset 64 fails because only 6 bytes remain; comparing
            // offset + srcSize instead could overflow for huge sizes.
            if (data != nullptr && (offset > upload.dataSize || srcSize > upload.dataSize - offset))
            {
                // Reading on would run past the caller's data.
                if (!reported)
                    ErrorString(Format("Texture upload skipped mip %d of image %d and later levels: they need %llu bytes, the data holds %llu",
                                       mip, image, static_cast<unsigned long long>(offset + srcSize),
                                       static_cast<unsigned long long>(upload.dataSize))
                                    .c_str());
                reported = true;
                // This leaves the mips of one image only. The next image starts from its own
                // offset and is checked again, while the flag above keeps further misses from
                // logging another error.
                break;
            }
            const uint64_t dstSize = ComputeGraphicsFormatVolumeSize(width, height, depth, dstFormat);
            // Without data the levels are only allocated.
            const uint8_t* source = data != nullptr ? data + offset : nullptr;
            if (convert && source != nullptr)
            {
                // Every level is converted into the start of the same buffer. It must therefore
                // hold the largest level, and the upload below has to be done with it before the
                // next level overwrites it.
                ConvertGraphicsFormatImage(srcFormat, source, dstFormat, conversionBuffer, width, height, depth);
                source = conversionBuffer;
            }
            api.UploadTextureLevel(name, target, image, dstFormat, mip, width, height, depth, GLsizei(dstSize), source);
            // The two sums count in different formats: the offset advances by source bytes, the
            // total by uploaded bytes. Levels allocated without data are counted in the total too.
            offset += srcSize;
            total += dstSize;
        }
    }
    return total;
}

uint64_t UploadTextureLevels(GLESApiLayer& api, GLESStateRecord& state, TextureRecordGLES& record, int32_t format,
                             const GLESTextureUpload& upload)
{
    const int kind = GLESTranslationTables::GetTargetDimension(record.target);
    // The swizzle call below names a target and no texture, so it acts on whatever is bound there.
    // The bind has to come first.
    BindOnUnitZero(state, record);
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    int32_t uploadFormat = caps.FindSupportedFallbackFormat(format, 0);
    // An answer of 0 means no format was found; the requested one is then uploaded unchanged.
    if (uploadFormat == 0)
        uploadFormat = format;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    // The swizzle describes the channels of the requested format, so it is not applied when a
    // fallback is uploaded. Two-byte formats that pack three or more channels, such as 5-6-5
    // colour, are left out as well.
    if (uploadFormat == format && caps.gles.hasTextureSwizzle && !(desc.blockSize == 2 && desc.colorComponents + desc.alphaComponents >= 3))
        api.SetSwizzle(record.target, int(desc.swizzle[0]), int(desc.swizzle[1]), int(desc.swizzle[2]), int(desc.swizzle[3]));
    if (uploadFormat != format && IsGraphicsFormatCompressed(format))
        WarnGraphicsFormatDecompression(format);

    // Works on a copy with every extent and the mip count raised to at least 1, so that zero or
    // negative values still describe one texel and one level and the caller's struct stays
    // untouched.
    GLESTextureUpload levels = upload;
    levels.width = std::max(1, upload.width);
    levels.height = std::max(1, upload.height);
    levels.depth = std::max(1, upload.depth);
    levels.mipCount = std::max(1, upload.mipCount);
    // The format kept is the one GL receives, not the one asked for. Plug-in updates and the copy
    // check read it later and must agree with the real contents of the texture.
    record.format = uploadFormat;
    record.width = uint32_t(levels.width);
    record.height = uint32_t(levels.height);
    record.depth = uint32_t(levels.depth);
    const bool array = kind == 5 || kind == 6;
    const bool storage = (api.GetTranslationTables().GetFormat(uploadFormat).flags & GLESTranslationTables::kFormatFlagImmutableStorage) != 0;
    // Storage is allocated in full before any level is filled. The mip count that comes back
    // replaces the requested one, both in the record and in the upload loop, and an answer below 1
    // is raised to 1.
    if (array || storage)
        levels.mipCount = std::max(1, api.AllocateTextureStorage(record.name, record.target, uploadFormat, levels.mipCount, 1, levels.width,
                                                                 levels.height, levels.depth));
    record.mipCount = uint32_t(levels.mipCount);

    int imageCount = 1;
    // Faces are uploaded as six images of depth 1. The record still says 6, because CopyTexture
    // takes its layer count from there.
    if (kind == 4)
    {
        record.depth = 6;
        imageCount = 6;
        levels.depth = 1;
    }
    else if (array)
    {
        // Layers become images and the depth drops to 1; otherwise the mip loop would halve the
        // layer count, turning 4 layers into 2 at mip 1. The record was filled before this and
        // keeps the full count.
        imageCount = levels.depth;
        levels.depth = 1;
    }
    // Equal formats take no conversion, so the buffer may be null here.
    if (uploadFormat == format)
        return UploadLevelsConverted(api, record.name, record.target, imageCount, format, levels, format, nullptr);
    // Sized after faces and layers were split off, so it covers one image; for a 3D texture that
    // is the whole volume of mip 0. No later mip is larger. The minimum of 1 avoids a request for
    // zero bytes.
    const uint64_t bufferSize = ComputeGraphicsFormatVolumeSize(levels.width, levels.height, levels.depth, uploadFormat);
    uint8_t* buffer = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, size_t(std::max<uint64_t>(bufferSize, 1)), 1));
    const uint64_t total = UploadLevelsConverted(api, record.name, record.target, imageCount, format, levels, uploadFormat, buffer);
    ZELKO_FREE(kMemTempAlloc, buffer);
    return total;
}

// ---- The device's texture operations ----

uint64_t GfxDeviceGLES::UploadWholeTexture(TextureID texture, GLenum target, int32_t format, const GLESTextureUpload& upload)
{
    // Traced before the record is looked up, so an upload that then fails for want of a record
    // appears in the trace too.
    if (IsDrawTraceOn())
        NoteDrawTraceTextureUpload(texture, upload.width, upload.height, format);
    TextureRecordGLES* record = PrepareRecord(m_Api, *m_StateRecord, texture, target);
    if (record == nullptr)
        return 0;
    return UploadTextureLevels(m_Api, *m_StateRecord, *record, format, upload);
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height,
                                    int mipCount, uint32_t)
{
    // Dimensions outside 2 to 6 are handled as 2, so both 0 and 7 select the plain 2D target.
    const GLenum target = GLESTranslationTables::GetDefaultTarget(dimension >= 2 && dimension <= 6 ? dimension : 2);
    m_LastUploadBytes = UploadWholeTexture(texture, target, format, GLESTextureUpload{data, dataSize, 0, width, height, 1, mipCount});
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size,
                                      int mipCount, uint32_t)
{
    // A negative faceDataSize would turn into a huge stride when cast, so it becomes 0, which
    // means tightly packed faces. The six faces are not given here; UploadTextureLevels derives
    // them from the target.
    m_LastUploadBytes = UploadWholeTexture(texture, GL_TEXTURE_CUBE_MAP, format,
                                           GLESTextureUpload{data, dataSize, size_t(std::max(0, faceDataSize)), size, size, 1, mipCount});
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                                    int mipCount, uint32_t)
{
    // The depth is a true extent here and shrinks with the mips: 16 slices at mip 0 are 8 at mip
    // 1.
    m_LastUploadBytes = UploadWholeTexture(texture, GL_TEXTURE_3D, format, GLESTextureUpload{data, dataSize, 0, width, height, depth, mipCount});
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                                         int mipCount, uint32_t)
{
    // The depth is the layer count, the same for every mip.
    m_LastUploadBytes =
        UploadWholeTexture(texture, GL_TEXTURE_2D_ARRAY, format, GLESTextureUpload{data, dataSize, 0, width, height, depth, mipCount});
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count,
                                           int mipCount, uint32_t)
{
    // GL counts a cube array in faces, so 3 cubes are passed as 18 layers. A count of 0 or less is
    // taken as one cube.
    m_LastUploadBytes = UploadWholeTexture(texture, GL_TEXTURE_CUBE_MAP_ARRAY, format,
                                           GLESTextureUpload{data, dataSize, 0, size, size, 6 * std::max(1, count), mipCount});
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y,
                                           int width, int height)
{
    TextureRecordGLES* record = PrepareRecord(m_Api, *m_StateRecord, texture, GL_TEXTURE_2D);
    if (record == nullptr || width <= 0 || height <= 0)
        return;
    // The data holds just the region, packed at its own width, not a whole mip with the region
    // inside it.
    const uint64_t size = ComputeGraphicsFormatImageSize(width, height, format);
    ZELKO_FAIL_IF_VOID(data == nullptr || size > dataSize, "Texture sub-upload of %d x %d needs %llu bytes, the data holds %llu", width,
                       height, static_cast<unsigned long long>(size), static_cast<unsigned long long>(data != nullptr ? dataSize : 0));
    BindOnUnitZero(*m_StateRecord, *record);
    // The same fallback lookup as for a whole upload. The caller must pass the format the texture
    // was uploaded with, so that the region arrives in the format its level already has.
    int32_t uploadFormat = GraphicsCaps::Instance().FindSupportedFallbackFormat(format, 0);
    if (uploadFormat == 0 || uploadFormat == format)
    {
        m_Api.UploadTextureRegion(record->name, record->target, format, mipLevel, x, y, 0, width, height, 1, GLsizei(size), data);
        return;
    }
    // From here the region is converted on the CPU, and the byte count handed to GL is that of the
    // fallback format, not the checked source size.
    const uint64_t converted = ComputeGraphicsFormatImageSize(width, height, uploadFormat);
    uint8_t* buffer = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, size_t(std::max<uint64_t>(converted, 1)), 1));
    ConvertGraphicsFormatImage(format, data, uploadFormat, buffer, width, height, 1);
    m_Api.UploadTextureRegion(record->name, record->target, uploadFormat, mipLevel, x, y, 0, width, height, 1, GLsizei(converted), buffer);
    ZELKO_FREE(kMemTempAlloc, buffer);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    if (IsDrawTraceOn())
        NoteDrawTraceTextureDeleted(texture);
    const TextureRecordGLES* record = GetTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // The names are read from the record, so everything that needs them runs before the record is
    // deleted. The bindings must be forgotten because GL may hand a deleted name out again; a new
    // texture with that name would otherwise pass for already bound.
    ForgetSparseTexture(texture);
    m_StateRecord->ForgetTexture(record->name);
    if (record->linearViewName != 0)
        m_StateRecord->ForgetTexture(record->linearViewName);
    DeleteTextureRecordGLES(m_Api, texture, true);
}

void GfxDeviceGLES::GenerateMips(TextureID texture)
{
    const TextureRecordGLES* record = GetTextureRecordGLES(texture);
    // Nothing happens for an id without a record or without a GL texture yet; no texture is
    // created for it.
    if (record != nullptr && record->name != 0)
        m_Api.GenerateMips(record->name, record->target);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    // The pointer is never followed: its value is the GL name itself, narrowed to 32 bits.
    // GetNativeTexturePointer packs names the same way.
    RegisterNativeTexture(texture, GLuint(reinterpret_cast<uintptr_t>(nativeTexture)), 2);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, GLuint nativeName, int dimension)
{
    if (TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture))
    {
        // With a name set, PrepareRecord neither generates a texture nor changes the target, so
        // later uploads go into the native texture. Format, size and mip count are not written
        // here, and the copies read them from the record.
        record->name = nativeName;
        record->target = GLESApiLayer::GetNativeTextureTarget(dimension);
    }
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The name came in through RegisterNativeTexture instead of being generated here, hence false
    // where DeleteTexture passes true.
    DeleteTextureRecordGLES(m_Api, texture, false);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = GetTextureRecordGLES(texture);
    // A record whose name is still 0 also gives a null pointer, so callers cannot tell it from a
    // missing record.
    return record != nullptr ? reinterpret_cast<void*>(uintptr_t(record->name)) : nullptr;
}

void GfxDeviceGLES::UpdateTextureByPluginCallback(TextureID texture, void* callback, int, void* data)
{
    const TextureRecordGLES* record = GetTextureRecordGLES(texture);
    if (record == nullptr || callback == nullptr)
        return;
    GfxPluginCallback plugin = reinterpret_cast<GfxPluginCallback>(callback);
    // textureData starts at 0 and counts as "nothing to upload" until the plug-in sets it. The
    // last value is the row size of an image one pixel wide.
    GLESTextureUpdateParams params = {0, data, texture, uint32_t(record->format), record->width, record->height,
                                      uint32_t(ComputeGraphicsFormatRowBytes(1, record->format))};
    // The begin call is where the plug-in supplies its data. The upload uses the record's size and
    // format, so changes the plug-in makes to those fields have no effect on it. Only mip 0 of
    // image 0 is filled.
    plugin(kGLESTextureUpdateBegin, &params);
    if (params.textureData != 0 && record->name != 0)
        m_Api.UploadTextureLevel(record->name, record->target, 0, record->format, 0, int(record->width), int(record->height), 1,
                                 GLsizei(ComputeGraphicsFormatImageSize(int(record->width), int(record->height), record->format)),
                                 reinterpret_cast<const void*>(uintptr_t(params.textureData)));
    // Sent even when nothing was uploaded, and after the upload has read the data, so that a
    // plug-in can release there what it prepared in the begin call.
    plugin(kGLESTextureUpdateEnd, &params);
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const TextureRecordGLES* from = nullptr;
    const TextureRecordGLES* to = nullptr;
    if (!CheckCopy(m_Api.GetTranslationTables(), source, destination, from, to))
        return;
    // The recorded depth means slices for a volume and layers for everything else. A volume of 16
    // is copied as depth 16 with 1 layer, a cube as depth 1 with 6 layers.
    const bool volume = GLESTranslationTables::GetTargetDimension(to->target) == 3;
    const int depth = int(from->depth);
    // The whole texture is every level, as far as both hold them.
    const int mipCount = std::max(1, int(std::min(from->mipCount, to->mipCount)));
    // The extent is that of the source's mip 0, and both sides start at their origin. A copy from
    // 5 mips to 3 moves 3; a recorded count of 0 still copies one level.
    m_Api.CopyTexture(from->name, from->target, 0, 0, 0, 0, 0, to->name, to->target, 0, 0, 0, 0, 0, int(from->width), int(from->height),
                      volume ? depth : 1, mipCount, volume ? 1 : depth);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                       int destinationMip)
{
    const TextureRecordGLES* from = nullptr;
    const TextureRecordGLES* to = nullptr;
    if (!CheckCopy(m_Api.GetTranslationTables(), source, destination, from, to))
        return;
    // The size comes from the source mip, whatever the destination mip is: 256 x 64 at mip 7
    // copies 2 x 1 texels. The closing ones in the call stand for one slice, one mip and one
    // layer.
    const int width = std::max(1, int(from->width) >> sourceMip);
    const int height = std::max(1, int(from->height) >> sourceMip);
    m_Api.CopyTexture(from->name, from->target, sourceMip, 0, 0, sourceElement, sourceElement, to->name, to->target, destinationMip, 0, 0,
                      destinationElement, destinationElement, width, height, 1, 1, 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                                      TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    const TextureRecordGLES* from = nullptr;
    const TextureRecordGLES* to = nullptr;
    if (!CheckCopy(m_Api.GetTranslationTables(), source, destination, from, to))
        return;
    // Each position counts in texels of its own mip, while one width and height serve both sides.
    // They are passed on as given, so the caller has to fit the region to both mips.
    m_Api.CopyTexture(from->name, from->target, sourceMip, x, y, sourceElement, sourceElement, to->name, to->target, destinationMip,
                      destinationX, destinationY, destinationElement, destinationElement, width, height, 1, 1, 1);
}
