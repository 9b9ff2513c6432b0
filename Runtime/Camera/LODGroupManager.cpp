/*
 * Turns LOD group settings and camera parameters into a level mask and a fade per group and
 * camera. Adding or rescaling a group writes its record of switch distances; a camera's request
 * then compares its own scaled distance with these records. UpdateChangedTransforms has to run
 * before GetCameraLODData, or the choice rests on old positions. A mask has one bit per level, bit
 * 0 for level 0, and two neighbouring bits while two levels cross-fade. The previous mask and fade
 * of a camera are the starting point of its timed fades, so they are kept between calls.
 */
#include "Runtime/Camera/LODGroupManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Graphics/Mesh/LODGroup.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/HandleAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
LODGroupManager* s_LODGroupManager = nullptr;
HandleAllocator* s_LODManagerIDs = nullptr;

void ReceiveQualityLODSettings(float lodBias, int maximumLODLevel)
{
    if (s_LODGroupManager == nullptr)
        return;
    s_LODGroupManager->SetLODBias(lodBias);
    s_LODGroupManager->SetMaximumLODLevel(maximumLODLevel);
}

void CreateLODGroupManager(void*)
{
    // The allocator comes first because the manager's constructor draws its ID from it; teardown
    // goes the other way round because the destructor gives the ID back.
    s_LODManagerIDs = ZELKO_NEW(HandleAllocator, kMemRenderer)(kMemRenderer);
    s_LODGroupManager = ZELKO_NEW(LODGroupManager, kMemRenderer)(kMemRenderer);
    SetQualityLODSettingsReceiver(&ReceiveQualityLODSettings);
    // Settings applied before the manager existed reach it now.
    if (const QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && !quality->GetLevels().empty())
        ReceiveQualityLODSettings(quality->GetCurrent().lodBias, quality->GetEffectiveMaximumLODLevel());
}

void DestroyLODGroupManager(void*)
{
    // Cleared before the manager goes, so that a quality change no longer leads to it.
    SetQualityLODSettingsReceiver(nullptr);
    ZELKO_DELETE(s_LODGroupManager, kMemRenderer);
    ZELKO_DELETE(s_LODManagerIDs, kMemRenderer);
}

// After the transform dispatch (order 0), whose systems the manager registers.
InitCleanupRegistry::Node s_LODGroupManagerNode;
RegisterInitCleanup s_LODGroupManagerRegistration(s_LODGroupManagerNode, &CreateLODGroupManager, &DestroyLODGroupManager, 1);

// Copies the bits instead of converting the number. The marker codes have the sign bit set, so as
// floats they are minus zero or a tiny negative value and fail a test for a width above 0.
float CodeAsFloat(uint32_t code)
{
    float value;
    std::memcpy(&value, &code, sizeof(value));
    return value;
}

uint32_t FloatAsCode(float value)
{
    uint32_t code;
    std::memcpy(&code, &value, sizeof(code));
    return code;
}

// kFadeWholeLevel is left out because that fade follows the distance, not the time.
bool IsAnimatedCode(uint32_t code)
{
    return code == LODGroupManager::kFadeAnimated || code == LODGroupManager::kFadeAnimatedBothWays;
}

// One step of an animated cross-fade towards level bit b; false when it does not apply.
bool AdvanceAnimatedCrossFade(uint32_t code, uint32_t b, uint8_t& mask, float& fade, float step)
{
    // Without elapsed time the caller snaps to the level instead of starting a fade.
    if (step <= 0.0f)
        return false;
    const uint32_t m = mask;
    // Bit 1 is set in kFadeAnimatedBothWays but not in kFadeAnimated, so only the former fades
    // when the group comes from the finer level.
    if ((code & 2u) != 0)
    {
        if (m == b >> 1)
        {
            // Both levels stay active during the fade, and the fade value is the share of the
            // finer one, so it counts down from 1. A frame of 0.125 s makes a step of 0.25: 1,
            // 0.75, 0.5, 0.25, then the coarser level alone.
            mask = uint8_t(b | (b >> 1));
            fade = 1.0f;
            return true;
        }
        if (m == (b | (b >> 1)))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = uint8_t(b);
                fade = 0.0f;
            }
            return true;
        }
    }
    // Level 7 is the last one a byte can hold, so there is no coarser one to return from.
    if (b == 0x80u)
        return false;
    // The way back counts up from 0. The coarser bit may also be the culled bit that
    // SelectLODForGroup leaves behind, which is how a culled group fades in again.
    if (m == b << 1)
    {
        mask = uint8_t(b | (b << 1));
        fade = 0.0f;
        return true;
    }
    // A fade that turns round halfway has these same two bits, so it goes on from its current
    // value without a jump.
    if (m == (b | (b << 1)))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = uint8_t(b);
            fade = 0.0f;
        }
        return true;
    }
    // A jump over a level, such as from level 0 to level 2, is not faded.
    return false;
}
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return s_LODGroupManager;
}

