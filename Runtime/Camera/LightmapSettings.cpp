/*
 * Keeps a scene's lighting settings, resolves their lightmap references into tables of texture
 * IDs, and merges the lighting of additively loaded scenes into the active settings. The tables
 * live in a reference-counted record that is copied before a write while others hold it, so a
 * holder keeps reading unchanged values. Loading appends a scene's lightmaps and realtime atlases
 * behind the present ones and shifts its renderers' indices by the same amounts; unloading takes
 * them out and shifts later indices down. Scene ranges remember which part belongs to which scene
 * and must change together with the lists. Scene callbacks installed at startup drive the merging.
 */
#include "Runtime/Camera/LightmapSettings.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneLightingSettingsRegistry.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include "Runtime/Shaders/Material.h"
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

// The caller owns one reference to the new record and gives it back with Release.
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

// Clears the caller's pointer as well, so a second call does nothing. The label must match the one
// NewTextureTable allocates with.
void FreeTextureTable(LightmapTextureIDs*& table)
{
    if (table != nullptr)
        FreeWithLabel(table, kMemNewDelete);
    table = nullptr;
}

// The result is a separate allocation that the caller frees. A null source with a positive count
// gives a zero-filled table.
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
    // Handed out by reference so that a writer can create the record or swap in a copy. It stays
    // null until GetLightingSettingsForWrite first needs it.
    static SharedLightmapSettingsData* data = nullptr;
    return data;
}

// Copy on write of one record reference.
void MakeUnique(SharedLightmapSettingsData*& data)
{
    // A count of 1 means this reference is the only one, so the record may be changed in place.
    if (data == nullptr || data->GetRefCount() == 1)
        return;
    // The copy is taken before the release, because the old record may not outlive it. With three
    // holders, the old record keeps two references and the caller moves on to the copy alone.
    SharedLightmapSettingsData* copy = data->Clone();
    data->Release();
    data = copy;
}

bool AskManagedBakeType(int32_t bakeType)
{
    // Starts as false, so a call that writes no answer counts as not supported.
    bool supported = false;
    SupportedRenderingFeaturesProxy::IsLightmapBakeTypeSupportedByRef(bakeType, &supported);
    return supported;
}

// Never null, since SetBakeTypeQuery replaces null with the default; callers can invoke it without
// a check.
LightmapSettings::BakeTypeQuery s_BakeTypeQuery = &AskManagedBakeType;

bool IsRealtimeBakeTypeSupported()
{
    return s_BakeTypeQuery(kRealtimeBakeType);
}

// The texture ID of a stored lightmap reference, the black texture's for one that is missing.
int32_t TextureIDOrBlack(const PPtr<Texture2D>& reference, bool* resolved = nullptr)
{
    Texture2D* texture = nullptr;
    // An ID that finds no object, or one that is not a Texture2D, leaves the pointer null and so
    // ends as black. The flag is needed because the returned ID alone does not tell black from a
    // real texture.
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
    // An index outside the table gives black for the three textures, so callers need not check the
    // range first.
    return m_BakedLightmaps != nullptr && index >= 0 && index < m_BakedLightmapCount ? m_BakedLightmaps[index] : BlackLightmapIDs();
}

LightmapTextureIDs SharedLightmapSettingsData::GetRealtimeLightmapIDs(int32_t index) const
{
    return m_RealtimeLightmaps != nullptr && index >= 0 && index < m_RealtimeLightmapCount ? m_RealtimeLightmaps[index] : BlackLightmapIDs();
}

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
    // The tables hold plain texture IDs, so freeing them does not affect the textures.
    FreeTextureTable(m_BakedLightmaps);
    FreeTextureTable(m_RealtimeLightmaps);
}

