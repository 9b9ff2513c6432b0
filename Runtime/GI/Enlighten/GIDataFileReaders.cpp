/*
 * Turns a hash and a short tag into a file name, and that file's content into an object. Each
 * public loader hands its tag and a read function to one shared template, which opens, reads,
 * closes and logs, so the loaders differ only in how they parse and how they undo a half-made
 * object. Nothing is kept between calls: a loaded object is reachable only through the caller's
 * out pointer.
 */
#include "Runtime/GI/Enlighten/GIDataFileReaders.h"

#include <cstring>
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/GI/Enlighten/ZelkoGeoStream.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace gikit;

namespace
{
constexpr uint32_t kAllSections = ~0u;
constexpr uint32_t kSystemCoreSections = 4;

// Compares the text exactly, case included; a tag that matches none of the three gets a file name
// without a platform part.
bool HasPlatformName(const char* tag)
{
    return std::strcmp(tag, "iws") == 0 || std::strcmp(tag, "rsc") == 0 || std::strcmp(tag, "rpc") == 0;
}

// Opens the file of the hash and tag, runs read over its stream and closes it. read answers the
// object or null and frees what it made on failure.
template<class Object, class ReadFunction>
bool LoadFile(const core::string& baseFolder, const Hash128& hash, const char* tag, Object*& out, ReadFunction read)
{
    const core::string relativePath = GetGIDataRelativePath(hash, tag);
    FileAccessor file;
    if (!OpenGIDataFile(file, baseFolder, relativePath, false))
        return false;
    Object* object = nullptr;
    {
        // The inner scope ends the stream before the file is closed, so the stream never outlives
        // the open file it reads from.
        ZelkoGeoStream stream(&file);
        object = read(stream);
    }
    file.Close();
    // Assigned before the null check, so a failed read overwrites the caller's old pointer, while
    // a failed open has returned earlier and left it alone.
    out = object;
    if (object == nullptr)
    {
        ErrorString(Format("Failed reading from: '%s'.\n", relativePath.c_str()).c_str());
        return false;
    }
    return true;
}
} // namespace

core::string GetGIDataRelativePath(const Hash128& hash, const char* tag)
{
    if (!HasPlatformName(tag))
        return MakeGIDataFileName(hash, tag);
    // With the platform name "neo", the tag "rsc" becomes the extension "rsc.neo", while "vis" is
    // used as it stands.
    const core::string extension = core::string(tag) + "." + GetGIDataPlatformName(-1);
    return MakeGIDataFileName(hash, extension.c_str());
}

bool ReadProbeSetPositions(ProbeSetPositions& positions, Geo::IGeoInputStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, sizeof(count), 1) != 1)
        return false;
    // The count comes from the file, so it is checked against the remaining bytes before memory is
    // sized by it: 3 positions need 48 bytes. The product is taken in 64 bits because 0x10000000
    // positions of 16 bytes would wrap to 0 in 32.
    if (uint64_t(count) * sizeof(ProbePosition) > uint64_t(stream.GetBytesLeft()))
        return false;
    if (positions.positions.capacity() < count)
        positions.positions.reserve(count);
    // The entries need no initial value because the read below fills them. After a short read the
    // array keeps its new size with unfilled entries, so the contents count only when the answer
    // is true.
    positions.positions.resize_uninitialized(count);
    return count == 0 || stream.Read(positions.positions.data(), sizeof(ProbePosition), count) == count;
}

bool LoadInputWorkspace(const core::string& baseFolder, const Hash128& hash, Enlighten::InputWorkspace*& out)
{
    return LoadFile(baseFolder, hash, "iws", out, [](ZelkoGeoStream& stream) { return ReadInputWorkspace(stream, kAllSections); });
}

bool LoadVisibilityData(const core::string& baseFolder, const Hash128& hash, void*& out)
{
    return LoadFile(baseFolder, hash, "vis", out, [](ZelkoGeoStream& stream) { return ReadVisibilityData(stream); });
}

bool LoadMaterialData(const core::string& baseFolder, const Hash128& hash, Enlighten::ClusterAlbedoWorkspaceMaterialData*& out)
{
    return LoadFile(baseFolder, hash, "caw", out, [](ZelkoGeoStream& stream) { return ReadClusterAlbedoWorkspaceMaterialData(stream); });
}

bool LoadSystemCore(const core::string& baseFolder, const Hash128& hash, Enlighten::RadSystemCore*& out)
{
    return LoadFile(baseFolder, hash, "rsc", out, [](ZelkoGeoStream& stream) { return ReadRadSystemCore(stream, kSystemCoreSections); });
}

bool LoadRGBXTexture(const core::string& baseFolder, const Hash128& hash, Geo::GeoRGBXTexture*& out)
{
    return LoadFile(baseFolder, hash, "rgb", out, [](ZelkoGeoStream& stream) -> Geo::GeoRGBXTexture* {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        // A null texture skips the load and is returned as it is, which the template reports as a
        // failed read.
        if (texture != nullptr && !texture->Load(stream))
        {
            texture->Release();
            return nullptr;
        }
        return texture;
    });
}

bool LoadEcmImage(const core::string& baseFolder, const Hash128& hash, GIChartImage*& out)
{
    return LoadFile(baseFolder, hash, "ecm", out, [](ZelkoGeoStream& stream) -> GIChartImage* {
        // Starts as a 0 by 0 image that the read fills in. On failure it must be destroyed here,
        // since the template sees only the null.
        GIChartImage* image = CreateGIChartImage(0, 0);
        if (image != nullptr && !ReadGIChartImage(*image, stream))
        {
            DestroyGIChartImage(image);
            return nullptr;
        }
        return image;
    });
}

bool LoadProbeSetCore(const core::string& baseFolder, const Hash128& hash, Enlighten::RadProbeSetCore*& out)
{
    return LoadFile(baseFolder, hash, "rpc", out, [](ZelkoGeoStream& stream) { return ReadRadProbeSetCore(stream, kAllSections); });
}

bool LoadProbeSetPositions(const core::string& baseFolder, const Hash128& hash, ProbeSetPositions*& out)
{
    return LoadFile(baseFolder, hash, "pos", out, [](ZelkoGeoStream& stream) -> ProbeSetPositions* {
        ProbeSetPositions* positions = ZELKO_NEW(ProbeSetPositions, kMemGI)();
        if (!ReadProbeSetPositions(*positions, stream))
        {
            ZELKO_DELETE(positions, kMemGI);
            return nullptr;
        }
        return positions;
    });
}
