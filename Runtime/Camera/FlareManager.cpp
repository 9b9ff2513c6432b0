/*
 * Holds one record per lens-flare source and, for every registered camera, a visibility from 0 to
 * 1 per record, and draws the flares that are visible. RenderFlares calls Update, where jobs test
 * the sources with raycasts and fade the visibilities, then collects the flares above zero and
 * hands them to geometry jobs, which build four vertices per element. A handle is an index into
 * the records, and a camera's visibilities use the same index, so records are marked unused and
 * reused, not erased. A camera gets flares only between AddCamera and RemoveCamera.
 */
#include "Runtime/Camera/FlareManager.h"
#include <algorithm>
#include <cmath>
#include <new>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/RaycastHit.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// A directional source is tested for occlusion this far against its direction.
constexpr float kDirectionalRayLength = 10000.0f;

// Position (12 bytes), colour (4) and texture coordinate (8) must pack without padding to match
// the declaration the draw uses.
static_assert(sizeof(FlareManager::FlareVertex) == 24, "flare vertices are unlit chunk vertices");

// One record of an occlusion job: a copy of the flare record, where its visibility lives and where
// the camera sees it.
struct OcclusionEntry
{
    FlareManager::FlareRecord record;
    float* visibility;
    Vector3f viewport;
};

struct OcclusionJob
{
    OcclusionEntry entries[FlareManager::kRecordsPerOcclusionJob];
    int32_t count;
    float farPlane;
    Vector3f cameraPosition;
    float dt;
};

// Each job writes only the visibilities its own entries point to, and no two entries share one, so
// the jobs need no lock.
void OcclusionJobFunc(void* userData, unsigned index)
{
    const OcclusionJob& job = static_cast<const OcclusionJob*>(userData)[index];
    IRaycast* raycast = GetIRaycast();
    for (int i = 0; i < job.count; ++i)
    {
        const OcclusionEntry& entry = job.entries[i];
        const FlareManager::FlareRecord& record = entry.record;
        float target = 0.0f;
        const Vector3f& p = entry.viewport;
        // The far plane counts only for a source with a position; a directional one has no
        // distance to compare. A source that fails the test keeps target 0 and fades out instead
        // of vanishing at once.
        if ((record.directional || job.farPlane > p.z) && p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f)
        {
            Vector3f direction;
            float length;
            if (record.directional)
            {
                direction = -record.position;
                length = kDirectionalRayLength;
            }
            else
            {
                // The ray ends at the source, so a collider behind it does not hide it. With the
                // camera exactly on the source, a fixed axis avoids a division by zero.
                const Vector3f toSource = record.position - job.cameraPosition;
                length = Magnitude(toSource);
                direction = length > 0.0f ? toSource / length : Vector3f(0.0f, 0.0f, 1.0f);
            }
            RaycastHit hit;
            // Layers in the ignore mask are cleared from the ray's mask: mask 4 leaves every bit
            // but bit 2. Without a raycast module nothing blocks the source.
            const bool blocked = raycast != nullptr && raycast->Raycast(Ray(job.cameraPosition, direction), int32_t(~record.ignoreLayerMask), 0, hit, length);
            target = blocked ? 0.0f : 1.0f;
        }
        float& visibility = *entry.visibility;
        // Fading in runs at full speed and fading out at half, clamped at the target. With
        // fadeSpeed 3 and dt 0.1 a flare rises 0, 0.3, 0.6, 0.9, 1 and falls 1, 0.85, 0.7.
        const float step = record.fadeSpeed * job.dt;
        if (target > visibility)
            visibility = std::min(1.0f, visibility + step);
        else if (target < visibility)
            visibility = std::max(0.0f, visibility - step * 0.5f);
    }
}

// One flare's geometry job; the elements it reads are copied into the job memory.
struct FlareGeometryBatch
{
    DynamicVBOGeometryJob* records;
    FlareManager::GeometryInput* inputs;
};

