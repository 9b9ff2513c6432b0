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
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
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

// How many kit objects (textures, systems, probe sets, solution spaces, update managers; not
// records) are alive; zero once all are released.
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

// A texture the albedo and emission initialisers read: rows of width texels, rowPitch bytes apart
// (8-bit RGBA for albedo, four half floats for emission).
struct TextureParameters
{
    const void* texels;
    uint8_t reserved[8];
    int32_t width;
    int32_t height;
    int32_t rowPitch;
};
// The buffers from a system's albedo or emission texture: this kit gives every input point the
// texture's mean texel (the emission plus every material's dynamic emissive colour). False for a
// missing argument, an empty texture or a buffer laid out for another point count.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const TextureParameters& texture, int32_t mode, AlbedoBuffer* buffer);
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const TextureParameters& texture, int32_t mode, EmissiveBuffer* buffer);
// Brings the buffers up to date with the workspace's dynamic materials; false for a missing argument.
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData, AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData, EmissiveBuffer* buffer);
// The material of that GUID made dynamic, or given an emissive colour (linear RGBA); false when the
// material data lists no such material or an argument is missing. lookup is scratch of
// CalcMaterialGuidsLookupWorkspaceSize bytes.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const Geo::GeoGuid& material, const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh, void* lookup);
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const Geo::GeoGuid& material, const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh, const float colour[4],
                               void* lookup);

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

// ---- Lights, environment and albedo records ----

// Kit light structures; the type code is each structure's first field, then a byte and eight
// bytes the kit keeps; vectors are four floats (w 1 for positions, 0 for directions). Spot and
// point lights point at a falloff table of 16 floats that must outlive the light in the kit.
struct alignas(16) DirectionalLight
{
    int32_t m_Type = 2;
    uint8_t m_Flag = 0;
    uint64_t m_Reserved = 0;
    float m_Direction[4] = {0, 0, 1, 0};
    float m_Colour[4] = {0, 0, 0, 0};
    int32_t m_Value = -1;
};
static_assert(offsetof(DirectionalLight, m_Direction) == 16 && sizeof(DirectionalLight) == 64, "the kit's directional light layout");
struct alignas(16) Spotlight
{
    int32_t m_Type = 0;
    uint8_t m_Flag = 0;
    uint64_t m_Reserved = 0;
    float m_Position[4] = {0, 0, 0, 1};
    float m_Direction[4] = {0, 0, 1, 0};
    float m_Colour[4] = {0, 0, 0, 0};
    int32_t m_Value = 0;
    float m_Range = 1;
    float m_OuterAngle = 0;
    float m_InnerAngle = 0;
    const float* m_FalloffTable = nullptr;
};
static_assert(offsetof(Spotlight, m_FalloffTable) == 80 && sizeof(Spotlight) == 96, "the kit's spotlight layout");
struct alignas(16) PointLight
{
    int32_t m_Type = 1;
    uint8_t m_Flag = 0;
    uint64_t m_Reserved = 0;
    float m_Position[4] = {0, 0, 0, 1};
    float m_Colour[4] = {0, 0, 0, 0};
    int32_t m_Value = 0;
    float m_Range = 1;
    const float* m_FalloffTable = nullptr;
};
static_assert(offsetof(PointLight, m_FalloffTable) == 56 && sizeof(PointLight) == 64, "the kit's point light layout");

// What a light update hands the worker: the light's key, its structure and the sender's values.
struct InputLightUpdate
{
    Geo::GeoGuid key;
    const void* light; // one of the light structures above, told apart by its type code
    uint32_t value0;
    uint32_t value1;
    uint8_t byte0;
    uint8_t byte1;
};

// The albedo data of a system as the engine hands it over.
struct SystemAlbedoData
{
    uint8_t m_Reserved[16];
    AlbedoBuffer* m_AlbedoBuffer;
    EmissiveBuffer* m_EmissiveBuffer;
    void* m_Unused;
    uint8_t m_Valid;
};

