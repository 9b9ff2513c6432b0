/*
 * Builds valid GI data files in memory, byte by byte, and writes them to disk for the tests. Small
 * helpers append values, length-prefixed blocks and tagged chunks to a growing byte vector, and
 * one builder for each kind of file puts them together in the order its reader expects. The folder
 * writers then store the results under the paths that GetGIDataRelativePath gives for a hash. The
 * offsets in the header depend on the exact order and width of what is appended here, so a change
 * to a layout must change them too.
 */
#include "Runtime/GI/Tests/GIDataFixtureWriter.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include "Runtime/GI/Enlighten/GIDataFileReaders.h"

namespace gifixtures
{
namespace
{
// Appends the value's memory as it is, in the byte order of the host. An array binds as a whole:
// for float[6], sizeof(T) is 24 and all six values are written.
template<class T>
void Put(Bytes& bytes, const T& value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

void PutBytes(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void PutHeader(Bytes& bytes, int32_t version)
{
    Put(bytes, gikit::Enlighten::kDataFileMagic);
    Put(bytes, version);
}

// The header takes 8 bytes: type, platform and a length that counts the data only.
void PutBlock(Bytes& bytes, uint16_t type, const Bytes& data)
{
    Put(bytes, type);
    Put(bytes, uint16_t(5));
    Put(bytes, int32_t(data.size()));
    PutBytes(bytes, data);
}

Bytes Filler(size_t size, uint8_t value)
{
    return Bytes(size, value);
}

// A 4-byte count and then 24 bytes for each point, so three points take 76 bytes.
Bytes Points(uint32_t count)
{
    Bytes data;
    Put(data, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float point[6] = {float(i), 1.0f, 2.0f, 0.0f, 1.0f, 0.0f};
        Put(data, point);
    }
    return data;
}

// Writes four characters of the identifier without a terminator, then the size of the content
// alone. No padding follows, so the next chunk starts right behind the content.
void PutChunk(Bytes& bytes, const char* id, const Bytes& content)
{
    bytes.insert(bytes.end(), id, id + 4);
    Put(bytes, uint32_t(content.size()));
    PutBytes(bytes, content);
}

// Creates each parent in turn: a/b/c.bin gives a and then a/b. The search starts at index 1 to
// pass over the slash of an absolute path. The result of mkdir is ignored because it also fails
// for a folder that exists; a real failure shows when the file is opened.
bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    return true;
}
} // namespace

// Overwrites four bytes in place, so offset + 4 must not exceed the size. memcpy allows an offset
// of any alignment.
void PutI32At(Bytes& bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

Bytes InputWorkspaceFile(const gikit::Geo::GeoGuid& system, uint32_t pointCount)
{
    Bytes bytes;
    PutHeader(bytes, gikit::Enlighten::kInputWorkspaceVersion);
    Put(bytes, system);
    PutBlock(bytes, 0, Points(pointCount));
    for (uint16_t i = 1; i < 4; ++i)
        PutBlock(bytes, i, Filler(8 * i, uint8_t(i)));
    return bytes;
}

// The header takes 56 bytes: 8 of magic and version, 16 of GUID, 8 of output size and 24 of
// filler.
Bytes RadSystemCoreFile(const gikit::Geo::GeoGuid& system, int32_t outputWidth, int32_t outputHeight)
{
    Bytes bytes;
    PutHeader(bytes, gikit::Enlighten::kRadSystemCoreVersion);
    Put(bytes, system);
    Put(bytes, outputWidth);
    Put(bytes, outputHeight);
    PutBytes(bytes, Filler(24, 0xAB));
    // Here the first block's type is 3 and not its index, unlike the other blocks.
    PutBlock(bytes, 3, Filler(32, 0));
    for (uint16_t i = 1; i < 4; ++i)
        PutBlock(bytes, i, Filler(16 * i, uint8_t(i)));
    return bytes;
}

// The header takes 200 bytes: 8 + 16 + 4 + 172. Block i holds 16 * (i + 1) bytes, so block 0 is
// not empty.
Bytes RadProbeSetCoreFile(const gikit::Geo::GeoGuid& probeSet, int32_t probeCount)
{
    Bytes bytes;
    PutHeader(bytes, gikit::Enlighten::kRadProbeSetCoreVersion);
    Put(bytes, probeSet);
    Put(bytes, probeCount);
    PutBytes(bytes, Filler(172, 0xCD));
    for (uint16_t i = 0; i < 5; ++i)
        PutBlock(bytes, i, Filler(16 * (i + 1), uint8_t(i)));
    return bytes;
}

// The GUIDs follow the count without a gap, so two materials make a first block of 4 + 2 * 16 = 36
// bytes.
Bytes MaterialDataFile(const gikit::Geo::GeoGuid& system, uint32_t materialCount)
{
    Bytes bytes;
    PutHeader(bytes, gikit::Enlighten::kClusterAlbedoWorkspaceMaterialDataVersion);
    Put(bytes, system);
    Bytes materials;
    Put(materials, materialCount);
    for (uint32_t i = 0; i < materialCount; ++i)
        Put(materials, gikit::Geo::GeoGuid{i + 1, 0x4d41});
    PutBlock(bytes, 0, materials);
    PutBlock(bytes, 1, Filler(24, 0x11));
    return bytes;
}

Bytes VisibilityFile(int32_t length)
{
    Bytes bytes;
    Put(bytes, length);
    for (int32_t i = 0; i < length; ++i)
        bytes.push_back(uint8_t(i));
    return bytes;
}

// Built from the inside out, because each chunk's size stands before its content. For 3 x 2 texels
// without an extra chunk, BODY holds 16 + 24 = 40 bytes, FORM 4 + 12 + 48 = 64, and the file 72.
Bytes RGBXTextureFile(uint32_t width, uint32_t height, const char* extraChunk)
{
    Bytes form;
    form.insert(form.end(), {'R', 'T', 'E', 'X'});
    Bytes version;
    Put(version, uint32_t(1));
    PutChunk(form, "VERS", version);
    if (extraChunk != nullptr)
        PutChunk(form, extraChunk, Filler(6, 0x22));
    Bytes body;
    Put(body, width);
    Put(body, height);
    Put(body, uint32_t(2));
    Put(body, uint32_t(3));
    for (uint32_t i = 0; i < width * height; ++i)
        Put(body, uint32_t(0xff000000u | i));
    PutChunk(form, "BODY", body);
    Bytes bytes;
    PutChunk(bytes, "FORM", form);
    return bytes;
}

Bytes EcmImageFile(int32_t width, int32_t height)
{
    Bytes bytes;
    Put(bytes, width);
    Put(bytes, height);
    // The product is taken in 64 bits, so large sizes do not overflow. Texels count from 1, which
    // keeps them distinct from zeroed memory.
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        Put(bytes, uint32_t(i + 1));
    return bytes;
}

Bytes ProbePositionsFile(uint32_t count)
{
    Bytes bytes;
    Put(bytes, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float position[4] = {float(i), 2.0f, 3.0f, 1.0f};
        Put(bytes, position);
    }
    return bytes;
}

bool WriteFile(const std::string& folder, const std::string& relativePath, const Bytes& bytes)
{
    const std::string path = folder + "/" + relativePath;
    MakeFolders(path);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // Nothing is passed to fwrite for an empty file, whose data pointer may be null.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. It can also report
    // an error from flushing the buffered bytes.
    return std::fclose(file) == 0 && written;
}

// The texture and the chart image get the same size as the core's output, so the files of one
// system agree with each other.
void WriteSystemFiles(const std::string& folder, const Hash128& hash, const gikit::Geo::GeoGuid& guid, int32_t width, int32_t height)
{
    WriteFile(folder, GetGIDataRelativePath(hash, "iws").c_str(), InputWorkspaceFile(guid, 3));
    WriteFile(folder, GetGIDataRelativePath(hash, "vis").c_str(), VisibilityFile(40));
    WriteFile(folder, GetGIDataRelativePath(hash, "rsc").c_str(), RadSystemCoreFile(guid, width, height));
    WriteFile(folder, GetGIDataRelativePath(hash, "caw").c_str(), MaterialDataFile(guid, 2));
    WriteFile(folder, GetGIDataRelativePath(hash, "rgb").c_str(), RGBXTextureFile(uint32_t(width), uint32_t(height)));
    WriteFile(folder, GetGIDataRelativePath(hash, "ecm").c_str(), EcmImageFile(width, height));
}

void WriteProbeSetFiles(const std::string& folder, const Hash128& hash, const gikit::Geo::GeoGuid& guid, int32_t probeCount)
{
    WriteFile(folder, GetGIDataRelativePath(hash, "rpc").c_str(), RadProbeSetCoreFile(guid, probeCount));
    WriteFile(folder, GetGIDataRelativePath(hash, "pos").c_str(), ProbePositionsFile(uint32_t(probeCount)));
}

// Each system gets its own GUID, 1 and 2 in the first half, and the probe set gets 7. The outputs
// are 32 + 16 = 48 wide side by side and at most 32 high.
SceneGIFolder WriteSceneGIFolder(const std::string& folder)
{
    SceneGIFolder scene;
    scene.systems[0] = Hash128(0x0a0b0c0d11223344ull, 0x5566778899aabbccull);
    scene.systems[1] = Hash128(0x1a1b1c1d11223344ull, 0x5566778899aabbccull);
    scene.probeSet = Hash128(0x2a2b2c2d11223344ull, 0x5566778899aabbccull);
    // Both outputs fit side by side in one 64 x 32 atlas.
    scene.outputWidth[0] = 32;
    scene.outputHeight[0] = 32;
    scene.outputWidth[1] = 16;
    scene.outputHeight[1] = 8;
    for (int i = 0; i < 2; ++i)
        WriteSystemFiles(folder, scene.systems[i], gikit::Geo::GeoGuid{uint64_t(i + 1), 0x5359}, scene.outputWidth[i], scene.outputHeight[i]);
    WriteProbeSetFiles(folder, scene.probeSet, gikit::Geo::GeoGuid{7, 0x5053}, 4);
    return scene;
}
} // namespace gifixtures
