// The realtime GI manager's lights: every light that takes part in realtime GI is sent to the kit
// under a key that changes whenever anything about it that matters changes; only new keys are
// sent and vanished keys removed.
#include <cmath>
#include <cstring>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/EnlightenLights.h"
#include "Runtime/GI/Enlighten/GIWorkerCommands.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/Graphics/LightFalloff.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace gikit;

namespace
{
constexpr float kPi = 3.1415927f;
constexpr size_t kStackKeys = 124;

// The squared distances, as fractions of the range, of the table's entries 2 to 14.
constexpr float kFalloffSteps[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f, 0.25f,
                                     0.21821789f, 0.18898223f, 0.1611646f,  0.13363062f, 0.10482848f, 0.07142857f};

void CopyVector(float out[4], float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}
} // namespace

// The two bake values are hashed on their own first, and the bytes of that digest are then added
// to the light's hash. Changing the order or the sizes changes the keys, which makes the manager
// remove and resend its lights.
Hash128 ComputeLightKey(Light& light)
{
    const Hash128 lightHash = ComputeLightHash(light);
    const LightmapBakeMode bake = light.GetSharedLightData().GetBakeMode();
    Hash128 bakeHash;
    AddToGIHash(bakeHash, &bake.lightmapBakeType, sizeof(int32_t));
    AddToGIHash(bakeHash, &bake.mixedLightingMode, sizeof(int32_t));
    Hash128 key = lightHash;
    AddToGIHash(key, bakeHash.bytes, sizeof(bakeHash.bytes));
    return key;
}

float GetSpotInnerAngle(const SharedLightValues& light)
{
    if (light.m_Type != 0)
        return 0.0f;
    // The spot angle is the full cone in degrees, so it is halved and turned into radians. For a
    // 90 degree cone the half is 45 degrees with tangent 1, and 2 atan(0.71875) gives about 1.246
    // radians, or 71.4 degrees.
    const double half = double(light.m_SpotAngle) * 0.5 / 360.0 * 2.0 * double(kPi);
    return float(2.0 * std::atan(0.71875 * std::tan(half)));
}

void GetLightBounceColor(const SharedLightValues& light, float out[4])
{
    const float bounce = light.m_BounceIntensity;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings != nullptr && settings->GetLightsUseLinearIntensity())
    {
        CopyVector(out, light.finalColor.r * bounce, light.finalColor.g * bounce, light.finalColor.b * bounce, light.finalColor.a * bounce);
        return;
    }
    // Without settings, or with linear intensity off, both intensities multiply the gamma colour
    // before the conversion, so doubling the bounce need not double the linear result. Alpha is
    // scaled but not converted.
    const float scale = light.m_Intensity * bounce;
    CopyVector(out, ShaderPropertySheet::GammaToLinear(light.m_Color.r * scale), ShaderPropertySheet::GammaToLinear(light.m_Color.g * scale),
               ShaderPropertySheet::GammaToLinear(light.m_Color.b * scale), light.m_Color.a * scale);
}

bool FillGILightStructure(const SharedLightValues& light, const float* falloffTable, GILightStructure& out)
{
    const Vector3f position = light.localToWorld.GetPosition();
    const Vector3f direction = light.localToWorld.GetAxisZ();
    float colour[4];
    GetLightBounceColor(light, colour);
    // Clears the whole union, so bytes beyond the member chosen below are zero, and an unsupported
    // type leaves the structure zeroed.
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    switch (light.m_Type)
    {
        case 0:
            out.spot = Enlighten::Spotlight();
            // Positions carry 1 in the fourth component and directions 0.
            CopyVector(out.spot.m_Position, position.x, position.y, position.z, 1.0f);
            CopyVector(out.spot.m_Direction, direction.x, direction.y, direction.z, 0.0f);
            std::memcpy(out.spot.m_Colour, colour, sizeof(colour));
            out.spot.m_Range = light.m_Range;
            // This is the full cone in radians, not the half: 90 degrees becomes about 1.571.
            out.spot.m_OuterAngle = light.m_SpotAngle / 360.0f * 2.0f * kPi;
            out.spot.m_InnerAngle = GetSpotInnerAngle(light);
            // Only the pointer is stored, so the table has to stay alive for as long as the
            // structure is read.
            out.spot.m_FalloffTable = falloffTable;
            return true;
        case 1:
            out.directional = Enlighten::DirectionalLight();
            CopyVector(out.directional.m_Direction, direction.x, direction.y, direction.z, 0.0f);
            std::memcpy(out.directional.m_Colour, colour, sizeof(colour));
            return true;
        case 2:
            out.point = Enlighten::PointLight();
            CopyVector(out.point.m_Position, position.x, position.y, position.z, 1.0f);
            std::memcpy(out.point.m_Colour, colour, sizeof(colour));
            out.point.m_Range = light.m_Range;
            out.point.m_FalloffTable = falloffTable;
            return true;
        default:
            return false;
    }
}

