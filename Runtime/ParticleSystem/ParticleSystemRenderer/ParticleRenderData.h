#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemVertexStream.h"

// The render settings one geometry job reads, copied from its renderer when the job is planned so
// that the renderer may change while the job runs. The stream lists end with
// kParticleVertexStreamCount when shorter than 45 ids. Plain data: the job owns its copy.
struct ParticleRenderSettings
{
    uint16_t m_RenderMode = 0;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_CameraVelocityScale = 0.0f;
    int32_t m_RenderAlignment = 0;
    Vector3f m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_UseCustomVertexStreams = false;
    uint8_t m_VertexStreams[kParticleVertexStreamCount + 1] = {0, 1, 3, 4, kParticleVertexStreamCount};
    uint8_t activeVertexStreams[kParticleVertexStreamCount + 1] = {0, 1, 3, 4, kParticleVertexStreamCount};
    uint16_t vertexStride = 36;
    uint16_t streamRecordStride = 8;
};

class Mesh;
class SharedMeshData;

// The meshes a mesh-particle job draws and how many vertices and indices fit, planned on the main
// thread for one frame. Mesh pointers are the renderer's resolved ones, for the draws on the main
// thread; the job reads only the shared geometry, which the planning retains for it (one reference
// per entry, dropped by the job) and the index data inside it or the renderer's triangle list.
// Index counts are whole triangles. Plain data.
struct MeshParticleList
{
    struct Entry
    {
        const Mesh* mesh = nullptr;
        SharedMeshData* sharedMesh = nullptr;
        int32_t sourceIndexFormat = 0;
        size_t indexCount = 0;
        const void* indices = nullptr;
        uint32_t instanceCount = 0;
    };
    int32_t meshCount = 0;
    Entry meshes[4];
    int32_t indexFormat = 0;
    uint64_t totalVertexCount = 0;
    uint64_t totalIndexCount = 0;
    // The particles that fit under the vertex limit, from the first in storage order.
    size_t particleCount = 0;
    float uvShiftData[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    bool meshHasColors = false;
    uint32_t instanceStride = 0;
    // The bytes the instanced job may write: whole records the instance buffer holds.
    uint64_t instanceBytes = 0;
    bool instanced = false;
    // The size of the box around all the meshes, the unit of the pivot.
    Vector3f boundsSize = Vector3f(0.0f, 0.0f, 0.0f);
};

// Texture-sheet flags word of the render data: tiles across and down, the low bits of the channel
// mask, flipbook active, random flips active.
enum ParticleSheetFlagBits : uint32_t
{
    kParticleSheetTilesXMask = 0xFFFu,
    kParticleSheetTilesYShift = 12,
    kParticleSheetChannelShift = 24,
    kParticleSheetChannelMask = 0x3Fu << 24,
    kParticleSheetFlipbookActive = 1u << 30,
    kParticleSheetRandomFlipsActive = 1u << 31
};

// What one geometry job knows of its camera and system, worked out on the main thread before the
// job runs; the writers only read it. Matrices are column-major. Plain data.
struct ParticleGeometryJobData
{
    // The render's view matrix (world to camera).
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    // Columns: the camera's x, y and z axes in world space and its position.
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f simulationToWorld = Matrix4x4f::identity;
    // World-to-camera times simulation-to-world; its 3x3 part takes velocities into camera axes.
    Matrix4x4f simulationToCamera = Matrix4x4f::identity;
    // The emitter's rotation for local alignment, else the identity.
    Matrix4x4f localAlignment = Matrix4x4f::identity;
    Vector3f cameraVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t sheetFlags = 0;
    // depth = row.x x + row.y y + row.z z + row.w of a simulation-space position.
    float depthRow[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    // Half-size limits as linear terms of depth; a negative maximum is no limit.
    float minSlope = 0.0f;
    float maxSlope = -1.0f;
    float minBase = 0.0f;
    float maxBase = -1.0f;
    float cellCount = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
    // The quad axes of horizontal and vertical particles, in camera axes.
    Vector3f quadAxis1 = Vector3f(-1.0f, 0.0f, 0.0f);
    Vector3f quadAxis2 = Vector3f(0.0f, 0.0f, 1.0f);
    float normalBend = 0.0f;
    Vector3f flatNormal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    // The colours are converted to linear space when drawn.
    bool linearColor = false;
    // Trail points were recorded in world space by a system simulating in local or custom space.
    bool trailPointsInWorld = false;
};

// The frame's per-particle render values of one job, each array sized for the particle count
// rounded up to a multiple of four: packed colours (red in the low byte), flipbook frames in
// [0, 1) (null while no texture sheet runs) and the draw order as pairs whose low 32 bits are the
// particle index (null while unsorted). Plain data the job's preparation fills; the job reads it.
// A job's own scratch is one block from the job allocator holding the three in that order.
struct ParticleRenderScratch
{
    const uint32_t* colors = nullptr;
    const float* frames = nullptr;
    const uint64_t* sortPairs = nullptr;
    void* block = nullptr;

    // 4 bytes per padded particle, 4 more with the texture sheet, 8 more with sorting; nothing
    // for no particles.
    void Allocate(size_t count, bool textureSheet, bool sorting);
    void Release();
};
