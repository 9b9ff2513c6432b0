/*
 * Keeps the registered reflection probes, the per-frame data that cameras cull them by, and the
 * queues that re-render them. RebuildProbeData turns the probe list into parallel arrays of bounds
 * and records under a mutex; CullProbes tests those arrays in jobs, and BuildVisibleProbes copies
 * the outcome into a camera's results. RenderProbe queues work, UpdateProbes runs it once per
 * call, and ExecuteRequest takes a probe through capture, two filter steps and Publish, using a
 * context from a reusable pool. Rendering may call back into scripts, so scheduling is closed
 * while the queues are walked.
 */
#include "Runtime/Camera/ReflectionProbes.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CubemapFilters.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbeRenderContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Null before InitializeClass, which the static entry points here test for.
ReflectionProbes* s_ReflectionProbes = nullptr;

constexpr uint32_t kProbeHideFlags = 61;
constexpr int32_t kProbesCameraType = 16;
constexpr int kMinProbesPerCullingJob = 16;

// A managed static method of the probe class with one object and, when kind is not negative, an
// event kind; nothing while the managed runtime is down or the method was not found.
void InvokeProbeCallback(ScriptingMethodPtr CoreScriptingClasses::*method, Object* object, int32_t kind, int32_t context)
{
    if (GetMonoManager() == nullptr)
        return;
    const ScriptingMethodPtr callback = GetCoreScriptingClasses().*method;
    if (callback == nullptr)
        return;
    ScriptingInvocation invocation(callback);
    // A null object still makes the call, with a null argument: that is how a default reflection
    // that resolves to no texture is reported.
    invocation.AddObject(object != nullptr ? GetOrCreateScriptingWrapper(object) : SCRIPTING_NULL);
    if (kind >= 0)
        invocation.AddInt(kind);
    ScriptingExceptionPtr exception = SCRIPTING_NULL;
    invocation.Invoke(&exception);
    // A managed exception is logged and goes no further, so the caller finishes its own work, such
    // as the rest of RemoveProbe.
    if (exception != SCRIPTING_NULL)
        LogScriptingException(exception, context, nullptr);
}

template<class T>
T* ResolveProbeObject(int32_t instanceID)
{
    // Id 0 and an object of another type both give null, so callers have to handle null even for
    // an id they stored themselves.
    return instanceID != 0 ? dynamic_pptr_cast<T>(Object::IDToPointer(instanceID)) : nullptr;
}

bool IsCubeProbeSlot(const ReflectionProbe& probe, const ReflectionProbesData& data)
{
    // The type test is needed besides the range test: RebuildProbeData gives probes that are not
    // cubes index 0, which would otherwise pass as the first cube probe's slot.
    return probe.GetProbeType() == ReflectionProbe::kTypeCube && probe.GetDataIndex() >= 0 && size_t(probe.GetDataIndex()) < data.data.size();
}

void FillTextureOfSlot(ProbeData& record, const ReflectionProbe& probe)
{
    const int32_t instanceID = probe.GetTextureInstanceID();
    bool fallback = false;
    Texture* texture = ReflectionProbes::GetTextureOrBlackCube(instanceID, fallback);
    record.textureID = texture != nullptr ? texture->GetTextureID() : 0;
    record.decode = ReflectionProbes::GetProbeTextureDecode(fallback ? nullptr : texture, probe.GetIntensity());
    record.textureInstanceID = fallback ? 0 : instanceID;
}

// The frustum test of one job's candidates: planes moved into each probe's frame.
struct ProbeCullingJobData
{
    Plane planes[SceneCullingParameters::kMaxCullingPlanes];
    int planeCount = 0;
    ReflectionProbesData* data = nullptr;
    const int32_t* candidates = nullptr;
    int32_t* visible = nullptr;
    int32_t* visibleCount = nullptr;
    // Sixteen entries here and in rangeVisible; CullProbes caps its job count at the same number.
    JobRange ranges[16];
    int32_t rangeVisible[16] = {};
    int rangeCount = 0;
};

