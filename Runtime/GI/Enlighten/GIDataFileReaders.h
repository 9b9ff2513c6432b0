#pragma once
#include "Platform/GIKit/GIKit.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

// The probe positions of a probe set, as its "pos" file holds them.
struct ProbePosition
{
    float x, y, z, w;
};
struct ProbeSetPositions
{
    ProbeSetPositions() : positions(kMemGI) {}
    dynamic_array<ProbePosition, 16> positions;
};
bool ReadProbeSetPositions(ProbeSetPositions& positions, gikit::Geo::IGeoInputStream& stream);

// The eight readers of one system's or probe set's data file: each names the file from the hash
// and its tag under baseFolder, opens it, reads it through a ZelkoGeoStream and closes it. True
// with the object in out; false when the file does not open (out untouched; the opener has
// logged) or does not read ("Failed reading from: '%s'.\n" logged, out null, nothing kept).
// Main thread, or any one thread at a time.
bool LoadInputWorkspace(const core::string& baseFolder, const Hash128& hash, gikit::Enlighten::InputWorkspace*& out);
bool LoadVisibilityData(const core::string& baseFolder, const Hash128& hash, void*& out);
bool LoadMaterialData(const core::string& baseFolder, const Hash128& hash, gikit::Enlighten::ClusterAlbedoWorkspaceMaterialData*& out);
bool LoadSystemCore(const core::string& baseFolder, const Hash128& hash, gikit::Enlighten::RadSystemCore*& out);
bool LoadRGBXTexture(const core::string& baseFolder, const Hash128& hash, gikit::Geo::GeoRGBXTexture*& out);
bool LoadEcmImage(const core::string& baseFolder, const Hash128& hash, GIChartImage*& out);
bool LoadProbeSetCore(const core::string& baseFolder, const Hash128& hash, gikit::Enlighten::RadProbeSetCore*& out);
bool LoadProbeSetPositions(const core::string& baseFolder, const Hash128& hash, ProbeSetPositions*& out);

// The file names the readers open, relative to the base folder (the three platform kinds end in
// ".neo", the running platform's name).
core::string GetGIDataRelativePath(const Hash128& hash, const char* tag);
