#pragma once
// The realtime GI kit: the class shapes, record layouts and call contracts the engine's realtime
// GI code was written against, with no radiosity behind them. Operations are listed in the order a
// program uses them: memory and the error report, conversions and identifiers, the streams the
// engine implements, the precomputed data records (their blocks, set-up and byte order), the
// RGBX texture, the size and buffer functions over the records, and the output texture
// interfaces the engine implements.
//
// The bytes of the data blocks mean what the kit says they mean; this facade reads two of them:
// - an input workspace's main block (m_Blocks[0]) is a u32 point count followed by that many
//   points of six 32-bit floats (position x, y, z, then normal x, y, z);
// - a material data record's first block (m_Blocks[0]) is a u32 material count followed by that
//   many 16-byte material GUIDs.
// A block shorter than its count says is malformed: the functions that read it answer -1, false
// or null. Every other block is carried unread.
//
// Threads: the allocator and the error report may be called from any thread once installed;
// install them on one thread before the first use. Records and textures belong to one thread at
// a time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gikit
{
namespace Geo
{
// ---- Memory ----

// The kit's allocator: every record, block and object the kit makes comes from the one installed.
// The built-in one uses the C library's aligned allocation. Implementations must accept any
// alignment that is a power of two and free a null pointer as nothing.
class AnsiAllocator
{
public:
    virtual ~AnsiAllocator() = default;
    virtual void* MallocAligned(size_t size, size_t alignment, const char* tag);
    virtual void FreeAligned(void* memory, size_t alignment, const char* tag);
};

// Installs the kit's allocator; null goes back to the built-in one. The caller keeps it alive
// while anything it allocated is held.
void GeoInstallAllocator(AnsiAllocator* allocator);
void* GeoAlignedMalloc(size_t size, size_t alignment, const char* tag);
void GeoAlignedFree(void* memory, size_t alignment, const char* tag);

// ---- Error report ----

enum Severity : int32_t
{
    eSeverityError = 16,
};
// Receives every report of the kit; null (the default) drops them. The text has no line break.
typedef void (*ErrorHandler)(int32_t severity, const char* message);
void GeoInstallErrorHandler(ErrorHandler handler);
// Formats as printf does and hands the text to the installed handler.
void GeoReport(int32_t severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Receives the kit's console lines (texts with their line break); null (the default) drops them.
typedef void (*PrintHandler)(const char* text);
void GeoInstallPrintHandler(PrintHandler handler);
void GeoPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Conversions and identifiers ----

// IEEE half precision, rounded to nearest even; infinities and NaN kept, overflow to infinity.
uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t value);

// A 128-bit identifier of a system, probe set or environment: two words, both ~0 when unset.
struct GeoGuid
{
    uint64_t A;
    uint64_t B;

    static constexpr GeoGuid Invalid() { return GeoGuid{~uint64_t(0), ~uint64_t(0)}; }
    bool operator==(const GeoGuid& other) const { return A == other.A && B == other.B; }
    bool operator!=(const GeoGuid& other) const { return !(*this == other); }
    // Unsigned, first word then second.
    bool operator<(const GeoGuid& other) const { return A != other.A ? A < other.A : B < other.B; }
};
static_assert(sizeof(GeoGuid) == 16, "a GUID is two words");

// An object the kit hands out and takes back through Release (first virtual operation).
class IGeoReleasable
{
public:
    virtual void Release() = 0;
protected:
    virtual ~IGeoReleasable() = default;
};

// How many kit objects (textures and the like, not records) are alive; zero once all are released.
int32_t GeoGetLiveObjectCount();

// ---- Streams (the engine implements them) ----

// A positioned byte source. Read answers count when all elementSize x count bytes were read and
// 0 otherwise; once a read failed IsOk answers false for good.
class IGeoInputStream
{
public:
    virtual ~IGeoInputStream() = default;
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // Every byte from the position to the end, read in pages and then byte by byte; the stream is
    // left failed by the read that found the end. The kit's own; not replaced by streams.
    virtual bool ReadAll(std::vector<uint8_t>& bytes);
    virtual int64_t GetPosition() const = 0;
    virtual bool SetPosition(int64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;

    // The stream's length in bytes when its implementer knows it, else -1. Readers bound what
    // they allocate by the bytes left after the position.
    int64_t GetLength() const { return m_Length; }
    int64_t GetBytesLeft() const
    {
        const int64_t position = GetPosition();
        return m_Length < 0 ? INT64_MAX : (position < 0 || position > m_Length ? 0 : m_Length - position);
    }

protected:
    int64_t m_Length = -1;
};

// A positioned byte source and sink.
class IGeoStream : public IGeoInputStream
{
public:
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
};

// ---- Byte order ----

enum EConvertEndianMode : int32_t
{
    eConvertNone = 0, // the data is in the running machine's order: nothing changes
    eConvertSwap = 1, // not offered: reported and refused
};
} // namespace Geo

namespace Enlighten
{
// ---- Precomputed data records ----

constexpr uint32_t kDataFileMagic = 0xAD105174u;
constexpr int32_t kInputWorkspaceVersion = 17;
constexpr int32_t kRadSystemCoreVersion = 37;
constexpr int32_t kRadProbeSetCoreVersion = 40;
constexpr int32_t kClusterAlbedoWorkspaceMaterialDataVersion = 12;
// Data blocks are allocated with this alignment.
constexpr size_t kDataBlockAlignment = 16;

// One block of bulk data: m_DataStart is null when m_Length is below 1. The record that holds a
// block owns its data, freed through the kit's allocator.
struct DataBlock
{
    void* m_DataStart;
    int32_t m_Length;
    uint16_t m_Type;
    uint16_t m_Platform;
};

// A system's input workspace: its GUID, the main block, then three optional blocks.
struct InputWorkspace
{
    static constexpr int kBlockCount = 4;
    // Section bit of each block; 0 marks the block that is always present.
    static constexpr uint32_t kSectionBits[kBlockCount] = {0, 2, 8, 16};

    Geo::GeoGuid m_SystemId;
    DataBlock m_Blocks[kBlockCount];
};

// A system's radiosity core: a 48-byte header read whole (GUID, output size in texels, the rest
// carried), the main block (its type is the core's kind), then three optional blocks.
struct RadSystemCore
{
    static constexpr int kBlockCount = 4;
    static constexpr uint32_t kSectionBits[kBlockCount] = {0, 8, 4, 1};
    static constexpr size_t kHeaderSize = 48;

    Geo::GeoGuid m_SystemId;
    int32_t m_OutputWidth;
    int32_t m_OutputHeight;
    uint8_t m_HeaderRest[24];
    DataBlock m_Blocks[kBlockCount];
};
static_assert(offsetof(RadSystemCore, m_Blocks) == RadSystemCore::kHeaderSize, "the header is read whole over the record's start");

// A probe set's radiosity core: a 192-byte header read whole (GUID, probe count, the rest
// carried), then five optional blocks.
struct alignas(16) RadProbeSetCore
{
    static constexpr int kBlockCount = 5;
    static constexpr uint32_t kSectionBits[kBlockCount] = {1, 8, 2, 4, 16};
    static constexpr size_t kHeaderSize = 192;

    Geo::GeoGuid m_ProbeSetId;
    int32_t m_NumProbes;
    uint8_t m_HeaderRest[172];
    DataBlock m_Blocks[kBlockCount];
};
static_assert(offsetof(RadProbeSetCore, m_Blocks) == RadProbeSetCore::kHeaderSize, "the header is read whole over the record's start");

// A system's albedo material data: its GUID and two blocks, both always present.
struct ClusterAlbedoWorkspaceMaterialData
{
    static constexpr int kBlockCount = 2;
    static constexpr uint32_t kSectionBits[kBlockCount] = {0, 0};

    Geo::GeoGuid m_SystemId;
    DataBlock m_Blocks[kBlockCount];
};

// Set-up of a fresh record: GUIDs unset, every header byte and block zero.
void InitialiseInputWorkspace(InputWorkspace* record);
void InitialiseRadSystemCore(RadSystemCore* record);
void InitialiseRadProbeSetCore(RadProbeSetCore* record);
void InitialiseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* record);

// Byte-order conversion of a record read from a file; false (with a report) for a null record or
// a mode this kit does not offer.
bool ConvertEndian(Geo::EConvertEndianMode mode, InputWorkspace* record);
bool ConvertEndian(Geo::EConvertEndianMode mode, RadSystemCore* record);
bool ConvertEndian(Geo::EConvertEndianMode mode, RadProbeSetCore* record);
bool ConvertEndian(Geo::EConvertEndianMode mode, ClusterAlbedoWorkspaceMaterialData* record);
bool ConvertVisibilityDataEndian(Geo::EConvertEndianMode mode, void* data);

// Frees the data of count blocks through the kit's allocator and leaves each block empty.
void FreeDataBlocks(DataBlock* blocks, int count);
} // namespace Enlighten

namespace Geo
{
// ---- RGBX texture ----

// A texture of 32-bit texels (R, G, B, X bytes) as the precompute stores it, loaded from a chunked
// container: "FORM" (u32 size) "RTEX", a "VERS" chunk, then chunks up to the form's end, among
// them "BODY" (u32 width, u32 height, two u32 values kept, width x height texels). Made and freed
// through the kit's allocator; one thread at a time.
class GeoRGBXTexture : public IGeoReleasable
{
public:
    static GeoRGBXTexture* Create();
    void Release() override;

    // Reads the container at the stream's position. A failed read or a wrong identifier fails;
    // a body whose texels do not fit in its chunk fails; the walk stops at the first failure.
    // Texels already held are replaced only by a complete body.
    bool Load(IGeoInputStream& stream);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const uint32_t* GetTexels() const { return m_Texels; }
    uint32_t GetValue(int index) const { return m_Values[index]; }

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() override;

    uint32_t* m_Texels = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_Values[2] = {0, 0};
};
} // namespace Geo

namespace Enlighten
{
// ---- Sizes and buffers over the records ----

// The output size of a system shifted right by shift; false for a null core or a negative size.
bool GetTextureSize(const RadSystemCore* core, int32_t shift, int32_t& width, int32_t& height);

int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
// The position and normal of a point; false for a bad record or index.
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int32_t index, float position[3], float normal[3]);
// The point's position and the lighting last written for it (r, g, b); false for a bad argument.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, const float* inputLighting, int32_t index,
                                    float position[3], float lighting[3]);