LODGroupManager& GetLODGroupManager()
{
    return *s_LODGroupManager;
}

void CollectLODGroupManagers(dynamic_array<LODGroupManager*>& out, bool)
{
    // One entry per manager ID handed out; only the global one exists, and no terrain adds more.
    out.clear();
    out.push_back(s_LODGroupManager);
}

LODGroupManager::LODGroupManager(MemLabelId label)
    : m_ManagerID(s_LODManagerIDs != nullptr ? s_LODManagerIDs->AllocateIndex() - 1 : 0)
    , m_Groups(label)
    , m_FreeRecords(label)
    , m_LODBias(1.0f)
    , m_MaximumLODLevel(0)
    , m_CameraStates(label)
    , m_PositionRotationSystem(-1)
    , m_ScaleSystem(-1)
    , m_Clock(&GetTimeSinceStartup)
{
    // Record 0 is a placeholder, so index 0 can mean "no group".
    m_Groups.push_back(LODGroupData());
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        // Two systems, because a move or turn only shifts the reference point while a new scale
        // changes every switch distance.
        m_PositionRotationSystem = dispatch->RegisterSystem("kSystemLODGroupPositionRotation", 3u);
        m_ScaleSystem = dispatch->RegisterSystem("kSystemLODGroupScale", 4u);
    }
}

LODGroupManager::~LODGroupManager()
{
    for (LODGroupCameraState* state : m_CameraStates)
        ZELKO_DELETE(state, kMemRenderer);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        if (m_PositionRotationSystem >= 0)
            dispatch->UnregisterSystem(m_PositionRotationSystem);
        if (m_ScaleSystem >= 0)
            dispatch->UnregisterSystem(m_ScaleSystem);
    }
    if (s_LODManagerIDs != nullptr)
        s_LODManagerIDs->Free(m_ManagerID + 1);
}

void LODGroupManager::SetClock(Clock clock)
{
    // Null brings back the start-up clock, so m_Clock can be called without a check.
    m_Clock = clock != nullptr ? clock : &GetTimeSinceStartup;
}

uint32_t LODGroupManager::AddLODGroup(LODGroup& group, Transform& transform)
{
    uint32_t index;
    if (!m_FreeRecords.empty())
    {
        // RemoveLODGroup emptied this record, so no forced mask or level of the former group
        // carries over.
        index = m_FreeRecords.back();
        m_FreeRecords.pop_back();
    }
    else
    {
        // The index lives in the scene nodes' group bits.
        ZELKO_FAIL_IF(m_Groups.size() > 0xFFFFu, 0u, "LOD groups: no record left for another group");
        index = uint32_t(m_Groups.size());
        m_Groups.push_back(LODGroupData());
    }
    m_Groups[index].transform = &transform;
    group.SetLODGroupIndex(index);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        const TransformAccess access = transform.GetTransformAccess();
        dispatch->SetSystemInterested(*access.hierarchy, access.index, m_PositionRotationSystem, true);
        dispatch->SetSystemInterested(*access.hierarchy, access.index, m_ScaleSystem, true);
    }
    // The largest axis counts, whatever its sign: a group size of 2 under a scale of (1, -3, 2)
    // gives a world size of 6.
    const Vector3f scale = transform.GetApproximateWorldScale();
    UpdateGroup(index, group, transform.TransformPoint(group.localReferencePoint),
                group.size * std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z))));
    return index;
}

