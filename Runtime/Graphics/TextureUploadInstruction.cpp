/*
 * Carries a texture from a file range to the device through the async upload manager.
 * QueueTextureAsyncUpload takes a pooled instruction, lets the texture fill it and passes it along
 * as the callbacks' user data. OnTextureReadDone places the image pointers in the read buffer and
 * may start a decoding or relayout job, then OnTextureUpload makes the device calls for the
 * texture's dimension. The instruction is the state these steps share, and it returns to the pool
 * after the upload or on a failed read.
 */
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MipSkip.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Graphics/TextureUploadJobs.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Instructions not in use; made when the pool is empty and kept until the process ends (all of
// them, those of requests still pending too).
struct InstructionPool
{
    dynamic_array<TextureUploadInstruction*> free{kMemGfxDevice};
    // Owns the instructions; free only borrows from it, so deleting through made reaches each one
    // once.
    dynamic_array<TextureUploadInstruction*> made{kMemGfxDevice};
    ~InstructionPool()
    {
        for (TextureUploadInstruction* instruction : made)
            ZELKO_DELETE(instruction, kMemGfxDevice);
    }
};
LazyStaticObject<InstructionPool> s_Instructions(kMemGfxDevice, "Graphics", "TextureUploadInstructions", false);

TextureUploadInstruction* TakeInstruction()
{
    InstructionPool& pool = s_Instructions.GetOrCreate();
    if (pool.free.empty())
    {
        pool.made.push_back(ZELKO_NEW(TextureUploadInstruction, kMemGfxDevice)());
        return pool.made.back();
    }
    // A reused instruction is reset to its defaults, or the job kind, failure mark and buffers of
    // its previous request would carry over.
    TextureUploadInstruction* instruction = pool.free.back();
    pool.free.pop_back();
    *instruction = TextureUploadInstruction();
    return instruction;
}

// Has to be called once per request, by the failed read or at the end of the upload. A second call
// would put the same pointer in free twice and hand it to two requests.
void ReturnInstruction(TextureUploadInstruction* instruction)
{
    s_Instructions.GetOrCreate().free.push_back(instruction);
}

// Padding behind an image of this format. ComputeTextureUploadSizes counts it and
// OnTextureReadDone steps over it, so both must take it from here.
uint64_t TailBytes(int32_t format)
{
    return uint64_t(SharedTextureData::GetImagePaddingBytes(format));
}

// Prepares the instruction once the read has ended and returns the fence of the job it starts. The
// fence is empty when the read failed or when the bytes can go up as they are.
JobFence OnTextureReadDone(bool succeeded, const AsyncUploadBuffers* buffers)
{
    TextureUploadInstruction* instruction = static_cast<TextureUploadInstruction*>(buffers->userData);
    const TextureUploadSizes sizes = ComputeTextureUploadSizes(*instruction);
    instruction->reservedSize = uint32_t(sizes.total);
    instruction->readBuffer = buffers->buffer;
    const bool convert = (instruction->flags & TextureUploadInstruction::kFlagConvertOnCPU) != 0;
    if (convert && instruction->readBuffer != nullptr)
    {
        // The buffer holds the bytes read, the decompressed image and the secondary image, each
        // followed by its padding. With 1000 bytes read, paddings of 16 and a decompressed image
        // of 4000, the decompressed image starts at 1016 and the secondary one at 1016 + 4000 + 16
        // = 5032.
        instruction->decompressedImage.data = instruction->readBuffer + size_t(sizes.dataSize + TailBytes(instruction->format));
        instruction->secondaryImage.data = instruction->readBuffer + size_t(sizes.secondaryOffset);
    }
    if (!succeeded)
    {
        ErrorString(Format("async texture load: failed to load %s from %s\n", instruction->name.c_str(), instruction->path.c_str()).c_str());
        // The request ends with the failed read, so the instruction goes back here and must not be
        // touched afterwards.
        ReturnInstruction(instruction);
        return JobFence();
    }
    if (instruction->jobKind != 0)
        return JobFence();
    const bool crunched = IsCompressedCrunchTextureFormat(instruction->format);
    const bool cubeSkip = instruction->GetDimension() == kTexDimCUBE && instruction->mipsToSkip != 0;
    JobFunc job = nullptr;
    // CPU conversion is tested first and wins over the other two jobs. An uncrunched cube needs a
    // job only when levels are skipped, and whatever is left over goes up as read.
    if (convert)
    {
        instruction->jobKind = 1;
        job = &DecompressUploadJob;
    }
    else if (cubeSkip && !crunched)
    {
        instruction->jobKind = 3;
        job = &RelayoutCubeUploadJob;
    }
    else if (crunched)
    {
        // A crunched cube with skipped levels is decoded first; the decoder's job relays the decoded
        // faces itself.
        instruction->jobKind = 2;
        job = &DoDeCruncherJob;
    }
    return job != nullptr ? RunOrScheduleJob(job, instruction) : JobFence();
}

// The sampler settings the instruction carries, point-filtered where the format cannot be filtered.
GLTextureSettings SamplerSettingsOf(const TextureUploadInstruction& instruction)
{
    GLTextureSettings settings;
    // These shifts and masks must match PackSettings: the filter sits in bits 22 to 24, so 1 << 22
    // reads back as 1.
    settings.m_FilterMode = int((instruction.settings >> 22) & 0x7u);
    settings.m_Aniso = int((instruction.settings >> 8) & 0x3Fu);
    settings.m_MipBias = instruction.mipBias;
    settings.m_WrapU = int((instruction.settings >> 25) & 0x3u);
    settings.m_WrapV = int((instruction.settings >> 27) & 0x3u);
    settings.m_WrapW = int((instruction.settings >> 29) & 0x3u);
    ApplyTextureFormatFilterFallback(settings, instruction.format);
    return settings;
}

// The 2D upload of the bytes read, to the main handle and (flag bit 3) to the second one.
bool Upload2D(GfxDevice& device, const TextureUploadInstruction& instruction, const uint8_t* data)
{
    const int colorSpace = instruction.flags & TextureUploadInstruction::kFlagColorSpaceMask;
    const bool hasMips = (instruction.flags & TextureUploadInstruction::kFlagHasMips) != 0;
    const GLTextureSettings settings = SamplerSettingsOf(instruction);
    const bool npot = !IsPowerOfTwo(instruction.width) || !IsPowerOfTwo(instruction.height);
    TextureUploadDesc desc;
    desc.data = data;
    desc.dataSize = instruction.imageSize;
    desc.width = instruction.width;
    desc.height = instruction.height;
    desc.mipCount = instruction.GetMipCount();
    desc.format = instruction.format;
    desc.forcedFallbackFormat = instruction.forcedFallbackFormat;
    desc.uploadFlags = 1u | (IsCompressedCrunchTextureFormat(instruction.format) ? 4u : 0u);
    desc.usageMode = instruction.GetUsageMode();
    desc.colorSpace = colorSpace;
    // The master texture limit drops top levels, so it is not applied to a texture without mips.
    desc.mipSkip = hasMips ? Texture::GetMasterTextureLimit() : 0;
    desc.device = &device;
    desc.downscaleFallback = (instruction.flags & TextureUploadInstruction::kFlagDownscaleFallback) != 0;
    bool uploaded = true;
    // Both handles get the same bytes and settings, so desc is filled once and only its handle
    // changes.
    for (const uint32_t textureID : {instruction.textureID, instruction.secondaryTextureID})
    {
        if (textureID == instruction.secondaryTextureID && (instruction.flags & TextureUploadInstruction::kFlagSecondaryCopy) == 0)
            break;
        // The old device texture goes only at this point, with the bytes in memory, so a failed
        // read or post-read job does not cost the texture what it had.
        device.DeleteTexture(TextureID(textureID));
        desc.textureID = textureID;
        uploaded = UploadTexture2DData(desc);
        ApplyTextureSettings(device, settings, textureID, kTexDim2D, hasMips, colorSpace, 0, npot);
    }
    return uploaded;
}

// The 2D upload of what the CPU conversion wrote: the decompressed image (the secondary one in the
// padded-main usage mode) to the main handle, the secondary image to the second one (flag bit 3).
bool Upload2DConverted(GfxDevice& device, const TextureUploadInstruction& instruction)
{
    const int colorSpace = instruction.flags & TextureUploadInstruction::kFlagColorSpaceMask;
    const bool hasMips = (instruction.flags & TextureUploadInstruction::kFlagHasMips) != 0;
    const GLTextureSettings settings = SamplerSettingsOf(instruction);
    const auto upload = [&](uint32_t textureID, const TextureUploadImageDesc& image) {
        device.DeleteTexture(TextureID(textureID));
        TextureUploadDesc desc;
        desc.textureID = textureID;
        desc.data = image.data;
        // An image count of 0 is taken as 1 so that the size does not vanish: 4096 bytes stay 4096
        // with count 0 and become 8192 with count 2.
        desc.dataSize = image.imageSize * uint64_t(image.imageCount > 0 ? image.imageCount : 1);
        desc.width = image.width;
        desc.height = image.height;
        desc.mipCount = image.mipCount;
        desc.format = image.format;
        desc.forcedFallbackFormat = instruction.forcedFallbackFormat;
        desc.uploadFlags = 1u;
        desc.usageMode = instruction.GetUsageMode();
        desc.colorSpace = colorSpace;
        desc.mipSkip = hasMips ? Texture::GetMasterTextureLimit() : 0;
        desc.device = &device;
        desc.downscaleFallback = (instruction.flags & TextureUploadInstruction::kFlagDownscaleFallback) != 0;
        const bool uploaded = UploadTexture2DData(desc);
        ApplyTextureSettings(device, settings, textureID, kTexDim2D, hasMips, colorSpace, 0, false);
        return uploaded;
    };
    bool uploaded = upload(instruction.textureID,
                           instruction.GetUsageMode() == TextureUploadInstruction::kUsageModePaddedMain ? instruction.secondaryImage : instruction.decompressedImage);
    if ((instruction.flags & TextureUploadInstruction::kFlagSecondaryCopy) != 0)
        uploaded = upload(instruction.secondaryTextureID, instruction.secondaryImage);
    return uploaded;
}

// Hands the bytes read to the device call of the texture's dimension.
bool UploadInstruction(GfxDevice& device, const TextureUploadInstruction& instruction)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const int colorSpace = instruction.flags & TextureUploadInstruction::kFlagColorSpaceMask;
    const bool hasMips = (instruction.flags & TextureUploadInstruction::kFlagHasMips) != 0;
    const int32_t graphicsFormat = GetGraphicsFormatForTextureFormat(instruction.format, colorSpace != 0);
    // A buffer left by a post-read job takes the place of the raw bytes. The converted 2D path
    // uses neither and reads through the instruction's image pointers.
    const uint8_t* data = instruction.convertedBuffer != nullptr ? instruction.convertedBuffer : instruction.readBuffer;
    const size_t dataSize = size_t(ComputeTextureUploadSizes(instruction).dataSize);
    const TextureID textureID(instruction.textureID);
    switch (instruction.GetDimension())
    {
        case kTexDim2D:
            if ((instruction.flags & TextureUploadInstruction::kFlagConvertOnCPU) != 0)
                return Upload2DConverted(device, instruction);
            return Upload2D(device, instruction, data);
        case kTexDim3D:
            // A device without volume textures still gets true, so the skipped upload is not
            // reported as an error. The two array cases below do the same.
            if (caps.has3DTextures)
            {
                // Volumes hold linear data whatever the colour space says.
                device.UploadTexture3D(textureID, GetGraphicsFormatForTextureFormat(instruction.format, false), data, dataSize, instruction.width,
                                       instruction.height, instruction.depth, instruction.GetMipCount(), 0);
                ApplyTextureSettings(device, SamplerSettingsOf(instruction), instruction.textureID, kTexDim3D, hasMips, colorSpace, 0, false);
            }
            return true;
        case kTexDimCUBE:
        {
            device.DeleteTexture(textureID);
            // Crunched faces were decoded by their post-read job.
            if (!UploadCubeTextureData(instruction.textureID, data, dataSize, instruction.faceSize, instruction.width, instruction.height,
                                       instruction.GetMipCount(), graphicsFormat, 0, device))
                return false;
            ApplyTextureSettings(device, SamplerSettingsOf(instruction), instruction.textureID, kTexDimCUBE, hasMips, colorSpace, 0, false);
            return true;
        }
        case kTexDim2DArray:
            if (caps.has2DArrayTextures)
            {
                device.UploadTexture2DArray(textureID, graphicsFormat, data, dataSize, instruction.width, instruction.height, instruction.depth,
                                            instruction.GetMipCount(), 0);
                ApplyTextureSettings(device, SamplerSettingsOf(instruction), instruction.textureID, kTexDim2DArray, hasMips, colorSpace, 0, false);
            }
            return true;
        case kTexDimCubeArray:
            if (caps.hasCubemapArrayTexture)
            {
                // Cube faces are square, so width alone gives the edge, and the count comes from
                // arrayCount, not from depth as for the 2D array.
                device.UploadTextureCubeArray(textureID, graphicsFormat, data, dataSize, instruction.width, int(instruction.arrayCount),
                                              instruction.GetMipCount(), 0);
                ApplyTextureSettings(device, SamplerSettingsOf(instruction), instruction.textureID, kTexDimCubeArray, hasMips, colorSpace, 0, false);
            }
            return true;
        default:
            return false;
    }
}

