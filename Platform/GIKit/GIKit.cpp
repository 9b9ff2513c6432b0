/*
 * Provides process-wide services (a replaceable allocator, error and print handlers, a live object
 * count), half-float conversion, a chunked texture loader, and functions over data blocks that
 * begin with a 32-bit entry count. Callers ask a Calc function for a size, bring aligned memory of
 * their own to the matching Create function, and pass the result on; the count stored in its
 * 16-byte header then bounds the later loops. Material colours set in a dynamic workspace enter an
 * emissive buffer when that buffer is initialised from a texture.
 */
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitInternal.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gikit
{
namespace
{
// Installed once at start-up, read from any thread afterwards.
Geo::AnsiAllocator s_BuiltInAllocator;
// Null stands for the built-in allocator. The release store and acquire load make what the
// installing thread wrote into the allocator visible to a thread that picks it up.
std::atomic<Geo::AnsiAllocator*> s_Allocator{nullptr};
std::atomic<Geo::ErrorHandler> s_ErrorHandler{nullptr};
std::atomic<Geo::PrintHandler> s_PrintHandler{nullptr};
std::atomic<int32_t> s_LiveObjects{0};

// Longer reports are cut to 1023 characters and the terminator.
constexpr size_t kReportTextSize = 1024;

// Looked up afresh for each call, also when freeing. Changing the allocator while its memory is
// still in use would hand that memory to a different one.
Geo::AnsiAllocator& InstalledAllocator()
{
    Geo::AnsiAllocator* allocator = s_Allocator.load(std::memory_order_acquire);
    return allocator != nullptr ? *allocator : s_BuiltInAllocator;
}

uint32_t ReadU32(const void* bytes)
{
    // Copying lets the value stand at any address; it is taken in the machine's own byte order.
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The count at the start of a block whose count entries of entrySize bytes follow it, or -1
// when the block is too short for them.
int64_t CountedEntries(const Enlighten::DataBlock& block, size_t entrySize)
{
    if (block.m_DataStart == nullptr || block.m_Length < 4)
        return -1;
    const uint32_t count = ReadU32(block.m_DataStart);
    // Compared in 64 bits so that a huge count can't wrap to a small product. Three entries of 24
    // bytes need a length of at least 4 + 72 = 76.
    if (uint64_t(count) * entrySize > uint64_t(block.m_Length) - 4)
        return -1;
    return count;
}

// A point is its position followed by its normal, three floats each.
constexpr size_t kPointSize = 6 * sizeof(float);
constexpr size_t kMaterialGuidSize = 16;
// Sixteen bytes, though the count takes four, so that the entries after it keep the 16-byte
// alignment LayOutBuffer asks for.
constexpr size_t kBufferHeaderSize = 16;
constexpr int64_t kLargestBuffer = 0x7fffffff;

// A count of -1 from an unusable block passes through as -1, and so does a size beyond 32 signed
// bits. Ten entries of 4 bytes give 56.
int32_t BufferSize(int64_t count, size_t entrySize)
{
    if (count < 0)
        return -1;
    const int64_t size = int64_t(kBufferHeaderSize) + count * int64_t(entrySize);
    return size > kLargestBuffer ? -1 : int32_t(size);
}

// The buffers' header: the entry count they were laid out for.
void* LayOutBuffer(void* memory, int64_t count)
{
    // Refused memory is left unwritten. This also turns the -1 of a failed count into a null
    // buffer.
    if (memory == nullptr || count < 0 || (reinterpret_cast<uintptr_t>(memory) & 15) != 0)
        return nullptr;
    std::memset(memory, 0, kBufferHeaderSize);
    const uint32_t stored = uint32_t(count);
    std::memcpy(memory, &stored, sizeof(stored));
    return memory;
}

// Formats the text on the stack and hands it to send.
template<class Send>
void FormatAndSend(const char* format, va_list arguments, Send send)
{
    // The text lives only for the duration of send, so a handler that wants to keep it must copy
    // it.
    char text[kReportTextSize];
    std::vsnprintf(text, sizeof(text), format, arguments);
    send(text);
}

// Only eConvertNone on a non-null record succeeds, and the record is not changed in any case. Both
// refusals are reported under the record's name.
template<class Record>
bool ConvertRecord(Geo::EConvertEndianMode mode, Record* record, const char* name)
{
    if (record == nullptr)
    {
        Geo::GeoReport(Geo::eSeverityError, "ConvertEndian: null %s", name);
        return false;
    }
    if (mode != Geo::eConvertNone)
    {
        Geo::GeoReport(Geo::eSeverityError, "ConvertEndian: byte swapping of %s is not offered", name);
        return false;
    }
    return true;
}

template<class Record>
void ClearBlocks(Record* record)
{
    std::memset(record->m_Blocks, 0, sizeof(record->m_Blocks));
}
} // namespace

namespace Geo
{
void* AnsiAllocator::MallocAligned(size_t size, size_t alignment, const char*)
{
    // posix_memalign accepts only powers of two that are multiples of the pointer size, so smaller
    // requests are raised to that.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* memory = nullptr;
    // A size of 0 asks for one byte, since for 0 the result could be null and look like a failure.
    if (posix_memalign(&memory, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return memory;
}

void AnsiAllocator::FreeAligned(void* memory, size_t, const char*)
{
    std::free(memory);
}

// Null brings the built-in allocator back.
void GeoInstallAllocator(AnsiAllocator* allocator)
{
    s_Allocator.store(allocator, std::memory_order_release);
}

void* GeoAlignedMalloc(size_t size, size_t alignment, const char* tag)
{
    return InstalledAllocator().MallocAligned(size, alignment, tag);
}

void GeoAlignedFree(void* memory, size_t alignment, const char* tag)
{
    // Null is dropped here, so callers such as the texture's destructor need no test, and an
    // installed allocator isn't called with it.
    if (memory != nullptr)
        InstalledAllocator().FreeAligned(memory, alignment, tag);
}

void GeoInstallErrorHandler(ErrorHandler handler)
{
    s_ErrorHandler.store(handler, std::memory_order_release);
}

void GeoReport(int32_t severity, const char* format, ...)
{
    // Loaded once, so a handler exchanged meanwhile can't turn null between the test and the call.
    // Without a handler nothing is formatted.
    ErrorHandler handler = s_ErrorHandler.load(std::memory_order_acquire);
    if (handler == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    FormatAndSend(format, arguments, [&](const char* text) { handler(severity, text); });
    va_end(arguments);
}

void GeoInstallPrintHandler(PrintHandler handler)
{
    s_PrintHandler.store(handler, std::memory_order_release);
}

void GeoPrintf(const char* format, ...)
{
    PrintHandler handler = s_PrintHandler.load(std::memory_order_acquire);
    if (handler == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    FormatAndSend(format, arguments, handler);
    va_end(arguments);
}

// Moves the exponent from bias 127 to 15 and rounds the mantissa from 23 to 10 bits, ties to even.
// 1.0 has exponent 127, which becomes 15, and gives 0x3c00.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xffu;
    uint32_t mantissa = bits & 0x7fffffu;
    // Infinity stays infinity; a NaN becomes a quiet NaN with its sign, and its payload is
    // dropped.
    if (exponent == 0xff)
        return uint16_t(sign | 0x7c00u | (mantissa != 0 ? 0x200u : 0u));
    const int32_t halfExponent = int32_t(exponent) - 127 + 15;
    // Magnitudes of 65536 and above have no finite half and become infinity.
    if (halfExponent >= 31)
        return uint16_t(sign | 0x7c00u);
    // Below 2^-25, half of the smallest subnormal, only the signed zero is left.
    if (halfExponent <= 0)
    {
        // Subnormal or zero: shift the mantissa with its implicit bit in, rounding to nearest even.
        if (halfExponent < -10)
            return sign;
        mantissa |= 0x800000u;
        // Between 14 and 24. For 2^-24 halfExponent is -9 and the shift 23, which leaves 1, the
        // smallest subnormal. For 2^-25 the shift is 24 and the rest exactly halfway, so the even
        // 0 stays.
        const uint32_t shift = uint32_t(14 - halfExponent);
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1u);
        const uint32_t halfway = 1u << (shift - 1u);
        if (rest > halfway || (rest == halfway && (half & 1u) != 0))
            ++half;
        // Rounding up from 0x3ff gives 0x400, which is already the encoding of the smallest normal
        // half.
        return uint16_t(sign | half);
    }
    uint32_t half = (uint32_t(halfExponent) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1fffu;
    // The largest half is 65504, 0x7bff. 65520 lies halfway above it, and as 0x7bff is odd it
    // rounds to 0x7c00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0))
        ++half; // a carry into the exponent rounds up to the next power of two, or to infinity
    return uint16_t(sign | half);
}

// Each finite half has an exact float, so nothing is rounded here.
float HalfToFloat(uint16_t value)
{
    const uint32_t sign = uint32_t(value & 0x8000u) << 16;
    const uint32_t exponent = (value >> 10) & 0x1fu;
    uint32_t mantissa = value & 0x3ffu;
    uint32_t bits;
    if (exponent == 0x1f)
        bits = sign | 0x7f800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Shifts a subnormal until its top bit reaches the implicit place, with e counting the
        // shifts after the first. 0x0001 takes ten, so e is 9 and the exponent 127 - 15 - 9 = 103,
        // which is 2^-24. The mantissa isn't zero here, so the loop ends.
        int32_t e = -1;
        do
        {
            ++e;
            mantissa <<= 1;
        } while ((mantissa & 0x400u) == 0);
        bits = sign | (uint32_t(127 - 15 - e) << 23) | ((mantissa & 0x3ffu) << 13);
    }
    float result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

void CountLiveObject(int32_t delta)
{
    // Relaxed order is enough, as the number guards no other data.
    s_LiveObjects.fetch_add(delta, std::memory_order_relaxed);
}

int32_t GeoGetLiveObjectCount()
{
    return s_LiveObjects.load(std::memory_order_relaxed);
}

// Appends to what bytes already holds. A read counts only when its whole element arrived, so a
// stream of 5000 bytes gives one page and then 904 single bytes. An empty stream also answers
// true.
bool IGeoInputStream::ReadAll(std::vector<uint8_t>& bytes)
{
    constexpr size_t kPage = 4096;
    uint8_t page[kPage];
    while (Read(page, kPage, 1) == 1)
        bytes.insert(bytes.end(), page, page + kPage);
    // The page that met the end failed whole; its bytes are read one by one up to the end.
    while (Read(page, 1, 1) == 1)
        bytes.push_back(page[0]);
    return true;
}

// ---- RGBX texture ----

namespace
{
constexpr const char* kTextureTag = "GeoRGBXTexture";

bool ReadChunkHeader(IGeoInputStream& stream, char id[4], uint32_t& size)
{
    // The id has no terminator, so it must be compared by length. The size is read in the
    // machine's byte order.
    return stream.Read(id, 4, 1) == 1 && stream.Read(&size, 4, 1) == 1;
}
} // namespace

// The object sits in memory from the kit's allocator, so it must be given back with Release and
// not with delete. It is counted only once the memory is there.
GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* memory = GeoAlignedMalloc(sizeof(GeoRGBXTexture), alignof(GeoRGBXTexture), kTextureTag);
    if (memory == nullptr)
        return nullptr;
    CountLiveObject(1);
    return new (memory) GeoRGBXTexture();
}

void GeoRGBXTexture::Release()
{
    // The destructor frees the texels and must run before the object's own memory goes; the object
    // can't be touched after this call.
    this->~GeoRGBXTexture();
    GeoAlignedFree(this, alignof(GeoRGBXTexture), kTextureTag);
    CountLiveObject(-1);
}

GeoRGBXTexture::~GeoRGBXTexture()
{
    GeoAlignedFree(m_Texels, 16, kTextureTag);
}

// Expects a FORM of type RTEX whose first chunk is VERS, then walks the remaining chunks to the
// form's end. When there are several BODY chunks the last one stays; a form with none succeeds and
// leaves the texture as it was.
bool GeoRGBXTexture::Load(IGeoInputStream& stream)
{
    char id[4];
    uint32_t formSize = 0;
    if (!ReadChunkHeader(stream, id, formSize) || std::memcmp(id, "FORM", 4) != 0)
        return false;
    // The form size counts from just after the size field: a form at position 0 with size 100 ends
    // at 108.
    const int64_t formEnd = stream.GetPosition() + int64_t(formSize);
    char formType[4];
    if (stream.Read(formType, 4, 1) != 1)
        return false;
    if (std::memcmp(formType, "RTEX", 4) != 0)
    {
        GeoReport(eSeverityError, "Stream is not a GeoRGBXTexture object");
        return false;
    }
    uint32_t chunkSize = 0;
    uint32_t version = 0;
    if (!ReadChunkHeader(stream, id, chunkSize) || std::memcmp(id, "VERS", 4) != 0)
        return false;
    int64_t chunkEnd = stream.GetPosition() + int64_t(chunkSize);
    if (stream.Read(&version, 4, 1) != 1)
        return false;

    for (;;)
    {
        // Each pass first jumps to the end of the previous chunk, which skips an unknown chunk's
        // content and any bytes left unread in a known one.
        if (!stream.SetPosition(chunkEnd))
            return false;
        if (chunkEnd >= formEnd)
            return true;
        if (!ReadChunkHeader(stream, id, chunkSize))
            return false;
        const int64_t contentStart = stream.GetPosition();
        chunkEnd = contentStart + int64_t(chunkSize);
        if (chunkEnd > formEnd)
            return false;
        if (std::memcmp(id, "BODY", 4) != 0)
        {
            GeoPrintf("Unknown block : %c%c%c%c\n", id[0], id[1], id[2], id[3]);
            continue;
        }
        uint32_t header[4];
        if (chunkSize < sizeof(header) || stream.Read(header, 4, 4) != 4)
            return false;
        // The header holds width, height and two further values. Both sides are limited to 31 bits
        // below, as they are stored signed; the product is then under 2^62, so four times it still
        // fits 64 bits. The chunk is known to hold the header, so the subtraction can't wrap.
        const uint64_t texelCount = uint64_t(header[0]) * header[1];
        // The texels must lie inside the chunk and inside what is left of the stream: those bound
        // what is allocated.
        if (header[0] > 0x7fffffffu || header[1] > 0x7fffffffu || texelCount * 4 > uint64_t(chunkSize) - sizeof(header) ||
            texelCount * 4 > uint64_t(stream.GetBytesLeft()))
            return false;
        uint32_t* texels = nullptr;
        if (texelCount > 0)
        {
            texels = static_cast<uint32_t*>(GeoAlignedMalloc(size_t(texelCount) * 4, 16, kTextureTag));
            // A failed allocation and a short read share this exit, since freeing null does
            // nothing.
            if (texels == nullptr || stream.Read(texels, 4, size_t(texelCount)) != size_t(texelCount))
            {
                GeoAlignedFree(texels, 16, kTextureTag);
                return false;
            }
        }
        // The old texels go only once the new ones are fully read, so a BODY that fails leaves the
        // previous image in place.
        GeoAlignedFree(m_Texels, 16, kTextureTag);
        m_Texels = texels;
        m_Width = int32_t(header[0]);
        m_Height = int32_t(header[1]);
        m_Values[0] = header[2];
        m_Values[1] = header[3];
    }
}
} // namespace Geo

namespace Enlighten
{
// Before C++17 a static constexpr array needs a definition outside its class once its address is
// used.
constexpr uint32_t InputWorkspace::kSectionBits[];
constexpr uint32_t RadSystemCore::kSectionBits[];
constexpr uint32_t RadProbeSetCore::kSectionBits[];
constexpr uint32_t ClusterAlbedoWorkspaceMaterialData::kSectionBits[];

// A straight ramp: entry i is i / 15, rounded to four places.
const float kDefaultLightFalloffTable[16] = {
    0.0f, 0.0667f, 0.1333f, 0.2f, 0.2667f, 0.3333f, 0.4f, 0.4667f,
    0.5333f, 0.6f, 0.6667f, 0.7333f, 0.8f, 0.8667f, 0.9333f, 1.0f,
};

void InitialiseInputWorkspace(InputWorkspace* record)
{
    // Only the id and the blocks are set here; other fields of the record keep what they held.
    record->m_SystemId = Geo::GeoGuid::Invalid();
    ClearBlocks(record);
}

void InitialiseRadSystemCore(RadSystemCore* record)
{
    // The whole record is cleared first; done after the id was set, it would wipe the invalid id
    // out.
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->m_SystemId = Geo::GeoGuid::Invalid();
}

void InitialiseRadProbeSetCore(RadProbeSetCore* record)
{
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->m_ProbeSetId = Geo::GeoGuid::Invalid();
}

void InitialiseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* record)
{
    record->m_SystemId = Geo::GeoGuid::Invalid();
    ClearBlocks(record);
}

bool ConvertEndian(Geo::EConvertEndianMode mode, InputWorkspace* record)
{
    return ConvertRecord(mode, record, "InputWorkspace");
}

bool ConvertEndian(Geo::EConvertEndianMode mode, RadSystemCore* record)
{
    return ConvertRecord(mode, record, "RadSystemCore");
}

bool ConvertEndian(Geo::EConvertEndianMode mode, RadProbeSetCore* record)
{
    return ConvertRecord(mode, record, "RadProbeSetCore");
}

bool ConvertEndian(Geo::EConvertEndianMode mode, ClusterAlbedoWorkspaceMaterialData* record)
{
    return ConvertRecord(mode, record, "ClusterAlbedoWorkspaceMaterialData");
}

bool ConvertVisibilityDataEndian(Geo::EConvertEndianMode mode, void* data)
{
    return ConvertRecord(mode, data, "visibility data");
}

// Each entry is reset after it is freed, so a second call over the same blocks frees nothing. The
// array itself stays with the caller.
void FreeDataBlocks(DataBlock* blocks, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Geo::GeoAlignedFree(blocks[i].m_DataStart, kDataBlockAlignment, "DataBlock");
        blocks[i] = DataBlock{nullptr, 0, 0, 0};
    }
}

bool GetTextureSize(const RadSystemCore* core, int32_t shift, int32_t& width, int32_t& height)
{
    // A shift of 32 or more would be undefined for these integers. A width of 256 with shift 2
    // gives 64, and a width of 3 gives 0. On false the outputs keep their values.
    if (core == nullptr || core->m_OutputWidth < 0 || core->m_OutputHeight < 0 || shift < 0 || shift > 30)
        return false;
    width = core->m_OutputWidth >> shift;
    height = core->m_OutputHeight >> shift;
    return true;
}

// Block 0 holds the points behind their count. The answer is -1 for a null workspace, a block too
// short for its count, or a count beyond 31 bits.
int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    if (workspace == nullptr)
        return -1;
    const int64_t count = CountedEntries(workspace->m_Blocks[0], kPointSize);
    return count > kLargestBuffer ? -1 : int32_t(count);
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int32_t index, float position[3], float normal[3])
{
    const int32_t count = GetNumberOfPointsInInputWorkspace(workspace);
    // A count of -1 makes every index fail, which covers a null workspace and an unusable block
    // too.
    if (index < 0 || index >= count || position == nullptr || normal == nullptr)
        return false;
    // Skips the 4-byte count and then whole points: point 2 starts at byte 52.
    const uint8_t* point = static_cast<const uint8_t*>(workspace->m_Blocks[0].m_DataStart) + 4 + size_t(index) * kPointSize;
    std::memcpy(position, point, 3 * sizeof(float));
    std::memcpy(normal, point + 3 * sizeof(float), 3 * sizeof(float));
    return true;
}

// inputLighting must hold three floats for every point of the workspace; its length can't be
// checked here. The normal is fetched only because the point lookup fills it.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, const float* inputLighting, int32_t index,
                                    float position[3], float lighting[3])
{
    float normal[3];
    if (inputLighting == nullptr || lighting == nullptr || !GetInputWorkspaceDebugPoint(workspace, index, position, normal))
        return false;
    std::memcpy(lighting, inputLighting + size_t(index) * 3, 3 * sizeof(float));
    return true;
}

int32_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    // Four 8-bit channels a point.
    return BufferSize(GetNumberOfPointsInInputWorkspace(workspace), 4);
}

