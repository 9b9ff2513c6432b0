#include "Runtime/Camera/CustomRenderTextureManager.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace
{
CustomRenderTextureManager* s_CustomTextureManager = nullptr;

// Engine material: kept out of scenes and saves, never unloaded with unused assets.
constexpr uint32_t kCopyMaterialHideFlags = 61;
// Updates draw over whatever the target holds: no depth writes, every fragment passes.
constexpr uint8_t kDepthCompareAlways = 8;

// Zones a batch holds at most: the shader's zone arrays have 16 entries.
constexpr int kMaxZonesPerBatch = 16;

void AddZone(const Vector4f& center, const Vector4f& sizeAndRotation, uint32_t primitiveID, int32_t pass, bool needsSwap,
             int32_t defaultPass, CustomRenderTextureZoneArrays& arrays)
{
    arrays.centers.push_back(center);
    arrays.sizesAndRotations.push_back(sizeAndRotation);
    arrays.primitiveIDs.push_back(primitiveID);
    auto resolve = [defaultPass](int32_t p) { return p == -1 ? defaultPass : p; };
    if (!arrays.batches.empty())
    {
        CustomRenderTextureZoneBatch& last = arrays.batches.back();
        if (last.zoneCount < kMaxZonesPerBatch && !needsSwap && resolve(pass) == resolve(last.pass))
        {
            ++last.zoneCount;
            return;
        }
    }
    arrays.batches.push_back(CustomRenderTextureZoneBatch{pass, 1, needsSwap});
}

void UpdateCustomRenderTexturesStep()
{
    CustomRenderTextureManager* manager = CustomRenderTextureManager::Get();
    if (manager == nullptr || !IsGfxDevice() || !GetGfxDevice().IsValidState())
        return;
    manager->Update(false);
}
}

CustomRenderTextureManager* CustomRenderTextureManager::Get()
{
    return s_CustomTextureManager;
}

void CustomRenderTextureManager::Update(bool force)
{
    TimeManager* time = GetTimeManagerPtr();
    const int frame = time != nullptr ? time->GetFrameCount() : 0;
    if (frame == m_LastFrame && !force)
        return;
    m_LastFrame = frame;
    if (!m_ResourcesCreated && !m_Textures.empty())
        CreateBlitResources();
    m_PendingUpdates.clear();
    m_PendingInitializations.clear();
}

void CustomRenderTextureManager::AddTexture(CustomRenderTextureSource* texture)
{
    if (texture != nullptr && std::find(m_Textures.begin(), m_Textures.end(), texture) == m_Textures.end())
        m_Textures.push_back(texture);
}

void CustomRenderTextureManager::RemoveTexture(CustomRenderTextureSource* texture)
{
    for (dynamic_array<CustomRenderTextureSource*>* list : {&m_Textures, &m_PendingInitializations, &m_PendingUpdates})
    {
        // An empty list has no storage to move within: erase only what was found.
        CustomRenderTextureSource** kept = std::remove(list->begin(), list->end(), texture);
        if (kept != list->end())
            list->erase(kept, list->end());
    }
}

void CustomRenderTextureManager::QueueUpdate(CustomRenderTextureSource* texture, int count)
{
    if (texture == nullptr || texture->GetUpdateMode() == 1)
        return;
    for (int index = 0; index < count; ++index)
        m_PendingUpdates.push_back(texture);
}

void CustomRenderTextureManager::QueueInitialization(CustomRenderTextureSource* texture)
{
    if (texture == nullptr || texture->GetInitializationMode() == 1)
        return;
    if (std::find(m_PendingInitializations.begin(), m_PendingInitializations.end(), texture) == m_PendingInitializations.end())
        m_PendingInitializations.push_back(texture);
}