// Last step of a request that was read. Whether or not the upload worked, and even without a
// device, control must reach the end, where the converted buffer is freed and the instruction
// returned.
void OnTextureUpload(GfxDevice* device, const AsyncUploadBuffers* buffers)
{
    TextureUploadInstruction* instruction = static_cast<TextureUploadInstruction*>(buffers->userData);
    // Without a device (data tools) there is nothing to upload to. A failed post-read job leaves
    // nothing the device can take: the texture keeps its device texture.
    if (device != nullptr)
    {
        // jobFailed is tested first so that UploadInstruction, which deletes the old device
        // texture for 2D and cube, does not run at all after a failed job.
        if (instruction->jobFailed || !UploadInstruction(*device, *instruction))
            ErrorString("AsyncResourceUpload failed.");
        if (!instruction->name.empty())
            device->SetTextureName(TextureID(instruction->textureID), instruction->name.c_str());
    }
    // Freed only after the upload has read from it. The read buffer came in through buffers and is
    // not freed here.
    if (instruction->convertedBuffer != nullptr)
        ZELKO_FREE(kMemTempJobAlloc, instruction->convertedBuffer);
    instruction->convertedBuffer = nullptr;
    ReturnInstruction(instruction);
}
}

// Packs from the low end: mip count in 8 bits, aniso 6, dimension 4, usage mode 4, filter 3, then
// 2 for each wrap mode, leaving bit 31 clear. Mip count 10, aniso 1, dimension 2 and filter 1, the
// rest 0, give 10 + 256 + 32768 + 4194304 = 4227338. A value too large for its field loses its
// high bits without notice: a mip count of 256 is stored as 0.
uint32_t TextureUploadInstruction::PackSettings(int mipCount, int aniso, int dimension, int usageMode, int filter, int wrapU, int wrapV, int wrapW)
{
    return (uint32_t(mipCount) & 0xFFu) | ((uint32_t(aniso) & 0x3Fu) << 8) | ((uint32_t(dimension) & 0xFu) << 14) |
           ((uint32_t(usageMode) & 0xFu) << 18) | ((uint32_t(filter) & 0x7u) << 22) | ((uint32_t(wrapU) & 0x3u) << 25) |
           ((uint32_t(wrapV) & 0x3u) << 27) | ((uint32_t(wrapW) & 0x3u) << 29);
}