void FlareGeometryJob(void* userData, unsigned index)
{
    const FlareGeometryBatch& batch = *static_cast<const FlareGeometryBatch*>(userData);
    if (FlareManager::FlareVertex* out = static_cast<FlareManager::FlareVertex*>(batch.records[index].vertexData))
        FlareManager::BuildFlareVertices(batch.inputs[index], out);
}

// The block holds header, records, inputs and elements in one allocation with the header first, so
// this one free releases them all. No destructors run: nothing placed in the block may own memory.
void FreeFlareGeometryBatch(void* userData)
{
    ZELKO_FREE(kMemTempJobAlloc, userData);
}

// Takes a gamma-encoded byte to linear and back to a byte; by the sRGB curve 128 becomes about 55.
uint8_t DecodedChannel(uint8_t channel)
{
    return NormalizedFloatToByte(ShaderPropertySheet::GammaToLinear(float(channel) / 255.0f));
}

// Tests the range only, not whether the record is in use, so the handle of a deleted flare passes
// without an error.
bool HandleInRecords(int32_t handle, size_t count, const char* operation)
{
    if (handle >= 0 && size_t(handle) < count)
        return true;
    ErrorString(Format("%s: flare handle %d is outside the %d flare records", operation, handle, int(count)).c_str());
    return false;
}

// A light's flare record follows the transform that replaced the light's own.
void TakeReplacedFlareTransform(Light& light, Transform& replacement)
{
    FlareManager* manager = GetFlareManagerPtr();
    if (manager != nullptr && light.GetFlareHandle() != -1)
        manager->ReplaceFlareTransform(light.GetFlareHandle(), replacement);
}

void OnFlareTransformReplaced(const TransformAccess* accesses, uint32_t count)
{
    VisitLightsOfReplacedTransforms(accesses, count, &TakeReplacedFlareTransform);
}

// A flare to draw this render: its record's index, its texture and its geometry input.
struct CollectedFlare
{
    Texture* texture;
    FlareManager::GeometryInput input;
    std::vector<Flare::Element> elements;
};
} // namespace

FlareManager::FlareManager()
{
    m_TransformSystems.Register("s_HierarchySystemFlareTransformReplacement%d", &OnFlareTransformReplaced);
}

FlareManager::~FlareManager()
{
    m_TransformSystems.Unregister();
}

// Takes the first unused slot before growing the array, so handles are reused: with records 0 to 2
// and 1 deleted, the next two calls return 1 and 3.
int32_t FlareManager::AddFlare(int32_t sourceKind)
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        m_Flares[i] = FlareRecord();
        m_Flares[i].used = true;
        m_Flares[i].sourceKind = sourceKind;
        // A reused slot still carries the old flare's visibilities. Setting them to 0 makes the
        // new flare fade in instead of appearing at the last one's strength.
        for (auto& [camera, visibilities] : m_Visibilities)
        {
            if (visibilities.size() <= i)
                visibilities.resize(m_Flares.size(), 0.0f);
            visibilities[i] = 0.0f;
        }
        return int32_t(i);
    }
    FlareRecord record;
    record.used = true;
    record.sourceKind = sourceKind;
    m_Flares.push_back(record);
    for (auto& [camera, visibilities] : m_Visibilities)
        visibilities.resize(m_Flares.size(), 0.0f);
    return int32_t(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int32_t handle, PPtr<Flare> flare, Transform& transform, bool directional, const ColorRGBAf& color,
                               int32_t layerMask, uint32_t ignoreLayerMask, float brightness, float fadeSpeed)
{
    if (!HandleInRecords(handle, m_Flares.size(), "UpdateFlare"))
        return;
    FlareRecord& record = m_Flares[size_t(handle)];
    record.used = true;
    record.flare = flare.GetInstanceID();
    // The old transform has to be released before the pointer is overwritten, because
    // ReleaseTransform reads it from the record.
    if (record.transform != &transform)
        ReleaseTransform(size_t(handle));
    record.transform = &transform;
    m_TransformSystems.Mark(transform, record.sourceKind, true);
    record.directional = directional;
    record.color = color;
    record.layerMask = layerMask;
    record.ignoreLayerMask = ignoreLayerMask;
    record.brightness = brightness;
    record.fadeSpeed = fadeSpeed;
}

