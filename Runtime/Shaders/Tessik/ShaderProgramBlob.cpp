/*
 * Picks the stored entry that fits the renderer, unpacks it into the shader's program blob and
 * later finds single records in that blob. ReadShaderProgramBlob takes one index from the platform
 * list and uses it in the other tables, so their elements must correspond. Lengths and offsets are
 * checked in 64 bits before they are used.
 */
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"
#include <cstring>
#include <iterator>
#include "Runtime/File/Decompressor.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr uint32_t kRendererToShaderCompilerPlatform[24] = {21, 21, 4, 21, 21, 21, 21, 21, 5,  21, 21, 9,
                                                            10, 11, 12, 21, 14, 15, 4, 16, 21, 18, 19, 20};
// An LZ4 block's bytes decode to at most 255 bytes each.
constexpr uint64_t kLz4MaxExpansion = 255;
constexpr int32_t kCompressionLz4 = 3;

// Copied bytewise because a word in the blob needn't be aligned; the value is taken in the
// machine's byte order.
uint32_t ReadWord(const uint8_t* at)
{
    uint32_t value;
    memcpy(&value, at, sizeof(value));
    return value;
}
}

uint32_t GetShaderCompilerPlatform(int renderer)
{
    if (renderer < 0 || renderer >= int(std::size(kRendererToShaderCompilerPlatform)))
        return kShaderCompilerPlatformNone;
    return kRendererToShaderCompilerPlatform[renderer];
}

size_t SelectShaderPlatformIndex(const dynamic_array<uint32_t>& platforms, int renderer)
{
    // The null device takes the first entry without a search, so no missing platform is logged for
    // it.
    if (renderer == kGfxRendererNull)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatform(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == platform)
            return i;
    ErrorString(Format("Desired shader compiler platform %u is not available in shader blob", platform).c_str());
    return 0;
}

bool DecompressShaderPlatformBlob(IDecompressor& decompressor, const dynamic_array<uint8_t>& compressedBlob, dynamic_array<uint8_t>& blob,
                                  uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= compressedBlob.size())
        return true;
    // The 64-bit sum can't wrap for large 32-bit values. The expansion limit is tested before the
    // resize: 10 compressed bytes may announce at most 2550, so a damaged length causes no huge
    // allocation.
    if (uint64_t(offset) + compressedLength > compressedBlob.size() || decompressedLength > 0x7FFFFFFEu ||
        uint64_t(decompressedLength) > uint64_t(compressedLength) * kLz4MaxExpansion)
        return false;
    blob.resize_uninitialized(decompressedLength);
    uint64_t sourceLength = compressedLength;
    // Goes in as the room in blob and comes back as the number of bytes written.
    uint64_t produced = decompressedLength;
    if (!decompressor.Decompress(compressedBlob.data() + offset, &sourceLength, blob.data(), &produced) || produced == 0)
    {
        blob.clear_dealloc();
        return false;
    }
    // A block that decodes to less than announced leaves no undefined tail behind.
    if (produced < decompressedLength)
        blob.resize_uninitialized(size_t(produced));
    return true;
}

void ReadShaderProgramBlob(const ShaderProgramBlobTables& tables, int renderer, const core::string& shaderName, dynamic_array<uint8_t>& blob)
{
    if (tables.platforms.empty())
        return;
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    const size_t index = SelectShaderPlatformIndex(tables.platforms, renderer);
    // An index past the decompressed lengths loads nothing and logs nothing; one missing from
    // another table is reported.
    if (index < tables.decompressedLengths.size())
    {
        if (index >= tables.platforms.size() || index >= tables.offsets.size() || index >= tables.compressedLengths.size())
            ErrorString(Format("Shader '%s': the program tables do not all hold entry %u; its programs are not loaded", shaderName.c_str(),
                               unsigned(index))
                            .c_str());
        else if (!DecompressShaderPlatformBlob(*decompressor, tables.compressedBlob, blob, tables.decompressedLengths[index],
                                               tables.compressedLengths[index], tables.offsets[index]))
            ErrorString(Format("Shader '%s': the compressed programs of entry %u are damaged; its programs are not loaded",
                               shaderName.c_str(), unsigned(index))
                            .c_str());
    }
    // Each path after the creation ends here, failed ones too, so the decompressor is always
    // deleted.
    ZELKO_DELETE(decompressor, kMemTempAlloc);
}

bool FindProgramBlobEntry(const dynamic_array<uint8_t>& blob, uint32_t index, const uint8_t** data, uint32_t* length)
{
    *data = nullptr;
    *length = 0;
    if (blob.size() < 4)
        return false;
    const uint32_t count = ReadWord(blob.data());
    // The directory takes 4 bytes for the count and 8 per record: with a count of 2 the blob must
    // hold at least 20 bytes. This check makes the two reads below stay inside it.
    if (index >= count || 4 + 8 * uint64_t(count) > blob.size())
        return false;
    // Record 1 has its offset at byte 12 and its length at byte 16. Offsets count from the start
    // of the blob, not from the directory's end.
    const uint32_t offset = ReadWord(blob.data() + 4 + 8 * size_t(index));
    const uint32_t size = ReadWord(blob.data() + 8 + 8 * size_t(index));
    if (uint64_t(offset) + size > blob.size())
        return false;
    *data = blob.data() + offset;
    *length = size;
    // The bytes returned still belong to the blob, so the pointer holds just until the blob is
    // resized or freed.
    return true;
}