bool SendLightUpdate(const RealtimeLightRecord& record, const SharedLightValues& light, const float* falloffTable, HLRTManager* manager)
{
    // A light that bounces nothing is never sent, yet its record still exists on the manager's
    // side.
    if (manager == nullptr || light.m_BounceIntensity == 0.0f)
        return false;
    GILightStructure structure;
    if (!FillGILightStructure(light, falloffTable, structure))
        return false;
    // Removal derives its GUID from the record's key in the same way, so both conversions have to
    // stay identical for the kit to find the light again.
    const Geo::GeoGuid key = GuidFromHash(record.key);
    switch (light.m_Type)
    {
        case 0:
            return SendWorkerCommand(*manager, Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>(structure.spot, key, 0, 1, 0, 1));
        case 1:
            return SendWorkerCommand(*manager,
                                     Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(structure.directional, key, 1, 1, 0, 1));
        // Only point lights get here, because FillGILightStructure has already turned down the
        // other types.
        default:
            return SendWorkerCommand(*manager, Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(structure.point, key, 0, 1, 0, 1));
    }
}

void FillGILightFalloffTable(float table[16])
{
    // Copying the defaults first matters for entry 15, the only one that isn't overwritten below.
    std::memcpy(table, Enlighten::kDefaultLightFalloffTable, 16 * sizeof(float));
    table[0] = 0.0f;
    table[1] = 0.0f;
    for (int i = 2; i <= 14; ++i)
    {
        // The step is squared because the falloff curve takes a squared distance. Entry 8, for
        // example, uses step 0.25 and so evaluates the curve at 0.0625. Steps shrink as the index
        // grows, so higher entries lie closer to the light.
        const float k = kFalloffSteps[i - 2];
        table[i] = ComputeLightFalloff(k * k);
    }
}

// ---- The manager's part ----

void GatherGILightInputs(const SharedLightValues& light, GILightInputs& out)
{
    uint32_t* word = out.words;
    // Advances by whole words, so each size has to be a multiple of 4. The calls below add up to
    // exactly 33 words, 16 of them the matrix and 4 the colour; another input needs a larger array
    // in GILightInputs.
    const auto put = [&word](const void* value, size_t size) {
        std::memcpy(word, value, size);
        word += size / sizeof(uint32_t);
    };
    put(&light.m_Type, 4);
    put(light.localToWorld.GetPtr(), 64);
    put(&light.m_Range, 4);
    put(&light.areaRange, 4);
    put(&light.m_SpotAngle, 4);
    put(&light.m_Color, 16);
    put(&light.m_Intensity, 4);
    put(&light.m_BounceIntensity, 4);
    put(&light.m_Shadows.m_Type, 4);
    put(&light.m_ColorTemperature, 4);
    put(&light.m_Lightmapping, 4);
    put(&light.m_BakingOutput.lightmapBakeMode.lightmapBakeType, 4);
    put(&light.m_BakingOutput.lightmapBakeMode.mixedLightingMode, 4);
    // Widened to a full word, so that the comparison sees four defined bytes.
    const uint32_t baked = light.m_BakingOutput.isBaked;
    put(&baked, 4);
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // These project-wide settings affect the colours of the lights, so they count as inputs too.
    // Bit 0 is linear intensity and bit 1 colour temperature: both on gives 3, and missing
    // settings give 0.
    const uint32_t conventions = uint32_t(settings != nullptr && settings->GetLightsUseLinearIntensity()) |
                                 (uint32_t(settings != nullptr && settings->GetLightsUseColorTemperature()) << 1);
    put(&conventions, 4);
}

// ---- The manager's part ----

