#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxTextureInterface.h"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

class GLESApiLayer;
class GLESStateRecord;
struct TextureRecordGLES;

// The upload routine behind every whole-texture upload of the OpenGL ES device. The source holds
// its images one after another, imageStride bytes apart (0: tightly, one mip chain after the
// other); each image holds its mips from 0, each mip the image size of its extent in the source
// format. A format the device cannot sample is uploaded in its fallback format, converted on the
// CPU through one buffer sized for mip 0. Levels that do not lie wholly within the dataSize bytes
// are not read (one error is logged); those before them stay uploaded. Thread of the GL context.
struct GLESTextureUpload
{
    const void* data;
    size_t dataSize;
    size_t imageStride;
    int width;
    int height;
    int depth;  // of a 3D texture; the layer count of an array; 1 otherwise (a cube uploads 6 faces)
    int mipCount;
};

// Binds the record's texture on unit 0, stores the format taken, the size and the mip count in
// the record and uploads; answers the bytes uploaded in the format taken.
uint64_t UploadTextureLevels(GLESApiLayer& api, GLESStateRecord& state, TextureRecordGLES& record, int32_t format,
                             const GLESTextureUpload& upload);
// The per-image, per-mip loop: converted through conversionBuffer when dstFormat differs from
// srcFormat. Answers the bytes uploaded in dstFormat.
uint64_t UploadLevelsConverted(GLESApiLayer& api, GLuint name, GLenum target, int imageCount, int32_t srcFormat,
                               const GLESTextureUpload& upload, int32_t dstFormat, uint8_t* conversionBuffer);

// The record a plug-in's texture update gets (the devices share it, GfxTextureInterface.h).
typedef PluginTextureUpdateParams GLESTextureUpdateParams;
constexpr int kGLESTextureUpdateBegin = kPluginTextureUpdateBegin;
constexpr int kGLESTextureUpdateEnd = kPluginTextureUpdateEnd;
