/*
 * Builds file names, opens the files and turns their streams into kit records, chart images or
 * visibility data. The four record readers share ReadRecord, which takes magic, version, a fixed
 * part and then the blocks in order, with a RecordKind supplying what differs. Most single reads
 * go unchecked there, and the stream's lasting failure state is tested once at the end. Records
 * and visibility data use the kit's allocator but chart images the engine's, so each result must
 * go back through its own free function.
 */
#include "Runtime/GI/GIDataFiles.h"

#include <cstring>
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace gikit;

namespace
{
constexpr const char* kBlockTag = "block->m_Length block->GetRequiredAlignment()";

// What tells the record kinds apart for the reader they share.
struct RecordKind
{
    const char* name;
    int32_t version;
    size_t alignment;
    size_t fixedSize;   // bytes read whole over the record's start after magic and version
    bool testsStream;   // whether a failed stream makes the record corrupt
};

// One block's header and, when loaded, its data. False for a length that is negative or runs past
// what is left of the stream: nothing is allocated for it. A header that cannot be read leaves
// the block empty; the stream's failure tells the reader.
bool ReadBlock(Geo::IGeoInputStream& stream, Enlighten::DataBlock& block, bool load)
{
    uint16_t type = 0;
    uint16_t platform = 0;
    int32_t length = 0;
    stream.Read(&type, sizeof(type), 1);
    stream.Read(&platform, sizeof(platform), 1);
    stream.Read(&length, sizeof(length), 1);
    block = Enlighten::DataBlock{nullptr, length, type, platform};
    // A block claiming 100 bytes with 60 left is refused here. Its length is then zeroed, so the
    // block does not claim data it has no pointer to.
    if (length < 0 || int64_t(length) > stream.GetBytesLeft())
    {
        block.m_Length = 0;
        return false;
    }
    if (length == 0)
        return true;
    if (!load)
    {
        // Moves past the data so that the next header is read from the right place. The skipped
        // block keeps its length with a null m_DataStart, so a positive length does not prove that
        // data is loaded.
        stream.SetPosition(stream.GetPosition() + length);
        return true;
    }
    void* data = Geo::GeoAlignedMalloc(size_t(length), Enlighten::kDataBlockAlignment, kBlockTag);
    if (data == nullptr)
    {
        block.m_Length = 0;
        return false;
    }
    // Bytes a short read leaves unread are zero, never what the allocation held before.
    std::memset(data, 0, size_t(length));
    // A short read still returns true; ReadRecord notices it through the stream for the kinds that
    // test it.
    stream.Read(data, size_t(length), 1);
    block.m_DataStart = data;
    return true;
}

template<class Record>
void FreeRecord(Record* record, const RecordKind& kind)
{
    if (record == nullptr)
        return;
    // The blocks go first, since their pointers live inside the record.
    Enlighten::FreeDataBlocks(record->m_Blocks, Record::kBlockCount);
    Geo::GeoAlignedFree(record, kind.alignment, kind.name);
}

template<class Record>
Record* ReadRecord(Geo::IGeoInputStream& stream, uint32_t sections, const RecordKind& kind, void (*initialise)(Record*))
{
    uint32_t magic = 0;
    int32_t version = 0;
    stream.Read(&magic, sizeof(magic), 1);
    stream.Read(&version, sizeof(version), 1);
    if (magic != Enlighten::kDataFileMagic)
    {
        Geo::GeoReport(Geo::eSeverityError, "%s failed : invalid data format", kind.name);
        return nullptr;
    }
    // Another version gives null without a report, unlike a wrong magic.
    if (version != kind.version)
        return nullptr;
    Record* record = static_cast<Record*>(Geo::GeoAlignedMalloc(sizeof(Record), kind.alignment, kind.name));
    if (record == nullptr)
        return nullptr;
    // Initialised before the read, which then replaces only the first fixedSize bytes. Blocks the
    // loop does not reach keep their initialised state, and FreeRecord relies on that after a
    // failure.
    initialise(record);
    stream.Read(record, kind.fixedSize, 1);
    bool blocksRead = true;
    // Stops at the first bad block, because where the next header begins is then unknown.
    for (int i = 0; i < Record::kBlockCount && blocksRead; ++i)
    {
        // A zero bit marks a block that is loaded whatever the caller asks for. With bit 4,
        // sections 6 loads the block and sections 3 skips it.
        const uint32_t bit = Record::kSectionBits[i];
        blocksRead = ReadBlock(stream, record->m_Blocks[i], bit == 0 || (sections & bit) != 0);
    }
    // A refused block fails every kind, but the material data then returns null without a report,
    // and a failed stream alone does not reject it.
    if (!blocksRead || (kind.testsStream && !stream.IsOk()))
    {
        if (kind.testsStream)
            Geo::GeoReport(Geo::eSeverityError, "%s failed : corrupt data", kind.name);
        FreeRecord(record, kind);
        return nullptr;
    }
    Enlighten::ConvertEndian(Geo::eConvertNone, record);
    return record;
}

// The alignment serves both allocation and release, so a record must be freed with the kind it was
// read with.
const RecordKind kInputWorkspaceKind{"ReadInputWorkspace", Enlighten::kInputWorkspaceVersion, 8, sizeof(Geo::GeoGuid), true};
const RecordKind kRadSystemCoreKind{"ReadRadSystemCore", Enlighten::kRadSystemCoreVersion, 8, Enlighten::RadSystemCore::kHeaderSize, true};
const RecordKind kRadProbeSetCoreKind{"ReadRadProbeSetCore", Enlighten::kRadProbeSetCoreVersion, 16, Enlighten::RadProbeSetCore::kHeaderSize, true};
const RecordKind kMaterialDataKind{"ReadClusterAlbedoWorkspaceMaterialData", Enlighten::kClusterAlbedoWorkspaceMaterialDataVersion, 8,
                                   sizeof(Geo::GeoGuid), false};

template<class Record>
const char* PlatformOfFirstBlock(const Record* record)
{
    return record == nullptr ? "ref" : GetGIDataPlatformName(int32_t(record->m_Blocks[0].m_Platform));
}
} // namespace

