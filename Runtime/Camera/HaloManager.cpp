/*
 * Keeps a list of light halos and draws them as camera-facing sprites in one dynamic triangle
 * strip. Owners add a record, update it through its handle and delete it; the transform system
 * reports replaced transforms so that records do not keep an old pointer. When rendering, the
 * visible records are copied into jobs, the jobs write vertices into device memory, and the whole
 * chunk is submitted with the material of the built-in halo slot. The jobs work on these copies
 * and not on the manager's list.
 */
#include "Runtime/Camera/HaloManager.h"
#include <algorithm>
#include <cmath>
#include <new>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The centre of the fan is pulled toward the viewer by this part of the size, so that the glow
// stays in front of the surface the light sits on.
constexpr float kCentreLift = 0.333f;

// One block of job memory: the dynamic-buffer records, then the job records, then the colour space.
struct HaloGeometryBatch
{
    // RenderHalos leaves vertexData at its default; the pointer that each job writes through is
    // supplied between scheduling and running.
    DynamicVBOGeometryJob* records;
    HaloManager::HaloJob* jobs;
    bool linear;
};

void HaloGeometryJob(void* userData, unsigned index)
{
    const HaloGeometryBatch& batch = *static_cast<const HaloGeometryBatch*>(userData);
    // Each job writes only to the memory of its own record, and halo i starts at i times
    // kVerticesPerHalo. Without vertex memory the job has nothing to write.
    HaloManager::HaloVertex* out = static_cast<HaloManager::HaloVertex*>(batch.records[index].vertexData);
    if (out == nullptr)
        return;
    const HaloManager::HaloJob& job = batch.jobs[index];
    for (int i = 0; i < job.count; ++i)
        HaloManager::BuildHaloVertices(job.halos[i], job.cameraPosition, job.stereo, batch.linear, out + size_t(i) * HaloManager::kVerticesPerHalo);
}

void FreeHaloGeometryBatch(void* userData)
{
    // The batch header, records and jobs share one allocation, so this single call frees them all.
    // The label must match the one used in RenderHalos.
    ZELKO_FREE(kMemTempJobAlloc, userData);
}

uint8_t DecodeSRGBChannel(uint8_t channel)
{
    // The byte is scaled to 0..1, converted from gamma to linear and rounded back to a byte; 0
    // stays 0 and 255 stays 255.
    return NormalizedFloatToByte(ShaderPropertySheet::GammaToLinear(float(channel) / 255.0f));
}

HaloManager::HaloVertex MakeVertex(const Vector3f& position, ColorRGBA32 color, float u, float v)
{
    HaloManager::HaloVertex vertex;
    vertex.position = position;
    vertex.color = color;
    vertex.uv = Vector2f(u, v);
    return vertex;
}
// Three floats of position, four colour bytes and two floats of texture coordinates make 12 + 4 +
// 8 = 24 bytes. Another size would no longer fit the vertex declaration used for the submit.
static_assert(sizeof(HaloManager::HaloVertex) == 24, "halo vertices are unlit chunk vertices");

// A light's halo record follows the transform that replaced the light's own.
void TakeReplacedHaloTransform(Light& light, Transform& replacement)
{
    HaloManager* manager = GetHaloManagerPtr();
    // Handle 0 means that the light has no halo, which works because AddHalo starts at 1.
    if (manager != nullptr && light.GetHaloHandle() != 0)
        manager->ReplaceHaloTransform(light.GetHaloHandle(), replacement);
}

void OnHaloTransformReplaced(const TransformAccess* accesses, uint32_t count)
{
    VisitLightsOfReplacedTransforms(accesses, count, &TakeReplacedHaloTransform);
}
} // namespace

HaloManager::HaloManager()
{
    m_TransformSystems.Register("s_HierarchySystemHaloTransformReplacement%d", &OnHaloTransformReplaced);
}

HaloManager::~HaloManager()
{
    // The callback that edits the records is unregistered before the records go away.
    m_TransformSystems.Unregister();
    m_Halos.clear();
}

