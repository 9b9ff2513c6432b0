#pragma once
#include <cstdint>
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Utilities/CoreString.h"

class Object;
class Texture;

// One image target of an asynchronous upload's CPU path.
struct TextureUploadImageDesc
{
    uint8_t* data = nullptr;
    uint64_t imageSize = 0;
    int width = 0;
    int height = 0;
    int imageCount = 0;
    int32_t format = 0;
    int mipCount = 0;
};

// What a texture's asynchronous upload needs once its bytes are read: the device handles, sizes,
// format, sampler settings and where the bytes are. The texture fills it (Texture::
// FillAsyncUploadRequest and its class's part); it is the user data of the manager's request.
struct TextureUploadInstruction
{
    // Settings word: bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension, 18-21 usage mode,
    // 22-24 filter, 25-26, 27-28 and 29-30 the U, V and W wraps.
    static uint32_t PackSettings(int mipCount, int aniso, int dimension, int usageMode, int filter, int wrapU, int wrapV, int wrapW);
    int GetMipCount() const { return int(settings & 0xFFu); }
    int GetDimension() const { return int((settings >> 14) & 0xFu); }
    int GetUsageMode() const { return int((settings >> 18) & 0xFu); }
    // The usage mode whose main texture is the padded copy in the stored format.
    static constexpr int kUsageModePaddedMain = 6;

    // Flags: bits 0-1 the colour space (while the active colour space is linear), bit 2 the data
    // is converted on the CPU before upload, bit 3 a copy also goes to secondaryTextureID, bit 4
    // the texture has mips, bit 5 the downscale fallback.
    enum
    {
        kFlagColorSpaceMask = 3,
        kFlagConvertOnCPU = 1 << 2,
        kFlagSecondaryCopy = 1 << 3,
        kFlagHasMips = 1 << 4,
        kFlagDownscaleFallback = 1 << 5,
    };

    uint32_t textureID = 0;
    uint32_t secondaryTextureID = 0;
    uint64_t imageSize = 0;
    uint64_t faceSize = 0;
    uint64_t elementSize = 0;
    uint32_t imageCount = 1;
    uint32_t arrayCount = 0;
    int width = 0, height = 0, depth = 0;
    int dataWidth = 0, dataHeight = 0;
    float mipBias = 0.0f;
    int32_t format = 0;
    int32_t forcedFallbackFormat = 0;
    uint32_t settings = 0;
    uint8_t flags = 0;
    uint8_t* readBuffer = nullptr;
    uint8_t* convertedBuffer = nullptr;
    TextureUploadImageDesc secondaryImage;
    TextureUploadImageDesc decompressedImage;
    uint32_t fileOffset = 0;
    uint32_t reservedSize = 0;
    int mipsToSkip = 0;
    core::string path;
    core::string name;
    uint8_t jobKind = 0;
    // Set by a post-read job that could not produce the device's bytes: the upload is skipped.
    bool jobFailed = false;
};

// Queues the texture's upload from its streamed data: an instruction the texture fills, sized for
// the read (the stored bytes plus the room its CPU conversion needs), handed to the manager.
AsyncUploadHandle QueueTextureAsyncUpload(Texture* texture, int mipsToSkip);
// The upload handle a texture object keeps; a null handle for an object that is not a texture.
AsyncUploadHandle GetTextureAsyncUploadHandle(Object* object);

// The bytes to read and the total room one instruction needs (read bytes first, rounded up to 4).
struct TextureUploadSizes
{
    uint64_t dataSize = 0;
    uint64_t secondaryOffset = 0;
    uint64_t total = 0;
};
TextureUploadSizes ComputeTextureUploadSizes(const TextureUploadInstruction& instruction);