void LODGroupManager::RemoveLODGroup(LODGroup& group)
{
    const uint32_t index = group.GetLODGroupIndex();
    // The pointer comparison turns a second removal, or an index that now belongs to another
    // group, into a no-op.
    if (index == 0 || index >= m_Groups.size() || m_Groups[index].group != &group)
        return;
    if (Transform* transform = m_Groups[index].transform)
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        {
            const TransformAccess access = transform->GetTransformAccess();
            dispatch->SetSystemInterested(*access.hierarchy, access.index, m_PositionRotationSystem, false);
            dispatch->SetSystemInterested(*access.hierarchy, access.index, m_ScaleSystem, false);
        }
    // Emptied in place and not erased, since the indices of the other groups are positions in this
    // array. With a level count of 0 the record gets mask 0 from then on.
    m_Groups[index] = LODGroupData();
    m_FreeRecords.push_back(index);
    group.SetLODGroupIndex(0);
}

// Leaves the transform and the forced mask alone, so a forced mask outlives a change of scale.
void LODGroupManager::UpdateGroup(uint32_t index, LODGroup& group, const Vector3f& worldPoint, float worldSize)
{
    LODGroupData& data = m_Groups[index];
    // Eight levels are what the masks hold; more are read as eight.
    const uint32_t n = uint32_t(std::min<size_t>(group.levels.size(), LODGroup::kMaxLevels));
    data.worldReferencePoint = worldPoint;
    data.worldSize = worldSize;
    data.group = &group;
    data.cullDistance = 0.0f;
    data.levelCount = n;
    // In SpeedTree mode each level but the last fades over its whole range. With 4 levels this is
    // 3: levels 0 to 2 get kFadeWholeLevel and level 3 the ordinary fade.
    const uint32_t plainCount = group.fadeMode == LODGroup::kFadeSpeedTree && n > 0 ? n - 1 : 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const LODGroup::Level& level = group.levels[i];
        // A world size of 6 and a relative height of 0.5 give 12. Field of view and bias are
        // applied to the camera's distance instead, so one record serves all cameras.
        data.levelDistances[i] = worldSize / level.screenRelativeHeight;
        data.cullDistance = std::max(data.cullDistance, data.levelDistances[i]);
        data.fadeCodes[i] = 0;
        // The negated test also catches NaN; such a group keeps its distances but gets no fades.
        if (!(std::fabs(worldSize) > 0.000001f))
            continue;
        if (i >= plainCount && group.fadeMode != LODGroup::kFadeNone)
        {
            // The first case is level 0, or in SpeedTree mode the last level; neither starts a
            // timed fade from a finer level.
            if (group.animateCrossFading)
                data.fadeCodes[i] = i <= plainCount ? kFadeAnimated : kFadeAnimatedBothWays;
            else if (i < 7 && level.fadeTransitionWidth > 0.00001f)
            {
                const float h = level.screenRelativeHeight;
                const float previous = i == 0 ? 1.0f : group.levels[i - 1].screenRelativeHeight;
                // The zone begins at the height lying the given fraction of the way up to the
                // previous level's. With size 1, heights 0.25 and 0.75 and a fraction of 0.5 it
                // begins at height 0.5, distance 2, and ends at distance 4, so the width is 2.
                const float width = data.levelDistances[i] - worldSize / (h + level.fadeTransitionWidth * (previous - h));
                // A level taller than the one before it would give a negative width; 0 makes it a
                // hard switch.
                data.fadeCodes[i] = FloatAsCode(std::max(0.0f, width));
            }
            // No width is stored for the eighth level, because its partner would need a ninth bit.
            if (i == 7)
            {
                if (group.LevelHasRenderers(7))
                    WarningString(Format("Cross-fading from LOD%d to Culled is disabled.", 7).c_str());
                break;
            }
        }
        else if (i < plainCount && group.fadeMode == LODGroup::kFadeSpeedTree)
            data.fadeCodes[i] = kFadeWholeLevel;
    }
    for (uint32_t i = n; i < LODGroup::kMaxLevels; ++i)
        data.levelDistances[i] = 0.0f, data.fadeCodes[i] = 0;
}