// Tests the box as turned about the probe's position t: each plane normal is rotated into the
// probe's frame, and d is chosen so that the result equals the plane's distance to t plus the
// rotated offset from t. A box is rejected when it lies wholly behind one plane, so one that is
// outside near a frustum corner can still pass.
bool IsProbeBoxVisible(const ProbeCullingJobData& job, const AABB& box, const ProbeData& record)
{
    const Matrix4x4f& m = record.probeMatrix;
    const Vector3f axisX(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
    const Vector3f axisY(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
    const Vector3f axisZ(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
    const Vector3f t(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    for (int p = 0; p < job.planeCount; ++p)
    {
        const Plane& plane = job.planes[p];
        const Vector3f n(Dot(plane.normal, axisX), Dot(plane.normal, axisY), Dot(plane.normal, axisZ));
        const float length = Magnitude(n);
        // A plane with a zero or NaN normal rejects nothing, and the division below is avoided.
        if (!(length > 0.0f))
            continue;
        const float d = (plane.distance + Dot(plane.normal, t) - Dot(t, n)) / length;
        const Vector3f unit = n / length;
        const float centre = Dot(unit, box.m_Center) + d;
        const float radius = std::fabs(unit.x) * box.m_Extent.x + std::fabs(unit.y) * box.m_Extent.y + std::fabs(unit.z) * box.m_Extent.z;
        // The radius is the box's reach along the normal. With normal (1, 0, 0), distance -12 and
        // an unrotated probe at x = 10, the centre gives -2: extent 3 reaches +1 and is visible,
        // extent 1 reaches -1 and is culled. Touching the plane counts as visible.
        if (centre + radius < 0.0f)
            return false;
    }
    return true;
}

void ProbeCullingJob(void* userData, unsigned index)
{
    ProbeCullingJobData& job = *static_cast<ProbeCullingJobData*>(userData);
    const JobRange& range = job.ranges[index];
    // Held for the whole range, so that RebuildProbeData cannot resize the arrays between the
    // index check and the reads.
    job.data->mutex.Lock();
    int32_t written = 0;
    for (int64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        const int32_t candidate = job.candidates[i];
        // The candidates were gathered earlier, and the arrays may have become shorter since.
        if (candidate < 0 || size_t(candidate) >= job.data->data.size())
            continue;
        // Each job writes from its own range's start and at most one entry per candidate, so jobs
        // never write to the same place.
        if (IsProbeBoxVisible(job, job.data->bounds[size_t(candidate)], job.data->data[size_t(candidate)]))
            job.visible[range.startIndex + written++] = candidate;
    }
    job.data->mutex.Unlock();
    job.rangeVisible[index] = written;
}

void ProbeCullingCombineJob(void* userData)
{
    ProbeCullingJobData* job = static_cast<ProbeCullingJobData*>(userData);
    int32_t packed = 0;
    // Closes the gaps between the ranges and keeps their order: ranges starting at 0 and 16 with 3
    // and 2 hits move entries 16 and 17 to 3 and 4, for a count of 5. The write position never
    // passes the read position, so copying forward within one array loses nothing.
    for (int r = 0; r < job->rangeCount; ++r)
    {
        const int64_t start = job->ranges[r].startIndex;
        for (int32_t i = 0; i < job->rangeVisible[r]; ++i)
            job->visible[packed++] = job->visible[start + i];
    }
    *job->visibleCount = packed;
    // The combine step is the last user of the job data, which CullProbes allocated with the same
    // label.
    ZELKO_DELETE(job, kMemTempJobAlloc);
}

// Erases the requests the predicate takes; an empty range is left alone (an empty array has no
// storage to move within).
template<class Predicate>
void EraseRequestsIf(dynamic_array<ReflectionProbes::RefreshRequest>& requests, Predicate predicate)
{
    auto kept = std::remove_if(requests.begin(), requests.end(), predicate);
    if (kept != requests.end())
        requests.erase(kept, requests.end());
}

void FreeProbesOnSceneChange(RuntimeSceneManager*, ZelkoScene*, ZelkoScene*)
{
    // Contexts held by a running refresh survive the scene change; idle ones go together with
    // their textures.
    if (s_ReflectionProbes != nullptr)
        s_ReflectionProbes->FreeAvailableContexts(true);
}

void DestroyContext(ReflectionProbeRenderContext* context, bool destroyTextures)
{
    if (destroyTextures && context->ownsTextures)
    {
        if (context->captureTexture != nullptr)
            DestroyObjectImmediately(context->captureTexture);
        if (context->filterTexture != nullptr)
            DestroyObjectImmediately(context->filterTexture);
    }
    ZELKO_DELETE(context, kMemRenderer);
}
}

ReflectionProbes::ReflectionProbes()
    : m_Probes(kMemRenderer), m_RenderContexts(kMemRenderer), m_FullRefreshes(kMemRenderer), m_ProbeData(kMemRenderer)
{
    // Makes the defaults usable before the first rebuild, when there are no probe records yet.
    SetDefaultSlots();
}

ReflectionProbes::~ReflectionProbes()
{
    // Probes can outlive the manager, and a kept index would point into arrays that are gone.
    for (ReflectionProbe* probe : m_Probes)
        probe->m_DataIndex = -1;
}

void ReflectionProbes::InitializeClass()
{
    if (s_ReflectionProbes != nullptr)
        return;
    s_ReflectionProbes = ZELKO_NEW(ReflectionProbes, kMemRenderer)();
    CallbackArray<RuntimeSceneManager*, ZelkoScene*, ZelkoScene*>& callbacks = GetGlobalCallbacks().activeSceneChanged;
    // When the array is full the manager still runs, but idle contexts are then not freed on a
    // scene change.
    if (callbacks.GetCount() >= CallbackArrayBase::kMaxCallback)
        ErrorString("Callback registration failed. Increase kMaxCallback.");
    else
        callbacks.Register(&FreeProbesOnSceneChange);
}

void ReflectionProbes::CleanupClass()
{
    if (s_ReflectionProbes == nullptr)
        return;
    GetGlobalCallbacks().activeSceneChanged.Unregister(&FreeProbesOnSceneChange);
    s_ReflectionProbes->FreeAvailableContexts(false);
    // Contexts a refresh still holds go with the manager.
    for (ReflectionProbeRenderContext* context : s_ReflectionProbes->m_RenderContexts)
        DestroyContext(context, false);
    s_ReflectionProbes->m_RenderContexts.clear();
    ZELKO_DELETE(s_ReflectionProbes, kMemRenderer);
}

ReflectionProbes* ReflectionProbes::Get()
{
    return s_ReflectionProbes;
}

// ---- registration ------------------------------------------------------------------------------

bool ReflectionProbes::IsRegistered(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    if (IsRegistered(probe))
        return;
    // The probe has no data slot yet; it gets one at the next RebuildProbeData and can be culled
    // from then on.
    m_Probes.push_back(&probe);
    InvokeProbeCallback(&CoreScriptingClasses::reflectionProbe_CallReflectionProbeEvent, &probe, 0, probe.GetInstanceID());
}

void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    // Sent before anything is undone, so a script that handles the event still finds the probe in
    // the list.
    InvokeProbeCallback(&CoreScriptingClasses::reflectionProbe_CallReflectionProbeEvent, &probe, 1, probe.GetInstanceID());
    probe.m_DataIndex = -1;
    auto found = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    // The last probe takes the freed place, so the list's order is not kept: removing B from {A,
    // B, C, D} leaves {A, D, C}. Data indices follow list order, and the rebuild at the end
    // assigns them anew.
    if (found != m_Probes.end())
    {
        *found = m_Probes.back();
        m_Probes.pop_back();
    }
    if (!m_CanSchedule)
    {
        // Update walks the queues now: the probe's requests are marked and dropped after the walk.
        for (RefreshRequest& request : m_FullRefreshes)
            if (request.probe == &probe)
                request.probe = nullptr;
        for (RefreshRequest& request : m_SlicedSteps)
            if (request.probe == &probe)
                request.probe = nullptr;
        m_DroppedDuringWalk = true;
    }
    else
    {
        auto ofProbe = [&probe](const RefreshRequest& request) { return request.probe == &probe; };
        EraseRequestsIf(m_FullRefreshes, ofProbe);
        m_SlicedSteps.erase(std::remove_if(m_SlicedSteps.begin(), m_SlicedSteps.end(), ofProbe), m_SlicedSteps.end());
    }
    if (probe.m_RenderContext != nullptr)
    {
        // A refresh cut short returns its context to the pool, where a probe with the same key can
        // take it.
        probe.m_RenderContext->available = true;
        probe.m_RenderContext = nullptr;
    }
    // The frame's probe data is rebuilt once a frame; until then the cameras that cull (the next
    // scene's first ones) would still find the removed probe and its released texture.
    RebuildProbeData();
}

void ReflectionProbes::DropRemovedRequests()
{
    if (!m_DroppedDuringWalk)
        return;
    m_DroppedDuringWalk = false;
    auto removed = [](const RefreshRequest& request) { return request.probe == nullptr; };
    // Runs after the walk, when erasing can no longer shift entries under UpdateProbes' index.
    EraseRequestsIf(m_FullRefreshes, removed);
    m_SlicedSteps.erase(std::remove_if(m_SlicedSteps.begin(), m_SlicedSteps.end(), removed), m_SlicedSteps.end());
}

void ReflectionProbes::SetDefaultReflection(int32_t cubemapInstanceID, float intensity)
{
    ReflectionProbes* probes = s_ReflectionProbes;
    if (probes == nullptr)
        return;
    probes->m_DefaultReflection = cubemapInstanceID;
    probes->m_DefaultReflectionIntensity = intensity;
    // Cameras read the default from the probe data and not from these members, so the change is
    // written there at once.
    probes->RebuildProbeData();
    InvokeProbeCallback(&CoreScriptingClasses::reflectionProbe_CallSetDefaultReflection, ResolveProbeObject<Texture>(cubemapInstanceID), -1, 0);
}

// ---- probe data --------------------------------------------------------------------------------

Vector4f ReflectionProbes::GetProbeTextureDecode(const Texture* texture, float intensity)
{
    const int activeColorSpace = GetActiveColorSpace();
    // A null texture is described as usage 0 in the active colour space, so that the intensity is
    // the one input left that varies by probe.
    const int usage = texture != nullptr ? texture->GetUsageMode() : 0;
    const int colorSpace = texture != nullptr ? texture->GetActiveTextureColorSpace() : activeColorSpace;
    return TextureDecodeVectorWithIntensity(usage, colorSpace, activeColorSpace, intensity);
}

Texture* ReflectionProbes::GetTextureOrBlackCube(int32_t textureInstanceID, bool& fallback)
{
    if (Texture* texture = ResolveProbeObject<Texture>(textureInstanceID))
    {
        fallback = false;
        return texture;
    }
    // The flag lets callers tell a real texture from the black cube, which they must not decode or
    // record as the probe's own.
    fallback = true;
    return BuiltinTextures::BlackCube();
}

void ReflectionProbes::SetDefaultSlots()
{
    bool fallback = false;
    Texture* texture = GetTextureOrBlackCube(m_DefaultReflection, fallback);
    ProbeSlot slot;
    const float infinity = std::numeric_limits<float>::infinity();
    // Infinite extents make the default's box hold any renderer.
    slot.extents = Vector3f(infinity, infinity, infinity);
    slot.textureID = texture != nullptr ? texture->GetTextureID() : 0;
    slot.decode = GetProbeTextureDecode(fallback ? nullptr : texture, m_DefaultReflectionIntensity);
    m_ProbeData.defaults.slots[0] = slot;
    // Both slots are the same, so the blend factor has no influence until a probe replaces one of
    // them.
    m_ProbeData.defaults.slots[1] = slot;
    m_ProbeData.defaults.blendFactor = 0.0f;
}

// The index must already exist in both arrays, and the caller holds the data mutex; no lock is
// taken here.
void ReflectionProbes::FillProbeSlot(const ReflectionProbe& probe, size_t index)
{
    const Vector3f position = probe.GetPosition();
    // The offset is added along the world axes: position (10, 0, 0), offset (0, 1, 0) and extents
    // (5, 2, 5) give a box from (5, -1, -5) to (15, 3, 5). The probe's rotation comes in through
    // probeMatrix when the box is culled.
    m_ProbeData.bounds[index] = AABB(position + probe.GetBoxOffset(), probe.GetBoxExtents());
    ProbeData& record = m_ProbeData.data[index];
    FillTextureOfSlot(record, probe);
    record.boxOffset = probe.GetBoxOffset();
    record.blendDistance = probe.GetBlendDistance();
    GameObject* owner = probe.GetGameObjectPtr();
    Transform* transform = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    // Taken without scale because the extents are already world sizes in the bounds; rotation and
    // position are what culling and box projection read.
    if (transform != nullptr)
        record.probeMatrix = transform->GetLocalToWorldMatrixNoScale();
    else
        record.probeMatrix.SetIdentity();
    record.importance = probe.GetImportance();
    record.boxProjection = probe.GetBoxProjection() ? 1 : 0;
    const ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManagerPtr();
    // The conditional applies to the whole chain of tests: with no anchor manager or no transform
    // the record says 0.
    record.isAnchor = anchors != nullptr && transform != nullptr && anchors->IsAnchor(transform->GetInstanceID()) ? 1 : 0;
    record.probeInstanceID = probe.GetInstanceID();
    record.sceneMask = owner != nullptr ? owner->GetCullSceneMask() : 0;
    record.cullingMask = probe.GetCullingMask();
}

void ReflectionProbes::RebuildProbeData()
{
    // Culling jobs lock the same mutex, so they see either the old arrays or the finished new
    // ones.
    m_ProbeData.mutex.Lock();
    m_ProbeData.bounds.reserve(m_Probes.size());
    m_ProbeData.data.reserve(m_Probes.size());
    // Emptied together and refilled in step, so that one index names the same probe in bounds and
    // in data.
    m_ProbeData.bounds.resize_uninitialized(0);
    m_ProbeData.data.resize_uninitialized(0);
    SetDefaultSlots();
    for (ReflectionProbe* probe : m_Probes)
    {
        // Other types are in the list for their refreshes but get no record: {cube, flat, cube}
        // yields the indices 0, 0 and 1. A data index therefore means something only together with
        // the cube type.
        if (probe->GetProbeType() != ReflectionProbe::kTypeCube)
        {
            probe->m_DataIndex = 0;
            continue;
        }
        const size_t index = m_ProbeData.data.size();
        probe->m_DataIndex = int64_t(index);
        m_ProbeData.bounds.push_back(AABB());
        m_ProbeData.data.push_back(ProbeData());
        FillProbeSlot(*probe, index);
    }
    m_ProbeData.mutex.Unlock();
}

// After a publish just the texture has changed, so this one record is patched instead of
// rebuilding them all.
void ReflectionProbes::RefreshProbeTexture(const ReflectionProbe& probe)
{
    m_ProbeData.mutex.Lock();
    if (IsCubeProbeSlot(probe, m_ProbeData))
        FillTextureOfSlot(m_ProbeData.data[size_t(probe.GetDataIndex())], probe);
    m_ProbeData.mutex.Unlock();
}

// ---- refresh requests --------------------------------------------------------------------------

int32_t ReflectionProbes::RenderProbe(ReflectionProbe& probe, int32_t timeSlicingMode, int32_t targetTexture, bool force)
{
    if (!IsRegistered(probe))
    {
        WarningStringObject("Attempting to update a disabled Reflection Probe. Action will be ignored.", probe.GetInstanceID());
        return probe.m_RenderID;
    }
    // Asking again during a refresh returns the id of the one under way; force starts over.
    if (probe.m_Refreshing && !force)
        return probe.m_RenderID;
    probe.m_Refreshing = false;
    probe.m_RenderContext = nullptr;
    probe.m_TargetTexture = PPtr<Texture>(targetTexture);
    if (timeSlicingMode == ReflectionProbe::kSliceNone)
        ScheduleRefresh(kRefreshFull, probe, 63);
    else
    {
        // Faces one by one make 6 + 1 + 1 = 8 steps, any other slicing 3. UpdateProbes takes one
        // step per call, so a probe alone in the queue is done after 8 or 3 updates.
        if (timeSlicingMode == ReflectionProbe::kSliceIndividualFaces)
            for (int face = 0; face < 6; ++face)
                ScheduleRefresh(kRefreshFaces, probe, 1 << face);
        else
            ScheduleRefresh(kRefreshFaces, probe, 63);
        // Queued after the faces because the steps run in queue order: mip 1 has to be filtered
        // from a complete capture, and the rest after it.
        ScheduleRefresh(kRefreshFirstFilter, probe, 63);
        ScheduleRefresh(kRefreshSecondFilterAndPublish, probe, 63);
        probe.m_Refreshing = true;
    }
    const TimeManager* time = GetTimeManagerPtr();
    // The render id is the frame number of the request; a request that was turned down returns the
    // earlier id.
    probe.m_RenderID = time != nullptr ? time->GetFrameCount() : 0;
    return probe.m_RenderID;
}

void ReflectionProbes::ScheduleRefresh(int32_t kind, ReflectionProbe& probe, int32_t faceMask)
{
    if (!IsRegistered(probe))
        return;
    // Closed while UpdateProbes walks the queues: a script called from a capture could otherwise
    // add to the list being walked and start a render inside a render.
    if (!m_CanSchedule)
    {
        WarningStringObject(
            Format("Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been detected.", probe.GetName()).c_str(),
            probe.GetInstanceID());
        return;
    }
    if (kind == kRefreshFull)
    {
        // One full request per probe is enough, since it runs the whole sequence with all its
        // bounces.
        for (const RefreshRequest& request : m_FullRefreshes)
            if (request.probe == &probe && request.kind == kRefreshFull)
                return;
        probe.m_Refreshing = true;
        m_FullRefreshes.push_back(RefreshRequest{&probe, faceMask, kind});
        return;
    }
    // No duplicate test here: the six single-face steps have the same probe and kind and differ in
    // the mask alone.
    m_SlicedSteps.push_back(RefreshRequest{&probe, faceMask, kind});
}

bool ReflectionProbes::Update()
{
    return s_ReflectionProbes != nullptr && s_ReflectionProbes->UpdateProbes();
}

bool ReflectionProbes::UpdateProbes()
{
    // RenderProbe may swap nothing out of the list, but a script callback could: walk a copy.
    dynamic_array<ReflectionProbe*> probes(m_Probes);
    // A probe that is still refreshing is passed over, so a sliced refresh is finished before the
    // next one is queued.
    for (ReflectionProbe* probe : probes)
        if (probe->GetMode() == ReflectionProbe::kModeRealtime && probe->GetRefreshMode() == ReflectionProbe::kRefreshEveryFrame && !probe->IsRefreshing())
            RenderProbe(*probe, probe->GetTimeSlicingMode(), 0, false);
    // Comes before the quality test, because cameras need current records even when realtime
    // probes are switched off.
    RebuildProbeData();

    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool realtime = quality != nullptr && !quality->GetLevels().empty() && quality->GetCurrent().realtimeReflectionProbes;
    m_RealtimeQuality = realtime ? 1 : 0;
    // The queues are left as they are and are taken up again once a quality level allows realtime
    // probes.
    if (!realtime)
        return false;

    m_CanSchedule = false;
    IEnlighten* enlighten = GetIEnlighten();
    const bool outputsReady = enlighten == nullptr || enlighten->AreOutputsReady();
    // Index walk: a step may mark (not erase) requests of a probe a script removed meanwhile.
    for (size_t i = 0; i < m_FullRefreshes.size();)
    {
        // A copy, because the entry is cleared before the request runs.
        const RefreshRequest request = m_FullRefreshes[i];
        // A probe refreshed on awake would capture lighting that is not ready, so its request
        // keeps its place and is tried again at the next update.
        if (request.probe != nullptr && request.probe->GetRefreshMode() == ReflectionProbe::kRefreshOnAwake && !outputsReady)
        {
            ++i;
            continue;
        }
        // Marked as done before it runs and erased after the walk, so the index stays valid and
        // the request cannot run twice.
        m_FullRefreshes[i].probe = nullptr;
        m_DroppedDuringWalk = true;
        if (request.probe != nullptr)
            ExecuteRequest(request);
        ++i;
    }
    bool published = false;
    // One step per update for all probes together, which is what spreads the cost over frames.
    // Full requests, in contrast, have all run in the loop above.
    if (!m_SlicedSteps.empty())
    {
        const RefreshRequest request = m_SlicedSteps.front();
        m_SlicedSteps.pop_front();
        if (request.probe != nullptr)
            published = ExecuteRequest(request) && request.kind == kRefreshSecondFilterAndPublish;
    }
    m_CanSchedule = true;
    // Erasing waits until both walks are over.
    DropRemovedRequests();
    return published;
}

ReflectionProbeRenderContext* ReflectionProbes::ContextOf(ReflectionProbe& probe)
{
    // Taken at a probe's first step and kept in the probe until Publish or removal, so that later
    // steps filter the texture the earlier ones drew.
    if (probe.m_RenderContext == nullptr)
        probe.m_RenderContext = GetRenderContext(probe);
    return probe.m_RenderContext;
}

bool ReflectionProbes::RenderFacesStep(ReflectionProbe& probe, int32_t faceMask)
{
    ReflectionProbeRenderContext* context = ContextOf(probe);
    Camera* camera = GetProbesCamera();
    if (context == nullptr || camera == nullptr)
        return IsRegistered(probe);
    const RenderSettings* settings = GetRenderSettings();
    const bool oneBounce = settings != nullptr && settings->GetReflectionBounces() == 1;
    if (oneBounce)
    {
        // Probes must not see each other in a single-bounce capture.
        const uint32_t black = BuiltinTextures::BlackCubeID();
        const Vector4f none = GetProbeTextureDecode(nullptr, 1.0f);
        m_ProbeData.mutex.Lock();
        for (ProbeData& record : m_ProbeData.data)
        {
            record.textureID = int32_t(black);
            record.decode = none;
        }
        // Released before the capture, because culling jobs over this data lock the same mutex and
        // would wait for it.
        m_ProbeData.mutex.Unlock();
    }
    RenderReflectionProbeFaces(*camera, *context, &probe, faceMask, probe.GetUseOcclusionCulling());
    // Brings back the real textures and decode values that were replaced by black above.
    if (oneBounce)
        RebuildProbeData();
    // The capture may have led to the probe's removal; false tells the caller to stop working on
    // it.
    return IsRegistered(probe);
}

bool ReflectionProbes::FilterStep(ReflectionProbe& probe, bool second)
{
    ReflectionProbeRenderContext* context = ContextOf(probe);
    if (context == nullptr)
        return IsRegistered(probe);
    // The first step filters mip 1 alone, the second starts at mip 2 and passes the finish flag,
    // so the second must follow the first on the same context.
    if (second)
        FilterReflectionProbeMips(*context, true, 63, 2, -1, true);
    else
        FilterReflectionProbeMips(*context, true, 63, 1, 1, false);
    return IsRegistered(probe);
}

// The request's probe must not be null. The result is false once the probe was unregistered on the
// way, and nothing is published then.
bool ReflectionProbes::ExecuteRequest(const RefreshRequest& request)
{
    ReflectionProbe& probe = *request.probe;
    switch (request.kind)
    {
    case kRefreshFaces:
        return RenderFacesStep(probe, request.faceMask);
    case kRefreshFirstFilter:
        return FilterStep(probe, false);
    case kRefreshSecondFilterAndPublish:
        if (!FilterStep(probe, true))
            return false;
        Publish(probe);
        return true;
    case kRefreshFull:
    {
        const RenderSettings* settings = GetRenderSettings();
        const int bounces = settings != nullptr ? settings->GetReflectionBounces() : 1;
        // Each bounce publishes before the next begins, so with 2 bounces the second capture can
        // see the first one's result. Publish gives the context back, and the next bounce takes
        // one from the pool again.
        for (int bounce = 0; bounce < bounces; ++bounce)
        {
            // The short-circuit keeps the order and stops at the first step that finds the probe
            // gone.
            if (!RenderFacesStep(probe, 63) || !FilterStep(probe, false) || !FilterStep(probe, true))
                return false;
            Publish(probe);
        }
        return true;
    }
    default:
        return true;
    }
}

void ReflectionProbes::Publish(ReflectionProbe& probe)
{
    ReflectionProbeRenderContext* context = probe.m_RenderContext;
    if (context == nullptr)
        return;
    RenderTexture* destination = ResolveProbeObject<RenderTexture>(probe.m_TargetTexture.GetInstanceID());
    // With a render texture as target the probe needs no texture of its own, and one from an
    // earlier refresh is destroyed. A target that is no render texture counts as none.
    if (destination != nullptr)
    {
        if (probe.m_RealtimeTexture != nullptr)
            DestroyObjectImmediately(probe.m_RealtimeTexture);
        probe.m_RealtimeTexture = nullptr;
    }
    else
    {
        // Created at the first publish and reused by later ones.
        if (probe.m_RealtimeTexture == nullptr)
            probe.m_RealtimeTexture = CreateProbeTexture(probe, AreMipmapsAllowed());
        destination = probe.m_RealtimeTexture;
    }
    if (destination != nullptr)
    {
        // Blending the capture with itself gives the capture at any weight, so this acts as a copy
        // into the destination.
        CubemapBlend(context->captureTexture, context->captureTexture, destination, 1.0f);
        destination->IncrementUpdateCount();
    }
    // Set before RefreshProbeTexture, which asks the probe for its current texture.
    probe.m_HasRealtimeResult = true;
    probe.m_Refreshing = false;
    RefreshProbeTexture(probe);
    // Released after the copy: from here on another probe with the same key may draw over the
    // context's textures.
    context->available = true;
    probe.m_RenderContext = nullptr;
}

// ---- capture camera, contexts and textures -----------------------------------------------------

Camera* ReflectionProbes::GetProbesCamera()
{
    // Held by instance id, so a camera that no longer resolves is made anew below instead of
    // leaving a dangling pointer.
    if (Camera* camera = ResolveProbeObject<Camera>(m_ProbesCamera))
        return camera;
    GameObject* owner = CreateGameObject("Reflection Probes Camera", true, "Transform", "Camera", nullptr);
    if (owner == nullptr)
        return nullptr;
    owner->SetHideFlags(kProbeHideFlags);
    Camera* camera = owner->QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    m_ProbesCamera = camera->GetInstanceID();
    // Disabled, so that it does not render with the ordinary cameras; captures render it
    // explicitly.
    camera->SetEnabled(false);
    camera->SetCameraType(kProbesCameraType);
    return camera;
}

bool ReflectionProbes::AreMipmapsAllowed()
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (!caps.hasMipmappedRenderTextures)
        return false;
    // On OpenGL ES 2.0 having mipmapped render textures is not enough: rendering into a mip level
    // is a separate capability.
    return GetGfxDeviceRenderer() != kGfxRendererOpenGLES20 || caps.gles.hasRenderToMipmap != 0;
}

namespace
{
bool IsProbeCaptureHDR(const ReflectionProbe& probe)
{
    // Wanting HDR is not enough: the default HDR format may resolve to one that is not float on
    // this device, and the capture then counts as LDR.
    return probe.GetHDR() && IsFloatRenderTextureFormat(ResolveRenderTextureFormat(kRTFormatDefaultHDR));
}
}

ReflectionProbeRenderContext* ReflectionProbes::GetRenderContext(const ReflectionProbe& probe)
{
    const RenderTexture* target = ResolveProbeObject<RenderTexture>(probe.m_TargetTexture.GetInstanceID());
    const bool hdr = IsProbeCaptureHDR(probe);
    const int32_t colorSpace = GetActiveColorSpace();
    struct
    {
        uint64_t device = 0;
        int32_t type;
        int32_t resolution;
        uint8_t hdr;
        int32_t colorSpace;
        uint8_t sRGB;
    } fields;
    // The fields are packed one after another into 8 + 4 + 4 + 1 + 4 + 1 = 22 bytes. Hashing the
    // struct itself would take in its padding bytes, whose values are not defined, and equal
    // configurations could get different keys.
    uint8_t keyBytes[8 + 4 + 4 + 1 + 4 + 1];
    fields.type = probe.m_Type;
    // A target's width replaces the probe's resolution, as it does in CreateProbeTexture, so the
    // key follows the size really used.
    fields.resolution = target != nullptr ? target->GetWidth() : probe.m_Resolution;
    fields.hdr = hdr ? 1 : 0;
    fields.colorSpace = colorSpace;
    fields.sRGB = colorSpace == 1 && !hdr ? 1 : 0;
    uint8_t* cursor = keyBytes;
    auto append = [&cursor](const void* value, size_t size) {
        std::memcpy(cursor, value, size);
        cursor += size;
    };
    append(&fields.device, 8);
    append(&fields.type, 4);
    append(&fields.resolution, 4);
    append(&fields.hdr, 1);
    append(&fields.colorSpace, 4);
    append(&fields.sRGB, 1);
    uint64_t key[2] = {0, 0};
    SpookyHash128(keyBytes, sizeof(keyBytes), &key[0], &key[1]);

    // A busy context is never shared: two probes with the same configuration in sliced refreshes
    // at once hold two contexts, and both stay in the pool for later.
    for (ReflectionProbeRenderContext* context : m_RenderContexts)
        if (context->available && context->key[0] == key[0] && context->key[1] == key[1])
        {
            context->available = false;
            return context;
        }
    ReflectionProbeRenderContext* context = ZELKO_NEW(ReflectionProbeRenderContext, kMemRenderer)();
    context->key[0] = key[0];
    context->key[1] = key[1];
    context->available = false;
    const bool mipmaps = AreMipmapsAllowed();
    context->captureTexture = CreateProbeTexture(probe, mipmaps);
    context->filterTexture = CreateProbeTexture(probe, mipmaps);
    context->ownsTextures = true;
    m_RenderContexts.push_back(context);
    return context;
}

RenderTexture* ReflectionProbes::CreateProbeTexture(const ReflectionProbe& probe, bool mipmaps)
{
    const bool hdr = IsProbeCaptureHDR(probe);
    const int format = hdr ? kRTFormatDefaultHDR : kRTFormatDefault;
    int size = probe.m_Resolution;
    if (const Texture* target = ResolveProbeObject<Texture>(probe.m_TargetTexture.GetInstanceID()))
    {
        size = target->GetDataWidth();
        // Mips need both the device's support and a target that has them.
        mipmaps = mipmaps && target->HasMipMap();
    }
    // An out-of-range size is reported and clamped, so the refresh goes on with the nearest size
    // allowed.
    if (size < kMinResolution)
    {
        WarningStringObject(Format("The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
                                   kMinResolution, probe.GetName())
                                .c_str(),
                            probe.GetInstanceID());
        size = kMinResolution;
    }
    else if (size > kMaxResolution)
    {
        WarningStringObject(Format("The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
                                   kMaxResolution, probe.GetName())
                                .c_str(),
                            probe.GetInstanceID());
        size = kMaxResolution;
    }
    RenderTexture* texture = CreateObject<RenderTexture>(kMemBaseObject);
    texture->SetHideFlags(kProbeHideFlags);
    texture->SetName(probe.GetName());
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetColorFormat(ResolveRenderTextureFormat(format));
    texture->SetDepthFormat(0);
    texture->SetDimension(probe.m_Type == ReflectionProbe::kTypeCube ? kTexDimCUBE : kTexDim2D);
    // The sRGB conversion is for LDR textures in colour space 1, the same condition the context
    // key records.
    texture->SetSRGBReadWrite(!hdr && GetActiveColorSpace() == 1);
    texture->SetMipMap(mipmaps);
    // The lower mips come from the filter steps, and automatic generation would write over them.
    texture->SetAutoGenerateMips(false);
    if (mipmaps)
        texture->SetFilterMode(2);
    texture->SetAnisoLevel(0);
    // Without a graphics device the texture is described but not created.
    if (IsGfxDevice())
        texture->Create();
    return texture;
}

void ReflectionProbes::FreeAvailableContexts(bool destroyTextures)
{
    // Compacts the list in place: with {busy A, idle B, busy C}, B is destroyed, C moves to
    // position 1 and the size becomes 2. The write position never passes the one being read.
    size_t kept = 0;
    for (ReflectionProbeRenderContext* context : m_RenderContexts)
    {
        if (context->available)
            DestroyContext(context, destroyTextures);
        else
            m_RenderContexts[kept++] = context;
    }
    m_RenderContexts.resize_uninitialized(kept);
}

// ---- camera culling ----------------------------------------------------------------------------

void ReflectionProbes::CullProbes(JobFence& fence, const Plane* planes, int planeCount, ReflectionProbesData& data, const int32_t* candidates,
                                  int32_t count, int32_t* visible, int32_t* visibleCount)
{
    *visibleCount = 0;
    // With no candidates nothing is scheduled, and the count of 0 written above is already the
    // result.
    if (count <= 0)
        return;
    ProbeCullingJobData* job = ZELKO_NEW(ProbeCullingJobData, kMemTempJobAlloc)();
    job->planeCount = std::min(planeCount, int(SceneCullingParameters::kMaxCullingPlanes));
    // The planes are copied, so the caller's array may go after the call. The data, candidates,
    // visible and visibleCount are kept as pointers and must live until the fence is done, with
    // room for count entries in visible.
    std::copy(planes, planes + job->planeCount, job->planes);
    job->data = &data;
    job->candidates = candidates;
    job->visible = visible;
    job->visibleCount = visibleCount;
    // Capped at the size of the job's range arrays.
    const int jobCount = std::min(CalculateJobCountForItems(count, kMinProbesPerCullingJob), 16);
    job->rangeCount = ConfigureBlockRanges(job->ranges, count, std::max(jobCount, 1));
    ScheduleJobForEach(fence, ProbeCullingJob, job, job->rangeCount, ProbeCullingCombineJob);
}

void ReflectionProbes::BuildVisibleProbes(CullResults& results, ReflectionProbesData& data, const int32_t* candidates, int32_t count,
                                          const int32_t* visible, int32_t visibleCount)
{
    // To be called once the culling jobs are finished, as it reads their visible list and count.
    results.visibleReflectionProbes.resize_uninitialized(0);
    data.mutex.Lock();
    results.visibleReflectionProbes.reserve(size_t(std::max(count, 0)));
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = candidates[i];
        if (index < 0 || size_t(index) >= data.data.size())
            continue;
        // The visible list keeps the candidates' order.
        const bool isVisible = next < visibleCount && visible[next] == index;
        if (isVisible)
            ++next;
        VisibleReflectionProbe probe;
        // Copied by value, so a later rebuild does not change what this camera's results hold.
        probe.data = data.data[size_t(index)];
        probe.bounds = data.bounds[size_t(index)];
        probe.probeIndex = index;
        probe.visible = isVisible ? 1 : 0;
        results.visibleReflectionProbes.push_back(probe);
    }
    data.mutex.Unlock();
}

void ReflectionProbes::CopyProbeData(ReflectionProbesData& destination, const ReflectionProbesData& source)
{
    // The arrays and the defaults are copied, the mutex is not: each side keeps its own, and none
    // is locked here.
    destination.bounds.assign(source.bounds.begin(), source.bounds.end());
    destination.data.assign(source.data.begin(), source.data.end());
    destination.defaults = source.defaults;
}