// Where a copy of a system's input lighting goes: the system, then the sender's destination.
struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid m_SystemId;
    void* m_Destination; // points at a float* the worker sets to a copy made by the kit allocator
};

// ---- Systems and probe sets ----

class BaseWorker;

// The output textures, output format and core one system's output is written for.
class SystemSolutionSpace
{
public:
    const RadSystemCore* m_Core = nullptr;
    IGpuTexture* m_Textures[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t m_OutputFormat = 0;
    bool m_OutputValid[2] = {false, false};
    // Whether the output was written since the solution space was made (directional: output 1).
    bool IsOutputValid(bool directional) const { return m_OutputValid[directional ? 1 : 0]; }
};

// A system the kit updates: its GUID, update counter (0 none, -1 every pass, n > 0 the next n
// passes), environment, solution spaces and input lighting. Made by the update manager's factory
// in memory of the kit allocator (CpuSystem's alignment) and destroyed by the kit; the worker
// alone touches it while the worker runs threaded.
class BaseSystem
{
public:
    explicit BaseSystem(const InputWorkspace* workspace);
    virtual ~BaseSystem();
    BaseSystem(const BaseSystem&) = delete;
    BaseSystem& operator=(const BaseSystem&) = delete;

    // Called on the kit's side after output (0 irradiance, 1 directionality) was written.
    virtual void OnOutputWritten(int32_t outputIndex);
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    // Takes the albedo data the engine applies (kept, changing no output here).
    virtual void SetAlbedoData(const SystemAlbedoData* data);

    Geo::GeoGuid GetId() const { return m_Id; }
    const InputWorkspace* GetInputWorkspace() const { return m_InputWorkspace; }
    // The solution space at the current index, or null.
    SystemSolutionSpace* GetSolutionSpace() const;
    void SetSolutionSpaces(SystemSolutionSpace** spaces, int32_t count);
    bool IsInputLightingValid() const { return m_InputLightingValid; }
    const float* GetInputLighting() const { return m_InputLighting; }
    int32_t GetInputLightingPointCount() const { return m_InputLightingPoints; }
    const SystemAlbedoData& GetAlbedoData() const { return m_AlbedoData; }

    int32_t m_UpdateCounter = -1;
    Geo::GeoGuid m_EnvironmentId = Geo::GeoGuid::Invalid();
    int32_t m_CurrentSolutionSpace = 0;

private:
    friend class BaseWorker;
    Geo::GeoGuid m_Id;
    const InputWorkspace* m_InputWorkspace;
    SystemSolutionSpace* m_SolutionSpaces[2] = {nullptr, nullptr};
    int32_t m_SolutionSpaceCount = 0;
    float* m_InputLighting = nullptr; // r, g, b a point
    int32_t m_InputLightingPoints = 0;
    bool m_InputLightingValid = false;
    SystemAlbedoData m_AlbedoData{};
};

// A system updated on the CPU.
class CpuSystem : public BaseSystem
{
public:
    using BaseSystem::BaseSystem;
};

// A probe set the kit updates: per probe 27 output floats (nine coefficients of r, then g, then b).
class BaseProbeSet
{
public:
    BaseProbeSet(const RadProbeSetCore* core, float* output, int32_t outputBytes);
    Geo::GeoGuid GetId() const { return m_Id; }
    const RadProbeSetCore* GetCore() const { return m_Core; }