int32_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    // Four half floats a point, so ten points take 16 + 80 = 96 bytes.
    return BufferSize(GetNumberOfPointsInInputWorkspace(workspace), 8);
}

int32_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (materialData == nullptr)
        return -1;
    // One colour of four floats for each material GUID counted in block 0.
    return BufferSize(CountedEntries(materialData->m_Blocks[0], kMaterialGuidSize), 4 * sizeof(float));
}

int32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (materialData == nullptr)
        return -1;
    return BufferSize(CountedEntries(materialData->m_Blocks[0], kMaterialGuidSize), kMaterialGuidSize);
}

// The memory stays the caller's, must be aligned to 16 bytes and should have the size
// CalcAlbedoBufferSize gave for the same workspace. Only the header is written; the points hold
// whatever was there until the buffer is initialised from a texture.
AlbedoBuffer* CreateAlbedoBuffer(void* memory, const InputWorkspace* workspace)
{
    return static_cast<AlbedoBuffer*>(LayOutBuffer(memory, GetNumberOfPointsInInputWorkspace(workspace)));
}

EmissiveBuffer* CreateEmissiveBuffer(void* memory, const InputWorkspace* workspace)
{
    return static_cast<EmissiveBuffer*>(LayOutBuffer(memory, GetNumberOfPointsInInputWorkspace(workspace)));
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(void* memory, const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (materialData == nullptr)
        return nullptr;
    const int64_t count = CountedEntries(materialData->m_Blocks[0], kMaterialGuidSize);
    void* laidOut = LayOutBuffer(memory, count);
    // No material is dynamic yet: every emissive colour starts black.
    if (laidOut != nullptr)
        std::memset(static_cast<uint8_t*>(laidOut) + kBufferHeaderSize, 0, size_t(count) * 4 * sizeof(float));
    return static_cast<DynamicMaterialWorkspace*>(laidOut);
}

namespace
{
// Believes the header as it stands, so the buffer must come from one of the Create functions.
uint32_t LaidOutCount(const void* buffer)
{
    uint32_t count = 0;
    std::memcpy(&count, buffer, sizeof(count));
    return count;
}

// The index of the material's GUID in the material data, or -1.
int64_t FindMaterialIndex(const ClusterAlbedoWorkspaceMaterialData* materialData, const Geo::GeoGuid& material)
{
    // A null or unusable material data gives -1, so the loop doesn't run and the material counts
    // as not found.
    const int64_t count = materialData != nullptr ? CountedEntries(materialData->m_Blocks[0], kMaterialGuidSize) : -1;
    for (int64_t i = 0; i < count; ++i)
    {
        Geo::GeoGuid stored;
        // Copied out because the GUIDs start 4 bytes into the block and may not be aligned. If a
        // GUID occurs twice, the first index is returned.
        std::memcpy(&stored, static_cast<const uint8_t*>(materialData->m_Blocks[0].m_DataStart) + 4 + size_t(i) * kMaterialGuidSize, sizeof(stored));
        if (stored == material)
            return i;
    }
    return -1;
}

float* MaterialColours(DynamicMaterialWorkspace* workspace)
{
    return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(workspace) + kBufferHeaderSize);
}

// The mean of the texture's texels, four channels, read by read(row, x, channel).
template<class Read>
bool MeanTexel(const TextureParameters& texture, Read read, float mean[4])
{
    if (texture.texels == nullptr || texture.width <= 0 || texture.height <= 0 || texture.rowPitch <= 0)
        return false;
    // Summed in double so that the texels of a large texture don't vanish against an already large
    // float sum.
    double sum[4] = {0, 0, 0, 0};
    for (int32_t y = 0; y < texture.height; ++y)
    {
        // rowPitch is in bytes and may exceed the texels' width, so padding at the end of a row is
        // stepped over.
        const uint8_t* row = static_cast<const uint8_t*>(texture.texels) + size_t(y) * size_t(texture.rowPitch);
        for (int32_t x = 0; x < texture.width; ++x)
            for (int c = 0; c < 4; ++c)
                sum[c] += read(row, x, c);
    }
    const double texels = double(texture.width) * double(texture.height);
    for (int c = 0; c < 4; ++c)
        mean[c] = float(sum[c] / texels);
    return true;
}

bool BuffersMatch(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData, const void* buffer)
{
    return workspace != nullptr && materialData != nullptr && buffer != nullptr;
}
}

