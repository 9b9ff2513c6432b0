#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleMeshWriters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderNodes.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The device flags a test changes come back whatever it finds.
struct MeshCapsGuard
{
    GraphicsCaps& caps = GraphicsCaps::Instance();
    const bool had32 = caps.has32BitIndices;
    const bool hadBufferReads = caps.hasInstanceDataFromBuffers;
    const uint32_t hadShaderCaps = caps.shaderCapsFlags;
    ~MeshCapsGuard()
    {
        caps.shaderCapsFlags = hadShaderCaps;
        caps.has32BitIndices = had32;
        caps.hasInstanceDataFromBuffers = hadBufferReads;
    }
};
}

// Mesh particles planned and drawn over the recording device: systems and meshes made by the
// test, destroyed after it.
class MeshParticles : public ParticleSystemTestObjects
{
protected:
    void TearDown() override
    {
        SyncParticleGeometryJobs();
        ParticleSystemTestObjects::TearDown();
    }
    // A triangle list of triangles triangles over 3 x triangles vertices, 32-bit when asked.
    Mesh& MakeMesh(uint32_t triangles, bool wide = false)
    {
        Mesh* mesh = Mesh::CreateFromScript(nullptr);
        m_Objects.insert(m_Objects.begin(), mesh->GetInstanceID());
        std::vector<Vector3f> positions(3 * triangles);
        std::vector<uint32_t> indices(3 * triangles);
        for (uint32_t v = 0; v < 3 * triangles; ++v)
        {
            positions[v] = Vector3f(float(v % 3), float(v % 2), 0.0f);
            indices[v] = v;
        }
        SetMeshVertices(*mesh, positions.data(), positions.size());
        if (wide)
            mesh->SetIndexFormat(kIndexFormat32);
        SetMeshTriangles(*mesh, 0, indices.data(), indices.size());
        mesh->RecalculateBounds();
        return *mesh;
    }
    ParticleSystemRenderer& MakeMeshSystem(int particles, Mesh* mesh, Mesh* second = nullptr)
    {
        ParticleSystem& system = Make("Pebbles", "ParticleSystemRenderer");
        ParticleSystemRenderer& renderer = *system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
        renderer.SetRenderMode(mesh != nullptr || second != nullptr ? kParticleRenderModeMesh : kParticleRenderModeBillboard);
        renderer.SetEnableGPUInstancing(false);
        renderer.SetMesh(0, mesh);
        renderer.SetMesh(1, second);
        renderer.UpdateMeshes();
        system.SetMaxParticles(particles);
        system.Emit(particles);
        return renderer;
    }
    std::vector<std::vector<std::string>> RenderCamera(const std::vector<ParticleSystemRenderer*>& renderers)
    {
        std::vector<BaseRenderer*> bases(renderers.begin(), renderers.end());
        CameraViewData view;
        view.worldToCamera.SetIdentity();
        m_Device.ClearCalls();
        GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Invoke(bases.data(), int(bases.size()), &view);
        SyncParticleGeometryJobs();
        std::vector<std::vector<std::string>> acquired;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            if (call.name == "DynamicVBO::AcquireChunk")
                acquired.push_back(SplitRecordedArgs(call.args));
        return acquired;
    }

    MeshCapsGuard m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
};