SharedLightmapSettingsData* SharedLightmapSettingsData::Clone() const
{
    SharedLightmapSettingsData* copy = NewSharedData();
    copy->m_LightmapsMode = m_LightmapsMode;
    copy->m_HasShadowMask = m_HasShadowMask;
    // The tables are duplicated because each record frees its own; a shared pointer would be freed
    // twice. A field added to the record has to be copied here too, or it falls back to its
    // initial value at the first copy on write.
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
    // Only the local value is adjusted. Mode 1 with baked lightmaps off is written as 0 but stays
    // 1 in memory, so switching baked lightmaps on again brings it back.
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
        // Runs after the current fields were read, so the value derived from the old switch has
        // the last word.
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
    // Version 1 stored the directional map under another name; it goes into the same field.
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
    // This pass visits object references only, so it leaves out the plain values and neither
    // creates nor copies the shared record.
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
    {
        transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
        transfer.Transfer(m_LightProbes, "m_LightProbes");
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    }
    else
    {
        transfer.SetVersion(11);
        // Reading writes straight into the record, so a record that others hold is copied first.
        // Writing only looks at it and can share.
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
        // The rules below are not exclusive: data of version 1 goes through them all, from top to
        // bottom. Only this reader can match fields by name and ask for the stored version.
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            if (transfer.IsStoredVersionAtMost(3))
                shared.m_LightmapsMode = 1;
            if (transfer.IsStoredVersionAtMost(1))
            {
                shared.m_GISettings.m_EnableBakedLightmaps = true;
                shared.m_GISettings.m_EnableRealtimeLightmaps = false;
            }
            // Folds mode 2 and above into 1. Data of version 3 or older already has mode 1 from
            // the first rule and is not changed again.
            if (transfer.IsStoredVersionAtMost(8) && shared.m_LightmapsMode >= 2)
                shared.m_LightmapsMode = 1;
            if (transfer.IsStoredVersionAtMost(9))
            {
                // Stays 0 when the field is not stored, which turns the shadow mask off; a
                // positive mode turns it on.
                int32_t shadowMaskMode = 0;
                transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
                m_UseShadowmask = shadowMaskMode > 0;
            }
            // The same switch with a different capital letter. When this name is not stored, the
            // value set by the rule above remains.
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
    // Destroyed settings of a scene that never unloaded must not stay listed for the report.
    if (SceneLightingSettingsRegistry* registry = GetSceneLightingSettingsRegistry())
        registry->ForgetSettings(this);
    // Released and not deleted, because a caller of GetSharedData may still be reading the record.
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
    // Only reported here, as the mapping has already been read as empty; loading goes on.
    if (m_EnlightenSceneMapping.WasReadInconsistent())
    {
        // The settings' own file is the scene that stores them.
        core::string scene = "(not from a file)";
        if (PersistentManager* manager = GetPersistentManagerPtr())
        {
            SerializedObjectIdentifier identifier;
            manager->InstanceIDToFileLocal(GetInstanceID(), identifier);
            // A local identifier of 0 means the object has no place in a file, and the default
            // text stays.
            if (identifier.localIdentifierInFile != 0)
                scene = manager->FileIndexToPathName(identifier.serializedFileIndex);
        }
        ErrorString(Format("The realtime GI scene mapping of scene '%s' is inconsistent (an index or count lies outside its arrays); "
                           "it is read as empty",
                           scene.c_str()).c_str());
    }
    // The stored references are turned into texture IDs here, after the fields have been read; the
    // baked table is not part of the stored form.
    UpdateSharedLightmapTextures();
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_UseShadowmask = true;
    // Without this, the reset would also change the GI settings seen by those who hold the record.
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

// Adds a reference that the caller must give back with Release, unlike GetOrCreateSharedData,
// which only lends the pointer. While the caller holds it, the next write here goes to a copy.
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

// Rebuilds the whole baked table from m_Lightmaps. It has to run after a change to that list, or
// the record keeps the old texture IDs and count.
void LightmapSettings::UpdateSharedLightmapTextures()
{
    // Must come before the old table is freed, since another holder of the record may still read
    // that table.
    MakeSharedDataUnique();
    SharedLightmapSettingsData& shared = *GetOrCreateSharedData();
    FreeTextureTable(shared.m_BakedLightmaps);
    const int32_t count = int32_t(std::min<size_t>(m_Lightmaps.size(), size_t(std::numeric_limits<int32_t>::max())));
    shared.m_BakedLightmaps = NewTextureTable(count);
    // The count follows the table: if the allocation gives nothing it becomes 0, and the loop
    // below does not run.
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
        // One entry whose mask resolves to a real texture is enough; black substitutes do not
        // count.
        hasShadowMask = hasShadowMask || shadowMaskResolved;
    }
    shared.m_HasShadowMask = hasShadowMask;
}

// Copies the entries, so the caller keeps its array. That array must not be this record's own
// realtime table, which is freed before the copy is made.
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

bool LightmapSettings::IsLightmapBakeTypeSupported(int32_t bakeType)
{
    return s_BakeTypeQuery(bakeType);
}

void LightmapSettings::SetBakeTypeQuery(BakeTypeQuery query)
{
    // Passing null brings back the managed query, which undoes an earlier replacement.
    s_BakeTypeQuery = query != nullptr ? query : &AskManagedBakeType;
}

bool LightmapSettings::IsRealtimeGIEnabled(const GISettings& settings)
{
    // The setting alone is not enough: the bake type query must also report realtime as supported,
    // and it is asked again on each call.
    return settings.m_EnableRealtimeLightmaps && IsRealtimeBakeTypeSupported();
}

bool LightmapSettings::IsBakeType4ActiveWithFlags(const GISettings& settings)
{
    // With baked lightmaps off, environment mode 1 counts as realtime, the same rule the stored
    // form applies. Mode 1 gives false only while baked lightmaps are on.
    return IsRealtimeGIEnabled(settings) && (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}

const GISettings& LightmapSettings::GetLightingSettings()
{
    static const GISettings kDefaults;
    // Looks at the settings in the manager table first, then at the detached record, then at the
    // defaults. Use the reference at once and do not keep it, because a later copy on write can
    // move the values to another record.
    if (LightmapSettings* settings = GetLightmapSettings())
        return settings->GetGISettings();
    SharedLightmapSettingsData* data = DetachedSettingsData();
    return data != nullptr ? data->m_GISettings : kDefaults;
}

GISettings& LightmapSettings::GetLightingSettingsForWrite()
{
    // The record is made unique before the reference goes out, so writes through it do not reach
    // earlier holders. Finish writing before the record is shared again, and fetch a new reference
    // for later changes.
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
    // Results are added behind what out already holds. The reserve is an upper bound, since
    // persistent objects are dropped below.
    out.reserve(out.size() + found.size());
    for (Object* object : found)
        if (!object->IsPersistent())
            out.push_back(object);
}

void SortUniqueByKey(dynamic_array<KeyValuePair>& index)
{
    if (index.empty())
        return;
    // The sort must be stable, because unique keeps the first of equal keys. The pairs (3, a), (1,
    // b), (3, c) become (1, b), (3, a), so the entry that was added first wins.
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
    // A probes object without a single probe counts as having none.
    return probes != nullptr && probes->GetData().GetNumProbes() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    // Tested apart from the probe count, since probes can be present without tetrahedra.
    return probes != nullptr && int32_t(probes->GetData().m_Tetrahedralization.m_Tetrahedra.size()) > 0;
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    // The first lightmap speaks for the whole list, so the others are expected to share its
    // encoding. Its stored colour space matters only in linear rendering; if the first reference
    // is empty or does not resolve, the vector for usage 0 is used.
    if (!m_Lightmaps.empty() && m_Lightmaps[0].m_Lightmap.GetInstanceID() != 0)
        if (const Texture2D* first = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(m_Lightmaps[0].m_Lightmap.GetInstanceID())))
            return TextureDecodeVector(first->GetUsageMode(), GetActiveColorSpace() == kLinearColorSpace ? first->GetStoredColorSpace() : 0);
    return TextureDecodeVector(0, 0);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues(int32_t realtimeOutputFormat)
{
    // No player settings (-1) counts as linear.
    const bool gamma = GetActiveColorSpace() == 0;
    // The second component is 1 / 2.2 in gamma and 1 otherwise. The first depends on the format
    // alone: 1 for RGB9e5 and 5 for others.
    return Vector4f(realtimeOutputFormat == kTexFormatRGB9e5Float ? 1.0f : 5.0f, gamma ? 0.45454547f : 1.0f, 0.0f, 0.0f);
}

// ---- The merge of the loaded scenes' lighting ----

namespace
{
// At most this many lightmaps, and realtime atlases, in all: 0xFFFE and 0xFFFF are markers.
constexpr int32_t kMaxLightmaps = 65533;
// With at most 65533 entries the highest real index is 65532, which stays below this marker even
// after a shift.
constexpr uint16_t kFirstLightmapMarker = 0xFFFE;

SceneLightingSettingsRegistry* s_SceneLightingRegistry = nullptr;

InitCleanupRegistry::Node s_SceneCallbacksNode;
void InstallLightingSceneCallbacks(void*)
{
    LightmapSettings::InstallSceneCallbacks();
}
void RemoveLightingSceneCallbacks(void*)
{
    LightmapSettings::RemoveSceneCallbacks();
}
// Constructing this static links the two functions into the init and cleanup lists, so the
// callbacks need no explicit call to be installed.
RegisterInitCleanup s_SceneCallbacksRegistration(s_SceneCallbacksNode, &InstallLightingSceneCallbacks, &RemoveLightingSceneCallbacks, 0);

uint16_t ShiftLightmapIndex(uint16_t index, LightmapIndexShift shift)
{
    // Markers and indices below the threshold stay as they are. With threshold 5 and shift -3,
    // index 6 becomes 3, while 2 and 0xFFFF are unchanged.
    if (index >= kFirstLightmapMarker || index < shift.threshold)
        return index;
    return uint16_t(int32_t(index) + shift.shift);
}

const char* LightmapsModeName(int32_t mode)
{
    // The stored mode takes only these two values after the version rules; anything else is named
    // as its number would be read.
    return mode == 0 ? "Non-Directional" : "Directional";
}

// Light probes are left out on purpose of this test: OnSceneLoadedWithObjects handles them
// separately, even when this returns false.
bool HasMergeableData(const LightmapSettings& settings)
{
    const EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    return settings.GetLightmapCount() > 0 || !mapping.GetSystems().empty() || !mapping.GetProbesets().empty();
}

// The first object of the queue that is in memory and derives from T.
template<class T>
T* FindFirstLoaded(const dynamic_array<LoadedObjectAwakeItem>& items)
{
    for (const LoadedObjectAwakeItem& item : items)
        if (Object* object = Object::FindObjectInMemory(item.instanceID))
            if (object->Is<T>())
                return static_cast<T*>(object);
    return nullptr;
}

// The casts are not checked, so the objects must have been collected by the Renderer type.
void CollectRenderers(const dynamic_array<Object*>& objects, dynamic_array<BaseRenderer*>& out)
{
    out.reserve(out.size() + objects.size());
    for (Object* object : objects)
        out.push_back(static_cast<Renderer*>(object));
}
}

SceneLightingSettingsRegistry* GetSceneLightingSettingsRegistry()
{
    // Null before the callbacks are installed and after they are removed, so callers have to test
    // it.
    return s_SceneLightingRegistry;
}

void ShiftRendererLightmapIndices(BaseRenderer* const* renderers, size_t count, LightmapIndexShift baked, LightmapIndexShift realtime)
{
    // Nothing to move, so the renderers are not touched.
    if (baked.shift == 0 && realtime.shift == 0)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        BaseRenderer& renderer = *renderers[i];
        // The halves are shifted apart from each other and packed again. The word 0x00020001 with
        // baked shift 4 and realtime shift 3 becomes 0x00050005.
        const uint32_t word = renderer.GetLightmapIndexWord();
        const uint16_t index = ShiftLightmapIndex(uint16_t(word & 0xFFFFu), baked);
        const uint16_t dynamic = ShiftLightmapIndex(uint16_t(word >> 16), realtime);
        renderer.SetLightmapIndexWord(uint32_t(index) | (uint32_t(dynamic) << 16));
    }
}

bool LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const size_t n = lightmaps.size();
    const size_t m = m_Lightmaps.size();
    // An empty list is a success, but no range is recorded for the scene.
    if (n < 1)
        return true;
    // Checked before anything changes, so a list is taken whole or not at all.
    if (n + m > size_t(kMaxLightmaps))
    {
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", int(n), kMaxLightmaps).c_str());
        return false;
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    // The range starts at the size from before the insertion. Appending 3 lightmaps to 4 records
    // first index 4 and count 3.
    m_LightmapSceneRanges.push_back(SceneRange{sceneHandle, int32_t(m), int32_t(n), 0, 0});
    UpdateSharedLightmapTextures();
    return true;
}

// Returns the shift that the remaining renderers need. With ranges of 2, 3 and 1 lightmaps,
// removing the second erases indices 2 to 4 and returns threshold 5 and shift -3, so index 5
// becomes 2. A scene without a range returns a zero shift.
LightmapIndexShift LightmapSettings::RemoveLightmaps(int32_t sceneHandle)
{
    size_t j = 0;
    while (j < m_LightmapSceneRanges.size() && m_LightmapSceneRanges[j].sceneHandle != sceneHandle)
        ++j;
    if (j == m_LightmapSceneRanges.size())
        return LightmapIndexShift();
    const SceneRange range = m_LightmapSceneRanges[j];
    const bool wasLast = j + 1 == m_LightmapSceneRanges.size();
    // Both ends are clamped to the list, so a range that does not match its size cannot erase past
    // the end.
    const size_t first = std::min<size_t>(size_t(std::max(range.firstIndex, 0)), m_Lightmaps.size());
    const size_t end = std::min<size_t>(first + size_t(std::max(range.count, 0)), m_Lightmaps.size());
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + end);
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + j);
    // Ranges are kept in list order, so after the erase those from position j on lie behind the
    // removed part and move down.
    for (size_t k = j; k < m_LightmapSceneRanges.size(); ++k)
        m_LightmapSceneRanges[k].firstIndex -= range.count;
    UpdateSharedLightmapTextures();
    // Behind the last range there are no lightmaps, so no index has to change.
    if (wasLast)
        return LightmapIndexShift();
    return LightmapIndexShift{uint32_t(range.firstIndex + range.count), -range.count};
}