void CustomRenderTextureManager::RebuildZoneArrays(const CustomRenderTextureUpdateZone* zones, int count,
                                                   const CustomRenderTextureZoneSettings& settings, CustomRenderTextureZoneArrays& arrays)
{
    arrays.centers.clear();
    arrays.sizesAndRotations.clear();
    arrays.primitiveIDs.clear();
    arrays.batches.clear();
    const float width = float(settings.width), height = float(settings.height), depth = float(settings.depth);
    if (zones == nullptr || count <= 0)
    {
        const Vector4f center = settings.texelSpace ? Vector4f(width / 2.0f, height / 2.0f, depth / 2.0f, 0.0f)
                                                    : Vector4f(0.5f, 0.5f, 0.5f, 0.0f);
        const Vector4f size = settings.texelSpace ? Vector4f(width, height, depth, 0.0f) : Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
        AddZone(center, size, 0, -1, false, settings.defaultPass, arrays);
        return;
    }
    // Wrap tests run in normalized units; shifts are one texture extent in the zones' own units.
    const float unitX = settings.texelSpace && width > 0.0f ? width : 1.0f;
    const float unitY = settings.texelSpace && height > 0.0f ? height : 1.0f;
    for (int index = 0; index < count; ++index)
    {
        const CustomRenderTextureUpdateZone& zone = zones[index];
        const Vector4f center(zone.center.x, zone.center.y, zone.center.z, 0.0f);
        const Vector4f size(zone.size.x, zone.size.y, zone.size.z, zone.rotation);
        const uint32_t id = uint32_t(index);
        AddZone(center, size, id, zone.pass, zone.needsSwap, settings.defaultPass, arrays);
        if (!settings.wrapZones)
            continue;
        const float x = zone.center.x / unitX, y = zone.center.y / unitY;
        const float halfX = zone.size.x / unitX / 2.0f, halfY = zone.size.y / unitY / 2.0f;
        const float r = std::sqrt(halfX * halfX + halfY * halfY);
        const bool right = x + r > 1.0f, left = x - r < 0.0f, top = y + r > 1.0f, bottom = y - r < 0.0f;
        const struct
        {
            bool wraps;
            float dx, dy;
        } copies[] = {
            {right, -unitX, 0.0f},          {left, unitX, 0.0f},           {top, 0.0f, -unitY},          {bottom, 0.0f, unitY},
            {right && top, -unitX, -unitY}, {right && bottom, -unitX, unitY}, {left && top, unitX, -unitY}, {left && bottom, unitX, unitY},
        };
        for (const auto& copy : copies)
            if (copy.wraps)
                AddZone(Vector4f(center.x + copy.dx, center.y + copy.dy, center.z, 0.0f), size, id, zone.pass, zone.needsSwap,
                        settings.defaultPass, arrays);
    }
}

void CustomRenderTextureManager::OrderByDependencies(const int32_t* instanceIDs, int count, CustomRenderTextureDependencies dependencies,
                                                     void* user, dynamic_array<int>& order)
{
    order.clear();
    if (count <= 0)
        return;
    // Each entry's transitive dependencies, walked once per entry; a visited list bounds cycles.
    std::vector<std::vector<int32_t>> reach(static_cast<size_t>(count));
    std::vector<int32_t> open;
    for (int index = 0; index < count; ++index)
    {
        std::vector<int32_t>& seen = reach[size_t(index)];
        open.push_back(instanceIDs[index]);
        while (!open.empty())
        {
            const int32_t id = open.back();
            open.pop_back();
            int direct = 0;
            const int32_t* list = dependencies != nullptr ? dependencies(id, direct, user) : nullptr;
            for (int d = 0; list != nullptr && d < direct; ++d)
                if (std::find(seen.begin(), seen.end(), list[d]) == seen.end())
                {
                    seen.push_back(list[d]);
                    open.push_back(list[d]);
                }
        }
    }
    auto reaches = [&](int from, int32_t id) {
        const std::vector<int32_t>& seen = reach[size_t(from)];
        return std::find(seen.begin(), seen.end(), id) != seen.end();
    };
    // j must come before i when i depends on j and j does not depend on i: a strict order, so
    // taking the first ready entry in list order always finds one and keeps the order stable.
    auto mustPrecede = [&](int j, int i) { return reaches(i, instanceIDs[j]) && !reaches(j, instanceIDs[i]); };
    std::vector<bool> placed(static_cast<size_t>(count), false);
    for (int round = 0; round < count; ++round)
        for (int i = 0; i < count; ++i)
        {
            if (placed[size_t(i)])
                continue;
            bool ready = true;
            for (int j = 0; j < count && ready; ++j)
                ready = placed[size_t(j)] || j == i || !mustPrecede(j, i);
            if (ready)
            {
                placed[size_t(i)] = true;
                order.push_back(i);
                break;
            }
        }
}