void LODGroupManager::UpdateChangedTransforms()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr || m_PositionRotationSystem < 0)
        return;
    // The records are few; each changed transform finds its record by a scan.
    auto recordOf = [this](const Transform* transform) -> uint32_t {
        // Starts at 1, which leaves 0 free to mean "not found".
        for (uint32_t i = 1; i < m_Groups.size(); ++i)
            if (m_Groups[i].transform == transform && m_Groups[i].group != nullptr)
                return i;
        return 0;
    };
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(m_PositionRotationSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = access.hierarchy->transforms[access.index];
        if (const uint32_t index = recordOf(transform))
            m_Groups[index].worldReferencePoint = transform->TransformPoint(m_Groups[index].group->localReferencePoint);
    }
    dispatch->GetChangedTransforms(m_ScaleSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = access.hierarchy->transforms[access.index];
        // Scale enters every distance and fade width, so the whole record is computed again.
        if (const uint32_t index = recordOf(transform))
        {
            LODGroup& group = *m_Groups[index].group;
            const Vector3f scale = transform->GetApproximateWorldScale();
            UpdateGroup(index, group, transform->TransformPoint(group.localReferencePoint),
                        group.size * std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z))));
        }
    }
}

LODDataResult LODGroupManager::GetCameraLODData(int32_t cameraInstanceID, const LODParameters& parameters, float deltaTime)
{
    LODGroupCameraState* state = nullptr;
    for (LODGroupCameraState* candidate : m_CameraStates)
        if (candidate->cameraInstanceID == cameraInstanceID)
            state = candidate;
    if (state == nullptr)
    {
        state = ZELKO_NEW(LODGroupCameraState, kMemRenderer)(kMemRenderer);
        state->cameraInstanceID = cameraInstanceID;
        m_CameraStates.push_back(state);
    }
    // Groups added since the state was made get entries of their own, all zero.
    if (state->masks.size() < m_Groups.size())
    {
        state->masks.resize_initialized(m_Groups.size(), uint8_t(0));
        state->fades.resize_initialized(m_Groups.size(), 0.0f);
    }
    const double now = m_Clock();
    // Keeps a second request in the same frame from advancing the timed fades twice.
    if (now - state->lastUpdateTime > 0.001)
    {
        state->lastUpdateTime = now;
        ComputeCameraState(*state, parameters, deltaTime);
    }
    // Points into the state's own arrays, so a result is good only until the camera's state grows
    // or is dropped.
    return LODDataResult{state->masks.data(), state->fades.data(), int32_t(state->masks.size())};
}

void LODGroupManager::ComputeCameraState(LODGroupCameraState& state, const LODParameters& parameters, float deltaTime)
{
    // Half the angle in radians. At 60 degrees k is about 0.577, so with a bias of 1 a group 10
    // units away compares as 11.5, the height of the view there. A bias of 2 halves that and holds
    // finer levels longer.
    const float k = parameters.orthographic ? parameters.orthoSize : std::tan(parameters.fieldOfView * float(M_PI) / 360.0f);
    const float scale = 2.0f * k / m_LODBias;
    // The shift stops at 7 to stay within a byte; a higher maximum culls every group in
    // SelectLODForGroup anyway.
    const uint32_t maxBit = 1u << std::min<uint32_t>(m_MaximumLODLevel, 7);
    const float step = deltaTime / kFadeTime;
    state.fades[0] = 0.0f;
    for (size_t g = 1; g < m_Groups.size(); ++g)
    {
        const LODGroupData& group = m_Groups[g];
        // In an orthographic view the size on screen does not depend on the distance, so all
        // groups compare with the same value.
        const float distance = parameters.orthographic ? scale : scale * Magnitude(group.worldReferencePoint - parameters.cameraPosition);
        SelectLODForGroup(group, maxBit, state.masks[g], state.fades[g], distance, step);
    }
}