void LightmapSettings::ResetSceneRanges(int32_t sceneHandle)
{
    m_EnlightenSceneMapping.ResetSceneRanges(sceneHandle);
    // Forgets earlier ranges and assigns the whole present list to this one scene. An empty list
    // gets no range, just as in AppendLightmaps.
    m_LightmapSceneRanges.clear();
    if (!m_Lightmaps.empty())
        m_LightmapSceneRanges.push_back(SceneRange{sceneHandle, 0, int32_t(m_Lightmaps.size()), 0, 0});
}

// Takes over the probes, lightmaps, ranges and realtime mapping. The GI settings, lightmaps mode
// and shadow mask switch remain this object's own.
void LightmapSettings::CopyMergedDataFrom(const LightmapSettings& source)
{
    if (&source == this)
        return;
    m_LightProbes = source.m_LightProbes;
    m_Lightmaps.assign(source.m_Lightmaps.begin(), source.m_Lightmaps.end());
    m_LightmapSceneRanges.assign(source.m_LightmapSceneRanges.begin(), source.m_LightmapSceneRanges.end());
    m_EnlightenSceneMapping = source.m_EnlightenSceneMapping;
    UpdateSharedLightmapTextures();
    const SharedLightmapSettingsData* sourceShared = source.m_SharedData;
    // The realtime table has no stored references to be rebuilt from, unlike the baked one, so it
    // is copied from the source's record.
    SetRealtimeLightmapTextures(sourceShared != nullptr ? sourceShared->m_RealtimeLightmaps : nullptr,
                                sourceShared != nullptr ? sourceShared->m_RealtimeLightmapCount : 0);
}

