// The lightmap settings' readers over any stored bytes. Input: a mode byte (bit 0: the
// version-tolerant reader over the settings' own type tree instead of the binary reader; bit 1,
// with bit 0: the other byte order), then the settings' data. After the load step the baked
// texture table has one entry per lightmap, the realtime-GI mapping keeps its invariants, its
// index finds every renderer it lists, its queries and a merge with itself stay inside it, and writing the settings and reading that again gives the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void Check(LightmapSettings& settings)
{
    settings.OnAfterLoad(kDefaultAwakeFromLoad);
    const SharedLightmapSettingsData& shared = *settings.GetOrCreateSharedData();
    if (shared.m_BakedLightmapCount != settings.GetLightmapCount())
        abort();
    if ((shared.m_BakedLightmaps == nullptr) != (shared.m_BakedLightmapCount == 0))
        abort();
    const EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    // What a read keeps holds the invariants every query relies on.
    if (!mapping.IsConsistent())
        abort();
    for (const EnlightenRendererInformation& renderer : mapping.GetRenderers())
    {
        const int index = mapping.FindRendererIndex(renderer.renderer.GetInstanceID());
        if (index < 0 || size_t(index) >= mapping.GetRenderers().size() ||
            mapping.GetRenderers()[size_t(index)].renderer != renderer.renderer)
            abort();
        mapping.GetInputSystemHash(renderer.renderer.GetInstanceID());
    }
    for (size_t s = 0; s < mapping.GetSystems().size(); ++s)
    {
        const EnlightenSystemInformation& system = mapping.GetSystems()[s];
        if (mapping.GetSystemAtlas(&system) == nullptr)
            abort();
        Vector4f scaleOffset;
        int32_t first = 0;
        for (uint32_t r = 0; r < mapping.GetSystemRendererCount(int32_t(s)); ++r)
        {
            const int32_t id = mapping.GetSystemRenderers(int32_t(s))[r].renderer.GetInstanceID();
            mapping.GetTerrainChunks(id, first, nullptr, nullptr);
            mapping.GetTerrainChunkScaleOffset(scaleOffset, id, system.inputSystemHash);
        }
    }
    // The merge's steps over what was read: appended behind itself and taken out again.
    EnlightenSceneMapping merged = mapping;
    merged.ResetSceneRanges(1);
    merged.AppendScene(2, mapping);
    if (!merged.IsConsistent())
        abort();
    merged.RemoveScene(merged.FindSceneRange(1));
    merged.RemoveScene(merged.FindSceneRange(2));
    if (!merged.IsConsistent() || !merged.GetSystems().empty())
        abort();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LightmapSettings* settings = CreateObject<LightmapSettings>();
    if (!ReadFuzzInputObject(*settings, data, size))
    {
        DeleteObject(settings);
        return 0;
    }
    Check(*settings);
    std::vector<uint8_t> written = WriteFuzzObject(*settings);
    LightmapSettings* again = CreateObject<LightmapSettings>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(settings);
    return 0;
}