core::string MakeGIDataFileName(const Hash128& hash, const char* extension)
{
    // Two hexadecimal digits spread the files over at most 256 folders.
    const core::string digits = Hash128ToString(hash);
    return digits.substr(0, 2) + "/" + digits + "." + extension;
}

const char* GetGIDataPlatformName(int32_t platform)
{
    switch (platform)
    {
        case -1: return "neo";
        case 0: return "ref";
        case 1: return "sse";
        case 5: return "neo";
        default: return "nil";
    }
}

const char* GetGIDataPlatformName(const Enlighten::InputWorkspace* workspace)
{
    return PlatformOfFirstBlock(workspace);
}

const char* GetGIDataPlatformName(const Enlighten::RadSystemCore* core)
{
    return PlatformOfFirstBlock(core);
}

const char* GetGIDataPlatformName(const Enlighten::RadProbeSetCore* core)
{
    return PlatformOfFirstBlock(core);
}

bool OpenGIDataFile(FileAccessor& file, const core::string& directory, const core::string& relativePath, bool quiet)
{
    core::string absolutePath = directory + "/" + relativePath;
    // An absolute directory is used as it stands. The path is replaced before opening, so the log
    // shows the one actually tried.
    if (!IsAbsoluteFilePath(directory))
        absolutePath = ResolveFilePath(absolutePath);
    if (file.OpenPath(absolutePath.c_str(), kFileAccessRead))
        return true;
    if (!quiet)
        ErrorString(Format("Failed opening GI file at relative path: '%s'. Absolute path: '%s'.\n", relativePath.c_str(), absolutePath.c_str()).c_str());
    return false;
}