void LightmapSettings::ReportInconsistentScenes(SceneLightingSettingsRegistry& registry)
{
    const int32_t n = registry.lightmapSettings.Size();
    int32_t realtimeDifferences = 0;
    if (n >= 2)
    {
        // The first registered scene serves as the yardstick. If it has realtime GI on and two
        // others have it off, the message says 2/3.
        LightmapSettings* reference = registry.lightmapSettings.begin()->second;
        reference->MakeSharedDataUnique();
        const bool referenceRealtime = IsRealtimeGIEnabled(reference->GetGISettings());
        for (auto& entry : registry.lightmapSettings)
        {
            if (entry.second == reference)
                continue;
            entry.second->MakeSharedDataUnique();
            if (IsRealtimeGIEnabled(entry.second->GetGISettings()) != referenceRealtime)
                ++realtimeDifferences;
        }
    }
    int32_t skyboxDifferences = 0;
    if (registry.renderSettings.Size() >= 2)
    {
        const RenderSettings* active = GetRenderSettings();
        // Skyboxes are compared with the active render settings instead. A scene without a skybox
        // is not counted, but one with a skybox is when the active settings have none.
        const Material* activeSkybox =
            active != nullptr ? dynamic_pptr_cast<Material>(Object::IDToPointer(active->GetSkyboxMaterial().GetInstanceID())) : nullptr;
        for (auto& entry : registry.renderSettings)
        {
            const Material* skybox = dynamic_pptr_cast<Material>(Object::IDToPointer(entry.second->GetSkyboxMaterial().GetInstanceID()));
            if (skybox != nullptr && skybox != activeSkybox)
                ++skyboxDifferences;
        }
    }
    if (realtimeDifferences == 0 && skyboxDifferences == 0)
        return;
    core::string text = "Your current multi-scene setup has inconsistent Lighting settings which may lead to different lighting when loading "
                        "scenes individually or in a different order! Consider homogenizing the following:\n";
    if (realtimeDifferences != 0)
        text += Format("%d/%d scenes have different Realtime GI settings.\n", realtimeDifferences, n);
    if (skyboxDifferences != 0)
        text += Format("%d/%d scenes use different skyboxes.\n", skyboxDifferences, n);
    DebugStringToFile(Format("%s", text.c_str()).c_str(), __FILE__, __LINE__, kDontExtractStacktrace | kScriptingWarning);
}