// Gives every point the same value, the mean of the whole texture of four bytes a texel. The
// workspace and material data are tested for null but add nothing to the result.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const TextureParameters& texture, int32_t, AlbedoBuffer* buffer)
{
    float mean[4];
    if (!BuffersMatch(workspace, materialData, buffer) ||
        !MeanTexel(texture, [](const uint8_t* row, int32_t x, int c) { return double(row[size_t(x) * 4 + size_t(c)]); }, mean))
        return false;
    uint8_t* points = reinterpret_cast<uint8_t*>(buffer) + kBufferHeaderSize;
    const uint32_t count = LaidOutCount(buffer);
    for (uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            points[size_t(i) * 4 + size_t(c)] = uint8_t(mean[c] + 0.5f);
    return true;
}

// Takes the mean of a texture of half floats, 8 bytes a texel, adds the colours of all materials
// in the workspace, and writes the one result to every point. Colours set afterwards don't change
// a buffer already filled.
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const TextureParameters& texture, int32_t, EmissiveBuffer* buffer)
{
    float mean[4];
    if (!BuffersMatch(workspace, materialData, buffer) ||
        !MeanTexel(texture,
                   [](const uint8_t* row, int32_t x, int c) {
                       uint16_t half;
                       std::memcpy(&half, row + size_t(x) * 8 + size_t(c) * 2, sizeof(half));
                       return double(Geo::HalfToFloat(half));
                   },
                   mean))
        return false;
    const uint32_t materials = LaidOutCount(workspace);
    const float* colours = MaterialColours(workspace);
    // Only red, green and blue take part; the fourth channel remains the texture's mean. A red
    // mean of 0.25 with materials of 0.5 and 1 gives 1.75.
    for (uint32_t m = 0; m < materials; ++m)
        for (int c = 0; c < 3; ++c)
            mean[c] += colours[size_t(m) * 4 + size_t(c)];
    uint16_t* points = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(buffer) + kBufferHeaderSize);
    const uint32_t count = LaidOutCount(buffer);
    for (uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            points[size_t(i) * 4 + size_t(c)] = Geo::FloatToHalf(mean[c]);
    return true;
}

bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData, AlbedoBuffer* buffer)
{
    return BuffersMatch(workspace, materialData, buffer);
}

bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData, EmissiveBuffer* buffer)
{
    return BuffersMatch(workspace, materialData, buffer);
}

bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const Geo::GeoGuid& material, const Geo::GeoGuid&, const Geo::GeoGuid&, void* lookup)
{
    // Confirms that the material's GUID is in the material data and writes nothing, so its colour
    // remains what it was, black after creation.
    return workspace != nullptr && lookup != nullptr && FindMaterialIndex(materialData, material) >= 0;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const Geo::GeoGuid& material, const Geo::GeoGuid&, const Geo::GeoGuid&, const float colour[4], void* lookup)
{
    const int64_t index = FindMaterialIndex(materialData, material);
    // The index is also held against the workspace's own count, since the workspace may have been
    // laid out from material data with fewer entries.
    if (workspace == nullptr || lookup == nullptr || colour == nullptr || index < 0 || uint64_t(index) >= LaidOutCount(workspace))
        return false;
    // Material 2 lands at byte 16 + 32 = 48 of the workspace. All four floats are stored as given,
    // with no clamping.
    std::memcpy(MaterialColours(workspace) + size_t(index) * 4, colour, 4 * sizeof(float));
    return true;
}

bool CheckGpuTextureFormat(IGpuTexture* texture, int32_t expectedFormat)
{
    IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
    // A null texture and one without an updater are answered and reported just like a wrong
    // format.
    if (updater == nullptr || !updater->IsFormat(expectedFormat))
    {
        Geo::GeoReport(Geo::eSeverityError, "SetGpuTexture: incompatible texture format");
        return false;
    }
    return true;
}
} // namespace Enlighten
} // namespace gikit
