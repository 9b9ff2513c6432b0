#include "Runtime/Camera/LightmapSettings.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI LightmapSettings::s_TypeRecord;

namespace
{
constexpr int32_t kRealtimeBakeType = 4;

SharedLightmapSettingsData* NewSharedData()
{
    void* memory = MallocWithLabel(sizeof(SharedLightmapSettingsData), 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) SharedLightmapSettingsData(kMemDefault);
}

// A zero-filled table of count entries (null for none); a byte size that overflows asks for the
// largest size, which the allocator refuses.
LightmapTextureIDs* NewTextureTable(int32_t count)
{
    if (count <= 0)
        return nullptr;
    const size_t entries = size_t(count);
    const size_t bytes = entries > std::numeric_limits<size_t>::max() / sizeof(LightmapTextureIDs) ? std::numeric_limits<size_t>::max()
                                                                                                    : entries * sizeof(LightmapTextureIDs);
    LightmapTextureIDs* table = static_cast<LightmapTextureIDs*>(MallocWithLabel(bytes, alignof(LightmapTextureIDs), kMemNewDelete,
                                                                                 kAllocateOptionNone, __FILE__, __LINE__));
    if (table != nullptr)
        std::memset(table, 0, bytes);
    return table;
}

void FreeTextureTable(LightmapTextureIDs*& table)
{
    if (table != nullptr)
        FreeWithLabel(table, kMemNewDelete);
    table = nullptr;
}

LightmapTextureIDs* CopyTextureTable(const LightmapTextureIDs* source, int32_t count)
{
    LightmapTextureIDs* table = NewTextureTable(count);
    if (table != nullptr && source != nullptr)
        std::memcpy(table, source, size_t(count) * sizeof(LightmapTextureIDs));
    return table;
}

// The stand-in record read and written while no lightmap settings are in slot 25.
SharedLightmapSettingsData*& DetachedSettingsData()
{
    static SharedLightmapSettingsData* data = nullptr;
    return data;
}

// Copy on write of one record reference.
void MakeUnique(SharedLightmapSettingsData*& data)
{
    if (data == nullptr || data->GetRefCount() == 1)
        return;
    SharedLightmapSettingsData* copy = data->Clone();
    data->Release();
    data = copy;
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

// The texture ID of a stored lightmap reference, the black texture's for one that is missing.
int32_t TextureIDOrBlack(const PPtr<Texture2D>& reference, bool* resolved = nullptr)
{
    Texture2D* texture = nullptr;
    if (reference.GetInstanceID() != 0)
        texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(reference.GetInstanceID()));
    if (resolved != nullptr)
        *resolved = texture != nullptr;
    return GetTextureIDOrBlack(texture);
}

LightmapTextureIDs BlackLightmapIDs()
{
    const int32_t black = int32_t(BuiltinTextures::BlackTextureID());
    return LightmapTextureIDs{black, black, black};
}
}

int32_t GetTextureIDOrBlack(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : int32_t(BuiltinTextures::BlackTextureID());
}

// ---- Shared record ----

LightmapTextureIDs SharedLightmapSettingsData::GetBakedLightmapIDs(int32_t index) const
{
    return m_BakedLightmaps != nullptr && index >= 0 && index < m_BakedLightmapCount ? m_BakedLightmaps[index] : BlackLightmapIDs();
}

LightmapTextureIDs SharedLightmapSettingsData::GetRealtimeLightmapIDs(int32_t index) const
{
    return m_RealtimeLightmaps != nullptr && index >= 0 && index < m_RealtimeLightmapCount ? m_RealtimeLightmaps[index] : BlackLightmapIDs();
}

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
    FreeTextureTable(m_BakedLightmaps);
    FreeTextureTable(m_RealtimeLightmaps);
}

SharedLightmapSettingsData* SharedLightmapSettingsData::Clone() const
{
    SharedLightmapSettingsData* copy = NewSharedData();
    copy->m_LightmapsMode = m_LightmapsMode;
    copy->m_HasShadowMask = m_HasShadowMask;
    copy->m_BakedLightmaps = CopyTextureTable(m_BakedLightmaps, m_BakedLightmapCount);
    copy->m_BakedLightmapCount = m_BakedLightmapCount;
    copy->m_RealtimeLightmaps = CopyTextureTable(m_RealtimeLightmaps, m_RealtimeLightmapCount);
    copy->m_RealtimeLightmapCount = m_RealtimeLightmapCount;
    copy->m_GISettings = m_GISettings;
    return copy;
}