// Works out how many bytes are read and how much room the request needs in all. It runs when the
// request is queued and again when the read is done, so the fields it uses must not change in
// between, or the pointers would not fit the room reserved. The total is kept in 64 bits so that
// the queue can tell when it exceeds 32.
TextureUploadSizes ComputeTextureUploadSizes(const TextureUploadInstruction& instruction)
{
    TextureUploadSizes sizes;
    sizes.dataSize = instruction.imageSize * uint64_t(instruction.imageCount);
    sizes.total = sizes.dataSize + TailBytes(instruction.format);
    if ((instruction.flags & TextureUploadInstruction::kFlagConvertOnCPU) != 0)
    {
        const TextureUploadImageDesc& decompressed = instruction.decompressedImage;
        const TextureUploadImageDesc& secondary = instruction.secondaryImage;
        sizes.secondaryOffset = sizes.total + decompressed.imageSize * uint64_t(decompressed.imageCount) + TailBytes(decompressed.format);
        sizes.total = sizes.secondaryOffset + secondary.imageSize * uint64_t(secondary.imageCount) + TailBytes(secondary.format);
    }
    else if (instruction.GetDimension() == 4 && instruction.mipsToSkip != 0)
    {
        uint64_t offset = 0;
        int width = instruction.width, height = instruction.height, skipped = 0;
        ComputeMipSkip(instruction.mipsToSkip, instruction.format, instruction.GetMipCount(), offset, width, height, skipped, 0);
        // Adds room for six full chains that begin at the size left after the skip: 256 x 256 with
        // two levels skipped begins at 64 x 64.
        sizes.total += 6 * ComputeFullMipChainByteSize(width, height, instruction.format);
    }
    // Rounds up to a multiple of 4: 1001 becomes 1004 and 1004 stays. The added bytes count as
    // extra room, not as data to read.
    sizes.total = (sizes.total + 3) & ~uint64_t(3);
    return sizes;
}