// A buffer of one 8-bit RGBA albedo value per input point, one half-float RGBA emissive value per
// point, and a dynamic material workspace of one RGBA float colour per material. Sizes are -1 for
// a null or malformed record.
struct AlbedoBuffer;
struct EmissiveBuffer;
struct DynamicMaterialWorkspace;
int32_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
int32_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
int32_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
int32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
// Lay the buffer out in memory of the calculated size (16-byte aligned); null for a bad argument.
AlbedoBuffer* CreateAlbedoBuffer(void* memory, const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(void* memory, const InputWorkspace* workspace);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(void* memory, const ClusterAlbedoWorkspaceMaterialData* materialData);

// The falloff of a light over distance in 16 steps, from 0 to 1 (entry 15 is 1.0).
extern const float kDefaultLightFalloffTable[16];

// ---- Output textures (the engine implements them) ----

// Writes the kit's output for one system's output into CPU memory: rows GetRowPitch() bytes apart
// from GetTextureAddress() on.
class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    virtual void* GetTextureAddress() = 0;
    virtual int32_t GetRowPitch() = 0;
    virtual void* GetNativeTexture() = 0;
    virtual bool IsReadyForUpdate() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void MarkDirty() = 0;
    virtual void ClearDirty() = 0;
    // Whether the kit's texture format code is the one this output holds.
    virtual bool IsFormat(int32_t format) = 0;
};

// One output texture of a system, owning its updater.
class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

// Kit texture formats of the outputs.
constexpr int32_t kTextureFormatRGBM = 3;
constexpr int32_t kTextureFormatRGB9E5 = 11;

// What binding a texture to an output asks: its updater holds the expected format. Reports
// "SetGpuTexture: incompatible texture format" and answers false otherwise (or for a null texture).
bool CheckGpuTextureFormat(IGpuTexture* texture, int32_t expectedFormat);
} // namespace Enlighten
} // namespace gikit
