#pragma once
#include <cstdint>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

class FileAccessor;

// The precomputed GI data files: their names, their opening, and the readers of the kit records
// and of the chart image they hold. Readers check every size against what is left of the stream
// before they allocate, so a damaged file fails its read instead of asking for memory it cannot
// fill. Records come from the kit's allocator and belong to the caller. Any thread, one stream
// per call.

// "ab/ab...cd.ext": the hash's first two hexadecimal digits as the folder, the 32 digits and the
// extension as the file.
core::string MakeGIDataFileName(const Hash128& hash, const char* extension);
// 0 "ref", 1 "sse", 2-4 "nil", 5 "neo"; -1 (this platform) "neo"; anything else "nil".
const char* GetGIDataPlatformName(int32_t platform);
// The platform of a record's first block; a null record gives "ref".
const char* GetGIDataPlatformName(const gikit::Enlighten::InputWorkspace* workspace);
const char* GetGIDataPlatformName(const gikit::Enlighten::RadSystemCore* core);
const char* GetGIDataPlatformName(const gikit::Enlighten::RadProbeSetCore* core);

// Opens directory/relativePath for reading; a relative directory is resolved through the file
// system. Logs the failure unless quiet.
bool OpenGIDataFile(FileAccessor& file, const core::string& directory, const core::string& relativePath, bool quiet);

// A chart image: width x height 32-bit values (16-byte aligned, GI label). Width and height
// always describe the pixels held: null pixels and a zero size, or a positive size and its pixels.
struct GIChartImage
{
    uint32_t* pixels;
    int32_t width;
    int32_t height;
};
// A zero-filled image of that size (a non-positive size gives no pixels); null when memory fails.
GIChartImage* CreateGIChartImage(int32_t width, int32_t height);
void DestroyGIChartImage(GIChartImage* image);
// Reads int32 width and height, then the texels. A short read or a negative size fails with the
// old pixels kept; a zero size empties the image; texels beyond what is left fail unallocated.
bool ReadGIChartImage(GIChartImage& image, gikit::Geo::IGeoInputStream& stream);

// The readers of the kit's records. The section bits choose which optional blocks are loaded; the
// others are skipped. Null on failure, after the kit's report where the record has one.
gikit::Enlighten::InputWorkspace* ReadInputWorkspace(gikit::Geo::IGeoInputStream& stream, uint32_t sections);
gikit::Enlighten::RadSystemCore* ReadRadSystemCore(gikit::Geo::IGeoInputStream& stream, uint32_t sections);
gikit::Enlighten::RadProbeSetCore* ReadRadProbeSetCore(gikit::Geo::IGeoInputStream& stream, uint32_t sections);
gikit::Enlighten::ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(gikit::Geo::IGeoInputStream& stream);
// An i32 length and that many bytes, in one 16-byte-aligned allocation; lengthOut gets the length.
void* ReadVisibilityData(gikit::Geo::IGeoInputStream& stream, int32_t* lengthOut = nullptr);

// Frees a record and the data of all its blocks through the kit's allocator; null is nothing.
void FreeInputWorkspace(gikit::Enlighten::InputWorkspace* workspace);
void FreeRadSystemCore(gikit::Enlighten::RadSystemCore* core);
void FreeRadProbeSetCore(gikit::Enlighten::RadProbeSetCore* core);
void FreeClusterAlbedoWorkspaceMaterialData(gikit::Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData);
void FreeVisibilityData(void* data);