void LightmapSettings::InstallSceneCallbacks()
{
    // A second call does nothing, so the callbacks are registered once. The registry is created
    // before them because they record into it.
    if (s_SceneLightingRegistry != nullptr)
        return;
    s_SceneLightingRegistry = ZELKO_NEW(SceneLightingSettingsRegistry, kMemResource)();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneRemoved.Register(&LightmapSettings::OnSceneUnloaded);
    callbacks.afterSceneIntegrate.Register(&LightmapSettings::OnSceneLoaded);
    callbacks.activeSceneChanged.Register(&LightmapSettings::OnActiveSceneChanged);
}

void LightmapSettings::RemoveSceneCallbacks()
{
    if (s_SceneLightingRegistry == nullptr)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The callbacks go first, so none can run against a deleted registry. Settings destroyed
    // afterwards find a null pointer and skip their own removal.
    callbacks.sceneRemoved.Unregister(&LightmapSettings::OnSceneUnloaded);
    callbacks.afterSceneIntegrate.Unregister(&LightmapSettings::OnSceneLoaded);
    callbacks.activeSceneChanged.Unregister(&LightmapSettings::OnActiveSceneChanged);
    ZELKO_DELETE(s_SceneLightingRegistry, kMemResource);
    s_SceneLightingRegistry = nullptr;
}