TEST_F(MeshParticles, MeshIndicesComeBeforeTheSharedQuadList)
{
    m_Caps.caps.has32BitIndices = true;
    // 16-bit index totals of 30 and of 3 put a following 32-bit renderer at bytes 60 and 8.
    struct Case
    {
        uint32_t firstTriangles;
        uint32_t wideIndexByte;
    };
    for (const Case& c : {Case{10, 60}, Case{1, 8}})
    {
        SCOPED_TRACE(c.firstTriangles);
        ParticleSystemRenderer& narrow = MakeMeshSystem(1, &MakeMesh(c.firstTriangles));
        ParticleSystemRenderer& wide = MakeMeshSystem(2, &MakeMesh(1, true));
        ParticleSystemRenderer& quads = MakeMeshSystem(3, nullptr);
        const std::vector<std::vector<std::string>> acquired = RenderCamera({&narrow, &wide, &quads});
        ASSERT_EQ(acquired.size(), 1u);
        EXPECT_EQ(narrow.GetDrawData().indexByteOffset, 0u);
        EXPECT_EQ(narrow.GetDrawData().meshPlan.totalIndexCount, 3u * c.firstTriangles);
        EXPECT_EQ(narrow.GetDrawData().meshPlan.indexFormat, 0);
        EXPECT_EQ(wide.GetDrawData().indexByteOffset, c.wideIndexByte);
        EXPECT_EQ(wide.GetDrawData().meshPlan.indexFormat, kIndexFormat32);
        // The quad list follows both mesh ranges, and only the quad renderer starts there.
        EXPECT_EQ(quads.GetDrawData().indexByteOffset, c.wideIndexByte + 4 * 6);
        EXPECT_EQ(quads.GetDrawData().vertexByteOffset % quads.GetVertexStride(), 0u);
        // Mesh vertices of the wide renderer follow the narrow one's at a multiple of its stride.
        EXPECT_GE(wide.GetDrawData().vertexByteOffset, narrow.GetVertexStride() * 3 * c.firstTriangles);
        EXPECT_EQ(wide.GetDrawData().vertexByteOffset % wide.GetVertexStride(), 0u);

        // The jobs wrote each copy's indices from the copies before it; the quad list after them.
        const uint8_t* indexBytes = static_cast<const uint8_t*>(wide.GetDrawData().geometryChunk.indexPointer);
        ASSERT_NE(indexBytes, nullptr);
        uint32_t wideIndices[6];
        std::memcpy(wideIndices, indexBytes + c.wideIndexByte, sizeof(wideIndices));
        EXPECT_EQ((std::vector<uint32_t>(wideIndices, wideIndices + 6)), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
        uint16_t quad[6];
        std::memcpy(quad, indexBytes + quads.GetDrawData().indexByteOffset, sizeof(quad));
        EXPECT_EQ((std::vector<uint16_t>(quad, quad + 6)), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        for (ParticleSystemRenderer* renderer : {&narrow, &wide, &quads})
            DestroyObjectImmediately(&renderer->GetGameObject());
    }

    // Only mesh renderers: their indices and no quad index request.
    ParticleSystemRenderer& only = MakeMeshSystem(4, &MakeMesh(2));
    const std::vector<std::vector<std::string>> acquired = RenderCamera({&only});
    ASSERT_EQ(acquired.size(), 1u);
    EXPECT_EQ(acquired[0][3], "24") << "4 copies of 6 indices";
}

TEST_F(MeshParticles, RenderersWithoutAFirstMeshOrWithUnsupportedIndicesDrawNothing)
{
    // No mesh at all in mesh mode: no geometry, no trails.
    ParticleSystemRenderer& bare = MakeMeshSystem(3, nullptr);
    bare.SetRenderMode(kParticleRenderModeMesh);
    TrailModule& trail = bare.GetParticleSystem()->GetModules().trail;
    trail.SetEnabled(true);
    trail.mode = 1;
    EXPECT_TRUE(RenderCamera({&bare}).empty());
    EXPECT_EQ(bare.GetDrawData().particleCount, 0u);
    EXPECT_EQ(bare.GetDrawData().trailVertexCount, 0u);

    // 32-bit indices on a device of 16-bit indices: the warning, once, and no request.
    m_Caps.caps.has32BitIndices = false;
    ParticleSystemRenderer& wide = MakeMeshSystem(2, &MakeMesh(1, true));
    LogCapture log;
    EXPECT_TRUE(RenderCamera({&wide}).empty());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform."});
    EXPECT_EQ(wide.GetDrawData().particleCount, 0u);
}

TEST_F(MeshParticles, MeshNodesDrawTheirCopiesAndInstancedMeshesByMesh)
{
    m_Caps.caps.has32BitIndices = true;
    ParticleSystemRenderer& baked = MakeMeshSystem(5, &MakeMesh(2));
    RenderCamera({&baked});
    RenderNodeQueue queue;
    queue.ReserveNodes(2);
    const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererParticleSystem);
    ASSERT_TRUE(callbacks.prepare(baked, queue.GetNodes(), 0, 0.0f, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1));
    queue.SetSize(1);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.singleDrawCallback, reinterpret_cast<void*>(&DrawParticleMeshNode<0>));
    EXPECT_EQ(node.batchDrawCallback, reinterpret_cast<void*>(&DrawParticleMeshNodes<0>));
    EXPECT_EQ(node.typeFlags[0], 1u) << "16-bit mesh nodes batch as kind 1";
    m_Device.ClearRecords();
    DrawParticleMeshNode<0>(queue.GetNodes(), 0, 0, 0);
    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    ASSERT_EQ(m_Device.GetDynamicDraws()[0].ranges.size(), 1u);
    EXPECT_EQ(m_Device.GetDynamicDraws()[0].ranges[0].indexCount, 30u);
    ReleaseRenderNode(queue.GetNodes()[0]);
    queue.SetSize(0);

    // An instanced node of two meshes used by 10 and 5 particles: two draws, first instances 0
    // and 10, base instance ids 0.5 and 10.5, after the node's job.
    Mesh& first = MakeMesh(1);
    Mesh& second = MakeMesh(2);
    first.UploadToDevice();
    second.UploadToDevice();
    ComputeBuffer buffer(15, 56, 0);
    ParticleSystemDrawData draw;
    draw.particleCount = 15;
    draw.vertexFormat = baked.GetVertexFormat();
    draw.meshPlan.meshCount = 2;
    draw.meshPlan.instanced = true;
    draw.meshPlan.meshes[0].mesh = &first;
    draw.meshPlan.meshes[0].instanceCount = 10;
    draw.meshPlan.meshes[1].mesh = &second;
    draw.meshPlan.meshes[1].instanceCount = 5;
    draw.instanceBuffer = &buffer;
    draw.instancedJobHandle = 1024;
    RenderNode instancedNode = {};
    instancedNode.customData = &draw;
    m_Device.ClearRecords();
    DrawParticleMeshNode<0>(&instancedNode, 0, 0, 0);
    const std::vector<RecordingGfxDevice::BufferDraw>& draws = m_Device.GetBufferDraws();
    ASSERT_EQ(draws.size(), 2u);
    const int baseInstance = FastPropertyName::Make("zelko_BaseInstanceID");
    const uint32_t firstInstances[2] = {0, 10};
    const uint32_t counts[2] = {10, 5};
    const float ids[2] = {0.5f, 10.5f};
    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ(draws[i].ranges.size(), 1u);
        EXPECT_EQ(draws[i].ranges[0].baseInstance, firstInstances[i]) << i;
        EXPECT_EQ(draws[i].ranges[0].instanceCount, counts[i]) << i;
        ASSERT_EQ(draws[i].properties.count(baseInstance), 1u) << i;
        EXPECT_EQ(draws[i].properties.at(baseInstance)[0], ids[i]) << i;
    }
    EXPECT_TRUE(m_Device.GetDynamicDraws().empty()) << "instanced nodes use no chunk";
    instancedNode.customData = nullptr;
}