    // Counts the passes that wrote the probe set; the main thread reads it while the worker runs.
    std::atomic<int32_t> m_UpdateCounter{0};
    Geo::GeoGuid m_EnvironmentId = Geo::GeoGuid::Invalid();
    float* m_Output;
    int32_t m_OutputBytes;

private:
    Geo::GeoGuid m_Id;
    const RadProbeSetCore* m_Core;
};

// ---- Worker, commands and threads ----

// Asked after every task a worker thread runs: true ends that thread's share early.
class ITaskLimiter
{
public:
    virtual bool MustStop() = 0;
protected:
    ~ITaskLimiter() = default;
};

// One thread's share of a parallel phase: the worker, a limiter (null: run until no task is left)
// and the thread index.
struct TaskRecord
{
    BaseWorker* worker;
    ITaskLimiter* limiter;
    int32_t threadIndex;
};
static_assert(sizeof(TaskRecord) == 24, "a task record is 24 bytes");

// Threads the engine lends the worker. CreateThreads when the worker starts, StopThreads when it
// stops; Execute runs one task record on each thread and returns when all are done.
class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void CreateThreads() = 0;
    virtual void StopThreads() = 0;
    virtual int32_t GetNumThreads() = 0;
    virtual void Execute(TaskRecord* tasks, const char* phaseName) = 0;
};

// A command the worker runs. Commands are copied whole into the command ring; they own no memory.
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(BaseWorker* worker) = 0;
};

// The worker's command ring: one producer (the main thread) and one consumer (the worker). A
// write that finds the ring full waits until the worker has run enough commands; a command
// larger than the ring is refused with a report.
class CommandRingBuffer
{
public:
    static constexpr size_t kDefaultCapacity = 64 * 1024;
    explicit CommandRingBuffer(size_t capacity);
    ~CommandRingBuffer();
    CommandRingBuffer(const CommandRingBuffer&) = delete;
    CommandRingBuffer& operator=(const CommandRingBuffer&) = delete;

    // Room for size bytes (16-byte aligned), or null (reported) when the command can never fit.
    void* BeginWrite(size_t size);
    void EndWrite();
    // Copies a command into the ring: BeginWrite, copy, EndWrite.
    template<class C>
    bool Write(const C& command)
    {
        void* slot = BeginWrite(sizeof(C));
        if (slot == nullptr)
            return false;
        new (slot) C(command);
        EndWrite();
        return true;
    }
    size_t GetCapacity() const { return m_Capacity; }
    struct State;

private:
    friend class BaseWorker;
    friend class BaseUpdateManager;
    State* m_State;
    uint8_t* m_Bytes;
    size_t m_Capacity;
};

// The update manager's worker: the systems, probe sets, lights and environment as the updates
// see them, its command ring and thread. Threaded from the first update until its threads stop;
// before and after, commands run at once on the sender's thread.
class BaseWorker
{
public:
    bool IsThreaded() const;
    CommandRingBuffer& GetCommandRing() { return m_Ring; }
    // Wakes the worker for the commands written so far.
    void SignalCommandEvent();

    // The worker's sorted lists: the system or probe set added under that GUID, or null.
    BaseSystem* FindSystem(const Geo::GeoGuid& id) const;
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& id) const;
    // The light update of a light-update command; lights are kept by key.
    void UpdateLight(const InputLightUpdate& light);
    void RemoveLight(const Geo::GeoGuid& key);
    const void* FindLight(const Geo::GeoGuid& key, int32_t* type) const;
    // Sets *info->m_Destination (a float**) to a copy of the system's input lighting made by the
    // kit allocator (tag "InputLightingCopy"); null when the system or its lighting is missing.
    void CopyInputLighting(const CopyInputLightingBufferInfo* info);
    // Runs the next task of the running phase for the thread; false when none is left.
    bool RunNextTask(int32_t threadIndex);

    // The facade's own state of the worker and of the ring.
    struct Impl;

private:
    friend class BaseUpdateManager;
    friend struct WorkerAccess;
    explicit BaseWorker(class BaseUpdateManager* manager);
    ~BaseWorker();
    Impl* m_Impl;
    CommandRingBuffer m_Ring;
};

