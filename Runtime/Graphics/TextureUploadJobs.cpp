/*
 * Turns the bytes read for a texture upload into the levels, formats and cube faces the device is
 * to receive. The job functions take an instruction as user data and work from it in place.
 * DecompressUploadJob and the variants over CPU texture data meet in DecompressUploadImage, which
 * works on a plain chain description: pick a source level, decode it if it is compressed, copy it
 * to the target. Crunched chains are decoded whole into a temporary first and then take that same
 * path. Cube faces are trimmed after any decrunching, because the trim computes its offsets from
 * the instruction's current format and sizes.
 */
#include "Runtime/Graphics/TextureUploadJobs.h"
#include <cstring>
#include "Runtime/GfxDevice/MipSkip.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
int RoundUpTo4(int value)
{
    return (value + 3) & ~3;
}

// The bytes of level `mip` of image `image` of a chain, and that level's size.
const uint8_t* ChainLevel(const TextureUploadImageDesc& chain, int image, int mip, int& width, int& height)
{
    width = MipSide(chain.width, mip);
    height = MipSide(chain.height, mip);
    // A chain of `mip` levels is as long as the distance to level `mip`, so the same size function
    // gives the offset. For image 2 of 1000 bytes each, level 1 starts at 2000 plus the size of
    // level 0.
    return chain.data + size_t(uint64_t(image) * chain.imageSize + ComputeMipChainByteSize(chain.width, chain.height, chain.format, mip));
}

// The view of one level of a target chain (an uncompressed format).
ImageView TargetLevelView(const TextureUploadImageDesc& chain, int image, int mip)
{
    int width = 0, height = 0;
    uint8_t* data = const_cast<uint8_t*>(ChainLevel(chain, image, mip, width, height));
    ImageView view;
    view.Init(width, height, GetTextureFormatRowBytes(width, chain.format), chain.format, data);
    return view;
}

// Borrows the texture's bytes without copying them, so the shared data must outlive the
// description and any view made from it.
TextureUploadImageDesc ChainOf(const SharedTextureData& data)
{
    TextureUploadImageDesc chain;
    chain.data = const_cast<uint8_t*>(data.GetData());
    chain.imageSize = data.GetImageSize();
    chain.width = data.GetWidth();
    chain.height = data.GetHeight();
    chain.imageCount = data.GetImageCount();
    chain.format = data.GetFormat();
    chain.mipCount = data.GetMipCount();
    return chain;
}

bool DecrunchChain(SharedTextureData& temporary, const uint8_t* bytes, uint64_t size, int32_t format, int width, int height, int imageCount,
                   int mipCount)
{
    int32_t decodedFormat = GetUncrunchedTextureFormat(format);
    dynamic_array<uint8_t> decoded(kMemTempAlloc);
    if (bytes == nullptr || !DecrunchTextureData(bytes, size, decodedFormat, mipCount, width, height, imageCount, decoded))
        return false;
    const uint64_t imageSize = imageCount != 0 ? size / uint64_t(imageCount) : 0;
    temporary.AdoptData(decoded, width, height, decodedFormat, imageSize, imageCount, mipCount);
    return true;
}