TEST_F(MeshParticles, InstancedRenderersWriteTheirRecordsOutsideTheParticleBatch)
{
    m_Caps.caps.hasInstanceDataFromBuffers = true;
    // The device runs compute: instance buffers get their device buffer.
    m_Caps.caps.shaderCapsFlags |= 0x4000u;
    ParticleSystemRenderer& renderer = MakeMeshSystem(6, &MakeMesh(1));
    Shader* shader = CreateObject<Shader>();
    m_Objects.insert(m_Objects.begin(), shader->GetInstanceID());
    Material* material = Material::CreateFromShader(shader, 0);
    m_Objects.insert(m_Objects.begin(), material->GetInstanceID());
    material->SetEnableInstancingVariants(true);
    renderer.SetMaterial(material, 0);
    renderer.SetEnableGPUInstancing(true);
    ASSERT_TRUE(renderer.CanUseInstancing());
    EXPECT_TRUE(RenderCamera({&renderer}).empty()) << "no chunk for instanced meshes";
    const ParticleSystemDrawData& draw = renderer.GetDrawData();
    EXPECT_TRUE(draw.meshPlan.instanced);
    EXPECT_EQ(draw.meshPlan.instanceBytes, 6u * 56u);
    EXPECT_EQ(draw.instanceBuffer, renderer.GetInstanceBuffer());
    ASSERT_NE(draw.instanceBuffer, nullptr);
    // The job ran and dropped its references: only the system holds its block.
    EXPECT_EQ(renderer.GetParticleSystem()->GetSharedData().GetRefCount(), 1);
    EXPECT_EQ(renderer.GetResolvedMesh(0)->GetSharedMeshData().GetRefCount(), 1);
    // Completing the job uploads the six records into the instance buffer.
    m_Device.CompleteGeometryJob(draw.instancedJobHandle);
}

