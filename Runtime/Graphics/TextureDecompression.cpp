/*
 * Turns block-compressed texture data into a form the device can use, by two separate routes.
 * DecompressTextureImage picks a decoder by format number and decodes one image at a time; its
 * ASTC branch first makes sure the kit is initialised, a state shared by all threads through one
 * mutex and one atomic flag. The crunch route unpacks a whole file of images and mip levels into
 * plain block data, which stays block-compressed. DecompressCrunch does that work, one wrapper
 * logs its failure, and the other packs the result into a new SharedTextureData.
 */
#include "Runtime/Graphics/TextureDecompression.h"
#include "Platform/TextureKits/ASTCKit.h"
#include "Platform/TextureKits/CrunchKit.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/ETCDecompression.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompression.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threading/Mutex.h"
#include <atomic>
#include <cstring>

namespace
{
// The usage bit of sampling in the capability record.
constexpr int kSampleUsage = 0;

// Upload jobs decode at once: the flag is read without the lock, so it is published with release
// only after the decoder is complete and read with acquire.
std::atomic<bool> s_ASTCInitialised{false};
Mutex s_ASTCMutex;

InitCleanupRegistry::Node s_ASTCNode;
// Holds the same mutex as initialisation, so the two cannot overlap. Clearing the flag lets a
// later decode initialise the kit again.
void ShutdownASTCDecoder(void*)
{
    MutexLock lock(s_ASTCMutex);
    if (s_ASTCInitialised.load(std::memory_order_acquire))
        ASTCKit::Shutdown();
    s_ASTCInitialised.store(false, std::memory_order_release);
}
// Only a shutdown function is registered; the decoder itself is made by the first decode.
RegisterInitCleanup s_ASTCRegistration(s_ASTCNode, nullptr, &ShutdownASTCDecoder, 0);
}