// Frees the slot for AddFlare but keeps the array's size, so the other handles stay valid.
void FlareManager::DeleteFlare(int32_t handle)
{
    if (!HandleInRecords(handle, m_Flares.size(), "DeleteFlare"))
        return;
    ReleaseTransform(size_t(handle));
    FlareRecord& record = m_Flares[size_t(handle)];
    record.transform = nullptr;
    record.used = false;
}

void FlareManager::ReplaceFlareTransform(int32_t handle, Transform& replacement)
{
    if (!HandleInRecords(handle, m_Flares.size(), "ReplaceFlareTransform"))
        return;
    m_Flares[size_t(handle)].transform = &replacement;
}

// A mark belongs to a transform and source kind, not to one record. If two flares of a kind share
// a transform, deleting the first leaves the mark and deleting the second clears it.
void FlareManager::ReleaseTransform(size_t index)
{
    FlareRecord& record = m_Flares[index];
    Transform* transform = record.transform;
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (i != index && m_Flares[i].used && m_Flares[i].transform == transform && m_Flares[i].sourceKind == record.sourceKind)
            return;
    m_TransformSystems.Mark(*transform, record.sourceKind, false);
}

// Returns null without logging for a bad handle or an unused record. An AddFlare that grows the
// array can invalidate the pointer.
const FlareManager::FlareRecord* FlareManager::FindFlare(int32_t handle) const
{
    return handle >= 0 && size_t(handle) < m_Flares.size() && m_Flares[size_t(handle)].used ? &m_Flares[size_t(handle)] : nullptr;
}

void FlareManager::AddCamera(const Camera& camera)
{
    std::vector<float>& visibilities = m_Visibilities[&camera];
    visibilities.assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Visibilities.erase(&camera);
}

float FlareManager::GetVisibility(const Camera& camera, int32_t handle) const
{
    auto found = m_Visibilities.find(&camera);
    if (found == m_Visibilities.end() || handle < 0 || size_t(handle) >= found->second.size())
        return 0.0f;
    return found->second[size_t(handle)];
}

void FlareManager::Update(const Camera& camera, float dt)
{
    auto found = m_Visibilities.find(&camera);
    if (found == m_Visibilities.end())
        return;
    std::vector<float>& visibilities = found->second;
    // Every camera's vector covers every record, however it was made.
    if (visibilities.size() < m_Flares.size())
        visibilities.resize(m_Flares.size(), 0.0f);
    const Vector3f cameraPosition = camera.GetCameraToWorldMatrix().GetPosition();
    std::vector<OcclusionJob> jobs;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        FlareRecord& record = m_Flares[i];
        if (!record.used)
            continue;
        // For a directional source, position holds the transform's forward axis and not a point,
        // so code using it must branch on directional first. A record without a transform keeps
        // its last position.
        if (record.transform != nullptr)
            record.position = record.directional ? record.transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : record.transform->GetPosition();
        if (jobs.empty() || jobs.back().count == kRecordsPerOcclusionJob)
        {
            jobs.emplace_back();
            OcclusionJob& job = jobs.back();
            job.count = 0;
            job.farPlane = camera.GetFar();
            job.cameraPosition = cameraPosition;
            job.dt = dt;
        }
        OcclusionJob& job = jobs.back();
        OcclusionEntry& entry = job.entries[job.count++];
        entry.record = record;
        // The visibility vector was resized above and must keep its size until the fence, or this
        // address would dangle.
        entry.visibility = &visibilities[i];
        entry.viewport = camera.WorldToViewport(record.directional ? cameraPosition + record.position : record.position);
    }
    if (jobs.empty())
        return;
    // The rays see the colliders where their transforms are now; no sync runs while the jobs do.
    IPhysics* physics = GetIPhysics();
    // Order matters: sync once, remember the setting, then switch it off so that no raycast in a
    // job triggers a sync. It is restored only after the fence, when no ray is running.
    bool autoSync = false;
    if (physics != nullptr)
    {
        physics->SyncTransformsIfAutoSync();
        autoSync = physics->GetAutoSyncTransforms();
        physics->SetAutoSyncTransforms(false);
    }
    JobFence fence;
    ScheduleJobForEachDepends(fence, &OcclusionJobFunc, jobs.data(), int(jobs.size()), nullptr, JobFence());
    // The wait also protects the local jobs array, which the workers read in place.
    SyncFence(fence);
    if (physics != nullptr)
        physics->SetAutoSyncTransforms(autoSync);
}