// Keeps each face's chain from the first level not skipped. readBytes is what the read put at
// readBuffer; the room behind it up to the reservation is the instruction's, and a relayout that
// does not fit there goes to a buffer of the job. False (nothing moved) when the faces do not
// hold the chains the instruction describes.
bool RelayoutCubeFaces(TextureUploadInstruction& instruction, uint64_t readBytes)
{
    const int32_t format = instruction.format;
    const int mipCount = instruction.GetMipCount();
    uint64_t skippedBytes = 0;
    int width = instruction.width, height = instruction.height, skipped = 0;
    // Width and height go in as the top level's size and come back as that of the first kept
    // level, with the number of levels and bytes dropped from each face.
    ComputeMipSkip(instruction.mipsToSkip, format, mipCount, skippedBytes, width, height, skipped, 0);
    if (skipped == 0)
        return true;
    const uint64_t newFace = ComputeMipChainByteSize(width, height, format, mipCount - skipped);
    const uint64_t oldFace = instruction.imageSize / kCubeFaceCount;
    // Integer division hides a remainder, so multiplying back rejects data that is not six equal
    // faces. For an 8x8 face with four levels of 4-byte texels, 256 + 64 + 16 + 4 = 340 bytes;
    // dropping one level gives skippedBytes 256 and newFace 84, which just fits in 340.
    if (instruction.imageSize != oldFace * kCubeFaceCount || newFace == 0 || skippedBytes + newFace > oldFace)
        return false;
    const uint8_t* source = instruction.convertedBuffer != nullptr ? instruction.convertedBuffer : instruction.readBuffer;
    const uint64_t needed = newFace * kCubeFaceCount;
    // A reservation no larger than the read gives no room; the plain unsigned subtraction would
    // wrap to a huge value.
    const uint64_t room = instruction.reservedSize > readBytes ? instruction.reservedSize - readBytes : 0;
    uint8_t* target = nullptr;
    const bool ownBuffer = needed > room;
    // Allocation comes before any change, so that running out of memory leaves the instruction as
    // it was.
    if (ownBuffer)
    {
        target = static_cast<uint8_t*>(ZELKO_MALLOC_NULL(kMemTempJobAlloc, size_t(needed)));
        if (target == nullptr)
            return false;
    }
    else
        target = instruction.readBuffer + size_t(readBytes);
    // memcpy needs separate ranges: the target is a new buffer or starts behind the read bytes.
    // With the sizes above, face 2 moves 84 bytes from 2 * 340 + 256 = 936 to 168.
    for (int face = 0; face < kCubeFaceCount; ++face)
        std::memcpy(target + size_t(uint64_t(face) * newFace), source + size_t(uint64_t(face) * oldFace + skippedBytes), size_t(newFace));
    if (instruction.convertedBuffer != nullptr)
        ZELKO_FREE(kMemTempJobAlloc, instruction.convertedBuffer);
    instruction.convertedBuffer = nullptr;
    // convertedBuffer holds memory the instruction owns; a target inside the reservation goes to
    // readBuffer so that it is not freed on its own.
    if (ownBuffer)
        instruction.convertedBuffer = target;
    else
        instruction.readBuffer = target;
    instruction.width = width;
    instruction.height = height;
    // Replaces the mip count in the low byte and keeps the dimension, usage and sampler bits.
    instruction.settings = (instruction.settings & ~0xFFu) | (uint32_t(mipCount - skipped) & 0xFFu);
    instruction.imageSize = needed;
    instruction.faceSize = newFace;
    return true;
}
}

bool DecompressUploadImage(const TextureUploadImageDesc& source, const ImageView& target, int copyMode, bool pickBestMip, int imageIndex)
{
    if (source.width <= 0 || source.height <= 0)
        return true;
    if (IsCompressedCrunchTextureFormat(source.format))
    {
        // The temporary must live through the nested call, whose chain description points into it.
        SharedTextureData temporary(kMemTempAlloc);
        if (!DecrunchIntoSharedTextureData(temporary, source))
            return false;
        return DecompressSharedTextureImage(temporary, target, copyMode, pickBestMip, imageIndex);
    }
    int mip = pickBestMip ? MipLevelForSize(source.width, source.height, target.GetWidth(), target.GetHeight()) : 0;
    // A small target can ask for a level past the end: level 5 of a three-level chain becomes
    // level 2, and a chain with no mip count uses level 0.
    if (mip > source.mipCount - 1)
        mip = source.mipCount > 0 ? source.mipCount - 1 : 0;
    int width = 0, height = 0;
    const uint8_t* bytes = ChainLevel(source, imageIndex, mip, width, height);
    ImageView level;
    // Declared outside the branch because `level` may view these bytes until the final copy.
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    if (IsCompressedTextureFormat(source.format))
    {
        // Decoded into whole blocks; the level is the top-left part of them.
        const int32_t decodedFormat = GetDecompressionFormat(source.format);
        // A 6x3 level decodes to 8x4; the sub-view then keeps the two padding columns and the
        // extra row out of the copy.
        const int blocksWidth = RoundUpTo4(width), blocksHeight = RoundUpTo4(height);
        scratch.resize_uninitialized(size_t(ComputeImageByteSize(blocksWidth, blocksHeight, decodedFormat)));
        if (!DecompressTextureImage(source.format, width, height, bytes, decodedFormat, blocksWidth, blocksHeight, scratch.data()))
            return false;
        ImageView blocks;
        blocks.Init(blocksWidth, blocksHeight, GetTextureFormatRowBytes(blocksWidth, decodedFormat), decodedFormat, scratch.data());
        level = blocks.GetSubView(0, 0, width, height);
    }
    else
        level.Init(width, height, GetTextureFormatRowBytes(width, source.format), source.format, const_cast<uint8_t*>(bytes));
    return CopyLevelIntoImage(level, target, copyMode);
}

bool DecompressSharedTextureImage(const SharedTextureData& source, const ImageView& target, int copyMode, bool pickBestMip, int imageIndex)
{
    return DecompressUploadImage(ChainOf(source), target, copyMode, pickBestMip, imageIndex);
}

bool DecrunchIntoSharedTextureData(SharedTextureData& temporary, const TextureUploadImageDesc& source)
{
    return DecrunchChain(temporary, source.data, source.imageSize * uint64_t(source.imageCount), source.format, source.width, source.height,
                         source.imageCount, source.mipCount);
}

bool DecrunchIntoSharedTextureData(SharedTextureData& temporary, const SharedTextureData& source)
{
    return DecrunchIntoSharedTextureData(temporary, ChainOf(source));
}