int32_t HaloManager::AddHalo(int32_t sourceKind)
{
    Halo halo;
    // New records go to the end with the last handle plus one, so the list stays sorted and
    // handles are unique among live records. With 1, 2, 3 in the list, deleting 1 makes the next
    // handle 4, while deleting 3 gives out 3 again. An owner must therefore forget a handle once
    // it is deleted.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    halo.sourceKind = sourceKind;
    halo.color = ConvertToColorRGBA(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int32_t handle, Transform& transform, ColorRGBA32 color, int32_t layerMask, float size)
{
    auto found = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    if (found == m_Halos.end())
        return;
    // The old transform is released while the record still points to it, since ReleaseTransform
    // reads the pointer from the record.
    if (found->transform != &transform)
        ReleaseTransform(*found);
    found->transform = &transform;
    m_TransformSystems.Mark(transform, found->sourceKind, true);
    found->color = color;
    found->layerMask = layerMask;
    found->size = size;
}

void HaloManager::DeleteHalo(int32_t handle)
{
    auto found = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    if (found == m_Halos.end())
        return;
    // This must come before the erase: ReleaseTransform needs the record's transform and its
    // address in the list.
    ReleaseTransform(*found);
    found->transform = nullptr;
    m_Halos.erase(found);
}

void HaloManager::ReplaceHaloTransform(int32_t handle, Transform& replacement)
{
    auto found = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    if (found != m_Halos.end())
        found->transform = &replacement;
}

// Removes the mark from a transform unless another record of the same source kind still uses it.
// If two such records share a transform, deleting the first keeps the mark and deleting the second
// clears it. The argument must be an element of m_Halos, because the record is told apart from the
// others by address; a copy would find its own original and keep the mark.
void HaloManager::ReleaseTransform(const Halo& halo)
{
    if (halo.transform == nullptr)
        return;
    for (const Halo& other : m_Halos)
        if (&other != &halo && other.transform == halo.transform && other.sourceKind == halo.sourceKind)
            return;
    m_TransformSystems.Mark(*halo.transform, halo.sourceKind, false);
}

const HaloManager::Halo* HaloManager::FindHalo(int32_t handle) const
{
    auto found = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    return found != m_Halos.end() ? &*found : nullptr;
}

bool HaloManager::HasHalos(const CullResults* results) const
{
    if (m_Halos.empty())
        return false;
    // Halos are left out when the cull uses a replacement shader; null results count as having
    // none.
    return results == nullptr || results->replacementShader == nullptr;
}

ColorRGBA32 HaloManager::FadedHaloColor(ColorRGBA32 color, float viewDepth, float size, bool linear)
{
    ColorRGBA32 result = color;
    // View depth is negative in front of the camera. A halo at least twice its size away skips the
    // fade. With size 0, the halos that CollectHaloJobs keeps have a depth of 0 or less, so the
    // division by size is not reached.
    if (viewDepth > -2.0f * size)
    {
        // Full at twice the size away, almost nothing where the sprite reaches the camera plane.
        const int k = std::clamp(int(std::floor(-255.0f * viewDepth / size - 255.0f + 0.5f)) + 1, 0, 256);
        // The factor k runs to 256 so that the shift by 8 can return a channel unchanged. At a
        // depth of -1.5 times the size, k is 129 and a channel of 200 becomes 100; at -1 times the
        // size, k is 1 and even 255 becomes 0.
        result = ColorRGBA32(uint8_t((color.r * k) >> 8), uint8_t((color.g * k) >> 8), uint8_t((color.b * k) >> 8), uint8_t((color.a * k) >> 8));
    }
    // The conversion follows the fade, so the fade acts on the gamma values; alpha is faded but
    // not converted.
    if (linear)
    {
        result.r = DecodeSRGBChannel(result.r);
        result.g = DecodeSRGBChannel(result.g);
        result.b = DecodeSRGBChannel(result.b);
    }
    return result;
}

void HaloManager::BuildHaloVertices(const Halo& halo, const Vector3f& cameraPosition, bool stereo, bool linear, HaloVertex* out)
{
    const float s = halo.size;
    const ColorRGBA32 color = FadedHaloColor(halo.color, halo.viewPosition.z, s, linear);
    // The rim in fan order, as offsets along the two side axes.
    static const float kRim[9][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    Vector3f centre, right, up, lifted;
    if (!stereo)
    {
        // These positions are already in view space, where the x and y axes face the viewer and +z
        // points toward it. A halo of size 3 at depth -10 gets its fan centre at -9.001.
        centre = halo.viewPosition;
        right = Vector3f(1.0f, 0.0f, 0.0f);
        up = Vector3f(0.0f, 1.0f, 0.0f);
        lifted = Vector3f(centre.x, centre.y, centre.z + kCentreLift * s);
    }
    else
    {
        // Both eyes see the same sprite, facing the camera's own position.
        centre = halo.position;
        Vector3f toCamera = cameraPosition - centre;
        const float distance = Magnitude(toCamera);
        // A camera exactly at the halo has no direction to normalize, so a fixed one is used.
        toCamera = distance > 0.0f ? toCamera / distance : Vector3f(0.0f, 0.0f, 1.0f);
        Vector3f side = Cross(Vector3f(0.0f, 1.0f, 0.0f), toCamera);
        const float sideLength = Magnitude(side);
        // With the camera straight above or below, the cross product with the world up axis
        // vanishes, and the x axis stands in for the side.
        side = sideLength > 1e-6f ? side / sideLength : Vector3f(1.0f, 0.0f, 0.0f);
        right = side;
        up = Cross(toCamera, side);
        lifted = centre + toCamera * (kCentreLift * s);
    }
    // The fan is written as a strip by returning to the centre after each rim point. Every
    // triangle that holds the centre twice has no area, which leaves eight visible triangles
    // between the nine rim points; the first rim point is repeated at the end to close the circle.
    // The doubled centre at both ends lets the strip run into the next halo without a visible
    // join. That makes 2 + 9 * 2 + 1 = 21 vertices.
    const HaloVertex q = MakeVertex(lifted, color, 0.5f, 0.5f);
    int n = 0;
    out[n++] = q;
    out[n++] = q;
    for (const float* rim : kRim)
    {
        const Vector3f position = centre + right * (rim[0] * s) + up * (rim[1] * s);
        // Rim offsets of -1 to 1 map to texture coordinates of 0 to 1, while the position spans
        // twice the size.
        out[n++] = MakeVertex(position, color, 0.5f + rim[0] * 0.5f, 0.5f + rim[1] * 0.5f);
        out[n++] = q;
    }
    out[n++] = q;
}

void HaloManager::CollectHaloJobs(uint32_t cullingMask, const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition, bool stereo,
                                  std::vector<HaloJob>& jobs)
{
    jobs.clear();
    for (Halo& halo : m_Halos)
    {
        if (halo.transform == nullptr)
            continue;
        halo.position = halo.transform->GetPosition();
        // Both positions are stored in the record before it is copied, because the fade needs the
        // view depth even when the stereo path builds from the world position.
        halo.viewPosition = viewMatrix.MultiplyPoint3(halo.position);
        // Drops a halo whose centre is nearer than its size or that shares no layer with the
        // camera. With size 2, depth -1.5 is dropped and depth -2 is kept, though almost fully
        // faded.
        if (halo.viewPosition.z > -halo.size || (uint32_t(halo.layerMask) & cullingMask) == 0)
            continue;
        // A new job is opened only when a visible halo needs a place, so no job is empty and no
        // visible halos leave an empty list.
        if (jobs.empty() || jobs.back().count == kMaxHalosPerJob)
        {
            jobs.emplace_back();
            jobs.back().cameraPosition = cameraPosition;
            jobs.back().stereo = stereo;
        }
        HaloJob& job = jobs.back();
        job.halos[job.count++] = halo;
    }
}

Material* HaloManager::GetHaloMaterial() const
{
    // Only looks up the material that RenderHalos last obtained; nothing is created here.
    return m_MaterialID != 0 ? dynamic_pptr_cast<Material>(Object::IDToPointer(m_MaterialID)) : nullptr;
}


void HaloManager::RenderHalos(const CullResults* results, ShaderContext& passArguments, const Matrix4x4f& viewMatrix)
{
    // The step is reported before the early exits, so it appears even when no halo is drawn.
    NotifyRenderLoopStep(kRenderLoopStepHalos, int32_t(m_Halos.size()));
    if (!HasHalos(results) || !IsGfxDevice())
        return;
    Material* material = GetBuiltinSlotMaterial(kHaloBuiltinShader, m_MaterialID, 1);
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (material == nullptr || camera == nullptr)
        return;
    const bool stereo = camera->GetStereoEnabled();
    const Vector3f cameraPosition = camera->GetCameraToWorldMatrix().GetPosition();
    std::vector<HaloJob> collected;
    CollectHaloJobs(camera->GetCullingMask(), viewMatrix, cameraPosition, stereo, collected);
    if (collected.empty())
        return;

    const size_t count = collected.size();
    // Offsets are rounded up to multiples of 16 to keep both arrays aligned within the block; a
    // 24-byte header, for example, puts the records at 32.
    const size_t recordsOffset = (sizeof(HaloGeometryBatch) + 15) / 16 * 16;
    const size_t jobsOffset = recordsOffset + (count * sizeof(DynamicVBOGeometryJob) + 15) / 16 * 16;
    uint8_t* block = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, jobsOffset + count * sizeof(HaloJob), 16));
    HaloGeometryBatch* batch = reinterpret_cast<HaloGeometryBatch*>(block);
    batch->records = reinterpret_cast<DynamicVBOGeometryJob*>(block + recordsOffset);
    batch->jobs = reinterpret_cast<HaloJob*>(block + jobsOffset);
    // The colour space is read once here, and all jobs of the batch use the same answer.
    batch->linear = GetActiveColorSpace() == kLinearColorSpace;
    uint32_t vertexCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The block is raw memory, so each job is constructed in place. It is later freed without
        // running destructors, so HaloJob must not come to own anything that needs one.
        new (&batch->jobs[i]) HaloJob(collected[i]);
        DynamicVBOGeometryJob& record = batch->records[i];
        record = DynamicVBOGeometryJob();
        record.vertexCount = uint32_t(collected[i].count * kVerticesPerHalo);
        record.vertexStride = uint32_t(sizeof(HaloVertex));
        vertexCount += record.vertexCount;
    }
    GfxDevice& device = GetGfxDevice();
    GeometryJobChunk chunk;
    // The block is handed over together with its free function. From here on this method neither
    // reads nor frees it, which is why the vertex total is kept in a local variable.
    device.ScheduleDynamicVBOGeometryJobs(&HaloGeometryJob, &FreeHaloGeometryBatch, nullptr, block, batch->records, uint32_t(count),
                                          kDynamicVBOTriangleStrip, &chunk);
    // Without a chunk there is nothing to submit, and leaving here comes before any device matrix
    // is changed.
    if (chunk.device == nullptr)
        return;

    // Camera-space vertices: no view (in stereo each eye keeps its own) and no world matrix.
    SavedDeviceMatrices saved;
    saved.Save(device);
    if (!stereo)
        device.SetViewMatrix(Matrix4x4f::identity);
    // In stereo the vertices are in world space, so they too need no world matrix.
    device.SetWorldMatrix(Matrix4x4f::identity);
    Shader* shader = material->GetShader();
    const int channels = material->SetPassWithShader(0, passArguments, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
    DynamicVBOSubRange range;
    range.stride = uint32_t(sizeof(HaloVertex));
    // One range covers the vertices of all jobs, which the doubled centres between halos make
    // possible in a single strip.
    range.vertexCount = vertexCount;
    device.GetDynamicVBO().SubmitChunk(chunk.chunk, DrawingValues::ChunkVertexFormat(false).GetVertexDeclaration(device, uint32_t(channels)),
                                       &range, 1);
    // Later drawing relies on the matrices that were saved above, so an exit added after the save
    // must restore them too.
    saved.Restore();
}