void EnlightenRuntimeManager::UpdateLights()
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    CollectRealtimeGILights(lights);
    // Keys are remembered with what they were computed from, in collection order: a light whose
    // inputs did not change keeps its key, and a frame in which no light changed (and the records
    // still follow the keys) has nothing to send.
    bool unchanged = m_LightRecordsFollowKeyCache && lights.size() == m_LightKeyCache.size();
    // The cache only grows here, so that the loop can index a slot for each light, and it is cut
    // to size after the loop. New slots start with instance ID 0 and empty inputs.
    if (m_LightKeyCache.size() < lights.size())
        m_LightKeyCache.resize_initialized(lights.size(), GILightKeyCacheEntry{});
    for (size_t i = 0; i < lights.size(); ++i)
    {
        Light& light = *lights[i];
        // The matrix is one of the compared inputs, so it has to be current before they are
        // gathered.
        light.EnsureTransformUpToDate();
        GILightInputs inputs;
        GatherGILightInputs(light.GetSharedLightData(), inputs);
        GILightKeyCacheEntry& entry = m_LightKeyCache[i];
        // Slots are matched by position. If the first of lights A, B, C vanishes, B and C move up
        // one slot and both keys are computed again. That costs time but gives the same keys,
        // because a key doesn't depend on the slot.
        if (entry.instanceID == light.GetInstanceID() && std::memcmp(entry.inputs.words, inputs.words, sizeof(inputs.words)) == 0)
            continue;
        unchanged = false;
        entry.instanceID = light.GetInstanceID();
        entry.inputs = inputs;
        entry.key = ComputeLightKey(light);
    }
    m_LightKeyCache.resize_uninitialized(lights.size());
    if (unchanged)
        return;
    // Builds the complete set of records that should exist now; the difference from the current
    // set decides what is sent and removed.
    HashedSortedSet<RealtimeLightRecord> wanted;
    for (size_t i = 0; i < lights.size(); ++i)
    {
        RealtimeLightRecord& record = wanted.Append();
        record.key = m_LightKeyCache[i].key;
        record.instanceID = m_LightKeyCache[i].instanceID;
    }
    m_LightRecordsFollowKeyCache = true;
    dynamic_array<RealtimeLightRecord> added(kMemTempAlloc), removed(kMemTempAlloc);
    // Lights that merely changed their order get past the earlier return but leave no difference
    // here.
    if (m_LightRecords.Difference(wanted, added, removed) == 0)
        return;
    ApplyLightChanges(added, removed);
}

void EnlightenRuntimeManager::ApplyLightChanges(dynamic_array<RealtimeLightRecord>& added, dynamic_array<RealtimeLightRecord>& removed)
{
    // Up to 124 removed keys fit on the stack, and only a larger batch allocates temporary memory.
    Hash128 stackKeys[kStackKeys];
    dynamic_array<Hash128> heapKeys(kMemTempAlloc);
    Hash128* keys = stackKeys;
    if (removed.size() > kStackKeys)
    {
        heapKeys.resize_uninitialized(removed.size());
        keys = heapKeys.data();
    }
    // A changed light shows up in both lists, with its old key here and its new key in the added
    // ones. The old entry leaves the kit first.
    for (size_t i = 0; i < removed.size(); ++i)
    {
        // Without an update manager the records are still brought up to date; only the messages to
        // the kit are left out.
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveLight(GuidFromHash(removed[i].key));
        keys[i] = removed[i].key;
    }
    m_LightRecords.RemoveKeys(keys, removed.size());
    for (const RealtimeLightRecord& record : added)
    {
        // The record is kept even if its light can't be found or the send is refused, for instance
        // with bounce intensity 0. It then counts as known and isn't tried again by the difference
        // until its key changes.
        m_LightRecords.Append() = record;
        Light* light = FindLightByInstanceID(record.instanceID);
        if (light == nullptr)
            continue;
        light->EnsureTransformUpToDate();
        // The light's own reference; a record made before the manager existed has none yet.
        const SharedLightData& shared = light->GetSharedLightData();
        const float* falloff = shared.GetLightFalloffTableData();
        if (falloff == nullptr)
            falloff = GetLightFalloffTable()->GetValues();
        SendLightUpdate(record, shared, falloff, m_UpdateManager);
    }
}

SharedLightData::ZelkoInputLightFalloffTable* EnlightenRuntimeManager::GetLightFalloffTable()
{
    // Once the table exists, this acquire load is the whole cost of a call, and it makes the
    // filled values visible to the calling thread.
    if (SharedLightData::ZelkoInputLightFalloffTable* table = m_LightFalloffTable.load(std::memory_order_acquire))
        return table;
    float values[16];
    FillGILightFalloffTable(values);
    SharedLightData::ZelkoInputLightFalloffTable* made = SharedLightData::ZelkoInputLightFalloffTable::Create(values);
    SharedLightData::ZelkoInputLightFalloffTable* expected = nullptr;
    // Threads may build a table at the same time, but only one exchange from null succeeds. On
    // failure, expected receives the winner's pointer, so this thread drops its own table and
    // returns that one.
    if (m_LightFalloffTable.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return made;
    // Another thread made it first: theirs is the one.
    made->Release();
    return expected;
}
