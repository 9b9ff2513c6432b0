// The realtime GI manager's system textures: one GI texture of one system (its charts, albedo,
// emission, irradiance, directionality or the lighting of its input points) as a new Texture2D,
// with a version that tells the inspector when to ask again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIWorkerCommands.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SpookyHash.h"

using namespace gikit;

namespace
{
// The first system of a terrain's chunk set, its counts and the terrain's instance ID.
struct GITerrainChunks
{
    // These counts multiply into the number of systems to read: a grid of 3 by 2 chunks stands for
    // six entries of the mapping's system list, starting at firstSystem.
    int32_t chunksX = 1;
    int32_t chunksY = 1;
    int32_t firstSystem = -1;
    int32_t terrainID = 0;
};

// A false result leaves out untouched, so callers read it only after true. The terrain ID is taken
// from the first renderer of the system found; when the index is negative or that system has no
// renderers the ID is 0, and the result is still true.
bool FindGITerrainChunks(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, GITerrainChunks& out)
{
    int32_t cx = 0, cy = 0;
    if (!mapping.GetTerrainChunkCounts(cx, cy, inputSystemHash) || cx <= 0 || cy <= 0)
        return false;
    out.chunksX = cx;
    out.chunksY = cy;
    out.firstSystem = mapping.FindSystemIndex(inputSystemHash);
    const EnlightenRendererInformation* renderers = out.firstSystem >= 0 ? mapping.GetSystemRenderers(out.firstSystem) : nullptr;
    out.terrainID = renderers != nullptr && mapping.GetSystemRendererCount(out.firstSystem) > 0 ? renderers[0].renderer.GetInstanceID() : 0;
    return true;
}
}

// The two halves of the guid seed the hash and kind is mixed in, which gives the kinds of one
// system versions of their own. The counter that belongs to the kind is then hashed on top, seeded
// with the result so far. A kind without a counter, such as charting, keeps the same version for a
// given guid.
Hash128 EnlightenRuntimeManager::GetGISystemTextureVersion(const Geo::GeoGuid& guid, int32_t kind) const
{
    uint64_t hash1 = guid.A, hash2 = guid.B;
    SpookyHash128(&kind, sizeof(kind), &hash1, &hash2);
    const uint32_t* counter = nullptr;
    // Albedo and emission share one counter, so a step of it gives both a new version, even if
    // just one of them changed.
    if (kind == kGITextureAlbedo || kind == kGITextureEmissive)
        counter = &m_AlbedoUpdateCount;
    else if (kind == kGITextureIrradiance || kind == kGITextureDirectionality || kind == kGITextureInputWorkspace)
        counter = &m_OutputUpdateCount;
    if (counter != nullptr)
        SpookyHash128(counter, sizeof(*counter), &hash1, &hash2);
    return Hash128(hash1, hash2);
}

// Gives the size for a single system; CreateGISystemTexture widens it afterwards for a terrain
// made of several chunks.
bool EnlightenRuntimeManager::GetGISystemTextureSize(const Geo::GeoGuid& guid, int32_t kind, int32_t& width, int32_t& height)
{
    // Charting has no size of its own here and takes that of the irradiance output.
    if (kind == kGITextureCharting)
        kind = kGITextureIrradiance;
    auto found = m_SystemDataHashes.find(guid);
    const RadiosityData* data = m_DataCache.FindSystemData(found != m_SystemDataHashes.end() ? found->second : Hash128());
    if (data == nullptr)
        return false;
    switch (kind)
    {
        case kGITextureAlbedo:
        case kGITextureEmissive:
        {
            // The Peek methods return the buffer as it stands, where the Get methods would
            // allocate a missing one. Asking for a size therefore builds nothing, and a system
            // whose textures were not made yet reports false.
            const uint8_t* texels = kind == kGITextureAlbedo ? data->PeekAlbedoTextureData() : data->PeekEmissiveTextureData();
            return data->system != nullptr && texels != nullptr && data->GetAlbedoTextureSize(width, height);
        }
        case kGITextureIrradiance:
        case kGITextureDirectionality:
            return data->system != nullptr && Enlighten::GetTextureSize(data->system, 0, width, height);
        case kGITextureInputWorkspace:
        {
            const int32_t points = Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
            if (points < 1)
                return false;
            // The points are laid out in a nearly square grid, with the added 1.0f making room for
            // a last, partly filled row. Ten points give width 3 and height int(3.33 + 1) = 4, so
            // 12 texels; nine points also give 3 by 4, with one row spare.
            width = std::max(int32_t(std::sqrt(float(points))), 1);
            height = int32_t(float(points) / float(width) + 1.0f);
            return true;
        }
        default:
            return false;
    }
}