AsyncUploadHandle GetTextureAsyncUploadHandle(Object* object)
{
    const Texture* texture = dynamic_pptr_cast<Texture>(object);
    return texture != nullptr ? texture->GetAsyncUploadHandle() : AsyncUploadHandle();
}

AsyncUploadHandle QueueTextureAsyncUpload(Texture* texture, int mipsToSkip)
{
    // No manager (outside the rendering module's class life): nothing is queued.
    if (AsyncUploadManager::Get() == nullptr)
        return AsyncUploadHandle();
    // Taken only after the manager check, since without a manager no callback would return it to
    // the pool. It must be filled before the sizes are computed from its fields.
    TextureUploadInstruction* instruction = TakeInstruction();
    texture->FillAsyncUploadRequest(*instruction, mipsToSkip);
    const TextureUploadSizes sizes = ComputeTextureUploadSizes(*instruction);
    AsyncUploadCallbacks callbacks;
    callbacks.readDone = &OnTextureReadDone;
    callbacks.upload = &OnTextureUpload;
    callbacks.userData = instruction;
    // A read and its room are counted in 32 bits: a texture larger than that is queued as an empty
    // range, which the manager fails without reading, so the texture keeps its device texture.
    const bool fits = sizes.total <= uint64_t(UINT32_MAX);
    // Only dataSize is read from the file, and the rest is room behind it: 1000 bytes of data in a
    // total of 1016 ask for 1000 and 16.
    return AsyncUploadManager::Instance().QueueUpload(instruction->path.c_str(), instruction->fileOffset, fits ? uint32_t(sizes.dataSize) : 0u,
                                                      fits ? uint32_t(sizes.total - sizes.dataSize) : 0u, callbacks);
}