// ---- Stored form ----

template<class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    if constexpr (TransferFunction::kIsWriting)
    {
        // Baked environment lighting without baked lightmaps is stored as realtime.
        uint32_t environment = m_EnvironmentLightingMode == 1 && !m_EnableBakedLightmaps ? 0u : m_EnvironmentLightingMode;
        transfer.Transfer(environment, "m_EnvironmentLightingMode");
    }
    else
        transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            // The older switch: realtime environment lighting when set or not stored.
            uint8_t dynamicEnvironment = 2;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment == 0 ? 1u : 0u;
        }
    }
}

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_DirLightmap, "m_DirLightmap");
    transfer.Transfer(m_ShadowMask, "m_ShadowMask");
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
            transfer.Transfer(m_DirLightmap, "m_IndirectLightmap");
}
// The stored-form tests transfer one lightmap entry on its own; an optimised build inlines the
// settings' uses and would emit none of these.
template void LightmapData::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void LightmapData::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void LightmapData::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void LightmapData::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
    {
        transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
        transfer.Transfer(m_LightProbes, "m_LightProbes");
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    }
    else
    {
        transfer.SetVersion(11);
        if constexpr (TransferFunction::kIsReading)
            MakeSharedDataUnique();
        SharedLightmapSettingsData& shared = *GetOrCreateSharedData();
        transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
        transfer.Transfer(m_LightProbes, "m_LightProbes");
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
        transfer.Align();
        transfer.Transfer(shared.m_LightmapsMode, "m_LightmapsMode");
        transfer.Align();
        transfer.Transfer(shared.m_GISettings, "m_GISettings");
        transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");
        transfer.Align();
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            if (transfer.IsStoredVersionAtMost(3))
                shared.m_LightmapsMode = 1;
            if (transfer.IsStoredVersionAtMost(1))
            {
                shared.m_GISettings.m_EnableBakedLightmaps = true;
                shared.m_GISettings.m_EnableRealtimeLightmaps = false;
            }
            if (transfer.IsStoredVersionAtMost(8) && shared.m_LightmapsMode >= 2)
                shared.m_LightmapsMode = 1;
            if (transfer.IsStoredVersionAtMost(9))
            {
                int32_t shadowMaskMode = 0;
                transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
                m_UseShadowmask = shadowMaskMode > 0;
            }
            if (transfer.IsStoredVersionAtMost(10))
                transfer.Transfer(m_UseShadowmask, "m_UseShadowMask");
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(LightmapSettings)

// ---- Lifecycle ----

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_SharedData(NewSharedData()), m_UseShadowmask(true)
{
}

LightmapSettings::~LightmapSettings()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
}

void LightmapSettings::RegisterClass()
{
    RegisterObjectClassOf<LightmapSettings>("LightmapSettings", "", "Core", 157, kClassFlagNone);
}

void LightmapSettings::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    if (m_EnlightenSceneMapping.WasReadInconsistent())
    {
        // The settings' own file is the scene that stores them.
        core::string scene = "(not from a file)";
        if (PersistentManager* manager = GetPersistentManagerPtr())
        {
            SerializedObjectIdentifier identifier;
            manager->InstanceIDToFileLocal(GetInstanceID(), identifier);
            if (identifier.localIdentifierInFile != 0)
                scene = manager->FileIndexToPathName(identifier.serializedFileIndex);
        }
        ErrorString(Format("The realtime GI scene mapping of scene '%s' is inconsistent (an index or count lies outside its arrays); "
                           "it is read as empty",
                           scene.c_str()).c_str());
    }
    UpdateSharedLightmapTextures();
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_UseShadowmask = true;
    MakeSharedDataUnique();
    GetOrCreateSharedData()->m_GISettings.Reset();
}

// ---- Shared record of the settings ----

SharedLightmapSettingsData* LightmapSettings::GetOrCreateSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = NewSharedData();
    return m_SharedData;
}