GIChartImage* CreateGIChartImage(int32_t width, int32_t height)
{
    GIChartImage* image = static_cast<GIChartImage*>(MallocWithLabel(sizeof(GIChartImage), alignof(GIChartImage), kMemGI,
                                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (image == nullptr)
        return nullptr;
    *image = GIChartImage{nullptr, 0, 0};
    if (width > 0 && height > 0)
    {
        // Widened before multiplying: 65536 x 65536 texels take 17179869184 bytes, far beyond 32
        // bits. Even the two largest int32 sizes stay below 2^64.
        const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
        image->pixels = static_cast<uint32_t*>(MallocWithLabel(bytes, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (image->pixels == nullptr)
        {
            FreeWithLabel(image, kMemGI);
            return nullptr;
        }
        std::memset(image->pixels, 0, bytes);
        // The size is set only once the pixels exist, which keeps the struct's size and pointer in
        // agreement.
        image->width = width;
        image->height = height;
    }
    return image;
}

void DestroyGIChartImage(GIChartImage* image)
{
    if (image == nullptr)
        return;
    FreeWithLabel(image->pixels, kMemGI);
    FreeWithLabel(image, kMemGI);
}

// The image must already be initialised, with null or engine-allocated pixels, because success
// frees what it held.
bool ReadGIChartImage(GIChartImage& image, Geo::IGeoInputStream& stream)
{
    int32_t width = 0;
    int32_t height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return false;
    if (width < 0 || height < 0)
        return false;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    // One zero side is enough: 0 x 512 is stored as 0 x 0.
    if (count == 0)
    {
        FreeWithLabel(image.pixels, kMemGI);
        image = GIChartImage{nullptr, 0, 0};
        return true;
    }
    // A 16 x 16 image needs 1024 bytes, so with 1000 left it fails here.
    if (count * 4 > uint64_t(stream.GetBytesLeft()))
        return false;
    // The texels go into new memory first, so a failure further down leaves the caller's image
    // untouched.
    uint32_t* pixels = static_cast<uint32_t*>(MallocWithLabel(count * 4, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (pixels == nullptr)
        return false;
    if (stream.Read(pixels, 4, size_t(count)) != size_t(count))
    {
        FreeWithLabel(pixels, kMemGI);
        return false;
    }
    FreeWithLabel(image.pixels, kMemGI);
    image = GIChartImage{pixels, width, height};
    return true;
}

Enlighten::InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream, uint32_t sections)
{
    return ReadRecord(stream, sections, kInputWorkspaceKind, &Enlighten::InitialiseInputWorkspace);
}

Enlighten::RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream, uint32_t sections)
{
    return ReadRecord(stream, sections, kRadSystemCoreKind, &Enlighten::InitialiseRadSystemCore);
}

Enlighten::RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream, uint32_t sections)
{
    return ReadRecord(stream, sections, kRadProbeSetCoreKind, &Enlighten::InitialiseRadProbeSetCore);
}

Enlighten::ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream)
{
    // All section bits are set, so no block is skipped.
    return ReadRecord(stream, ~0u, kMaterialDataKind, &Enlighten::InitialiseClusterAlbedoWorkspaceMaterialData);
}

void* ReadVisibilityData(Geo::IGeoInputStream& stream, int32_t* lengthOut)
{
    int32_t length = 0;
    if (stream.Read(&length, sizeof(length), 1) != 1 || length < 0 || int64_t(length) > stream.GetBytesLeft())
        return nullptr;
    void* data = Geo::GeoAlignedMalloc(size_t(length), 16, "visLength 16");
    if (data == nullptr)
        return nullptr;
    stream.Read(data, size_t(length), 1);
    // Tests the stream's state rather than the count read, so a stream that had already failed
    // before this call also gives null.
    if (!stream.IsOk())
    {
        Geo::GeoAlignedFree(data, 16, "visibilityData");
        return nullptr;
    }
    Enlighten::ConvertVisibilityDataEndian(Geo::eConvertNone, data);
    // Written only on success; after a null result the caller's variable still holds its old
    // value.
    if (lengthOut != nullptr)
        *lengthOut = length;
    return data;
}

void FreeInputWorkspace(Enlighten::InputWorkspace* workspace)
{
    FreeRecord(workspace, kInputWorkspaceKind);
}

void FreeRadSystemCore(Enlighten::RadSystemCore* core)
{
    FreeRecord(core, kRadSystemCoreKind);
}

void FreeRadProbeSetCore(Enlighten::RadProbeSetCore* core)
{
    // Probe set records are aligned to 16 and the other kinds to 8, so this kind cannot be swapped
    // for another.
    FreeRecord(core, kRadProbeSetCoreKind);
}

void FreeClusterAlbedoWorkspaceMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData)
{
    FreeRecord(materialData, kMaterialDataKind);
}

void FreeVisibilityData(void* data)
{
    // The data is a bare buffer with no RecordKind, so the 16 is repeated by hand and must match
    // the allocation in ReadVisibilityData.
    Geo::GeoAlignedFree(data, 16, "visibilityData");
}
