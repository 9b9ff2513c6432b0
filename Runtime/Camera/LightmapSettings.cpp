#include "Runtime/Camera/LightmapSettings.h"
#include <algorithm>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Utilities/SharedObject.h"

namespace
{
constexpr int32_t kRealtimeBakeType = 4;

// The active scene's lighting block, shared by its readers until one writes.
struct SharedLightmapSettingsData : ThreadSharedObject<SharedLightmapSettingsData>
{
    explicit SharedLightmapSettingsData(MemLabelId label) : ThreadSharedObject<SharedLightmapSettingsData>(label) {}
    GISettings settings;
};

SharedLightmapSettingsData*& ActiveSettingsData()
{
    static SharedLightmapSettingsData* data = nullptr;
    return data;
}

bool AskManagedBakeType(int32_t bakeType)
{
    bool supported = false;
    SupportedRenderingFeaturesProxy::IsLightmapBakeTypeSupportedByRef(bakeType, &supported);
    return supported;
}

LightmapSettings::BakeTypeQuery s_BakeTypeQuery = &AskManagedBakeType;

bool IsRealtimeBakeTypeSupported()
{
    return s_BakeTypeQuery(kRealtimeBakeType);
}
}

void LightmapSettings::SetBakeTypeQuery(BakeTypeQuery query)
{
    s_BakeTypeQuery = query != nullptr ? query : &AskManagedBakeType;
}

bool LightmapSettings::IsRealtimeGIEnabled(const GISettings& settings)
{
    return settings.m_EnableRealtimeLightmaps && IsRealtimeBakeTypeSupported();
}

bool LightmapSettings::IsBakeType4ActiveWithFlags(const GISettings& settings)
{
    return IsRealtimeGIEnabled(settings) && (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}

const GISettings& LightmapSettings::GetLightingSettings()
{
    static const GISettings kDefaults;
    SharedLightmapSettingsData* data = ActiveSettingsData();
    return data != nullptr ? data->settings : kDefaults;
}

GISettings& LightmapSettings::GetLightingSettingsForWrite()
{
    SharedLightmapSettingsData*& data = ActiveSettingsData();
    if (data == nullptr)
        data = new (MallocWithLabel(sizeof(SharedLightmapSettingsData), alignof(SharedLightmapSettingsData), kMemRenderer,
                                    kAllocateOptionNone, __FILE__, __LINE__)) SharedLightmapSettingsData(kMemRenderer);
    else if (data->GetRefCount() != 1)
    {
        // Copy on write: the other holders keep what they read.
        SharedLightmapSettingsData* copy = new (MallocWithLabel(sizeof(SharedLightmapSettingsData), alignof(SharedLightmapSettingsData),
                                                                kMemRenderer, kAllocateOptionNone, __FILE__, __LINE__))
            SharedLightmapSettingsData(kMemRenderer);
        copy->settings = data->settings;
        data->Release();
        data = copy;
    }
    return data->settings;
}

void FindNonPersistentObjectsOfType(const RTTI& type, dynamic_array<Object*>& out)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(&type, found, false);
    out.reserve(out.size() + found.size());
    for (Object* object : found)
        if (!object->IsPersistent())
            out.push_back(object);
}

void SortUniqueByKey(dynamic_array<KeyValuePair>& index)
{
    if (index.empty())
        return;
    std::stable_sort(index.begin(), index.end(), [](const KeyValuePair& a, const KeyValuePair& b) { return a.key < b.key; });
    auto end = std::unique(index.begin(), index.end(), [](const KeyValuePair& a, const KeyValuePair& b) { return a.key == b.key; });
    index.resize_uninitialized(size_t(end - index.begin()));
}
