/*
 * Places each light-probe proxy volume, picks its grid and samples the light probes into 3D
 * textures that shaders can read. Update walks the registered volumes in order and gives each one
 * an entry in m_Params at the same position as its index, which is what FindRendererVolumeIndex
 * returns for a renderer. UpdateVolume refits the box and the resolution, marks the volume dirty
 * where its refresh mode asks for it, and resamples through EnsureTextures and then SampleVolume.
 * Sampling is split into jobs, but the calling thread waits for them before it applies the
 * textures.
 */
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"

namespace
{
LightProbeProxyVolumeManager* s_ProxyVolumeManager = nullptr;

constexpr uint32_t kMaxProxyResolution = 32;
constexpr int kCellsPerSamplingJob = 64;
// The harmonics texels are sampled from this graphics format when the device has it.
constexpr int32_t kPreferredSampledFormat = 89;
constexpr int32_t kFallbackSampledFormat = 52;
constexpr int kSampleUsageBit = 0;
constexpr uint32_t kProxyTextureHideFlags = 61;
const char* const kTextureNames[2] = {"LPPV_CombinedSHCoefficients", "LPPV_RealtimeSHCoefficients"};

void OnProxyVolumesLightProbesChanged()
{
    if (s_ProxyVolumeManager != nullptr)
        s_ProxyVolumeManager->OnLightProbesChanged();
}

// Ties go up: 5 lies between 4 and 8 and gives 4 (1 < 3), while 6 is equally far from both and
// gives 8. For 1 the loop does not run and the result is 1.
uint32_t NearestPowerOfTwo(uint32_t n)
{
    uint32_t p = 1;
    while (p < n)
        p <<= 1;
    return n - p / 2 < p - n ? p / 2 : p;
}

// The cells of one axis for a size and density: n = size x density + 0.5 truncated, in floating
// point clamped to [1, 32] first (a huge box must not overflow the conversion, NaN gives 1), then
// the nearest power of two; below 2 one cell.
uint32_t AutomaticCells(float size, float density)
{
    // With size 10 and density 0.5, n is 5.5, truncated to 5, and the nearest power of two gives 4
    // cells. The negated comparison below is what catches NaN, since each ordered comparison with
    // NaN is false.
    float n = size * density + 0.5f;
    if (!(n >= 1.0f))
        n = 1.0f;
    n = std::min(n, float(kMaxProxyResolution));
    const uint32_t cells = NearestPowerOfTwo(uint32_t(n));
    return cells < 2 ? 1 : std::min(cells, kMaxProxyResolution);
}

// Unlike the automatic count, a custom one is not rounded to a power of two: 5 stays 5, and 40
// becomes 32.
uint32_t CustomCells(int32_t value)
{
    // A value below 1 (0, negative) is one cell; above the cap, the cap.
    if (value < 1)
        return 1;
    return std::min(uint32_t(value), kMaxProxyResolution);
}

// The enabled renderers in the proxy-volume mode in the hierarchy, depth first (the object's
// components, then each child).
void CollectVolumeRenderers(Transform& transform, dynamic_array<Renderer*>& out)
{
    GameObject& object = transform.GetGameObject();
    for (int i = 0; i < object.GetComponentCount(); ++i)
    {
        Zelko::Component* component = object.GetComponentAtIndex(i);
        if (component == nullptr || !component->Is<Renderer>())
            continue;
        Renderer* renderer = static_cast<Renderer*>(component);
        if (renderer->GetEnabled() && renderer->GetLightProbeUsage() == 2)
            out.push_back(renderer);
    }
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
        CollectVolumeRenderers(transform.GetChild(c), out);
}

// Maps the space volume.box is stored in to world space. An automatic world box is already there,
// so the identity is returned. A custom box is stored centred on zero, so its origin is applied
// first and the owner's transform after it.
Matrix4x4f VolumeToWorld(const LightProbeProxyVolume& volume, Transform& transform)
{
    Matrix4x4f matrix;
    if (volume.boundingBoxMode == LightProbeProxyVolume::kBoundsAutomaticWorld)
    {
        matrix.SetIdentity();
        return matrix;
    }
    matrix = transform.GetLocalToWorldMatrix();
    if (volume.boundingBoxMode == LightProbeProxyVolume::kBoundsCustom)
    {
        Matrix4x4f translation;
        translation.SetTranslate(volume.boxOrigin);
        matrix *= translation;
    }
    return matrix;
}

// The box of the renderers (world mode: in world space; else in the owner's local space), or a
// box of size 1 around the owner (its origin in local space) when none qualifies.
AABB AutomaticBox(Transform& transform, bool worldSpace)
{
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    CollectVolumeRenderers(transform, renderers);
    MinMaxAABB united;
    const Matrix4x4f worldToLocal = transform.GetWorldToLocalMatrix();
    for (Renderer* renderer : renderers)
    {
        const AABB& bounds = renderer->GetCachedWorldAABB();
        // Bounds without any real extent are left out, as they would stretch the box to a point
        // where nothing is drawn.
        if (SqrMagnitude(bounds.m_Extent) <= 1.1920929e-7f)
            continue;
        Vector3f corners[8];
        bounds.GetVertices(corners);
        // All eight corners are transformed, not just the minimum and maximum, because under a
        // rotation any corner can become the outermost one in local space.
        for (const Vector3f& corner : corners)
            united.Encapsulate(worldSpace ? corner : worldToLocal.MultiplyPoint3(corner));
    }
    if (!united.IsValid())
        return AABB(worldSpace ? transform.GetPosition() : Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    return AABB(united);
}

// One sampling chunk's work: up to 64 points, each with its four texel indices.
struct ProxySamplingJob
{
    // Shared by all the jobs of one volume and only read. It lives on SampleVolume's stack, which
    // is why that method waits for the jobs.
    const AmbientAndLightmapState* state;
    const Vector3f* points;
    int32_t pointCount;
    // Where the first point's tetrahedron search starts, -1 for no hint.
    int32_t startCell;
    // Four texel indices per point, offset to this chunk's first point; they index the whole
    // texture, as do the two output pointers.
    const uint32_t* texels;
    float* combined;
    // Null when the volume has no realtime textures.
    float* realtime;
    bool preferredOrder;
};

// Writes one cell as four texels of four floats: one texel per colour channel, holding its three
// linear coefficients and its constant term, then one for the probe occlusion. The constant has
// coefficient 6 subtracted. The other order is the preferred one rotated by a place, so (k3, k1,
// k2, c0) becomes (c0, k3, k1, k2), and the occlusion is rotated the same way. Both branches must
// change together, or one of the two sampled formats would read swapped components.
void WriteHarmonicsTexels(const SphericalHarmonicsL2& sh, const Vector4f& occlusion, const uint32_t texel[4], bool preferredOrder, float* out)
{
    for (int c = 0; c < 3; ++c)
    {
        const float* k = sh.sh + 9 * c;
        float* t = out + 4 * size_t(texel[c]);
        const float c0 = k[0] - k[6];
        const float values[4] = {preferredOrder ? k[3] : c0, preferredOrder ? k[1] : k[3], preferredOrder ? k[2] : k[1], preferredOrder ? c0 : k[2]};
        std::memcpy(t, values, sizeof(values));
    }
    float* t = out + 4 * size_t(texel[3]);
    const float values[4] = {preferredOrder ? occlusion.w : occlusion.x, preferredOrder ? occlusion.y : occlusion.w,
                             preferredOrder ? occlusion.z : occlusion.y, preferredOrder ? occlusion.x : occlusion.z};
    std::memcpy(t, values, sizeof(values));
}

void RunProxySamplingJob(void* userData, unsigned index)
{
    const ProxySamplingJob& job = static_cast<const ProxySamplingJob*>(userData)[index];
    int32_t cell = job.startCell;
    for (int32_t i = 0; i < job.pointCount; ++i)
    {
        // Consecutive cells are neighbours: the walk goes on from the last one's tetrahedron.
        const LightProbeSample sample = LocateLightProbeSample(*job.state, job.points[i], cell);
        // A point without a tetrahedron keeps the last good one as the next starting place instead
        // of losing the hint.
        if (sample.index >= 0)
            cell = sample.index;
        const uint32_t* texel = job.texels + 4 * size_t(i);
        SphericalHarmonicsL2 sh;
        GetObjectLightProbeCoefficients(*job.state, sample, kProbeModeProbes, sh);
        const Vector4f occlusion = GetObjectProbeOcclusion(*job.state, sample);
        WriteHarmonicsTexels(sh, occlusion, texel, job.preferredOrder, job.combined);
        if (job.realtime != nullptr)
        {
            // The same located sample serves both textures, so the realtime pass costs no second
            // search; only the probe mode differs, and the occlusion is repeated.
            GetObjectLightProbeCoefficients(*job.state, sample, kProbeModeLightmappedRealtimeProbes, sh);
            WriteHarmonicsTexels(sh, occlusion, texel, job.preferredOrder, job.realtime);
        }
    }
}

// The width is four times the cell count because each cell's four texels lie in four blocks side
// by side along x.
bool TextureFits(const Texture3D* texture, const uint32_t resolution[3])
{
    return texture != nullptr && uint32_t(texture->GetWidth()) == 4 * resolution[0] && uint32_t(texture->GetHeight()) == resolution[1] &&
           uint32_t(texture->GetDepth()) == resolution[2];
}

// Takes the pointer by reference and clears it, so a slot can be destroyed again without harm and
// reads as missing afterwards.
void DestroyTexture(Texture3D*& texture)
{
    if (texture != nullptr)
        DestroyObjectImmediately(texture);
    texture = nullptr;
}

bool RealtimeGIActive()
{
    LODGroupManager* lods = GetLODGroupManagerPtr();
    return LightmapSettings::IsRealtimeGIEnabled(LightmapSettings::GetLightingSettings()) && lods != nullptr && lods->GetGroupCount() > 1;
}
}

// What a volume without textures of its own hands out: the built-in 3D texture (ID 0 if there is
// none) and a box with infinite extents.
LightProbeProxyVolumeParams LightProbeProxyVolumeParams::MakeDefault()
{
    LightProbeProxyVolumeParams params;
    Texture* fallback = dynamic_pptr_cast<Texture>(Object::IDToPointer(BuiltinTextures::DefaultTextureForDimension(kTexDim3D)));
    params.combinedTextureID = params.realtimeTextureID = fallback != nullptr ? fallback->GetTextureID() : 0;
    params.boxExtents = Vector3f::infinityVec;
    params.worldToVolume.SetIdentity();
    return params;
}

void LightProbeProxyVolumeManager::InitializeClass()
{
    if (s_ProxyVolumeManager != nullptr)
        return;
    s_ProxyVolumeManager = ZELKO_NEW(LightProbeProxyVolumeManager, kMemRenderer)();
    GetGlobalCallbacks().lightProbesChanged.Register(&OnProxyVolumesLightProbesChanged);
}

void LightProbeProxyVolumeManager::CleanupClass()
{
    if (s_ProxyVolumeManager == nullptr)
        return;
    // Unregistered before the manager is freed, so a probe change cannot reach it during its
    // destruction.
    GetGlobalCallbacks().lightProbesChanged.Unregister(&OnProxyVolumesLightProbesChanged);
    ZELKO_DELETE(s_ProxyVolumeManager, kMemRenderer);
    s_ProxyVolumeManager = nullptr;
}

LightProbeProxyVolumeManager* LightProbeProxyVolumeManager::Get()
{
    return s_ProxyVolumeManager;
}

// The index of the volume the renderer uses, or -1. An override is matched by the instance ID of
// the volume's owner, and when no volume matches there is no fall-back to one on the renderer's
// own object. The index is the one given by the last Update, so a volume added since then still
// yields -1.
int LightProbeProxyVolumeManager::FindRendererVolumeIndex(const Renderer& renderer)
{
    const LightProbeProxyVolumeManager* manager = s_ProxyVolumeManager;
    if (manager == nullptr || manager->m_Volumes.empty() || renderer.GetLightProbeUsage() != 2)
        return -1;
    const GameObject* own = renderer.GetGameObjectPtr();
    const InstanceID overrideID = renderer.GetLightProbeVolumeOverride();
    for (const LightProbeProxyVolume* volume : manager->m_Volumes)
    {
        if (volume->owner == nullptr)
            continue;
        if (overrideID != 0 ? volume->owner->GetInstanceID() == overrideID : volume->owner == own)
            return volume->index;
    }
    return -1;
}

void LightProbeProxyVolumeManager::AddVolume(LightProbeProxyVolume& volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

// Destroys the textures even when the volume was not registered, so a volume that is going away
// can simply be passed here. The indices of the volumes behind it change only at the next Update.
void LightProbeProxyVolumeManager::RemoveVolume(LightProbeProxyVolume& volume)
{
    auto found = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    if (found != m_Volumes.end())
        m_Volumes.erase(found);
    for (Texture3D*& texture : volume.textures)
        DestroyTexture(texture);
    volume.index = -1;
}

void LightProbeProxyVolumeManager::OnLightProbesChanged()
{
    // Volumes refreshed every frame are resampled anyway, and scripted ones are deliberately left
    // as they are.
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (volume->refreshMode == LightProbeProxyVolume::kRefreshAutomatic)
            volume->dirty = true;
}

bool LightProbeProxyVolumeManager::IsProxyVolumeSupported()
{
    static const int kRenderers[] = {2, 18, 17, 14, 13, 21, 16, 23, 22};
    if (!IsGfxDevice())
        return false;
    const int renderer = GetGfxDevice().GetRenderer();
    if (std::find(std::begin(kRenderers), std::end(kRenderers), renderer) == std::end(kRenderers))
        return false;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // Either sampled format is enough; which of the two is present later decides the component
    // order in SampleVolume.
    return caps.has3DTextures &&
           (caps.IsFormatSupported(kPreferredSampledFormat, kSampleUsageBit) || caps.IsFormatSupported(kFallbackSampledFormat, kSampleUsageBit));
}

// The density is clamped to 0.01 to 1, so an automatic axis gets at most about one cell per unit
// of size, before the rounding to a power of two.
void LightProbeProxyVolumeManager::ComputeResolution(const LightProbeProxyVolume& volume, const Vector3f& size, uint32_t out[3])
{
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = volume.resolutionMode == LightProbeProxyVolume::kResolutionCustom
                        ? CustomCells(volume.customResolution[axis])
                        : AutomaticCells(size[axis], std::min(std::max(volume.density, 0.01f), 1.0f));
}

// Without probes or device support the boxes, resolutions and parameters are still kept up to
// date; only the textures and the sampling are skipped.
void LightProbeProxyVolumeManager::Update()
{
    const LightmapSettings* settings = GetLightmapSettings();
    Update(settings != nullptr && settings->HasLightProbes() && IsProxyVolumeSupported());
}

void LightProbeProxyVolumeManager::Update(bool renderingEnabled)
{
    m_LastSamplingJobs = 0;
    if (m_Volumes.empty())
        return;
    // Rebuilt from nothing each time: UpdateVolume must append exactly one entry per volume, or
    // the indices would point at another volume's parameters.
    m_Params.clear();
    for (size_t i = 0; i < m_Volumes.size(); ++i)
        UpdateVolume(*m_Volumes[i], int(i), renderingEnabled);
}

// Brings one volume up to date and appends its parameters. Bounds come first because the
// resolution depends on the box, and both come before sampling because they can mark the volume
// dirty.
void LightProbeProxyVolumeManager::UpdateVolume(LightProbeProxyVolume& volume, int index, bool renderingEnabled)
{
    volume.index = int16_t(index);
    Transform* transform = volume.owner != nullptr ? volume.owner->GetTransformPtr() : nullptr;
    LightProbeProxyVolumeParams params = LightProbeProxyVolumeParams::MakeDefault();
    if (transform == nullptr)
    {
        // The entry is pushed even for a volume without a transform, to keep the later volumes'
        // indices in step.
        m_Params.push_back(params);
        return;
    }
    const bool automaticRefresh = volume.refreshMode == LightProbeProxyVolume::kRefreshAutomatic;

    // 2. Bounds.
    if (volume.boundingBoxMode == LightProbeProxyVolume::kBoundsCustom)
    {
        // An infinite size, the default, means not set yet. It is replaced once by the box of the
        // renderers and is finite from then on, so the custom box no longer follows them.
        if (!std::isfinite(volume.boxSize.x) || !std::isfinite(volume.boxSize.y) || !std::isfinite(volume.boxSize.z))
        {
            const AABB local = AutomaticBox(*transform, false);
            volume.boxSize = local.m_Extent * 2.0f;
            volume.boxOrigin = local.m_Center;
        }
        volume.box = AABB(Vector3f(0, 0, 0), volume.boxSize * 0.5f);
    }
    else
        volume.box = AutomaticBox(*transform, volume.boundingBoxMode == LightProbeProxyVolume::kBoundsAutomaticWorld);
    const Matrix4x4f volumeToWorld = VolumeToWorld(volume, *transform);
    AABB world;
    TransformAABBSlow(volume.box, volumeToWorld, world);
    if (world.m_Center != volume.worldBounds.m_Center || world.m_Extent != volume.worldBounds.m_Extent)
    {
        // A change marks only automatically refreshed volumes, but a flag that is already set
        // stays set whatever the mode.
        volume.dirty = volume.dirty || automaticRefresh;
        volume.worldBounds = world;
    }

    // 3. Resolution.
    Vector3f size = volume.box.m_Extent * 2.0f;
    // A box in local space is scaled by the object's own scale before the density is applied, so a
    // box 4 wide at scale 2 counts as 8. The absolute value keeps a mirrored object from getting a
    // negative size and with it a single cell.
    if (volume.boundingBoxMode != LightProbeProxyVolume::kBoundsAutomaticWorld)
    {
        const Vector3f scale = transform->GetLocalScale();
        size = Vector3f(size.x * std::fabs(scale.x), size.y * std::fabs(scale.y), size.z * std::fabs(scale.z));
    }
    uint32_t resolution[3];
    ComputeResolution(volume, size, resolution);
    if (std::memcmp(resolution, volume.resolution, sizeof(resolution)) != 0)
    {
        std::memcpy(volume.resolution, resolution, sizeof(resolution));
        volume.dirty = volume.dirty || automaticRefresh;
    }

    params.boxCentre = volume.box.m_Center;
    params.boxExtents = volume.box.m_Extent;
    // A zero scale on an axis makes the matrix singular, so there is no inverse to hand out.
    if (!Matrix4x4f::Invert(volumeToWorld, params.worldToVolume))
        params.worldToVolume.SetIdentity();
    params.localSpace = volume.boundingBoxMode != LightProbeProxyVolume::kBoundsAutomaticWorld;
    params.addProbeSH = volume.probeSHMode == 1;

    // 4.-7. Textures and sampling, only while the volumes render.
    if (renderingEnabled)
    {
        const bool realtime = RealtimeGIActive();
        // Realtime textures present while realtime GI is off, or missing while it is on, force a
        // pass through EnsureTextures in every refresh mode.
        const bool realtimeMismatch = (volume.textures[2] != nullptr) != realtime;
        // The dirty flag is cleared only after sampling, so it survives while rendering is off or
        // the textures cannot be made.
        if ((realtimeMismatch || volume.refreshMode == LightProbeProxyVolume::kRefreshEveryFrame || volume.dirty) &&
            EnsureTextures(volume, realtime))
        {
            SampleVolume(volume);
            volume.dirty = false;
        }
    }
    // Read after the sampling above, which flips the index, so the parameters name the buffer just
    // written. If nothing was sampled, they keep naming the earlier one.
    const uint32_t written = volume.bufferIndex & 1u;
    if (const Texture3D* combined = volume.textures[written])
    {
        params.combinedTextureID = combined->GetTextureID();
        params.texelSizeX = 1.0f / float(combined->GetWidth());
    }
    if (const Texture3D* realtime = volume.textures[2 + written])
        params.realtimeTextureID = realtime->GetTextureID();
    m_Params.push_back(params);
}

// Makes the volume's textures match its resolution and the realtime state; true means that the
// volume can be sampled. Textures that already fit are kept.
bool LightProbeProxyVolumeManager::EnsureTextures(LightProbeProxyVolume& volume, bool realtime)
{
    // A failed volume stays dirty, so without this test each update would try again and log the
    // error again. The initial zeros match no real resolution, as an axis has at least one cell.
    if (std::memcmp(volume.failedResolution, volume.resolution, sizeof(volume.resolution)) == 0)
        return false;
    // Handles one pair of buffers, starting at the given slot. If either does not fit, both are
    // made anew, so the two buffers of a pair have the same size.
    auto make = [&](int first, const char* name) {
        if (TextureFits(volume.textures[first], volume.resolution) && TextureFits(volume.textures[first + 1], volume.resolution))
            return true;
        DestroyTexture(volume.textures[first]);
        DestroyTexture(volume.textures[first + 1]);
        for (int b = 0; b < 2; ++b)
        {
            Texture3D* texture = CreateObject<Texture3D>();
            texture->SetHideFlags(kProxyTextureHideFlags);
            texture->SetName(name);
            texture->SetFilterMode(kTexFilterBilinear);
            texture->SetWrapMode(kTexWrapClamp);
            // A size the device refuses logs its error here once: the volume is not made again
            // until its resolution changes.
            if (!texture->InitializeData(int(4 * volume.resolution[0]), int(volume.resolution[1]), int(volume.resolution[2]), kTexFormatARGBFloat,
                                         false))
            {
                DestroyObjectImmediately(texture);
                // When the second buffer fails, the first is already in its slot and has to go
                // too, so that no half pair is left behind.
                DestroyTexture(volume.textures[first]);
                std::memcpy(volume.failedResolution, volume.resolution, sizeof(volume.resolution));
                return false;
            }
            volume.textures[first + b] = texture;
        }
        return true;
    };
    if (!make(0, kTextureNames[0]))
        return false;
    if (!realtime)
    {
        // Clearing these slots also ends the realtime mismatch that UpdateVolume tests.
        DestroyTexture(volume.textures[2]);
        DestroyTexture(volume.textures[3]);
        return true;
    }
    return make(2, kTextureNames[1]);
}

// Samples the probes at each cell of the grid and uploads the result. It needs EnsureTextures to
// have succeeded for the current resolution, since the texel indices are computed from that
// resolution and not checked against the textures.
void LightProbeProxyVolumeManager::SampleVolume(LightProbeProxyVolume& volume)
{
    // Writes go to the buffer that the previous parameters did not name.
    volume.bufferIndex ^= 1u;
    const uint32_t buffer = volume.bufferIndex & 1u;
    Texture3D* combined = volume.textures[buffer];
    Texture3D* realtime = volume.textures[2 + buffer];
    AmbientAndLightmapState state;
    CopyAmbientAndLightmapState(GetRenderSettings(), state);
    Transform& transform = *volume.owner->GetTransformPtr();
    // A renderer's last known tetrahedron is a good first guess for the search; -1 when the
    // hierarchy has no renderer that qualifies.
    int32_t startCell = -1;
    {
        dynamic_array<Renderer*> renderers(kMemTempAlloc);
        CollectVolumeRenderers(transform, renderers);
        if (!renderers.empty())
            startCell = renderers[0]->GetLightProbeHint();
    }
    const uint32_t nx = volume.resolution[0], ny = volume.resolution[1], nz = volume.resolution[2];
    Vector3f extents = volume.box.m_Extent;
    for (int axis = 0; axis < 3; ++axis)
    {
        const uint32_t n = volume.resolution[axis];
        // Unless cells are sampled at their centres, the grid is widened until its outermost
        // samples lie on the box faces. With 4 cells and an extent of 1 the extent becomes 4/3,
        // and the first sample falls at -4/3 + 1/3 = -1. A single cell is left in the middle,
        // which also avoids a division by zero.
        if (!volume.cellCentrePlacement && n > 1)
            extents[axis] *= float(n) / float(n - 1);
    }
    const bool worldSpace = volume.boundingBoxMode == LightProbeProxyVolume::kBoundsAutomaticWorld;
    const Matrix4x4f volumeToWorld = VolumeToWorld(volume, transform);
    const Vector3f minimum = volume.box.m_Center - extents;
    const size_t cells = size_t(nx) * ny * nz;
    dynamic_array<Vector3f> points(kMemTempJobAlloc);
    dynamic_array<uint32_t> texels(kMemTempJobAlloc);
    points.resize_uninitialized(cells);
    texels.resize_uninitialized(cells * 4);
    size_t i = 0;
    for (uint32_t z = 0; z < nz; ++z)
        for (uint32_t y = 0; y < ny; ++y)
            for (uint32_t x = 0; x < nx; ++x, ++i)
            {
                const Vector3f local(minimum.x + (float(x) + 0.5f) / float(nx) * 2.0f * extents.x,
                                     minimum.y + (float(y) + 0.5f) / float(ny) * 2.0f * extents.y,
                                     minimum.z + (float(z) + 0.5f) / float(nz) * 2.0f * extents.z);
                // The probes are located in world space, so a local grid point is transformed
                // first.
                points[i] = worldSpace ? local : volumeToWorld.MultiplyPoint3(local);
                // The index of the row's first texel, each row being 4 * nx texels long. With nx =
                // 4 and ny = 2, the cell x = 1, y = 1, z = 0 has base 16 and owns texels 17, 21,
                // 25 and 29.
                const uint32_t base = 4 * nx * (y + ny * z);
                texels[4 * i + 0] = base + x;
                texels[4 * i + 1] = base + nx + x;
                texels[4 * i + 2] = base + 2 * nx + x;
                texels[4 * i + 3] = base + 3 * nx + x;
            }
    const bool preferredOrder = GraphicsCaps::Instance().IsFormatSupported(kPreferredSampledFormat, kSampleUsageBit);
    // Rounded up, so the last job takes the remainder: 100 cells make two jobs of 64 and 36, and
    // the largest grid of 32 x 32 x 32 makes 512. No two cells share a texel, so the jobs write to
    // the same textures without locking.
    const int jobCount = int((cells + kCellsPerSamplingJob - 1) / kCellsPerSamplingJob);
    dynamic_array<ProxySamplingJob> jobs(kMemTempJobAlloc);
    jobs.resize_uninitialized(size_t(jobCount));
    for (int j = 0; j < jobCount; ++j)
    {
        const size_t first = size_t(j) * kCellsPerSamplingJob;
        jobs[size_t(j)] = ProxySamplingJob{&state,
                                           points.data() + first,
                                           int32_t(std::min<size_t>(kCellsPerSamplingJob, cells - first)),
                                           startCell,
                                           texels.data() + 4 * first,
                                           reinterpret_cast<float*>(combined->GetData()),
                                           realtime != nullptr ? reinterpret_cast<float*>(realtime->GetData()) : nullptr,
                                           preferredOrder};
    }
    JobFence fence;
    JobBatchDispatcher dispatcher(kScheduleJobsDefault, -1);
    dispatcher.ScheduleJobForEachDepends(fence, &RunProxySamplingJob, jobs.data(), jobCount, nullptr, JobFence());
    dispatcher.KickJobs();
    // The jobs point into the state, the arrays and the texture data held here, so they must be
    // done before the upload below and before this method returns.
    SyncFence(fence);
    m_LastSamplingJobs += jobCount;
    combined->Apply(false);
    if (realtime != nullptr)
        realtime->Apply(false);
}