// Texels are written one row after another without padding, so the destination has to be as wide
// as the system's own texture. The albedo copy leaves texels beyond the system's size as they
// were, which is why callers pass a cleared buffer.
bool EnlightenRuntimeManager::ReadSystemTexels(const Geo::GeoGuid& guid, int32_t kind, ColorRGBA32* destination, size_t count)
{
    auto found = m_SystemDataHashes.find(guid);
    RadiosityData* data = m_DataCache.FindSystemData(found != m_SystemDataHashes.end() ? found->second : Hash128());
    if (data == nullptr || destination == nullptr)
        return false;
    if (kind == kGITextureAlbedo || kind == kGITextureEmissive)
    {
        const uint8_t* texels = kind == kGITextureAlbedo ? data->PeekAlbedoTextureData() : data->PeekEmissiveTextureData();
        int32_t w = 0, h = 0;
        if (data->system == nullptr || texels == nullptr || !Enlighten::GetTextureSize(data->system, 1, w, h))
            return false;
        // Never more than the destination holds, whatever the kit's size.
        const size_t copied = std::min(size_t(w) * size_t(h), count);
        std::memcpy(destination, texels, copied * sizeof(ColorRGBA32));
        return true;
    }
    if (kind != kGITextureInputWorkspace)
        return false;
    if (m_UpdateManager == nullptr)
        CreateUpdateManager();
    if (m_UpdateManager == nullptr || data->inputWorkspace == nullptr)
        return false;
    // The command carries the address of this local pointer, through which the worker hands back
    // its buffer. It has to have run before lighting is read and before this function returns,
    // hence the flush right after sending.
    float* lighting = nullptr;
    const Enlighten::CopyInputLightingBufferInfo info{guid, &lighting};
    SendWorkerCommand(*m_UpdateManager, Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>(
                                            &Enlighten::BaseWorker::CopyInputLighting, info));
    m_UpdateManager->FlushCommands();
    // The grid usually has more texels than points. With ten points in 3 by 4 texels, the last two
    // stay at zero alpha, while real points are written with alpha 1.
    std::fill(destination, destination + count, ColorRGBA32(0, 0, 0, 0));
    const int32_t points = Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
    for (int32_t i = 0; i < points && size_t(i) < count; ++i)
    {
        float position[3], normal[3], lit[3] = {0.0f, 0.0f, 0.0f};
        Enlighten::GetInputWorkspaceDebugPoint(data->inputWorkspace, i, position, normal);
        // Without a lighting buffer the point keeps the zeros set above and comes out as opaque
        // black, still distinct from an unused texel.
        if (lighting != nullptr)
            Enlighten::GetInputWorkspaceLitDebugPoint(data->inputWorkspace, lighting, i, position, lit);
        destination[i] = ConvertToColorRGBA(ColorRGBAf(lit[0], lit[1], lit[2], 1.0f));
    }
    // The buffer that came back through the command is owned here, so it is freed once the points
    // are read.
    if (lighting != nullptr)
        Geo::GeoAlignedFree(lighting, 16, "inputBuffer");
    return true;
}