// The command templates senders instantiate. A parameter command finds its target by GUID in the
// worker's lists and, when it is there, calls the setter with the value; the worker-function
// command calls a worker operation with the address of its parameter; a light-update command
// hands the worker its light as an input-light record.
inline BaseSystem* FindCommandTarget(BaseWorker* worker, const Geo::GeoGuid& id, BaseSystem*)
{
    return worker->FindSystem(id);
}
inline BaseProbeSet* FindCommandTarget(BaseWorker* worker, const Geo::GeoGuid& id, BaseProbeSet*)
{
    return worker->FindProbeSet(id);
}

template<class Target, class Value>
class SetParameterCommand : public Command
{
public:
    typedef void (*Setter)(Target* target, const Value& value);
    SetParameterCommand(const Geo::GeoGuid& target, const Value& value, Setter setter) : m_Target(target), m_Value(value), m_Setter(setter) {}
    void Execute(BaseWorker* worker) override
    {
        Target* target = FindCommandTarget(worker, m_Target, static_cast<Target*>(nullptr));
        if (target != nullptr && m_Setter != nullptr)
            m_Setter(target, m_Value);
    }

    Geo::GeoGuid m_Target;
    Value m_Value;
    Setter m_Setter;
};

template<class Parameter>
class WorkerFunctionParameterCommand : public Command
{
public:
    typedef void (BaseWorker::*Function)(const Parameter* parameter);
    WorkerFunctionParameterCommand(Function function, const Parameter& parameter) : m_Function(function), m_Parameter(parameter) {}
    void Execute(BaseWorker* worker) override { (worker->*m_Function)(&m_Parameter); }

    Function m_Function;
    Parameter m_Parameter;
};

template<class Light>
class UpdateLightCommandGeneric : public Command
{
public:
    UpdateLightCommandGeneric(const Light& light, const Geo::GeoGuid& key, uint8_t byte0, uint8_t byte1, uint32_t value0, uint32_t value1)
        : m_Light(light), m_Key(key), m_Byte0(byte0), m_Byte1(byte1), m_Value0(value0), m_Value1(value1)
    {
    }
    void Execute(BaseWorker* worker) override
    {
        worker->UpdateLight(InputLightUpdate{m_Key, &m_Light, m_Value0, m_Value1, m_Byte0, m_Byte1});
    }

    Light m_Light;
    Geo::GeoGuid m_Key;
    uint8_t m_Byte0;
    uint8_t m_Byte1;
    uint32_t m_Value0;
    uint32_t m_Value1;
};

// ---- Update manager ----

// How the update manager is built; the thread group is the engine's, released with the manager.
struct UpdateManagerProperties
{
    int32_t m_SolveType = 0;
    int32_t m_IrradianceOutputFormat = 6;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 1;
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    bool m_UseProbeSetLod = false;
    void* m_StatsProfile = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    IThreadGroup* m_ThreadGroup = nullptr;
    ITaskLimiter* m_Limiter = nullptr;
    int32_t m_WorkerThreadAffinity = -1;
    int32_t m_CommandRingSize = 0; // 0: CommandRingBuffer::kDefaultCapacity
};

// What the worker updates with; the first field bounds the passes queued or running at once.
struct UpdateManagerWorkerProperties
{
    int32_t m_MaxQueuedUpdates = 1;
    float m_IndirectOutputScale = 1.0f;
    float m_BounceScale = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    float m_Value4 = 0.2f;
    float m_Value5 = 1.0f;
    int32_t m_Value6 = 0;
    uint8_t m_Flags = 0x3c;
};

// The update manager: the main thread's entry to the kit. Every operation comes from the main
// thread; changes reach the worker through its commands, in the order they were made. An update
// writes the fixed output for every added system whose counter is not 0 and every probe set: the
// mean colour of the environment last sent (black without) as irradiance, (128, 128, 128, 255) as
// directionality, the mean as each point's input lighting and as the constant coefficient of
// every probe.
class IUpdateManager : public Geo::IGeoReleasable
{
public:
    virtual void Update() = 0;
};