// The writers called directly on particles and meshes made by hand.
class MeshParticleWriting : public ParticleSystemTestObjects
{
protected:
    void SetUp() override
    {
        m_Particles.Reserve(32);
        m_Settings.m_RenderMode = kParticleRenderModeMesh;
        m_Settings.m_RenderAlignment = 1;
        SetList({0, 3, 4});
    }
    void TearDown() override
    {
        for (int m = 0; m < m_Plan.meshCount; ++m)
            if (m_Plan.meshes[m].sharedMesh != nullptr)
                m_Plan.meshes[m].sharedMesh->Release();
        ParticleSystemTestObjects::TearDown();
    }
    void SetList(std::vector<uint8_t> list)
    {
        std::memset(m_Settings.activeVertexStreams, kParticleVertexStreamCount, sizeof(m_Settings.activeVertexStreams));
        std::memcpy(m_Settings.activeVertexStreams, list.data(), list.size());
    }
    // count particles at x = 0, 10, 20, ... of size 1, half-way through their lives.
    void MakeParticles(size_t count)
    {
        m_Particles.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            // Only the arrays the particles keep: one rotation and one size without 3D ones.
            for (int axis = 0; axis < 3; ++axis)
            {
                m_Particles.position[axis][i] = axis == 0 ? 10.0f * float(i) : 0.0f;
                m_Particles.velocity[axis][i] = 0.0f;
                if (m_Particles.animatedVelocity[axis].size() > i)
                    m_Particles.animatedVelocity[axis][i] = 0.0f;
            }
            m_Particles.rotation[2][i] = 0.0f;
            m_Particles.startSize[0][i] = 1.0f;
            m_Particles.agePercent[i] = 50.0f;
            m_Particles.randomSeed[i] = uint32_t(i);
        }
        m_Colors.assign(count + 4, 0xFF8040C0u);
        m_Scratch = ParticleRenderScratch();
        m_Scratch.colors = m_Colors.data();
    }
    // A mesh of the given vertices (a triangle each three) with colours and one UV set.
    void AddMesh(const std::vector<Vector3f>& positions, const std::vector<ColorRGBA32>* colors = nullptr, bool withUV = true)
    {
        Mesh* mesh = Mesh::CreateFromScript(nullptr);
        m_Objects.insert(m_Objects.begin(), mesh->GetInstanceID());
        std::vector<Vector2f> uvs(positions.size());
        for (size_t v = 0; v < positions.size(); ++v)
            uvs[v] = Vector2f(0.25f * float(v % 4), 0.5f);
        uint32_t channels = kMeshChannelPosition;
        if (colors != nullptr)
            channels |= 1u << kShaderChannelColor;
        if (withUV)
            channels |= 1u << kShaderChannelTexCoord0;
        SetMeshVertices(*mesh, positions.data(), positions.size(), channels);
        if (colors != nullptr)
            SetMeshColors(*mesh, colors->data(), colors->size());
        if (withUV)
            SetMeshUV0(*mesh, uvs.data(), uvs.size());
        std::vector<uint32_t> indices(positions.size() - positions.size() % 3);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint32_t(i);
        SetMeshTriangles(*mesh, 0, indices.data(), indices.size());
        MeshParticleList::Entry& entry = m_Plan.meshes[m_Plan.meshCount++];
        entry.mesh = mesh;
        entry.sharedMesh = mesh->AcquireSharedMeshData();
        entry.indices = mesh->GetIndexBuffer().data();
        entry.indexCount = indices.size();
        entry.sourceIndexFormat = mesh->GetIndexFormat();
    }
    // Reserves what the plan's particles need in storage order and writes them.
    std::vector<float> Write(size_t vertexFloats, std::vector<uint16_t>* indices = nullptr)
    {
        m_Plan.totalVertexCount = m_Plan.totalIndexCount = 0;
        for (size_t i = 0; i < m_Particles.array_size(); ++i)
        {
            const MeshParticleList::Entry& entry = m_Plan.meshes[m_Plan.meshCount > 1 ? PickParticleMesh(m_Particles.randomSeed[i], m_Plan.meshCount) : 0];
            m_Plan.totalVertexCount += entry.sharedMesh->GetVertexCount();
            m_Plan.totalIndexCount += entry.indexCount;
        }
        std::vector<float> out(size_t(m_Plan.totalVertexCount) * vertexFloats + 1, -12345.0f);
        std::vector<uint16_t> indexOut(size_t(m_Plan.totalIndexCount) + 1, 0xBEEF);
        WriteMeshParticleGeometry(m_Plan, m_Data, m_Particles, m_Scratch, m_Settings, m_Modules, reinterpret_cast<uint8_t*>(out.data()), indexOut.data());
        EXPECT_EQ(out.back(), -12345.0f) << "nothing past the reserved vertices";
        EXPECT_EQ(indexOut.back(), 0xBEEF) << "nothing past the reserved indices";
        if (indices != nullptr)
            *indices = indexOut;
        return out;
    }
    static Vector3f At(const std::vector<float>& vertices, size_t vertex, size_t floats)
    {
        return Vector3f(vertices[vertex * floats], vertices[vertex * floats + 1], vertices[vertex * floats + 2]);
    }
    static uint32_t ColorAt(const std::vector<float>& vertices, size_t vertex, size_t floats)
    {
        uint32_t color;
        std::memcpy(&color, &vertices[vertex * floats + 3], sizeof(color));
        return color;
    }

    ParticleSystemParticles m_Particles{kMemParticles};
    ParticleSystemModuleSet m_Modules{kMemParticles};
    ParticleGeometryJobData m_Data;
    ParticleRenderSettings m_Settings;
    MeshParticleList m_Plan;
    ParticleRenderScratch m_Scratch;
    std::vector<uint32_t> m_Colors;
};