void LightmapSettings::OnSceneLoaded(int sceneHandle, ZelkoScene*, int loadMode)
{
    OnSceneLoadedWithObjects(sceneHandle, LoadSceneOperation::GetIntegratingSceneAwakeQueue(), loadMode);
}

void LightmapSettings::OnSceneLoadedWithObjects(int32_t sceneHandle, const LoadedObjectAwakeQueue* loaded, int loadMode)
{
    // Without a queue both stay null: the scene is recorded without settings and nothing is
    // merged.
    LightmapSettings* own = loaded != nullptr ? FindFirstLoaded<LightmapSettings>(loaded->GetQueue(0)) : nullptr;
    RenderSettings* ownRender = loaded != nullptr ? FindFirstLoaded<RenderSettings>(loaded->GetQueue(0)) : nullptr;
    if (s_SceneLightingRegistry != nullptr)
    {
        // Recorded before the report, so that the new scene is part of the comparison.
        s_SceneLightingRegistry->Record(sceneHandle, ownRender, own);
        ReportInconsistentScenes(*s_SceneLightingRegistry);
    }
    LightmapSettings* active = GetLightmapSettings();
    // Modes 0 and 2 make the present lists this scene's own, and modes 1 and 5 merge; another mode
    // does neither. The test against active keeps settings from being appended to themselves.
    if (active != nullptr && (loadMode == 0 || loadMode == 2))
        active->ResetSceneRanges(sceneHandle);
    else if (active != nullptr && (loadMode == 1 || loadMode == 5) && own != nullptr && own != active)
    {
        if (HasMergeableData(*own))
        {
            // Only the loaded scene's renderers are gathered, since their indices still count from
            // zero in their own scene's lists. Renderers already in use must not be shifted.
            dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
            for (const LoadedObjectAwakeItem& item : loaded->GetQueue(14))
                if (Object* object = Object::FindObjectInMemory(item.instanceID))
                    if (object->Is<Renderer>())
                        renderers.push_back(static_cast<Renderer*>(object));
            const int32_t activeMode = active->GetLightmapsMode();
            const int32_t ownMode = own->GetLightmapsMode();
            // Only a warning: the merge goes on and the active mode stays.
            if (activeMode != ownMode)
                WarningString(Format("The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
                                     LightmapsModeName(activeMode), LightmapsModeName(ownMode), LightmapsModeName(activeMode))
                                  .c_str());
            // Both limits are tested before any renderer moves: a refused scene's renderers lose
            // their lightmap (their indices would name another scene's), and nothing of it is
            // appended.
            const EnlightenSceneMapping& ownMapping = own->GetEnlightenSceneMapping();
            // Read before AppendScene adds to it, because it is the offset of the new atlases.
            // With 3 atlases present, the scene's atlas 0 becomes 3.
            const size_t atlases = active->GetEnlightenSceneMapping().GetSystemAtlases().size();
            // Must agree with the limit test in AppendLightmaps; otherwise renderers would be
            // shifted towards lightmaps that are never appended.
            const bool bakedFits = own->m_Lightmaps.size() + active->m_Lightmaps.size() <= size_t(kMaxLightmaps);
            const bool realtimeFits = ownMapping.GetSystemAtlases().size() + atlases <= size_t(kMaxLightmaps);
            if (!realtimeFits)
                ErrorString(Format("Can't append %i realtime lightmap atlases, since that would exceed the %i atlases limit. ",
                                   int(ownMapping.GetSystemAtlases().size()), kMaxLightmaps)
                                .c_str());
            // Every index below the markers moves to 0xFFFF (not lightmapped) when refused.
            const LightmapIndexShift bakedShift = bakedFits ? LightmapIndexShift{0, int32_t(active->m_Lightmaps.size())}
                                                            : LightmapIndexShift{0, 0};
            const LightmapIndexShift realtimeShift = realtimeFits ? LightmapIndexShift{0, int32_t(atlases)} : LightmapIndexShift{0, 0};
            ShiftRendererLightmapIndices(renderers.data(), renderers.size(), bakedShift, realtimeShift);
            // The two halves are judged separately, so a scene whose baked lightmaps fit keeps
            // them when only its atlases are refused.
            if (!bakedFits || !realtimeFits)
                for (BaseRenderer* renderer : renderers)
                {
                    const uint32_t word = renderer->GetLightmapIndexWord();
                    uint32_t index = word & 0xFFFFu;
                    uint32_t dynamic = word >> 16;
                    if (!bakedFits && index < kFirstLightmapMarker)
                        index = BaseRenderer::kNoLightmap;
                    if (!realtimeFits && dynamic < kFirstLightmapMarker)
                        dynamic = BaseRenderer::kNoLightmap;
                    renderer->SetLightmapIndexWord(index | (dynamic << 16));
                }
            // A refused list logs the limit error and appends nothing.
            active->AppendLightmaps(sceneHandle, own->m_Lightmaps);
            if (realtimeFits && (!ownMapping.GetSystems().empty() || !ownMapping.GetProbesets().empty()))
            {
                // Done before the append, so that the mapping carries ranges under this scene's
                // handle. ownMapping refers to the same object and sees the change.
                if (ownMapping.GetSceneRanges().empty())
                    own->m_EnlightenSceneMapping.ResetSceneRanges(sceneHandle);
                active->m_EnlightenSceneMapping.AppendScene(sceneHandle, own->m_EnlightenSceneMapping);
            }
        }
        // The probe data is not merged: a scene that brings probes replaces those in use.
        if (LightProbes* probes = own->GetLightProbes(); probes != nullptr && probes->GetData().GetNumProbes() >= 1)
            active->m_LightProbes = own->m_LightProbes;
    }
    // Told last, when the merged mapping is in place, and also for loads that merged nothing.
    if (IEnlighten* enlighten = GetIEnlighten())
        enlighten->OnSceneLoaded(sceneHandle, loadMode);
}