// On entry mask and fade still hold the camera's previous result, which the timed fades continue
// from.
void LODGroupManager::SelectLODForGroup(const LODGroupData& group, uint32_t maxBit, uint8_t& mask, float& fade, float d, float step) const
{
    // A forced mask overrides distance and maximum level and ends a running fade.
    if (group.forcedMask != 0)
    {
        mask = group.forcedMask;
        fade = 0.0f;
        return;
    }
    const uint32_t n = group.levelCount;
    if (m_MaximumLODLevel >= n || d >= group.cullDistance)
    {
        // The last level may fade out to culled: bit n stands for "culled".
        if (n >= 1 && n <= 7 && IsAnimatedCode(group.fadeCodes[n - 1]))
        {
            const uint32_t bit = 1u << n;
            if (step > 0.0f && mask == bit >> 1)
            {
                mask = uint8_t(bit | (bit >> 1));
                fade = 1.0f;
                return;
            }
            if (step > 0.0f && mask == (bit | (bit >> 1)))
            {
                fade -= step;
                if (fade > 0.0f)
                    return;
            }
            // No level of the group has this bit, so nothing is drawn, but it remembers the culled
            // state for a later fade-in.
            mask = uint8_t(bit);
            fade = 0.0f;
            return;
        }
        mask = 0;
        fade = 0.0f;
        return;
    }
    uint32_t b = maxBit;
    for (uint32_t a = m_MaximumLODLevel; a < n; ++a, b <<= 1)
    {
        // Takes the first allowed level that reaches beyond d; b stays the bit of level a
        // throughout.
        if (!(d < group.levelDistances[a]))
            continue;
        const uint32_t code = group.fadeCodes[a];
        const float c = CodeAsFloat(code);
        if (code != kFadeWholeLevel && !IsAnimatedCode(code) && c > 0.0f)
        {
            // Within the zone the fade falls from 1 to 0 towards the level's end: with distance 4,
            // width 2 and d = 3 it is 0.5. The shifted bit fits because only levels 0 to 6 have
            // widths.
            if (c > group.levelDistances[a] - d)
            {
                mask = uint8_t(b | (b << 1));
                fade = (group.levelDistances[a] - d) / c;
            }
            else
            {
                mask = uint8_t(b);
                fade = 0.0f;
            }
        }
        else if (code == kFadeWholeLevel)
        {
            // One level fades alone from 0 to 1 over its range. Level 0 starts at the world size,
            // which is the distance for a relative height of 1; nearer than that the fade is
            // negative and ComputeLODCrossFade gives 0.
            const float start = a == 0 ? group.worldSize : group.levelDistances[a - 1];
            mask = uint8_t(b);
            fade = (d - start) / (group.levelDistances[a] - start);
        }
        else if (!(IsAnimatedCode(code) && AdvanceAnimatedCrossFade(code, b, mask, fade, step)))
        {
            mask = uint8_t(b);
            fade = 0.0f;
        }
        return;
    }
    // Reached, for instance, when the cull distance comes from a level finer than the maximum
    // allows.
    mask = 0;
    fade = 0.0f;
}

void LODGroupManager::DiscardStaleCameraData()
{
    const double now = m_Clock();
    for (size_t i = 0; i < m_CameraStates.size();)
    {
        if (now - m_CameraStates[i]->lastUpdateTime > double(kFadeTime))
        {
            ZELKO_DELETE(m_CameraStates[i], kMemRenderer);
            // The last state moves into slot i, so i is not advanced and that state is checked
            // too.
            m_CameraStates.erase_swap_back(m_CameraStates.begin() + long(i));
        }
        else
            ++i;
    }
}

void LODGroupManager::RemoveCameraLODData(int32_t cameraInstanceID)
{
    for (size_t i = 0; i < m_CameraStates.size(); ++i)
        if (m_CameraStates[i]->cameraInstanceID == cameraInstanceID)
        {
            ZELKO_DELETE(m_CameraStates[i], kMemRenderer);
            m_CameraStates.erase_swap_back(m_CameraStates.begin() + long(i));
            return;
        }
}

float ComputeLODCrossFade(uint8_t rendererMask, uint8_t activeMask, float fade)
{
    const int activeLevels = __builtin_popcount(activeMask);
    if (activeLevels == 1)
        return fade >= 0.0f ? -fade : 0.0f;
    // A renderer that belongs to both active levels stays fully drawn. An empty active mask also
    // ends here.
    if ((activeMask & ~rendererMask) == 0 || activeLevels > 2)
        return 0.0f;
    // Keeps the two shares on opposite sides of a half: a fade of exactly 0.5 becomes 0.499, and
    // the coarser level gets 0.501.
    const float clamped = fade > 0.5f ? std::clamp(fade, 0.501f, 0.999f) : std::clamp(fade, 0.001f, 0.499f);
    // The shift moves the renderer's bit to its finer neighbour. With active mask 0b011 a renderer
    // in 0b010 hits bit 0, so it is the coarser one; a renderer in 0b001 shifts to 0.
    return (activeMask & (rendererMask >> 1)) != 0 ? 1.0f - clamped : clamped;
}
