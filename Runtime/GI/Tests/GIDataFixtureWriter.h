#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Utilities/Hash128.h"

// Writes the GI data files exactly as the engine's readers read them, for tests and fuzz corpora.
// Every block carries bytes that tell it apart (its index in the record, repeated), platform 5;
// input workspaces and material data carry the counted points and GUIDs the kit reads.
namespace gifixtures
{
typedef std::vector<uint8_t> Bytes;

Bytes InputWorkspaceFile(const gikit::Geo::GeoGuid& system, uint32_t pointCount);
Bytes RadSystemCoreFile(const gikit::Geo::GeoGuid& system, int32_t outputWidth, int32_t outputHeight);
Bytes RadProbeSetCoreFile(const gikit::Geo::GeoGuid& probeSet, int32_t probeCount);
Bytes MaterialDataFile(const gikit::Geo::GeoGuid& system, uint32_t materialCount);
Bytes VisibilityFile(int32_t length);
// "FORM" "RTEX" with "VERS" 1, an optional chunk of another identifier, then "BODY".
Bytes RGBXTextureFile(uint32_t width, uint32_t height, const char* extraChunk = nullptr);
Bytes EcmImageFile(int32_t width, int32_t height);
Bytes ProbePositionsFile(uint32_t count);

// Byte offsets the tests damage: the version field of a versioned file, and the first block's
// length field of each record kind.
constexpr size_t kVersionOffset = 4;
constexpr size_t kInputWorkspaceFirstBlockLengthOffset = 24 + 4;
constexpr size_t kRadSystemCoreFirstBlockLengthOffset = 56 + 4;
constexpr size_t kRadProbeSetCoreFirstBlockLengthOffset = 200 + 4;
constexpr size_t kMaterialDataFirstBlockLengthOffset = 24 + 4;
void PutI32At(Bytes& bytes, size_t offset, int32_t value);

// A scene's GI folder: two systems whose outputs share one atlas and one probe set, every file
// of each written under folder. The hashes name them.
struct SceneGIFolder
{
    Hash128 systems[2];
    Hash128 probeSet;
    int32_t outputWidth[2];
    int32_t outputHeight[2];
};
// Writes one system's six files and one probe set's two files under folder.
void WriteSystemFiles(const std::string& folder, const Hash128& hash, const gikit::Geo::GeoGuid& guid, int32_t width, int32_t height);
void WriteProbeSetFiles(const std::string& folder, const Hash128& hash, const gikit::Geo::GeoGuid& guid, int32_t probeCount);
SceneGIFolder WriteSceneGIFolder(const std::string& folder);
// Writes bytes to folder/relativePath, making the folders; false when it cannot.
bool WriteFile(const std::string& folder, const std::string& relativePath, const Bytes& bytes);
} // namespace gifixtures