// Returns (uA, vA, uB, vB); BuildFlareVertices then uses 1 - v for both v values. A negative index
// counts as picture 0.
Vector4f FlareManager::FlareImageRect(int32_t imageIndex, int32_t layout, const Vector2f& ht)
{
    const int32_t i = std::max(imageIndex, 0);
    float uA, vA, uB, vB;
    if (layout >= 2)
    {
        // A layout of 2 or more is a square grid with layout - 1 cells a side. Layout 3, image 3
        // gives column 1, row 1: u and v from 0.5 to 1, each edge moved in by ht to keep filtering
        // off the neighbouring cells.
        const int32_t cells = layout - 1;
        const float cell = 1.0f / float(cells);
        uA = float(i % cells) * cell + ht.x;
        vA = float(i / cells) * cell + ht.y;
        uB = uA - ht.x + cell - ht.x;
        vB = vA - ht.y + cell - ht.y;
        return Vector4f(uA, vA, uB, vB);
    }
    if (i == 0)
    {
        uA = 0.0f, vA = 0.0f, uB = 1.0f, vB = 0.5f;
        return layout == 1 ? Vector4f(uA, vA, uB - ht.x, vB - ht.y) : Vector4f(uA + ht.x, vA + ht.y, uB - ht.x, vB - ht.y);
    }
    if (layout == 0)
    {
        // Two cells of 0.5 x 0.25 a row in the upper half: odd images left, even right.
        const int32_t row = (i - 1) / 2;
        // Image 4 falls in row 1, right: u 0.5 to 1 and v 0.75 to 1 before the inset.
        uA = (i % 2 == 1) ? 0.0f : 0.5f;
        vA = 0.5f + 0.25f * float(row);
        return Vector4f(uA + ht.x, vA + ht.y, uA + 0.5f - ht.x, vA + 0.25f - ht.y);
    }
    if (i == 1)
        return Vector4f(0.0f, 0.5f, 0.5f - ht.x, 0.75f - ht.y);
    if (i == 2)
        return Vector4f(0.0f, 0.75f, 0.5f - ht.x, 1.0f - ht.y);
    // Cells of 0.25 x 0.125 in the upper right quarter, two a row: odd images left, even right.
    const int32_t row = (i - 3) / 2;
    // Image 6 falls in row 1, right: u 0.75 to 1 and v 0.625 to 0.75 before the inset.
    uA = (i % 2 == 1) ? 0.5f : 0.75f;
    vA = 0.5f + 0.125f * float(row);
    return Vector4f(uA + ht.x, vA + ht.y, uA + 0.25f - ht.x, vA + 0.125f - ht.y);
}

// Encodes linear brightness by the sRGB curve up to 1 and by a plain 1/2.2 power above, so values
// over 1 stay over 1: 0.5 gives about 0.735 and 2 about 1.37.
float FlareManager::GammaBrightness(float base)
{
    if (!(base > 0.0f))
        return 0.0f;
    if (base <= 0.0031308f)
        return base * 12.92f;
    if (base < 1.0f)
        return 1.055f * std::pow(base, 1.0f / 2.4f) - 0.055f;
    if (base == 1.0f)
        return 1.0f;
    return std::pow(base, 1.0f / 2.2f);
}