// Returns 0 on success, otherwise the step that failed: 2 no size, 3 system not in the mapping, 4
// atlas missing or unreadable, 5 source texels missing or chunks that do not fit, 6 no texture to
// write. The width and height passed in are those of the whole destination; systemWidth and
// systemHeight describe one system.
int32_t EnlightenRuntimeManager::FillGISystemTexture(const Geo::GeoGuid& guid, int32_t kind, Texture2D* atlas, Texture2D* texture, int32_t width,
                                                      int32_t height)
{
    int32_t systemWidth = 0, systemHeight = 0;
    if (!GetGISystemTextureSize(guid, kind, systemWidth, systemHeight))
        return 2;
    const EnlightenSceneMapping& mapping = GetActiveGISceneMapping();
    const EnlightenSystemInformation* system = mapping.FindSystem(HashFromGuid(guid));
    if (system == nullptr)
        return 3;
    const bool atlasKind = kind == kGITextureIrradiance || kind == kGITextureDirectionality;
    const size_t texels = size_t(width) * size_t(height);
    // With a shared-exponent irradiance format, emission and irradiance travel as float colours,
    // which keeps values above 1 that 8-bit colours would clip. Directionality stays on the 8-bit
    // path whatever the format.
    const bool floatPath = (kind == kGITextureEmissive || kind == kGITextureIrradiance) && irradianceTextureFormat[0] == kTexFormatRGB9e5Float;
    if (floatPath)
    {
        dynamic_array<ColorRGBAf> colors(kMemTempAlloc);
        colors.resize_initialized(texels, ColorRGBAf(0, 0, 0, 0));
        if (kind == kGITextureIrradiance)
        {
            // One read starting at the system's atlas offset fetches the whole rectangle; for a
            // terrain, width and height already span its chunks.
            if (atlas == nullptr || !atlas->GetPixels(system->atlasOffsetX, system->atlasOffsetY, width, height, 0, 0, colors.data()))
                return 4;
        }
        else
        {
            auto found = m_SystemDataHashes.find(guid);
            const RadiosityData* data = m_DataCache.FindSystemData(found != m_SystemDataHashes.end() ? found->second : Hash128());
            const uint8_t* emission = data != nullptr ? data->PeekEmissiveTextureData() : nullptr;
            if (emission == nullptr)
                return 5;
            // The loop is bound by both the destination and the emission buffer. A texel there is
            // four 16-bit halves, 8 bytes, so texel 3 starts at byte 24; memcpy reads them without
            // casting the byte pointer to another type.
            const size_t available = size_t(systemWidth) * size_t(systemHeight);
            for (size_t i = 0; i < texels && i < available; ++i)
            {
                uint16_t half[4];
                std::memcpy(half, emission + i * 8, sizeof(half));
                colors[i] = ColorRGBAf(Geo::HalfToFloat(half[0]), Geo::HalfToFloat(half[1]), Geo::HalfToFloat(half[2]), Geo::HalfToFloat(half[3]));
            }
        }
        if (texture == nullptr)
            return 6;
        texture->SetPixels(0, 0, width, height, colors.data(), int(texels), 0, 0);
        return 0;
    }

    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    colors.resize_initialized(texels, ColorRGBA32(0, 0, 0, 0));
    if (!atlasKind)
    {
        GITerrainChunks chunks;
        // A grid of a single chunk needs no placing and takes the direct read in the else branch.
        if (FindGITerrainChunks(mapping, system->inputSystemHash, chunks) && chunks.chunksX * chunks.chunksY > 1)
        {
            // Every chunk's rows go inside the destination, or none.
            if (int64_t(chunks.chunksX) * systemWidth > width || int64_t(chunks.chunksY) * systemHeight > height)
                return 5;
            const dynamic_array<EnlightenSystemInformation>& systems = mapping.GetSystems();
            dynamic_array<ColorRGBA32> chunk(kMemTempAlloc);
            chunk.resize_initialized(size_t(systemWidth) * size_t(systemHeight), ColorRGBA32(0, 0, 0, 0));
            for (int32_t i = 0; i < chunks.chunksX * chunks.chunksY; ++i)
            {
                // The chunks' systems are taken as consecutive entries of the list. A firstSystem
                // of -1 turns into a huge size_t, so the bound check below already stops at i = 0.
                const size_t index = size_t(chunks.firstSystem) + size_t(i);
                // A chunk smaller than the first leaves the rest of the buffer: not the last chunk's texels.
                std::fill(chunk.begin(), chunk.end(), ColorRGBA32(0, 0, 0, 0));
                if (index >= systems.size() || !ReadSystemTexels(GuidFromHash(systems[index].inputSystemHash), kind, chunk.data(), chunk.size()))
                    return 5;
                Vector4f scaleOffset;
                if (!mapping.GetTerrainChunkScaleOffset(scaleOffset, chunks.terrainID, systems[index].inputSystemHash))
                    return 5;
                // A chunk placed outside the grid (or a scale of 0) has no place to go.
                const float column = std::floor(scaleOffset.z / scaleOffset.x + 0.5f), row = std::floor(scaleOffset.w / scaleOffset.y + 0.5f);
                // Offset divided by scale gives the cell, rounded to the nearest: scale 0.5 with
                // offset 0.5 is column 1. The test is written as a negated conjunction because 0 /
                // 0 yields NaN, which fails every comparison and is thus rejected too.
                if (!(column >= 0.0f && column < float(chunks.chunksX) && row >= 0.0f && row < float(chunks.chunksY)))
                    return 5;
                // The cell decides where a chunk lands, not its order in the list. With 32 by 32
                // chunks in a texture 64 wide, column 1 and row 1 start at texel 32 * 64 + 32 =
                // 2080, and each further row adds 64.
                for (int32_t y = 0; y < systemHeight; ++y)
                    std::memcpy(&colors[(size_t(row) * size_t(systemHeight) + size_t(y)) * size_t(width) + size_t(column) * size_t(systemWidth)],
                                &chunk[size_t(y) * size_t(systemWidth)], size_t(systemWidth) * sizeof(ColorRGBA32));
            }
        }
        else if (!ReadSystemTexels(guid, kind, colors.data(), texels))
            return 5;
    }
    else if (atlas == nullptr || !atlas->GetPixels(system->atlasOffsetX, system->atlasOffsetY, width, height, 0, 0, colors.data()))
        return 4;
    if (texture == nullptr)
        return 6;
    texture->SetPixels32(0, colors.data(), int(texels));
    return 0;
}

