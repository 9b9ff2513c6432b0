#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/MipSkip.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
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
    TextureUploadInstruction* instruction = pool.free.back();
    pool.free.pop_back();
    *instruction = TextureUploadInstruction();
    return instruction;
}

void ReturnInstruction(TextureUploadInstruction* instruction)
{
    s_Instructions.GetOrCreate().free.push_back(instruction);
}

uint64_t TailBytes(int32_t format)
{
    return uint64_t(SharedTextureData::GetImagePaddingBytes(format));
}

void OnTextureReadDone(bool succeeded, const AsyncUploadBuffers* buffers)
{
    TextureUploadInstruction* instruction = static_cast<TextureUploadInstruction*>(buffers->userData);
    instruction->reservedSize = uint32_t(ComputeTextureUploadSizes(*instruction).total);
    instruction->readBuffer = buffers->buffer;
    if (!succeeded)
    {
        ErrorString(Format("async texture load: failed to load %s from %s\n", instruction->name.c_str(), instruction->path.c_str()).c_str());
        ReturnInstruction(instruction);
    }
}

void OnTextureUpload(GfxDevice*, const AsyncUploadBuffers* buffers)
{
    // Nothing reads streamed bytes in this build, so no request reaches its upload.
    ReturnInstruction(static_cast<TextureUploadInstruction*>(buffers->userData));
}
}

uint32_t TextureUploadInstruction::PackSettings(int mipCount, int aniso, int dimension, int usageMode, int filter, int wrapU, int wrapV, int wrapW)
{
    return (uint32_t(mipCount) & 0xFFu) | ((uint32_t(aniso) & 0x3Fu) << 8) | ((uint32_t(dimension) & 0xFu) << 14) |
           ((uint32_t(usageMode) & 0xFu) << 18) | ((uint32_t(filter) & 0x7u) << 22) | ((uint32_t(wrapU) & 0x3u) << 25) |
           ((uint32_t(wrapV) & 0x3u) << 27) | ((uint32_t(wrapW) & 0x3u) << 29);
}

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
        sizes.total += 6 * ComputeFullMipChainByteSize(width, height, instruction.format);
    }
    sizes.total = (sizes.total + 3) & ~uint64_t(3);
    return sizes;
}

AsyncUploadHandle QueueTextureAsyncUpload(Texture* texture, int mipsToSkip)
{
    TextureUploadInstruction* instruction = TakeInstruction();
    texture->FillAsyncUploadRequest(*instruction, mipsToSkip);
    const TextureUploadSizes sizes = ComputeTextureUploadSizes(*instruction);
    AsyncUploadCallbacks callbacks;
    callbacks.readDone = &OnTextureReadDone;
    callbacks.upload = &OnTextureUpload;
    callbacks.userData = instruction;
    return AsyncUploadManager::Instance().QueueUpload(instruction->path.c_str(), instruction->fileOffset, uint32_t(sizes.dataSize),
                                                      uint32_t(sizes.total - sizes.dataSize), callbacks);
}