void DecompressUploadJob(void* userData)
{
    TextureUploadInstruction& instruction = *static_cast<TextureUploadInstruction*>(userData);
    TextureUploadImageDesc source;
    source.data = instruction.readBuffer;
    source.imageSize = instruction.imageSize;
    source.width = instruction.width;
    source.height = instruction.height;
    source.imageCount = int(instruction.imageCount);
    source.format = instruction.format;
    source.mipCount = instruction.GetMipCount();
    if (source.width <= 0 || source.height <= 0)
        return;
    const TextureUploadImageDesc& decompressed = instruction.decompressedImage;
    const TextureUploadImageDesc& secondary = instruction.secondaryImage;
    // Each target is written only within its own levels: its mip count bounds the loop, so no
    // level lands outside the room reserved for it.
    for (int image = 0; image < source.imageCount; ++image)
    {
        if (instruction.GetUsageMode() != TextureUploadInstruction::kUsageModePaddedMain && decompressed.data != nullptr && image < decompressed.imageCount)
            for (int mip = 0; mip < decompressed.mipCount; ++mip)
                DecompressUploadImage(source, TargetLevelView(decompressed, image, mip), kImageCopyModeBilinear, true, image);
        // Checked apart from the decompressed image, since either target may be missing or hold
        // fewer images.
        if (secondary.data == nullptr || image >= secondary.imageCount)
            continue;
        for (int mip = 0; mip < secondary.mipCount; ++mip)
        {
            if (IsCompressedTextureFormat(secondary.format))
            {
                // Compressed targets receive whole blocks without decoding, so the read bytes must
                // have the block layout of the secondary format.
                int targetWidth = 0, targetHeight = 0;
                uint8_t* to = const_cast<uint8_t*>(ChainLevel(secondary, image, mip, targetWidth, targetHeight));
                int from = MipLevelForSize(source.width, source.height, targetWidth, targetHeight);
                if (from > source.mipCount - 1)
                    from = source.mipCount > 0 ? source.mipCount - 1 : 0;
                int sourceWidth = 0, sourceHeight = 0;
                const uint8_t* bytes = ChainLevel(source, image, from, sourceWidth, sourceHeight);
                CopyBlockRows(secondary.format, bytes, sourceWidth, sourceHeight, to, targetWidth, targetHeight, true);
            }
            else
                DecompressUploadImage(source, TargetLevelView(secondary, image, mip), kImageCopyModeCopy, true, image);
        }
    }
}

void DoDeCruncherJob(void* userData)
{
    TextureUploadInstruction& instruction = *static_cast<TextureUploadInstruction*>(userData);
    const bool cube = instruction.GetDimension() == kTexDimCUBE;
    // Taken before imageSize and imageCount are overwritten: the relayout needs the end of the
    // crunched bytes to find its free room.
    const uint64_t readBytes = instruction.imageSize * uint64_t(instruction.imageCount);
    // Goes in as the crunched length and comes out as the decoded one.
    uint64_t size = instruction.imageSize;
    int32_t format = GetUncrunchedTextureFormat(instruction.format);
    dynamic_array<uint8_t> decoded(kMemTempJobAlloc);
    if (!DecompressCrunch(instruction.readBuffer, size, format, instruction.GetMipCount(), instruction.width, instruction.height, cube ? 6 : 1,
                          decoded) ||
        size == 0)
    {
        // The crunched bytes are no texels: the upload is skipped and the device texture stays.
        ErrorString("DoDeCruncherJob failed.");
        instruction.jobFailed = true;
        return;
    }
    instruction.convertedBuffer = static_cast<uint8_t*>(ZELKO_MALLOC_NULL(kMemTempJobAlloc, size_t(size)));
    if (instruction.convertedBuffer == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        instruction.jobFailed = true;
        return;
    }
    std::memcpy(instruction.convertedBuffer, decoded.data(), size_t(size));
    // The relayout reads these fields, so they must describe the decoded bytes first; a cube's six
    // faces now count as one image.
    instruction.format = format;
    instruction.imageSize = size;
    instruction.imageCount = 1;
    if (cube)
    {
        instruction.faceSize = size / kCubeFaceCount;
        if (instruction.mipsToSkip != 0 && !RelayoutCubeFaces(instruction, readBytes))
            instruction.jobFailed = true;
    }
}

void RelayoutCubeUploadJob(void* userData)
{
    TextureUploadInstruction& instruction = *static_cast<TextureUploadInstruction*>(userData);
    // No decode happened, so the read bytes are the faces themselves; with nothing to skip the
    // call succeeds and changes nothing.
    if (!RelayoutCubeFaces(instruction, instruction.imageSize * uint64_t(instruction.imageCount)))
        instruction.jobFailed = true;
}