// Returns the instance ID of the new texture, or 0 when the system is unknown, has no size or
// cannot be filled.
int32_t EnlightenRuntimeManager::CreateGISystemTexture(const Geo::GeoGuid& guid, int32_t kind)
{
    const EnlightenSceneMapping& mapping = GetActiveGISceneMapping();
    const EnlightenSystemInformation* system = mapping.FindSystem(HashFromGuid(guid));
    int32_t width = 0, height = 0;
    if (system == nullptr || !GetGISystemTextureSize(guid, kind, width, height))
        return 0;
    const bool atlasKind = kind == kGITextureIrradiance || kind == kGITextureDirectionality;
    // The atlas is picked by the distance of kind from kGITextureIrradiance, so this depends on
    // how the kind values are ordered.
    Texture2D* atlas = atlasKind ? GetAtlasTextureOfSystem(system->radiositySystemHash, kind - kGITextureIrradiance) : nullptr;
    GITerrainChunks chunks;
    // Two chunks 33 texels wide make 2 * 32 + 1 = 65 texels for an atlas kind, but 2 * 33 = 66 for
    // the others, whose chunks are placed side by side. A count of 1 leaves the size as it is in
    // both cases.
    if (FindGITerrainChunks(mapping, system->inputSystemHash, chunks))
    {
        // Neighbouring chunks share their border texels in the atlas.
        width = atlasKind ? chunks.chunksX * (width - 1) + 1 : width * chunks.chunksX;
        height = atlasKind ? chunks.chunksY * (height - 1) + 1 : height * chunks.chunksY;
    }
    Texture2D* texture = BuildSystemTexture(width, height, kind, nullptr);
    // A null texture goes through the fill as well, which ends in a nonzero code. On failure the
    // half-made texture is deleted here, since nobody else has its ID yet.
    if (FillGISystemTexture(guid, kind, atlas, texture, width, height) != 0 || texture == nullptr)
    {
        if (texture != nullptr)
            DeleteObject(texture);
        return 0;
    }
    // The pixels set by the fill reach the GPU with Apply, so it has to follow a successful fill.
    texture->Apply();
    return texture->GetInstanceID();
}