bool CustomRenderTextureManager::GetZoneSliceRange(const CustomRenderTextureZoneArrays& arrays, const CustomRenderTextureZoneSettings& settings,
                                                   int& first, int& end)
{
    const int depth = settings.depth;
    int lowest = INT_MAX, highest = 0;
    for (size_t index = 0; index < arrays.centers.size(); ++index)
    {
        const float z = arrays.centers[index].z, size = arrays.sizesAndRotations[index].z;
        const float start = settings.texelSpace ? std::floor(z - size / 2.0f) : std::floor((z - size / 2.0f) * float(depth));
        const float extent = settings.texelSpace ? std::floor(size) : std::floor(size * float(depth));
        if (!std::isfinite(start) || !std::isfinite(extent))
            continue;
        // Cut to the slices before converting, so that no float outside int range is converted.
        const int zoneFirst = int(std::clamp(start, 0.0f, float(std::max(depth, 0))));
        const int zoneEnd = int(std::clamp(start + extent, 0.0f, float(std::max(depth, 0))));
        lowest = std::min(lowest, zoneFirst);
        highest = std::max(highest, zoneEnd);
    }
    first = lowest == INT_MAX ? 0 : lowest;
    end = highest;
    return first < end;
}

void CustomRenderTextureManager::OnDeviceResourcesRebuilt()
{
    // Only a manager that made its resources makes them again: a run without textures makes none.
    CustomRenderTextureManager* manager = s_CustomTextureManager;
    if (manager == nullptr)
        return;
    if (manager->m_ResourcesCreated)
        manager->CreateBlitResources();
    // The textures' surfaces went with the device: each is drawn again from its start.
    for (CustomRenderTextureSource* texture : manager->m_Textures)
    {
        manager->QueueInitialization(texture);
        manager->QueueUpdate(texture, 1);
    }
}

Material* CustomRenderTextureManager::GetBlitMaterial() const
{
    return dynamic_pptr_cast<Material>(Object::IDToPointer(m_BlitMaterial));
}

void CustomRenderTextureManager::CreateBlitResources()
{
    if (GetBlitMaterial() == nullptr)
    {
        m_BlitMaterial = 0;
        if (Shader* shader = ScriptMapper::LookupShader("Hidden/BlitCopy"))
            if (Material* material = Material::CreateFromShader(shader, kCopyMaterialHideFlags))
                m_BlitMaterial = material->GetInstanceID();
    }
    m_DepthState = nullptr;
    if (IsGfxDevice())
    {
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = kDepthCompareAlways;
        m_DepthState = GetGfxDevice().CreateDepthState(depth);
    }
    m_ResourcesCreated = true;
}

void InitializeCustomRenderTextureManager()
{
    if (s_CustomTextureManager == nullptr)
    {
        s_CustomTextureManager = ZELKO_NEW(CustomRenderTextureManager, kMemRenderer)();
        GetGfxDeviceCallbackList(kGfxDeviceResourceRecreateCallbacks).Register(&CustomRenderTextureManager::OnDeviceResourcesRebuilt);
        InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateCustomRenderTextures, &UpdateCustomRenderTexturesStep);
    }
    InitializeAsyncUploadManager();
}

void CleanupCustomRenderTextureManager()
{
    CleanupAsyncUploadManager();
    if (s_CustomTextureManager != nullptr)
    {
        InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateCustomRenderTextures, nullptr);
        GetGfxDeviceCallbackList(kGfxDeviceResourceRecreateCallbacks).Unregister(&CustomRenderTextureManager::OnDeviceResourcesRebuilt);
        ZELKO_DELETE(s_CustomTextureManager, kMemRenderer);
    }
}
