/*
 * Plans a frame's particle and trail geometry, then has device jobs write it.
 * ScheduleFrameGeometry waits for each renderer's system, fills its draw data and assigns byte
 * ranges in shared chunks; every accepted request has a job record with its own copy of the camera
 * data and settings and a reference on the system's shared data. The particle jobs later pass
 * through WriteGeometry, which allocates scratch arrays, sorts if asked, evaluates colours and
 * sheet frames and calls the quad or mesh writer, after which Release drops the references.
 * References are taken only once a request is certain, so an abandoned record needs no Release.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleGeometryJobs.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/QuadIndices.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleTrailGeometry.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleMeshWriters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemSharedData.h"

namespace
{
// At four vertices a quad, 16384 quads end at vertex 65535, the last one a 16-bit index can name.
constexpr uint32_t kMaxSharedQuads = 16384;
constexpr uint64_t kMaxChunkBytes = 0xFFFFFFFFull;
constexpr uint32_t kTrailStride = 24;
constexpr uint32_t kLitTrailStride = 52;
// Instanced jobs take device job indices from here on, one a renderer of a call.
constexpr uint32_t kInstancedJobIndexBase = 1024;
// Scratch lists of the planning come from the stack up to this size.
constexpr size_t kStackListBytes = 2000;

// Works for a multiple that is not a power of two, which vertex strides need: 240 with a stride of
// 52 gives 291 / 52 * 52 = 260, a whole number of vertices. The multiple must not be zero.
uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// The mask needs a power-of-two alignment: 40 with 16 gives 55 & ~15 = 48.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// A block of a header, n requests and n job records, both at 8-byte alignment.
uint8_t* AllocateBatch(size_t n, ParticleGeometryBatch*& header)
{
    const size_t requestsAt = AlignUp(sizeof(ParticleGeometryBatch), 16);
    const size_t jobsAt = AlignUp(requestsAt + n * sizeof(DynamicVBOGeometryJob), 16);
    const size_t bytes = jobsAt + n * sizeof(ParticleRenderJob);
    uint8_t* block = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    // The header sits at the very start, so the batch pointer is also the address to free.
    header = new (block) ParticleGeometryBatch();
    header->requests = reinterpret_cast<DynamicVBOGeometryJob*>(block + requestsAt);
    header->jobs = reinterpret_cast<ParticleRenderJob*>(block + jobsAt);
    for (size_t i = 0; i < n; ++i)
    {
        new (&header->requests[i]) DynamicVBOGeometryJob();
        new (&header->jobs[i]) ParticleRenderJob();
    }
    return block;
}

// One reference on each planned mesh's shared geometry, for the job that reads it.
void RetainMeshPlan(MeshParticleList& plan)
{
    for (int m = 0; m < plan.meshCount; ++m)
        plan.meshes[m].sharedMesh = plan.meshes[m].mesh != nullptr ? plan.meshes[m].mesh->AcquireSharedMeshData() : nullptr;
}

bool TextureSheetActive(const UVModule& uv)
{
    // A 1 × 1 grid outside mode 1 has a single cell, so no frame array is needed for it.
    return uv.GetEnabled() && (uv.tilesX > 1 || uv.tilesY > 1 || uv.mode == 1);
}

// The render data the writers read, from the camera and the system's frame.
void PrepareRenderData(ParticleGeometryJobData& data, const ParticleSystem& system, const CameraViewData* view)
{
    // Resets everything first, so whatever a caller adds has to be written after this call.
    data = ParticleGeometryJobData();
    const Matrix4x4f worldToCamera = view != nullptr ? view->worldToCamera : Matrix4x4f::identity;
    data.worldToCamera = worldToCamera;
    data.cameraToWorld = Matrix4x4f::InverseAffineOrIdentity(worldToCamera);
    const bool local = system.GetSettings().moveWithTransform != kSimulationSpaceWorld;
    data.simulationToWorld = local ? system.GetState().localToWorld : Matrix4x4f::identity;
    MultiplyMatrices4x4(worldToCamera, data.simulationToWorld, data.simulationToCamera);
    // The camera looks down its negative z: depth grows against the camera-space z row.
    const Vector4f row = data.simulationToCamera.GetRow(2);
    data.depthRow[0] = -row.x;
    data.depthRow[1] = -row.y;
    data.depthRow[2] = -row.z;
    data.depthRow[3] = -row.w;
    if (view != nullptr)
        data.cameraVelocity = view->velocity;
    data.emitterScale = system.GetState().emitterScale;
    PackParticleSheetFlags(system.GetModules().uv, data);
}
}

void PackParticleSheetFlags(const UVModule& uv, ParticleGeometryJobData& data)
{
    // A disabled module counts as one tile, and the floor of 1 keeps the divisions below finite.
    const int32_t tilesX = uv.GetEnabled() ? std::max(uv.tilesX, 1) : 1;
    const int32_t tilesY = uv.GetEnabled() ? std::max(uv.tilesY, 1) : 1;
    // The packed fields hold 12 bits each: larger counts would spill into the next field.
    const uint32_t packedX = uint32_t(std::min(tilesX, int32_t(kParticleSheetTilesXMask)));
    const uint32_t packedY = uint32_t(std::min(tilesY, int32_t(kParticleSheetTilesXMask)));
    const uint32_t channels = uint32_t(uv.uvChannelMask) & 0x3Fu;
    uint32_t flags = packedX | packedY << kParticleSheetTilesYShift | channels << kParticleSheetChannelShift;
    // With no UV channel selected both bits stay clear, whatever the module's tiling or flips.
    if (channels != 0)
    {
        if (uv.GetEnabled() && (tilesX > 1 || tilesY > 1 || uv.mode == 1))
            flags |= kParticleSheetFlipbookActive;
        if (uv.GetEnabled() && (uv.flipU > 0.0f || uv.flipV > 0.0f))
            flags |= kParticleSheetRandomFlipsActive;
    }
    data.sheetFlags = flags;
    data.invTilesX = 1.0f / float(tilesX);
    data.invTilesY = 1.0f / float(tilesY);
    // Mode 1 counts its sprites, none giving 0; otherwise a 4 × 2 grid gives 8 cells, with inverse
    // tile counts of 0.25 and 0.5.
    data.cellCount = uv.GetEnabled() && uv.mode == 1 ? float(uv.runtimeSprites.size()) : float(tilesX) * float(tilesY);
}

// A length at most 1e-5 gives the zero vector.
namespace
{
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// A factor that is not finite takes the fallback.
float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}
}

// Copies what a job needs from the renderer, the system and the camera into the job's own record.
// In mesh mode it calls EnsureAxisOfRotation on the system, so the system's jobs must have been
// waited for and none of this frame's may be running yet.
void ParticleSystemRenderer::PrepareCameraData(const ParticleSystemRenderer& renderer, ParticleSystem& system, const CameraViewData* view,
                                               ParticleGeometryJobData& data, ParticleRenderSettings& settings)
{
    if (renderer.m_Settings.m_RenderMode == kParticleRenderModeMesh)
        system.EnsureAxisOfRotation();
    settings = renderer.m_Settings;
    const ShapeModule& shape = system.GetModules().shape;
    if (shape.GetEnabled() && shape.alignToDirection)
        settings.m_RenderAlignment = 2;
    PrepareRenderData(data, system, view);
    if (settings.m_RenderAlignment == 2)
        data.localAlignment.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), system.GetState().emitterRotation, Vector3f(1.0f, 1.0f, 1.0f));
    // The size limits as linear terms of the depth: the view width per unit of depth for a
    // perspective camera, the view width itself for an orthographic one.
    data.minBase = data.maxBase = data.minSlope = data.maxSlope = 0.0f;
    const float width = view != nullptr ? view->farPlaneWidth : 0.0f;
    const float farClip = view != nullptr ? view->farClip : 0.0f;
    if (view != nullptr && view->orthographic)
    {
        data.minBase = FiniteOr(width * renderer.m_MinParticleSize, 0.0f);
        data.maxBase = FiniteOr(width * renderer.m_MaxParticleSize, -1.0f);
    }
    else
    {
        // The depth row counts depth positive in front, so the slopes are too.
        data.minSlope = FiniteOr(renderer.m_MinParticleSize * (width / farClip), 0.0f);
        data.maxSlope = FiniteOr(renderer.m_MaxParticleSize * (width / farClip), -1.0f);
    }
    data.linearColor = renderer.m_ApplyActiveColorSpace && GetActiveColorSpace() == 1;
}

// Second half of the preparation, run inside the job. It replaces the camera velocity by its
// camera-space form in place, so it must run exactly once per record.
void ParticleSystemRenderer::PrepareGeometryJob(ParticleGeometryJobData& data, uint16_t renderMode, float normalDirection)
{
    const Matrix4x4f& v = data.worldToCamera;
    data.cameraVelocity = v.MultiplyVector3(data.cameraVelocity);
    if (renderMode == kParticleRenderModeVertical)
    {
        const Vector3f w = v.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        // A view that turns world z straight onto camera y leaves x and z of w at zero; the axis
        // is then the zero vector instead of a division by zero.
        data.quadAxis1 = v.MultiplyVector3(NormalizeOrZero(Vector3f(w.z, 0.0f, -w.x)));
        data.quadAxis2 = v.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
    }
    else
    {
        data.quadAxis1 = v.MultiplyVector3(Vector3f(-1.0f, 0.0f, 0.0f));
        data.quadAxis2 = v.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    }
    Vector3f n(0.0f, 0.0f, 1.0f);
    if (renderMode == kParticleRenderModeVertical)
        n = v.MultiplyVector3(NormalizeOrZero(Cross(data.quadAxis1, data.quadAxis2)));
    else if (renderMode == kParticleRenderModeHorizontal)
        n = v.MultiplyVector3(NormalizeOrZero(Cross(data.quadAxis2, data.quadAxis1)));
    // 0.017453292 is radians per degree. A normalDirection of 0 gives angle 0, with no flat part
    // and the full bend; 1 gives 90 degrees, with the whole flat normal and a bend of practically
    // 0.
    const float angle = normalDirection * 90.0f * 0.017453292f;
    data.flatNormal = data.cameraToWorld.MultiplyVector3(n * std::sin(angle));
    data.normalBend = (renderMode == kParticleRenderModeBillboard ? 0.70710677f : 1.0f) * std::cos(angle);
}

namespace
{
// Puts the key's bits in the upper half and the particle index in the lower, so one integer
// carries both. Comparing the bits as unsigned follows float order for non-negative keys and
// reverses it for negative ones: -10 is 0xC1200000, above -2 at 0xC0000000.
uint64_t SortRecord(uint32_t index, float key)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &key, sizeof(bits));
    return uint64_t(bits) << 32 | index;
}
}

void SortParticleKeysDescending(uint64_t* first, uint64_t* end)
{
    // Only the upper halves are compared, so particles with equal keys end up in no particular
    // order.
    std::sort(first, end, [](uint64_t a, uint64_t b) { return (a >> 32) > (b >> 32); });
}

void SortParticleKeysAscending(uint64_t* first, uint64_t* end)
{
    std::sort(first, end, [](uint64_t a, uint64_t b) { return (a >> 32) < (b >> 32); });
}

// Leaves pairs untouched and returns false for a mode outside the sorting range. The buffer must
// hold the count rounded up to a multiple of four, since the tail is filled too.
bool SortParticles(const Matrix4x4f& simulationToCamera, const ParticleSystemParticles& particles, uint16_t sortMode, uint64_t* pairs)
{
    if (sortMode < kParticleSortByDistance || sortMode > kParticleSortYoungestInFront)
        return false;
    const size_t count = particles.array_size();
    if (count == 0)
        return true;
    if (sortMode == kParticleSortByDistance)
    {
        Vector3f d(simulationToCamera.Get(2, 0), simulationToCamera.Get(2, 1), simulationToCamera.Get(2, 2));
        const float length = Magnitude(d);
        d = length > 0.0f ? d / length : Vector3f(0.0f, 0.0f, 1.0f);
        const Vector3f camera = Matrix4x4f::InverseAffineOrIdentity(simulationToCamera).GetPosition();
        const float cameraDepth = Dot(d, camera);
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f p(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
            // Particles in front have negative keys; one behind the camera sorts as nearest.
            pairs[i] = SortRecord(uint32_t(i), std::min(Dot(d, p) - cameraDepth, -1e-6f));
        }
        // The keys are negative here and larger magnitudes have larger bits, so descending order
        // puts the farthest particle first: of two at depths 2 and 10, the one at 10 leads.
        SortParticleKeysDescending(pairs, pairs + count);
    }
    else
    {
        // Remaining percent over the inverse lifetime is a hundred times the time left: age 75
        // with an inverse of 0.25 gives 25 / 0.25 = 100, one second.
        for (size_t i = 0; i < count; ++i)
            pairs[i] = SortRecord(uint32_t(i), (100.0f - particles.agePercent[i]) / particles.invStartLifetime[i]);
        if (sortMode == kParticleSortOldestInFront)
            SortParticleKeysDescending(pairs, pairs + count);
        else
            SortParticleKeysAscending(pairs, pairs + count);
    }
    const size_t padded = (count + 3) & ~size_t(3);
    // Four-lane loops read whole groups: with 5 particles, slots 5 to 7 repeat pair 4, so each
    // index read stays valid.
    for (size_t i = count; i < padded; ++i)
        pairs[i] = pairs[count - 1];
    return true;
}

// One block holds all the arrays. For 5 particles with sheet and sorting, q is 8 and the block 8 ×
// 16 = 128 bytes: colours at 0, frames at 32, pairs at 64. Because q is a multiple of four, each
// array starts on a 16-byte boundary. A block still held must be released first, as the reset
// forgets it; a count of 0 leaves the pointers as the reset set them.
void ParticleRenderScratch::Allocate(size_t count, bool textureSheet, bool sorting)
{
    *this = ParticleRenderScratch();
    if (count == 0)
        return;
    const size_t q = (count + 3) & ~size_t(3);
    const size_t bytes = q * ((textureSheet ? 8 : 4) + (sorting ? 8 : 0));
    uint8_t* memory = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    block = memory;
    colors = reinterpret_cast<const uint32_t*>(memory);
    memory += q * 4;
    if (textureSheet)
    {
        frames = reinterpret_cast<const float*>(memory);
        memory += q * 4;
    }
    if (sorting)
        sortPairs = reinterpret_cast<const uint64_t*>(memory);
}

void ParticleRenderScratch::Release()
{
    if (block != nullptr)
        ZELKO_FREE(kMemTempJobAlloc, block);
    *this = ParticleRenderScratch();
}

void WriteParticleQuadIndices(uint16_t* indices, uint32_t indexCount)
{
    WriteQuadIndices(indices, int(indexCount / 6));
}

// Takes no reference: whoever commits the record calls Retain on the shared data. A null shared
// marks a record with no system behind it, as the shared quad index job uses. Render data, sort
// mode and settings are left as they were.
void ParticleRenderJob::Init(ParticleRenderJob& job, ParticleSystemSharedData* shared)
{
    job.shared = shared;
    job.label = shared != nullptr ? shared->GetLabel() : kMemParticles;
    job.meshPlan = MeshParticleList();
}

// One job of a batch. A request with vertex memory writes a system's geometry, one with index
// memory alone gets the quad index list, and one with neither writes nothing. Release runs in each
// case, so the references are dropped even then.
void ParticleRenderJob::Run(void* batchPointer, unsigned index)
{
    ParticleGeometryBatch& batch = *static_cast<ParticleGeometryBatch*>(batchPointer);
    const DynamicVBOGeometryJob& request = batch.requests[index];
    ParticleRenderJob& job = batch.jobs[index];
    if (request.vertexData != nullptr)
        WriteGeometry(job, request.vertexData, request.indexData);
    else if (request.indexData != nullptr)
        WriteParticleQuadIndices(static_cast<uint16_t*>(request.indexData), request.indexCount);
    Release(job);
}

// The particles are read through job.shared, so this must come before Release, which clears it.
// The render data is changed in place, so a record goes through here only once.
void ParticleRenderJob::WriteGeometry(ParticleRenderJob& job, void* vertices, void* indices)
{
    if (job.shared == nullptr)
        return;
    const ParticleSystemParticles& particles = job.shared->particles;
    const ParticleSystemModuleSet& modules = job.shared->modules;
    const size_t count = particles.array_size();
    const bool sheet = TextureSheetActive(modules.uv);
    const bool sorting = job.sortMode >= kParticleSortByDistance && job.sortMode <= kParticleSortYoungestInFront;
    ParticleRenderScratch scratch;
    scratch.Allocate(count, sheet, sorting);
    if (scratch.block == nullptr)
        return;
    ParticleSystemRenderer::PrepareGeometryJob(job.renderData, job.settings.m_RenderMode, job.normalDirection);
    if (sorting)
        SortParticles(job.renderData.simulationToCamera, particles, job.sortMode, const_cast<uint64_t*>(scratch.sortPairs));
    const size_t padded = (count + 3) & ~size_t(3);
    uint32_t* colors = const_cast<uint32_t*>(scratch.colors);
    float* frames = const_cast<float*>(scratch.frames);
    if (frames != nullptr)
        std::fill(frames, frames + padded, 0.0f);
    ParticleSystem::EvaluateRenderColorsAndUVs(modules, particles, reinterpret_cast<ColorRGBA32*>(colors), job.renderData.linearColor, frames);
    // Cleared after the evaluation, so the padding colours end as 0 whatever was written there:
    // entries 5 to 7 for 5 particles.
    std::fill(colors + count, colors + padded, 0u);
    if (job.meshPlan.meshCount > 0)
        WriteMeshParticleGeometry(job.meshPlan, job.renderData, particles, scratch, job.settings, modules, static_cast<uint8_t*>(vertices), indices);
    else
        WriteParticleQuads(static_cast<uint8_t*>(vertices), job.renderData, job.settings, modules.uv, particles, scratch);
    scratch.Release();
}

// Clearing job.shared makes a second call do nothing. The shared data goes last, through a local
// copy, because the field is already null by then and the job may not use the particles after
// giving up its reference.
void ParticleRenderJob::Release(ParticleRenderJob& job)
{
    if (job.shared == nullptr)
        return;
    for (int m = 0; m < job.meshPlan.meshCount; ++m)
        if (SharedMeshData*& mesh = job.meshPlan.meshes[m].sharedMesh)
        {
            mesh->Release();
            mesh = nullptr;
        }
    job.meshPlan.meshCount = 0;
    ParticleSystemSharedData* shared = job.shared;
    job.shared = nullptr;
    shared->Release();
}

void InstancedParticleRenderJob::Run(void* memoryOut)
{
    // The device is handed the record's first field, where it put the output memory.
    InstancedParticleRenderJob* record = static_cast<InstancedParticleRenderJob*>(memoryOut);
    if (record->output != nullptr)
        ParticleRenderJob::WriteGeometry(record->job, record->output, nullptr);
    ParticleRenderJob::Release(record->job);
    // The record is its own allocation and ends here, so each one may run only once; the batch
    // path leaves its memory to ReleaseGeometryBatch instead.
    record->~InstancedParticleRenderJob();
    ZELKO_FREE(kMemTempJobAlloc, record);
}

void ReleaseGeometryBatch(void* batch)
{
    ZELKO_FREE(kMemTempJobAlloc, batch);
}

// Each renderer gets at most one particle job and one trail job. l and j move on only together
// with their offsets, so a skipped renderer leaves no gap: its half-filled batch record is simply
// initialised again by the next user. A count of zero or less does nothing, and a null context
// stands for no camera.
void ParticleSystemRenderer::ScheduleFrameGeometry(const void* rendererList, int count, void* context)
{
    if (count <= 0)
        return;
    const size_t n = size_t(count);
    const CameraViewData* view = static_cast<const CameraViewData*>(context);
    // The renderers' base parts, as the camera render hands them: each is cast back.
    BaseRenderer* const* bases = static_cast<BaseRenderer* const*>(rendererList);

    // Room for n + 1 particle slots and n trail slots. With 8-byte pointers the stack list holds
    // 250, enough for 124 renderers (249 pointers); 125 need 251 and go to the temporary
    // allocator.
    const size_t listBytes = (2 * n + 1) * sizeof(ParticleSystemRenderer*);
    ParticleSystemRenderer* stackList[kStackListBytes / sizeof(ParticleSystemRenderer*)];
    ParticleSystemRenderer** lists = listBytes <= sizeof(stackList) ? stackList
        : static_cast<ParticleSystemRenderer**>(ZELKO_MALLOC(kMemTempAlloc, listBytes));
    ParticleSystemRenderer** particleSlots = lists;
    ParticleSystemRenderer** trailSlots = lists + n + 1;

    ParticleGeometryBatch* particleBatch = nullptr;
    ParticleGeometryBatch* trailBatch = nullptr;
    uint8_t* particleBlock = AllocateBatch(n + 1, particleBatch);
    uint8_t* trailBlock = AllocateBatch(n, trailBatch);

    uint32_t l = 0, j = 0;
    uint64_t vOff = 0, iOff = 0, tOff = 0;
    dynamic_array<GeometryJobTempInstruction> instanced(kMemTempAlloc);
    uint64_t maxQuads = 0;
    for (size_t r = 0; r < n; ++r)
    {
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(bases[r]));
        ParticleSystemDrawData& draw = renderer.m_DrawData;
        ParticleSystem* system = renderer.GetParticleSystem();
        uint32_t particleCount = 0;
        if (system != nullptr)
        {
            system->SyncJobs(false);
            particleCount = uint32_t(std::max(system->GetParticleCount(), 0));
            // The sprite frames and their texture, before any job reads them.
            system->GetModules().uv.UpdateSpriteRenderData(renderer);
        }
        draw.particleCount = particleCount;
        renderer.UpdateVertexLayout(false);
        const uint32_t stride = renderer.GetVertexStride();
        draw.vertexStride = stride;
        draw.vertexFormat = renderer.GetVertexFormat();
        draw.renderMode = renderer.m_Settings.m_RenderMode;
        // The draw data belongs to the renderer, so an earlier plan, buffer and trail count are
        // cleared before a path below can skip it.
        draw.meshPlan = MeshParticleList();
        draw.instanceBuffer = nullptr;
        draw.trailVertexCount = 0;
        const TrailModule* trail = system != nullptr && system->GetModules().trail.GetEnabled() ? &system->GetModules().trail : nullptr;
        draw.trailLightingMask = trail != nullptr && trail->generateLightingData ? -1 : 0;
        const uint16_t mode = renderer.m_Settings.m_RenderMode;
        // Mesh particles without a first mesh with vertices draw nothing, trails included.
        const Mesh* firstMesh = renderer.m_ResolvedMeshes[0];
        if ((mode == kParticleRenderModeMesh && (firstMesh == nullptr || firstMesh->GetVertexCount() == 0)) || particleCount == 0 || system == nullptr)
        {
            draw.particleCount = 0;
            continue;
        }
        ParticleSystemSharedData& shared = system->GetSharedData();

        // A mesh job is set up before the trails: instanced in a record of its own, else the next
        // of the batch.
        ParticleRenderJob* meshJob = nullptr;
        InstancedParticleRenderJob* instancedRecord = nullptr;
        bool drawable = false;
        if (mode == kParticleRenderModeMesh)
        {
            if (renderer.CanUseInstancing())
            {
                instancedRecord = new (ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(InstancedParticleRenderJob), 16)) InstancedParticleRenderJob();
                instancedRecord->job.separatelyAllocated = true;
                meshJob = &instancedRecord->job;
            }
            else
                meshJob = &particleBatch->jobs[l];
            ParticleRenderJob::Init(*meshJob, &shared);
            PrepareCameraData(renderer, *system, view, meshJob->renderData, meshJob->settings);
            meshJob->sortMode = renderer.m_SortMode;
            meshJob->normalDirection = renderer.m_NormalDirection;
            drawable = renderer.PrepareMeshParticles(meshJob->meshPlan, system->GetParticles(), meshJob->renderData.sheetFlags, meshJob->settings);
        }

        if (trail != nullptr)
        {
            const uint64_t trailVertices = TrailRenderJob::ReservedVertexCount(shared.modules, shared.particles, particleCount);
            const uint32_t trailStride = trail->generateLightingData ? kLitTrailStride : kTrailStride;
            // Plain trail vertices take 24 bytes and lit ones 52, so each range has to start at a
            // multiple of its own stride for mixed systems to share the buffer.
            const uint64_t at = RoundUp(tOff, trailStride);
            // A range past what 32-bit offsets reach gets no request this frame.
            if (trailVertices != 0 && at + trailVertices * trailStride <= kMaxChunkBytes)
            {
                DynamicVBOGeometryJob& request = trailBatch->requests[j];
                request = DynamicVBOGeometryJob();
                request.vertexCount = uint32_t(trailVertices);
                request.vertexStride = trailStride;
                request.indexStride = 2;
                ParticleRenderJob& trailJob = trailBatch->jobs[j];
                ParticleRenderJob::Init(trailJob, &shared);
                PrepareCameraData(renderer, *system, view, trailJob.renderData, trailJob.settings);
                // Points can be in another space than the particles only when the simulation is
                // not in world space; in a world-space simulation the two already coincide.
                trailJob.renderData.trailPointsInWorld =
                    trail->worldSpace && trail->mode == 0 && system->GetSettings().moveWithTransform != kSimulationSpaceWorld;
                shared.Retain();
                draw.trailVertexCount = uint32_t(trailVertices);
                draw.trailHasLightingData = trail->generateLightingData;
                draw.trailVertexByteOffset = uint32_t(at);
                tOff = at + trailVertices * trailStride;
                trailSlots[j++] = &renderer;
            }
        }
        // This mode draws no particles; a trail request made above stands.
        if (mode == kParticleRenderModeNone)
            continue;
        if (mode == kParticleRenderModeMesh)
        {
            MeshParticleList& plan = meshJob->meshPlan;
            if (instancedRecord != nullptr)
            {
                const ComputeBuffer* buffer = renderer.m_InstanceBuffer;
                // Without a device buffer to upload into, the job would never run.
                if (buffer == nullptr || buffer->GetGPUBuffer() == nullptr || plan.instanceBytes == 0)
                {
                    // The record has taken no references yet, so it is freed without
                    // ParticleRenderJob::Release.
                    instancedRecord->~InstancedParticleRenderJob();
                    ZELKO_FREE(kMemTempJobAlloc, instancedRecord);
                    draw.particleCount = 0;
                    continue;
                }
                RetainMeshPlan(plan);
                shared.Retain();
                GeometryJobTempInstruction instruction;
                instruction.jobIndex = kInstancedJobIndexBase + uint32_t(instanced.size());
                // This points into the separately allocated record, which stays put when the
                // instruction list grows.
                instruction.memoryOut = &instancedRecord->output;
                instruction.computeBuffer = buffer->GetGPUBuffer();
                instruction.size = uint32_t(plan.instanceBytes);
                instanced.push_back(instruction);
                draw.instancedJobHandle = instruction.jobIndex;
                draw.meshPlan = plan;
                draw.instanceBuffer = buffer;
                continue;
            }
            if (!drawable)
            {
                WarningStringObject("Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform.",
                                    renderer.GetInstanceID());
                draw.particleCount = 0;
                continue;
            }
            const uint32_t indexSize = plan.indexFormat == kIndexFormat32 ? 4 : 2;
            const uint64_t at = RoundUp(vOff, stride);
            // Each mesh may use its own index size: after 6 bytes of 16-bit indices, a 32-bit mesh
            // starts at 8.
            const uint64_t indexAt = RoundUp(iOff, indexSize);
            if (plan.totalVertexCount == 0 || plan.totalIndexCount == 0 || at + stride * plan.totalVertexCount > kMaxChunkBytes ||
                indexAt + indexSize * plan.totalIndexCount > kMaxChunkBytes)
            {
                draw.particleCount = 0;
                continue;
            }
            DynamicVBOGeometryJob& request = particleBatch->requests[l];
            request = DynamicVBOGeometryJob();
            request.vertexCount = uint32_t(plan.totalVertexCount);
            request.indexCount = uint32_t(plan.totalIndexCount);
            request.vertexStride = stride;
            request.indexStride = indexSize;
            // From here the request is certain; the references taken now are dropped by Release at
            // the end of the job.
            RetainMeshPlan(plan);
            shared.Retain();
            draw.vertexByteOffset = uint32_t(at);
            draw.indexByteOffset = uint32_t(indexAt);
            draw.meshPlan = plan;
            vOff = at + stride * plan.totalVertexCount;
            iOff = indexAt + indexSize * plan.totalIndexCount;
            particleSlots[l++] = &renderer;
            continue;
        }
        // Space is reserved for whole groups of four particles, matching the padded scratch
        // arrays: 5 particles take 8 quads, 32 vertices.
        const uint64_t quads = (uint64_t(particleCount) + 3) & ~uint64_t(3);
        const uint64_t at = RoundUp(vOff, stride);
        if (mode > kParticleRenderModeVertical || at + stride * 4 * quads > kMaxChunkBytes)
        {
            draw.particleCount = 0;
            continue;
        }
        ParticleRenderJob& job = particleBatch->jobs[l];
        ParticleRenderJob::Init(job, &shared);
        PrepareCameraData(renderer, *system, view, job.renderData, job.settings);
        job.sortMode = renderer.m_SortMode;
        job.normalDirection = renderer.m_NormalDirection;
        DynamicVBOGeometryJob& request = particleBatch->requests[l];
        request = DynamicVBOGeometryJob();
        request.vertexCount = uint32_t(4 * quads);
        request.vertexStride = stride;
        request.indexStride = 2;
        draw.vertexByteOffset = uint32_t(at);
        draw.indexByteOffset = 0;
        shared.Retain();
        maxQuads = std::max(maxQuads, quads);
        vOff = at + stride * 4 * quads;
        particleSlots[l++] = &renderer;
    }

    GfxDevice& device = GetGfxDevice();
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (maxQuads > 0)
    {
        // The shared quad index list, after every mesh's indices.
        for (uint32_t s = 0; s < l; ++s)
            if (particleSlots[s]->m_DrawData.meshPlan.meshCount == 0)
                particleSlots[s]->m_DrawData.indexByteOffset = uint32_t(RoundUp(iOff, 2));
        // Takes the last place in the batch, with no vertices and no shared data, so its job only
        // writes indices. It has no entry in particleSlots, which is why the loop over the slots
        // below stops one short.
        DynamicVBOGeometryJob& request = particleBatch->requests[l];
        request = DynamicVBOGeometryJob();
        // Sized for the largest system and capped at 16384 quads, 98304 indices; all quad
        // renderers share the list.
        request.indexCount = uint32_t(6 * std::min<uint64_t>(maxQuads, kMaxSharedQuads));
        request.vertexStride = 1;
        request.indexStride = 2;
        ParticleRenderJob::Init(particleBatch->jobs[l], nullptr);
        ++l;
    }
    if (l == 0)
        ReleaseGeometryBatch(particleBlock);
    else
    {
        // The block is handed over with ReleaseGeometryBatch as its release callback, so it is not
        // freed here; only the slot lists are used afterwards.
        GeometryJobChunk chunk;
        device.ScheduleDynamicVBOGeometryJobs(&ParticleRenderJob::Run, &ReleaseGeometryBatch, &ParticleSystemManager::StoreParticleGeometryFence,
                                              particleBlock, particleBatch->requests, l, kDynamicVBOTriangles, &chunk);
        const uint32_t scheduled = maxQuads > 0 ? l - 1 : l;
        for (uint32_t s = 0; s < scheduled; ++s)
            particleSlots[s]->m_DrawData.geometryChunk = chunk.chunk;
        // The fence has to follow the schedule call to cover its jobs; the trail and instanced
        // jobs get fences of their own.
        const uint32_t cpuFence = device.InsertCPUFence();
        if (manager != nullptr)
            manager->particleGeometryCPUFence = cpuFence;
    }
    if (j == 0)
        ReleaseGeometryBatch(trailBlock);
    else
    {
        GeometryJobChunk chunk;
        device.ScheduleDynamicVBOGeometryJobs(&TrailRenderJobRun, &ReleaseGeometryBatch, &ParticleSystemManager::StoreTrailGeometryFence,
                                              trailBlock, trailBatch->requests, j, kDynamicVBOTriangleStrip, &chunk);
        for (uint32_t s = 0; s < j; ++s)
            trailSlots[s]->m_DrawData.trailGeometryChunk = chunk.chunk;
        const uint32_t cpuFence = device.InsertCPUFence();
        if (manager != nullptr)
            manager->trailGeometryCPUFence = cpuFence;
    }
    if (!instanced.empty())
    {
        // No release callback is passed here: each record frees itself at the end of its run.
        device.ScheduleGeometryJobsTempMemory(&InstancedParticleRenderJob::Run, &ParticleSystemManager::StoreInstancedGeometryFence, instanced.data(),
                                              uint32_t(instanced.size()));
        const uint32_t cpuFence = device.InsertCPUFence();
        if (manager != nullptr)
            manager->instancedGeometryCPUFence = cpuFence;
    }
    if (lists != stackList)
        ZELKO_FREE(kMemTempAlloc, lists);
}

// Gives the trail job the callback form the device takes; the work is done by TrailRenderJob::Run
// on the same batch and index.
void ParticleSystemRenderer::TrailRenderJobRun(void* batchPointer, unsigned index)
{
    TrailRenderJob::Run(batchPointer, index);
}