void ReportASTCInternalError(const char* file, int line)
{
    PrintfConsole("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

void InitASTCDecoderOnce()
{
    if (s_ASTCInitialised.load(std::memory_order_acquire))
        return;
    MutexLock lock(s_ASTCMutex);
    // Another thread may have finished the work while this one waited for the mutex, so the flag
    // is tested again. Relaxed order is enough here because the mutex already orders the two
    // threads.
    if (s_ASTCInitialised.load(std::memory_order_relaxed))
        return;
    // A refusal was reported through the hook; the calls that follow make their contexts on demand.
    ASTCKit::Init(&ReportASTCInternalError);
    s_ASTCInitialised.store(true, std::memory_order_release);
}

bool IsASTCDecoderInitialised()
{
    return s_ASTCInitialised.load(std::memory_order_acquire);
}

bool DecompressASTCImage(const void* src, int width, int height, int dstWidth, int dstHeight, void* dst, int blockWidth, int blockHeight)
{
    // Runs before the size test, so even an empty image initialises the decoder.
    InitASTCDecoderOnce();
    if (width < 1 || height < 1)
        return true;
    // Rows are copied width x 4 bytes long into rows dstWidth x 4 apart: a narrower destination
    // would be written past its rows.
    if (src == nullptr || dst == nullptr || dstWidth < width)
        return false;
    // The kit fills tightly packed rows of the level's own width, so the image passes through a
    // temporary buffer. An image 5 wide has 20-byte rows, while a destination 8 wide needs them 32
    // bytes apart.
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* image = static_cast<uint8_t*>(ZELKO_MALLOC_NULL(kMemTempAlloc, rowBytes * size_t(height)));
    if (image == nullptr)
        return false;
    const bool ok = ASTCKit::DecodeImage(static_cast<const uint8_t*>(src), blockWidth, blockHeight, width, height, image);
    if (ok)
    {
        // A destination with fewer rows receives the first ones and the rest are dropped. With
        // more rows, the extra ones are left as they were, as are the pixels to the right of
        // width.
        const int rows = dstHeight < height ? dstHeight : height;
        uint8_t* out = static_cast<uint8_t*>(dst);
        for (int row = 0; row < rows; ++row)
            std::memcpy(out + size_t(row) * size_t(dstWidth) * 4, image + size_t(row) * rowBytes, rowBytes);
    }
    ZELKO_FREE(kMemTempAlloc, image);
    return ok;
}

bool IsSoftwareDecompressionNeeded(int32_t textureFormat, bool sRGB)
{
    if (!IsCompressedTextureFormat(textureFormat))
        return false;
    // The sRGB flag takes part in the lookup, so one texture format can get different answers in
    // the two colour spaces.
    return !GraphicsCaps::Instance().IsFormatSupported(GetGraphicsFormat(textureFormat, sRGB), kSampleUsage);
}

void PrintDecompressionWarning(int32_t textureFormat)
{
    const char* family = nullptr;
    if (textureFormat >= 10 && textureFormat <= 12)
        family = "DXT";
    else if (textureFormat >= 30 && textureFormat <= 33)
        family = "PVRTC";
    else if (textureFormat == 34 || textureFormat == 64)
        family = "ETC";
    else if (textureFormat >= 41 && textureFormat <= 44)
        family = "EAC";
    else if ((textureFormat >= 45 && textureFormat <= 47) || textureFormat == 65)
        family = "ETC2";
    else if (textureFormat >= 48 && textureFormat <= 59)
        family = "ASTC";
    else if (textureFormat == 24 || textureFormat == 25)
        family = "BC6H/BC7";
    else if (textureFormat == 26 || textureFormat == 27)
        family = "BC4/BC5";
    else if (textureFormat == 28 || textureFormat == 29)
        family = "Crunch";
    if (family != nullptr)
        PrintfConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintfConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", int(textureFormat));
}

bool DecompressTextureImage(int32_t srcFormat, int srcWidth, int srcHeight, const void* src, int32_t dstFormat, int dstWidth,
                            int dstHeight, void* dst)
{
    switch (srcFormat)
    {
        case 30:
        case 31:
        case 32:
        case 33:
            // An empty level decodes to nothing, as the block decoders' empty loops do.
            if (srcWidth < 1 || srcHeight < 1)
                return true;
            // The flag parts 30 and 31 from 32 and 33, the same split GetMinDecodeBlockSize makes.
            // Neither dstFormat nor dstHeight is handed on, so neither can limit what is written.
            return DecompressPVRTCImage(srcFormat <= 31, src, srcWidth, srcHeight, dstWidth, dst);
        case 34:
        // ETC2 RGB data is a superset of ETC1, so one decoder reads both. It returns no result, so
        // these cases report success whatever the data holds.
        case 45:
            DecompressETCImage(dstFormat, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
            return true;
        // Formats 42 and 44, which PrintDecompressionWarning also names EAC, have no case here and
        // end in the default with false.
        case 41:
            if (dstFormat == 63)
                DecompressEACRImage8(dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
            else
                DecompressEACRImageRGBA(dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
            return true;
        case 43:
            if (dstFormat == 62)
                DecompressEACRGImage16(dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
            else
                DecompressEACRGImageRGBA(dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
            return true;
        case 46:
            DecompressETC2PunchthroughImage(dstFormat, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
            return true;
        case 47:
            DecompressETC2RGBAImage(dstFormat, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
            return true;
        case 48: case 49: case 50: case 51: case 52: case 53:
        case 54: case 55: case 56: case 57: case 58: case 59:
        {
            static const int kSides[6] = {4, 5, 6, 8, 10, 12};
            // The twelve formats are two runs of the same six square block sizes. Format 57 gives
            // (57 - 48) % 6 = 3 and so side 8, the same as format 51.
            const int side = kSides[(srcFormat - 48) % 6];
            return DecompressASTCImage(src, srcWidth, srcHeight, dstWidth, dstHeight, dst, side, side);
        }
        default:
            return false;
    }
}

namespace
{
// The texture format of the kit's block format; the caller's value for the others.
int32_t TextureFormatOfCrunchFormat(int32_t crunchFormat, int32_t fallback)
{
    // BytesPerCrunchBlock knows more formats than this switch: a file of format 9 keeps the
    // caller's texture format but still gets 8 bytes a block.
    switch (crunchFormat)
    {
        case 0: return 10;
        case 1: return 11;
        case 2: return 12;
        case 10: return 34;
        case 12: return 47;
        default: return fallback;
    }
}

// The result only feeds the row pitch in DecompressCrunch; an unlisted format gives 0 and so a
// pitch of 0.
uint32_t BytesPerCrunchBlock(int32_t crunchFormat)
{
    if (crunchFormat == 0 || crunchFormat == 9 || crunchFormat == 10 || crunchFormat == 11)
        return 8;
    if ((crunchFormat >= 1 && crunchFormat <= 8) || crunchFormat == 12)
        return 16;
    return 0;
}
}

bool DecompressCrunch(const uint8_t* data, uint64_t& dataSize, int32_t& format, int mipCount, int width, int height, int imageCount,
                      dynamic_array<uint8_t>& decoded)
{
    // The faces array below has six slots and the kit takes a 32-bit size, hence the upper limits.
    if (data == nullptr || imageCount < 1 || imageCount > 6 || width < 1 || height < 1 || mipCount < 1 || dataSize > 0xFFFFFFFFull)
        return false;
    const uint32_t size = uint32_t(dataSize);
    CrunchKit::Context context = CrunchKit::BeginUnpacking(data, size);
    CrunchKit::TextureInfo info;
    info.structSize = 40;
    // Data the kit cannot begin on is data whose info it cannot read either: that is the refusal
    // the log names, whichever of the two calls noticed it.
    if (context == nullptr || !CrunchKit::GetTextureInfo(data, size, &info))
    {
        ErrorString("Failed getting crunch texture info.");
        if (context != nullptr)
            CrunchKit::EndUnpacking(context);
        return false;
    }
    if (info.userData0 != 1)
    {
        ErrorString("The texture could not be loaded because it has been encoded with an older version of Crunch. This can happen when "
                    "loading AssetBundles containing Crunch-compressed textures built with Zelko version prior to 2017.3");
        CrunchKit::EndUnpacking(context);
        return false;
    }
    // From here on the caller's format may have changed even if a later step fails, whereas
    // dataSize is written only on success.
    format = TextureFormatOfCrunchFormat(info.format, format);
    // Room is set aside for the full mip chain of each image, however few levels are unpacked, so
    // image n starts at n * imageSize.
    const uint64_t imageSize = ComputeFullMipChainByteSize(width, height, format);
    const uint64_t total = imageSize * uint64_t(imageCount);
    if (imageSize == 0 || total > 0xFFFFFFFFull)
    {
        CrunchKit::EndUnpacking(context);
        return false;
    }
    decoded.resize_uninitialized(size_t(total));
    const uint32_t blockBytes = BytesPerCrunchBlock(info.format);
    uint64_t levelOffset = 0;
    for (int level = 0, w = width, h = height; level < mipCount; ++level)
    {
        // One call unpacks the same level of each image. Slots past imageCount stay null.
        void* faces[6] = {};
        for (int face = 0; face < imageCount; ++face)
            faces[face] = decoded.data() + size_t(uint64_t(face) * imageSize + levelOffset);
        // Widths round up to whole blocks of 4 pixels: 10 pixels make (10 + 3) / 4 = 3 blocks, or
        // 24 bytes at 8 bytes a block. A level 1 pixel wide still takes one block.
        const uint32_t rowPitch = uint32_t((w + 3) / 4) * blockBytes;
        if (!CrunchKit::UnpackLevel(context, faces, 0xFFFFFFFFu, rowPitch, uint32_t(level)))
        {
            // The buffer is emptied so that the caller cannot mistake a partly unpacked chain for
            // a result.
            decoded.clear();
            ErrorString("Failed unpacking crunch mip level.");
            CrunchKit::EndUnpacking(context);
            return false;
        }
        // The offset is relative to the start of an image and shared by all of them. For 8 x 8 in
        // format 10, level 0 takes 32 bytes, so level 1 of image 1 starts at imageSize + 32.
        levelOffset += ComputeImageByteSize(w, h, format);
        // Sides halve rounding down and stop at 1: 8 x 2 goes on as 4 x 1, 2 x 1 and 1 x 1.
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
    // A refusal at the end discards the data too, although each level was unpacked.
    if (!CrunchKit::EndUnpacking(context))
    {
        decoded.clear();
        ErrorString("Failed crunch end.");
        return false;
    }
    dataSize = total;
    return true;
}

bool DecrunchTextureData(const uint8_t* data, uint64_t& dataSize, int32_t& format, int mipCount, int width, int height, int imageCount,
                         dynamic_array<uint8_t>& decrunched)
{
    if (DecompressCrunch(data, dataSize, format, mipCount, width, height, imageCount, decrunched))
        return true;
    // Some refusals in DecompressCrunch are silent, such as null data or a mipCount of 0; this
    // line gives them a trace in the log.
    ErrorString("Decrunching failed.");
    return false;
}

SharedTextureData* DecrunchTextureData(const SharedTextureData& crunched, MemLabelId label)
{
    // Goes in as the crunched byte count and comes back as the decoded one.
    uint64_t size = crunched.GetImageSize() * uint64_t(crunched.GetImageCount());
    // A starting value, for example 10 for format 28, which stays in force when the kit's format
    // has no mapping.
    int32_t format = GetUncrunchedTextureFormat(crunched.GetFormat());
    dynamic_array<uint8_t> decoded(kMemTempAlloc);
    if (!crunched.HasData() || !DecrunchTextureData(crunched.GetData(), size, format, crunched.GetMipCount(), crunched.GetWidth(),
                                                    crunched.GetHeight(), crunched.GetImageCount(), decoded))
        return nullptr;
    // The division leaves no remainder, since the decoded total was formed as the size of one
    // image times the image count.
    const uint64_t imageSize = size / uint64_t(crunched.GetImageCount());
    SharedTextureData* result = SharedTextureData::Create(label, crunched.GetWidth(), crunched.GetHeight(), format, imageSize,
                                                          crunched.GetImageCount(), crunched.GetMipCount(), false, true);
    std::memcpy(result->GetData(), decoded.data(), size_t(size));
    return result;
}