void LightmapSettings::OnSceneUnloaded(int sceneHandle)
{
    // Happens even without active settings, so the registry does not keep an unloaded scene.
    if (s_SceneLightingRegistry != nullptr)
        s_SceneLightingRegistry->Forget(sceneHandle);
    LightmapSettings* active = GetLightmapSettings();
    if (active == nullptr)
        return;
    LightmapIndexShift realtimeShift;
    const int32_t range = active->m_EnlightenSceneMapping.FindSceneRange(sceneHandle);
    // A negative range means the scene brought no realtime data; the realtime shift then stays
    // zero.
    if (range >= 0)
    {
        realtimeShift = active->m_EnlightenSceneMapping.RemoveScene(range);
        if (IEnlighten* enlighten = GetIEnlighten())
            enlighten->UpdateSceneSystems(sceneHandle, false, core::string());
    }
    const LightmapIndexShift bakedShift = active->RemoveLightmaps(sceneHandle);
    // Typical when the last added scene goes: no index moves, and the search through the renderers
    // is saved.
    if (bakedShift.shift == 0 && realtimeShift.shift == 0)
        return;
    dynamic_array<Object*> objects(kMemTempAlloc);
    // Renderers of any remaining scene may point behind the removed part, so the search is not
    // limited to one scene. Both shifts are applied in a single pass, as one word holds both
    // indices.
    FindNonPersistentObjectsOfType(*Renderer::GetTypeStatic(), objects);
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    CollectRenderers(objects, renderers);
    ShiftRendererLightmapIndices(renderers.data(), renderers.size(), bakedShift, realtimeShift);
}

void LightmapSettings::OnActiveSceneChanged(RuntimeSceneManager*, ZelkoScene* previous, ZelkoScene* next)
{
    if (previous == nullptr || next == nullptr)
        return;
    GameManager* nextManager = next->GetLevelManager(kLightmapSettingsSlot);
    GameManager* previousManager = previous->GetLevelManager(kLightmapSettingsSlot);
    // Both types are checked because the casts below are not.
    if (nextManager == nullptr || previousManager == nullptr || !nextManager->Is<LightmapSettings>() || !previousManager->Is<LightmapSettings>())
        return;
    // The merged lists live in the active scene's settings, and renderer indices refer to them.
    // They therefore move to the settings that become active, or the indices would select from
    // that scene's own, unmerged list.
    static_cast<LightmapSettings*>(nextManager)->CopyMergedDataFrom(*static_cast<LightmapSettings*>(previousManager));
}
