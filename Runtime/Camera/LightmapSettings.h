#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct RTTI;

// The lighting block of a scene's lightmap settings, in stored order. Plain values.
struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
};

// The lightmap settings as renderers and the lighting code query them: the lightmap count and
// the shared settings data (one per active scene, copied before a write while shared) holding the
// scene's GISettings. Whether realtime GI is on asks the render pipeline's supported features
// (the managed "IsLightmapBakeTypeSupportedByRef", looked up once; without it nothing is
// supported). Main thread only.
class LightmapSettings
{
public:
    // Realtime global illumination: bake type 4 supported and realtime lightmaps on.
    static bool IsRealtimeGIEnabled(const GISettings& settings);
    // The same, and the environment lit in realtime (mode 0) or no baked lightmaps.
    static bool IsBakeType4ActiveWithFlags(const GISettings& settings);
    // The active scene's settings, made unshared for the write.
    static GISettings& GetLightingSettingsForWrite();
    // The active scene's settings to read.
    static const GISettings& GetLightingSettings();
    static int GetLightmapCount() { return 0; }

    // How the bake-type query is answered: the managed method by default; a test sets its own
    // (null restores the default).
    typedef bool (*BakeTypeQuery)(int32_t bakeType);
    static void SetBakeTypeQuery(BakeTypeQuery query);
};

// Appends to out every live object of the type or a type derived from it that is not stored in
// a file, in the order found; what out holds already stays in front.
void FindNonPersistentObjectsOfType(const RTTI& type, dynamic_array<Object*>& out);

// A key index entry: key, then the value it maps to.
struct KeyValuePair
{
    int32_t key;
    int32_t value;
};
// Sorts the pairs by key (stable: equal keys keep their order) and keeps the first of each key.
void SortUniqueByKey(dynamic_array<KeyValuePair>& index);