ColorRGBA32 FlareManager::FlareElementColor(const Flare::Element& element, const ColorRGBAf& flareColor, float g, bool linear)
{
    const ColorRGBAf& e = element.color;
    ColorRGBAf c;
    if (element.useLightColor)
    {
        c = ColorRGBAf(e.r * flareColor.r, e.g * flareColor.g, e.b * flareColor.b, e.a * flareColor.a);
        if (element.fade)
            c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
    }
    else
        c = ColorRGBAf(e.r * g, e.g * g, e.b * g, e.a * g);
    // The tint is applied before the byte conversion. In linear space the three colour channels
    // are decoded afterwards, while alpha, which is not gamma-encoded, stays as it is.
    ColorRGBA32 result = ConvertToColorRGBA(c);
    if (linear)
    {
        result.r = DecodedChannel(result.r);
        result.g = DecodedChannel(result.g);
        result.b = DecodedChannel(result.b);
    }
    return result;
}

void FlareManager::BuildFlareVertices(const GeometryInput& in, FlareVertex* out)
{
    Vector3f f;
    // A directional flare has no place of its own and is put toward the source at twice the near
    // distance: with near 0.3 it lies 0.6 from the camera.
    if (in.directional)
        f = in.view.MultiplyVector3(-in.position * in.twiceNear);
    else
        f = in.view.MultiplyPoint3(in.position);
    const float x = f.x, y = f.y, z = f.z;
    const float length = std::sqrt(x * x + y * y);
    // h points from the view axis to the flare and orients turning elements. On the axis there is
    // no such direction, so x is used, which avoids dividing by zero.
    const Vector2f h = length > 1e-5f ? Vector2f(x / length, y / length) : Vector2f(1.0f, 0.0f);
    float base = in.brightness;
    // Squared exponential fog: density 0.01 at z -100 leaves exp(-1), about 0.37 of the
    // brightness. Squaring makes the sign of z irrelevant.
    if (in.useFog)
        base *= std::exp(-(in.fogDensity * in.fogDensity * z * z));
    const float g = GammaBrightness(base);
    for (int32_t k = 0; k < in.elementCount; ++k)
    {
        const Flare::Element& element = in.elements[k];
        const Vector4f rect = FlareImageRect(element.imageIndex, in.textureLayout, in.halfTexel);
        const float uA = rect.x, vA = 1.0f - rect.y, uB = rect.z, vB = 1.0f - rect.w;
        // Size grows with depth, so in perspective an element keeps its size on screen: z -10 and
        // size 20 give w -2, a quad 4 units wide. A negative w turns the corners half round, and
        // the texture coordinates below are matched to that.
        float w = z * element.size * 0.01f;
        if (element.zoom)
            w *= base;
        // Both forms give about the same quad: a plain corner lies sqrt(2) * w from the centre, a
        // turning one 1.4 * w, with a diagonal along h.
        const Vector2f s = element.rotate ? Vector2f(1.4f * w * h.x, 1.4f * w * h.y) : Vector2f(w, w);
        const ColorRGBA32 color = FlareElementColor(element, in.color, g, in.linear);
        const float p = element.position;
        // Position 0 is at the source, 1 on the view axis and 2 mirrored to the other side. With x
        // 4 and position 0.5 the centre is at x 2.
        Vector3f centre(x * (1.0f - p), y * (1.0f - p), z);
        Vector3f right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        if (in.stereo)
        {
            // Around the world point, in the plane facing the camera. A plain element keeps the
            // camera's up; a turning one takes the world's up, or the world's forward where the
            // camera lies straight above or below it.
            centre = in.inverseView.MultiplyPoint3(centre);
            Vector3f toCamera = in.cameraPosition - centre;
            const float distance = Magnitude(toCamera);
            toCamera = distance > 0.0f ? toCamera / distance : Vector3f(0.0f, 0.0f, 1.0f);
            Vector3f side = Cross(element.rotate ? Vector3f(0.0f, 1.0f, 0.0f) : in.cameraUp, toCamera);
            if (Magnitude(side) < 1e-6f)
                side = Cross(Vector3f(0.0f, 0.0f, 1.0f), toCamera);
            // Reached when the first axis and toCamera both lie along the world's forward.
            // toCamera is then at right angles to the world's up, so this cross product cannot
            // vanish.
            if (Magnitude(side) < 1e-6f)
                side = Cross(Vector3f(0.0f, 1.0f, 0.0f), toCamera);
            right = Normalize(side);
            up = Cross(toCamera, right);
        }
        const auto corner = [&](float a, float b) { return centre + right * a + up * b; };
        FlareVertex* q = out + size_t(k) * 4;
        // Each corner is the one before turned by a quarter, (a, b) to (-b, a), which gives a
        // square for any s.
        q[0] = FlareVertex{corner(-s.x, -s.y), color, Vector2f(uB, vA)};
        q[1] = FlareVertex{corner(s.y, -s.x), color, Vector2f(uA, vA)};
        q[2] = FlareVertex{corner(s.x, s.y), color, Vector2f(uA, vB)};
        q[3] = FlareVertex{corner(-s.y, s.x), color, Vector2f(uB, vB)};
    }
}