SharedLightmapSettingsData* LightmapSettings::GetSharedData()
{
    SharedLightmapSettingsData* data = GetOrCreateSharedData();
    data->AddRef();
    return data;
}

void LightmapSettings::MakeSharedDataUnique()
{
    MakeUnique(m_SharedData);
}

void LightmapSettings::UpdateSharedLightmapTextures()
{
    MakeSharedDataUnique();
    SharedLightmapSettingsData& shared = *GetOrCreateSharedData();
    FreeTextureTable(shared.m_BakedLightmaps);
    const int32_t count = int32_t(std::min<size_t>(m_Lightmaps.size(), size_t(std::numeric_limits<int32_t>::max())));
    shared.m_BakedLightmaps = NewTextureTable(count);
    shared.m_BakedLightmapCount = shared.m_BakedLightmaps != nullptr ? count : 0;
    bool hasShadowMask = false;
    for (int32_t i = 0; i < shared.m_BakedLightmapCount; ++i)
    {
        const LightmapData& data = m_Lightmaps[size_t(i)];
        LightmapTextureIDs& ids = shared.m_BakedLightmaps[i];
        bool shadowMaskResolved = false;
        ids.lightmap = TextureIDOrBlack(data.m_Lightmap);
        ids.directionalLightmap = TextureIDOrBlack(data.m_DirLightmap);
        ids.shadowMask = TextureIDOrBlack(data.m_ShadowMask, &shadowMaskResolved);
        hasShadowMask = hasShadowMask || shadowMaskResolved;
    }
    shared.m_HasShadowMask = hasShadowMask;
}

void LightmapSettings::SetRealtimeLightmapTextures(const LightmapTextureIDs* entries, int32_t count)
{
    MakeSharedDataUnique();
    SharedLightmapSettingsData& shared = *GetOrCreateSharedData();
    FreeTextureTable(shared.m_RealtimeLightmaps);
    shared.m_RealtimeLightmaps = CopyTextureTable(entries, count);
    shared.m_RealtimeLightmapCount = shared.m_RealtimeLightmaps != nullptr ? count : 0;
}

LightmapSettings* GetLightmapSettings()
{
    return static_cast<LightmapSettings*>(GetManagerFromTable(kLightmapSettingsSlot));
}

// ---- Queries ----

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
    if (LightmapSettings* settings = GetLightmapSettings())
        return settings->GetGISettings();
    SharedLightmapSettingsData* data = DetachedSettingsData();
    return data != nullptr ? data->m_GISettings : kDefaults;
}

GISettings& LightmapSettings::GetLightingSettingsForWrite()
{
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        settings->MakeSharedDataUnique();
        return settings->GetOrCreateSharedData()->m_GISettings;
    }
    SharedLightmapSettingsData*& data = DetachedSettingsData();
    if (data == nullptr)
        data = NewSharedData();
    MakeUnique(data);
    return data->m_GISettings;
}

// ---- Lighting routines ----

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

// ---- Light probes and decode values ----

LightProbes* LightmapSettings::GetLightProbes() const
{
    if (m_LightProbes.GetInstanceID() == 0)
        return nullptr;
    return dynamic_pptr_cast<LightProbes>(Object::IDToPointer(m_LightProbes.GetInstanceID()));
}

bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetData().GetNumProbes() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && int32_t(probes->GetData().m_Tetrahedralization.m_Tetrahedra.size()) > 0;
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    if (!m_Lightmaps.empty() && m_Lightmaps[0].m_Lightmap.GetInstanceID() != 0)
        if (const Texture2D* first = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(m_Lightmaps[0].m_Lightmap.GetInstanceID())))
            return TextureDecodeVector(first->GetUsageMode(), GetActiveColorSpace() == kLinearColorSpace ? first->GetStoredColorSpace() : 0);
    return TextureDecodeVector(0, 0);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues(int32_t realtimeOutputFormat)
{
    // No player settings (-1) counts as linear.
    const bool gamma = GetActiveColorSpace() == 0;
    return Vector4f(realtimeOutputFormat == kTexFormatRGB9e5Float ? 1.0f : 5.0f, gamma ? 0.45454547f : 1.0f, 0.0f, 0.0f);
}