TEST_F(MeshParticleWriting, EachParticleGetsACopyUnderItsMatrix)
{
    // One triangle, world alignment, list position + colour + UV0: 6 floats a vertex.
    AddMesh({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)});
    MakeParticles(3);
    // A turn about an axis of length 0 turns about y; the third particle is dead.
    m_Particles.rotation[2][1] = 3.14159265f;
    m_Particles.agePercent[2] = 100.0f;
    std::vector<uint16_t> indices;
    const std::vector<float> out = Write(6, &indices);
    EXPECT_TRUE(CompareApproximately(At(out, 0, 6), Vector3f(1, 0, 0), 1e-5f));
    EXPECT_TRUE(CompareApproximately(At(out, 2, 6), Vector3f(0, 0, 1), 1e-5f));
    // Half a turn about y: x and z change sign; the copy sits at the particle.
    EXPECT_TRUE(CompareApproximately(At(out, 3, 6), Vector3f(9, 0, 0), 1e-4f));
    EXPECT_TRUE(CompareApproximately(At(out, 5, 6), Vector3f(10, 0, -1), 1e-4f));
    // A dead particle is still written, collapsed to its centre.
    for (size_t v = 6; v < 9; ++v)
        EXPECT_TRUE(CompareApproximately(At(out, v, 6), Vector3f(20, 0, 0), 1e-6f)) << v;
    // A mesh without colours gives the particle colour exactly.
    EXPECT_EQ(ColorAt(out, 4, 6), 0xFF8040C0u);
    EXPECT_EQ((std::vector<uint16_t>(indices.begin(), indices.begin() + 9)), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(MeshParticleWriting, FacingAndVelocityBasesFallBackOnDegenerateDirections)
{
    AddMesh({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)});
    MakeParticles(2);
    struct Case
    {
        const char* name;
        int32_t alignment;
        Vector3f velocity;
        // Where the mesh's x and z axes land, from the particle.
        Vector3f x, z;
    };
    const Case cases[] = {
        // The first particle sits at the camera: the direction is (0, 0, 1), the right axis
        // cross(up, n) = (1, 0, 0).
        {"facing a particle at the camera", 3, Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        {"no velocity", 4, Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        // Straight up: cross(up, n) vanishes, so the first axis is (1, 0, 0).
        {"velocity along world up", 4, Vector3f(0, 3, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Settings.m_RenderAlignment = c.alignment;
        for (int axis = 0; axis < 3; ++axis)
            m_Particles.velocity[axis][0] = c.velocity[axis];
        const std::vector<float> out = Write(6);
        EXPECT_TRUE(CompareApproximately(At(out, 0, 6), c.x, 1e-5f));
        EXPECT_TRUE(CompareApproximately(At(out, 2, 6), c.z, 1e-5f));
    }
    // Alignment 7 writes as 4, and the ten members are the five alignments, one mesh and several.
    EXPECT_EQ(SelectMeshParticleWriter(7, 1), SelectMeshParticleWriter(4, 1));
    EXPECT_EQ(SelectMeshParticleWriter(0, 0), -1);
    std::vector<MeshParticleWriter> members;
    for (int meshes : {1, 2})
        for (int alignment = 0; alignment < 5; ++alignment)
            members.push_back(GetMeshParticleWriter(SelectMeshParticleWriter(alignment, meshes)));
    for (size_t i = 0; i < members.size(); ++i)
        for (size_t k = i + 1; k < members.size(); ++k)
            EXPECT_NE(members[i], members[k]) << i << " " << k;
}

TEST_F(MeshParticleWriting, ColoursAndUVSetsComeFromTheMeshOrTheirFallbacks)
{
    // Colours: a byte of 0 gives 0, 255 keeps the particle's byte.
    const std::vector<ColorRGBA32> colors(3, ColorRGBA32(255, 0, 255, 255));
    AddMesh({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}, &colors);
    MakeParticles(1);
    // Two UV sets to write from a mesh with one: set 1 repeats set 0 and is followed by 0, 0.
    SetList({0, 3, 4, 5});
    const std::vector<float> out = Write(10);
    EXPECT_EQ(ColorAt(out, 1, 10), 0xFF8000C0u);
    EXPECT_EQ(out[10 + 4], 0.25f);
    EXPECT_EQ(out[10 + 5], 0.5f);
    EXPECT_EQ(out[10 + 6], 0.25f);
    EXPECT_EQ(out[10 + 7], 0.5f);
    EXPECT_EQ(out[10 + 8], 0.0f);
    EXPECT_EQ(out[10 + 9], 0.0f);
}

TEST_F(MeshParticleWriting, SheetAnimationPicksTilesAndSprites)
{
    AddMesh({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)});
    MakeParticles(1);
    SetList({0, 3, 4, 5});
    // A 2 x 2 grid on its last frame: set 0 shows tile 3 (bottom right), set 1 the tile past it.
    std::vector<float> frames(4, 0.8f);
    m_Scratch.frames = frames.data();
    UVModule& uv = m_Modules.uv;
    uv.SetEnabled(true);
    uv.tilesX = uv.tilesY = 2;
    uv.uvChannelMask = 0x3;
    PackParticleSheetFlags(uv, m_Data);
    ASSERT_NE(m_Data.sheetFlags & kParticleSheetFlipbookActive, 0u);
    std::vector<float> out = Write(10);
    // Vertex 1 has uv (0.25, 0.5): u' = 0.125 + 0.5, v' = 0.25 + 0.5 - 0.5.
    EXPECT_FLOAT_EQ(out[10 + 4], 0.625f);
    EXPECT_FLOAT_EQ(out[10 + 5], 0.25f);
    // Frame 4 lies past the last row: v' at or below 0; then the blend fraction and the frame.
    EXPECT_LE(out[10 + 7], 0.0f);
    EXPECT_FLOAT_EQ(out[10 + 8], 3.2f - 3.0f);
    EXPECT_FLOAT_EQ(out[10 + 9], 3.2f);

    // Sprite mode with an empty sprite table keeps the mesh's set; with sprites the last is the cap.
    uv.mode = 1;
    uv.runtimeSprites.clear();
    out = Write(10);
    EXPECT_FLOAT_EQ(out[10 + 4], 0.25f);
    EXPECT_FLOAT_EQ(out[10 + 5], 0.5f);
    uv.runtimeSprites.push_back(UVModuleSpriteRecord{0.0f, 0.0f, 0.5f, 0.5f, 0, 0, 1, 1});
    uv.runtimeSprites.push_back(UVModuleSpriteRecord{0.5f, 0.5f, 1.0f, 1.0f, 0, 0, 1, 1});
    m_Data.cellCount = 2.0f;
    out = Write(10);
    EXPECT_FLOAT_EQ(out[10 + 4], 0.5f + 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(out[10 + 6], 0.5f + 0.5f * 0.25f) << "set 1 is clamped to the last sprite";
    uv.runtimeSprites.clear();
}

TEST_F(MeshParticleWriting, VerticesFollowTheDrawOrderAndRecordsTheStorageOrder)
{
    AddMesh({Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
    MakeParticles(3);
    const uint64_t order[4] = {2, 0, 1, 1};
    m_Scratch.sortPairs = order;
    const std::vector<float> out = Write(6);
    EXPECT_EQ(At(out, 0, 6).x, 20.0f);
    EXPECT_EQ(At(out, 3, 6).x, 0.0f);
    EXPECT_EQ(At(out, 6, 6).x, 10.0f);

    // Instanced: storage order, records of the matrix and the colour, then the frame.
    m_Plan.instanced = true;
    m_Plan.instanceStride = 56;
    m_Plan.instanceBytes = 3 * 56;
    m_Plan.meshes[0].instanceCount = 3;
    std::vector<float> records(3 * 14 + 1, -1.0f);
    WriteMeshParticleGeometry(m_Plan, m_Data, m_Particles, m_Scratch, m_Settings, m_Modules, reinterpret_cast<uint8_t*>(records.data()), nullptr);
    for (size_t p = 0; p < 3; ++p)
    {
        EXPECT_EQ(records[14 * p + 9], 10.0f * float(p)) << p;
        EXPECT_EQ(records[14 * p + 0], 1.0f) << "the first axis scaled by the size";
    }
    EXPECT_EQ(records.back(), -1.0f);
    // A smaller output holds only the whole records it has room for.
    std::fill(records.begin(), records.end(), -1.0f);
    m_Plan.instanceBytes = 2 * 56;
    WriteMeshParticleGeometry(m_Plan, m_Data, m_Particles, m_Scratch, m_Settings, m_Modules, reinterpret_cast<uint8_t*>(records.data()), nullptr);
    EXPECT_EQ(records[28], -1.0f);
}

TEST_F(MeshParticleWriting, CopiesStopAtTheVertexLimitAndAtTheReservedCounts)
{
    MeshCapsGuard guard;
    guard.caps.has32BitIndices = false;
    // 100 vertices a copy: 655 copies (65,500 vertices) and the 656th stops the loop.
    std::vector<Vector3f> positions(100, Vector3f(0, 0, 0));
    AddMesh(positions);
    MakeParticles(700);
    const std::vector<float> out = Write(6);
    size_t written = 0;
    while (written < out.size() - 1 && out[written * 6] != -12345.0f)
        ++written;
    EXPECT_EQ(written, 65500u);

    // Two meshes of 3 and 6 vertices with a draw order: what fits in storage order is reserved,
    // and the writer stops before a copy that would pass it.
    MeshParticleWriting::TearDown();
    m_Plan = MeshParticleList();
    guard.caps.has32BitIndices = true;
    AddMesh({Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
    AddMesh(std::vector<Vector3f>(6, Vector3f(0, 0, 0)));
    MakeParticles(8);
    std::vector<uint64_t> order(8);
    for (size_t i = 0; i < 8; ++i)
        order[i] = 7 - i;
    m_Scratch.sortPairs = order.data();
    Write(6);
    // A plan short of one copy: the guards of Write see nothing past it.
    const uint64_t full = m_Plan.totalVertexCount;
    std::vector<float> small(size_t(full) * 6, -12345.0f);
    std::vector<uint16_t> indices(size_t(m_Plan.totalIndexCount), 0);
    m_Plan.totalVertexCount -= 1;
    WriteMeshParticleGeometry(m_Plan, m_Data, m_Particles, m_Scratch, m_Settings, m_Modules, reinterpret_cast<uint8_t*>(small.data()), indices.data());
    EXPECT_EQ(small[size_t(full - 1) * 6], -12345.0f);

    // Whole triangles only: seven indices copy six, each plus the base.
    const uint16_t source[7] = {0, 1, 2, 3, 4, 5, 6};
    uint32_t destination[7] = {};
    EXPECT_EQ(CopyMeshParticleIndices(destination, source, 6, 100), destination + 6);
    EXPECT_EQ(destination[5], 105u);
    uint16_t narrow[3] = {};
    const uint32_t wide[3] = {0x10000, 1, 2};
    CopyMeshParticleIndices(narrow, wide, 3, 1);
    EXPECT_EQ(narrow[0], 1u) << "a 16-bit destination keeps the low bits";
}

TEST_F(MeshParticles, InstanceRecordsAlwaysHoldTheMatrix)
{
    ParticleSystemRenderer& renderer = MakeMeshSystem(2, &MakeMesh(1));
    MeshParticleList plan;
    ParticleRenderSettings jobSettings = renderer.GetSettings();
    // A custom list without Position still gets the 48-byte matrix in each instance record; the
    // colour only while the list holds it.
    m_Caps.caps.hasInstanceDataFromBuffers = true;
    Shader* shader = CreateObject<Shader>();
    m_Objects.insert(m_Objects.begin(), shader->GetInstanceID());
    Material* material = Material::CreateFromShader(shader, 0);
    m_Objects.insert(m_Objects.begin(), material->GetInstanceID());
    material->SetEnableInstancingVariants(true);
    renderer.SetMaterial(material, 0);
    renderer.SetEnableGPUInstancing(true);
    renderer.GetSettings().m_UseCustomVertexStreams = true;
    for (const auto& [streams, stride] : {std::pair<std::vector<uint8_t>, uint32_t>{{kParticleVertexStreamNormalizedAge}, 52},
                                          std::pair<std::vector<uint8_t>, uint32_t>{{kParticleVertexStreamColor, kParticleVertexStreamNormalizedAge}, 56}})
    {
        renderer.SetVertexStreams(streams.data(), streams.size());
        renderer.UpdateVertexLayout(true);
        jobSettings = renderer.GetSettings();
        ASSERT_TRUE(renderer.PrepareMeshParticles(plan, renderer.GetParticleSystem()->GetParticles(), 0, jobSettings));
        EXPECT_TRUE(plan.instanced);
        EXPECT_EQ(plan.instanceStride, stride);
        EXPECT_EQ(jobSettings.streamRecordStride, 4);
    }
}