Material* FlareManager::GetFlareMaterial() const
{
    return m_MaterialID != 0 ? dynamic_pptr_cast<Material>(Object::IDToPointer(m_MaterialID)) : nullptr;
}


void FlareManager::RenderFlares(const Matrix4x4f& viewMatrix)
{
    Material* material = GetBuiltinSlotMaterial(kFlareBuiltinShader, m_MaterialID, 1);
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (material == nullptr || camera == nullptr || !IsGfxDevice())
        return;
    const Matrix4x4f inverseView = Matrix4x4f::InverseAffineOrIdentity(viewMatrix);
    const RenderSettings* settings = GetRenderSettings();
    const float fogDensity = settings != nullptr && settings->GetUseFog() ? settings->GetFogDensity() : 0.0f;
    const float nearPlane = camera->GetNear();
    const TimeManager* time = GetTimeManagerPtr();
    // Has to run before the visibilities are read: it advances the fades and sizes the vector to
    // the records, which makes the index below valid. For a camera that was not added it does
    // nothing, and the lookup below then ends the draw. Without a time manager dt is 1.
    Update(*camera, time != nullptr ? time->GetDeltaTime() : 1.0f);
    if (m_Flares.empty())
        return;

    auto found = m_Visibilities.find(camera);
    if (found == m_Visibilities.end())
        return;
    const std::vector<float>& visibilities = found->second;
    const bool stereo = camera->GetStereoEnabled();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
    std::vector<CollectedFlare> collected;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& record = m_Flares[i];
        if (!record.used || !(visibilities[i] > 0.0f))
            continue;
        const Flare* flare = ResolveFlare(record.flare);
        Texture* texture = flare != nullptr ? dynamic_pptr_cast<Texture>(Object::IDToPointer(flare->m_FlareTexture.GetInstanceID())) : nullptr;
        // texture is null whenever flare is, so the second test does not reach a null flare.
        if (texture == nullptr || flare->m_Elements.empty())
            continue;
        CollectedFlare entry;
        entry.texture = texture;
        entry.elements = flare->m_Elements;
        GeometryInput& in = entry.input;
        in.view = viewMatrix;
        in.inverseView = inverseView;
        // Visibility enters as a factor on brightness: 0.8 at half visibility builds with 0.4.
        in.brightness = record.brightness * visibilities[i];
        in.color = record.color;
        in.textureLayout = flare->m_TextureLayout;
        in.useFog = flare->m_UseFog;
        in.fogDensity = fogDensity;
        in.twiceNear = 2.0f * nearPlane;
        in.directional = record.directional;
        in.position = record.position;
        in.stereo = stereo;
        in.linear = linear;
        in.cameraPosition = cameraToWorld.GetPosition();
        in.cameraUp = cameraToWorld.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
        in.halfTexel = Vector2f(0.5f * texture->GetTexelSizeX(), 0.5f * texture->GetTexelSizeY());
        in.elementCount = int32_t(entry.elements.size());
        collected.push_back(std::move(entry));
    }
    if (collected.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    // Camera-space vertices: no view (in stereo each eye keeps its own) and no world matrix.
    SavedDeviceMatrices saved;
    // Every early return lies above this line, so the matrices changed below always reach Restore.
    saved.Save(device);
    if (!stereo)
        device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    Shader* shader = material->GetShader();
    const FastPropertyName textureName(FastPropertyName::Make("_FlareTexture"));
    // Each run of flares sharing a texture fills one chunk and is one draw.
    for (size_t first = 0; first < collected.size();)
    {
        size_t end = first + 1;
        // Only neighbours are merged, which keeps the record order: textures A, A, B, A make three
        // draws.
        while (end < collected.size() && collected[end].texture == collected[first].texture)
            ++end;
        const size_t count = end - first;
        size_t elementTotal = 0;
        for (size_t i = first; i < end; ++i)
            elementTotal += collected[i].elements.size();
        // Rounds each part up to a multiple of 16, so 40 bytes take 48 and the next part starts
        // aligned like the block.
        const size_t recordsOffset = (sizeof(FlareGeometryBatch) + 15) / 16 * 16;
        const size_t inputsOffset = recordsOffset + (count * sizeof(DynamicVBOGeometryJob) + 15) / 16 * 16;
        const size_t elementsOffset = inputsOffset + (count * sizeof(GeometryInput) + 15) / 16 * 16;
        uint8_t* block = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, elementsOffset + elementTotal * sizeof(Flare::Element), 16));
        FlareGeometryBatch* batch = reinterpret_cast<FlareGeometryBatch*>(block);
        batch->records = reinterpret_cast<DynamicVBOGeometryJob*>(block + recordsOffset);
        batch->inputs = reinterpret_cast<GeometryInput*>(block + inputsOffset);
        Flare::Element* elements = reinterpret_cast<Flare::Element*>(block + elementsOffset);
        for (size_t i = 0; i < count; ++i)
        {
            const CollectedFlare& flare = collected[first + i];
            std::uninitialized_copy(flare.elements.begin(), flare.elements.end(), elements);
            GeometryInput* input = new (&batch->inputs[i]) GeometryInput(flare.input);
            // Points at the copy in the block and not into collected, which is gone when this
            // function returns, while the jobs may still be running.
            input->elements = elements;
            elements += flare.elements.size();
            DynamicVBOGeometryJob& record = batch->records[i];
            record = DynamicVBOGeometryJob();
            record.vertexCount = uint32_t(flare.elements.size() * 4);
            record.vertexStride = uint32_t(sizeof(FlareVertex));
            // Where the device has no quads they become 16-bit triangle indices.
            record.indexStride = 2;
        }
        GeometryJobChunk chunk;
        device.ScheduleDynamicVBOGeometryJobs(&FlareGeometryJob, &FreeFlareGeometryBatch, nullptr, block, batch->records, uint32_t(count),
                                              kDynamicVBOQuads, &chunk);
        // The texture has to be on the material before the pass is set, as every run draws with
        // the same material.
        material->SetTexture(textureName, collected[first].texture);
        const int channels = material->SetPassWithShader(0, GetGlobalShaderContext(), shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
        if (chunk.device != nullptr)
            device.GetDynamicVBO().SubmitChunk(chunk.chunk, DrawingValues::ChunkVertexFormat(false).GetVertexDeclaration(device, uint32_t(channels)),
                                               nullptr, 0);
        first = end;
    }
    saved.Restore();
}
