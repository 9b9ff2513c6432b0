// The lightmap settings' readers over any stored bytes. Input: a mode byte (bit 0: the
// version-tolerant reader over the settings' own type tree instead of the binary reader; bit 1,
// with bit 0: the other byte order), then the settings' data. After the load step the baked
// texture table has one entry per lightmap, the realtime-GI mapping's index finds every renderer
// it lists, and writing the settings and reading that again gives the same bytes.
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
    for (const EnlightenRendererInformation& renderer : mapping.GetRenderers())
    {
        const int index = mapping.FindRendererIndex(renderer.renderer.GetInstanceID());
        if (index < 0 || size_t(index) >= mapping.GetRenderers().size() ||
            mapping.GetRenderers()[size_t(index)].renderer != renderer.renderer)
            abort();
    }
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