class BaseUpdateManager : public IUpdateManager
{
public:
    explicit BaseUpdateManager(const UpdateManagerProperties& properties);
    ~BaseUpdateManager() override;
    void Release() override;

    // Queues one pass (starting the worker's thread at the first call); nothing while the passes
    // queued or running already reach the first worker property.
    void Update() override;
    bool IsQueuedUpdateLimitReached() const;
    // Returns once the worker has run every command written so far.
    void FlushCommands();
    // Stops the worker's thread after its commands; commands run at once afterwards.
    void StopThreads();
    BaseWorker* GetWorker() { return m_Worker; }

    // The system factory; the default makes a CpuSystem through the kit allocator.
    virtual BaseSystem* CreateSystem(const InputWorkspace* workspace);
    BaseSystem* AllocateSystem(const InputWorkspace* workspace, const void* visibilityData, int32_t flags);
    // Destroys a system that was allocated and never added.
    void ReleaseSystem(BaseSystem* system);
    // Solution spaces are set on a system before it is added.
    bool AddSystem(BaseSystem* system);
    BaseSystem* FindSystem(const Geo::GeoGuid& id) const;
    void RemoveSystem(const Geo::GeoGuid& id, int32_t flags);
    // A solution space for the core writing into the four textures (the first two used); null for
    // a null core.
    SystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const textures[4], int32_t outputFormat);
    void ReleaseSystemSolutionSpaces(SystemSolutionSpace** spaces, int32_t count);
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, void* reserved, const void* positions, int32_t order, float* output,
                                   int32_t outputBytes);
    void ReleaseProbeSet(BaseProbeSet* probeSet);
    bool AddProbeSet(BaseProbeSet* probeSet);
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& id) const;
    void RemoveProbeSet(const Geo::GeoGuid& id, int32_t flags);
    void RemoveLight(const Geo::GeoGuid& key);
    // values: resolution x resolution x 6 texels of four floats (r, g, b, a).
    void UpdateEnvironment(const Geo::GeoGuid& id, int32_t resolution, const float* values);
    void RemoveEnvironment(const Geo::GeoGuid& id);
    void SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    const UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    void SetAllObjectsToFullUpdate();
    void SetAllUpdateCounters(int32_t counter);
    const UpdateManagerProperties& GetProperties() const { return m_Properties; }
    int32_t GetCompletedPassCount() const;

protected:
    friend class BaseWorker;
    friend struct WorkerAccess;
    // Runs the command at once on this thread, or queues it for the worker while it runs threaded.
    template<class C>
    void Send(const C& command)
    {
        if (m_Worker->IsThreaded())
        {
            if (m_Worker->GetCommandRing().Write(command))
                m_Worker->SignalCommandEvent();
            return;
        }
        C local(command);
        local.Execute(m_Worker);
    }
    void StartThread();

    UpdateManagerProperties m_Properties;
    UpdateManagerWorkerProperties m_WorkerProperties;
    BaseWorker* m_Worker;
    struct MainThreadState;
    MainThreadState* m_Main;
};

class CpuUpdateManager : public BaseUpdateManager
{
public:
    using BaseUpdateManager::BaseUpdateManager;
};

class MultithreadCpuUpdateManager : public CpuUpdateManager
{
public:
    using CpuUpdateManager::CpuUpdateManager;
};
// Made through the kit allocator; Release destroys and frees it.
MultithreadCpuUpdateManager* CreateMultithreadCpuUpdateManager(const UpdateManagerProperties& properties);

// Converts a colour to the kit's shared-exponent form (9 bits a channel, 5 of exponent).
uint32_t PackRGB9E5(float r, float g, float b);
// The kit's RGBM form: colour / (m x 8) in r, g, b and m in a, each 8 bits.
uint32_t PackRGBM(float r, float g, float b);
} // namespace Enlighten
} // namespace gikit
