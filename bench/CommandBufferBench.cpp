// Executing a recorded command buffer on the null device. Ours: one buffer of 4,096 commands (per
// group of 16: four global floats, three global vectors, two global matrices, two keyword changes,
// four viewports and one mesh draw; 256 mesh draws of one mesh with four one-pass materials taken
// in turn) through ExecuteCommandBuffer: its references resolved, its draw records made render
// nodes, its stream read in place, its state restored. The anchor does the same specified work
// directly: retains the same materials, fills the same 256 mesh render nodes, makes the same
// global-sheet writes and keyword changes, the same viewport, world-matrix, pass-bind and draw
// calls, and the same restore. Both sides count the C-heap calls of their steady state.
#include <benchmark/benchmark.h>
#include <array>
#include <cstdint>
#include <vector>
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDrawInterface.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/Tests/RenderCommandTestWriter.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "bench/AllocationCounter.h"

// ratio-target: CommandBufferExecute <= 1.5

namespace
{
// The constructor records the command stream once; Ours replays it through the engine, while
// Anchor makes the equivalent calls by hand from the same materials, mesh, names and matrix. Both
// work on one shader context and one node queue, and empty the queue before returning, so each run
// starts from the same state. RunSide builds a fresh Scene per benchmark, runs its side once to
// warm up and then counts allocations. A change to the recorded stream has to be repeated in
// Anchor, or the ratio stops comparing equal work.
constexpr int kGroups = 256;
constexpr int kMaterials = 4;

struct Scene
{
    NullGfxDevice device;
    // Read by the member initializer, before the constructor body installs the null device. It
    // stays null if there was no device, and the destructor puts back whichever it was.
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    Shader* shader = nullptr;
    Material* materials[kMaterials] = {};
    Mesh* mesh = nullptr;
    ShaderContext context;
    RenderingCommandBuffer buffer{kMemDefault, "bench"};
    RenderNodeQueue nodes{kMemTempAlloc};
    int32_t floatNames[4];
    int32_t vectorNames[3];
    int32_t matrixNames[2];
    Matrix4x4f matrix;

    // The null device is installed first because the mesh is uploaded to the current device.
    // Everything the stream refers to, including property names turned into ids, exists before
    // recording starts, so none of this setup falls into the measured loop.
    Scene()
    {
        SetGfxDevice(&device);
        shader = CreateShaderWithPasses("Bench/CommandBuffer", 1);
        for (Material*& material : materials)
        {
            material = Material::CreateFromShader(shader, 0);
            // The reference is dropped at once, so Scene holds none; Anchor takes and releases its
            // own in each run.
            material->RetainSharedData()->Release();
        }
        mesh = Mesh::CreateFromScript(nullptr);
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        SetMeshVertices(*mesh, positions, 3);
        const uint32_t triangle[] = {0, 1, 2};
        SetMeshTriangles(*mesh, 0, triangle, 3);
        mesh->UploadToDevice();
        const char* floats[] = {"_BenchF0", "_BenchF1", "_BenchF2", "_BenchF3"};
        const char* vectors[] = {"_BenchV0", "_BenchV1", "_BenchV2"};
        const char* matrices[] = {"_BenchM0", "_BenchM1"};
        for (int i = 0; i < 4; ++i)
            floatNames[i] = FastPropertyName::Make(floats[i]);
        for (int i = 0; i < 3; ++i)
            vectorNames[i] = FastPropertyName::Make(vectors[i]);
        for (int i = 0; i < 2; ++i)
            matrixNames[i] = FastPropertyName::Make(matrices[i]);
        // An identity matrix with 0.5, 0.25 and 0 in elements 12 to 14. It carries no scale, which
        // is what lets Anchor pass kNoScaleTransform with it.
        matrix = Matrix4x4f(std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1}.data());

        RenderCommandTestWriter writer(buffer);
        // Materials are added in array order, so the index g % kMaterials in draw records and draw
        // commands picks the same material as materials[m] does in Anchor.
        for (Material* material : materials)
            writer.AddMaterial(material->GetInstanceID());
        for (int g = 0; g < kGroups; ++g)
            writer.AddDrawRecord(0, mesh->GetInstanceID(), g % kMaterials);
        for (int g = 0; g < kGroups; ++g)
        {
            for (int i = 0; i < 4; ++i)
                writer.Append(kRenderCommandSetGlobalFloat, {floatNames[i], float(g + i)});
            for (int i = 0; i < 3; ++i)
                writer.Append(kRenderCommandSetGlobalVector, {vectorNames[i], float(g), float(i), 0.0f, 1.0f});
            for (int i = 0; i < 2; ++i)
                writer.Append(kRenderCommandSetGlobalMatrix, {matrixNames[i], static_cast<const void*>(&matrix)});
            // The keyword switched off is always 7 ahead of the one switched on, modulo 200, so a
            // group never undoes its own change: group 0 enables 0 and disables 7, and group 195
            // enables 195 and disables 2. Group 193 is the first to disable a keyword that an
            // earlier group enabled, namely 0.
            writer.Append(kRenderCommandSetShaderKeyword, {g % 200, 1});
            writer.Append(kRenderCommandSetShaderKeyword, {(g + 7) % 200, 0});
            // The origin changes with i, so no viewport equals the one before it, even across
            // groups. Group 9 sets a 65 by 64 rectangle at (0, 0), (1, 1), (2, 2) and (3, 3).
            for (int i = 0; i < 4; ++i)
                writer.Append(kRenderCommandSetViewport, {i, i, 64 + g % 8, 64});
            // The last argument, g, is the position of the draw record added for this group above,
            // so records and draws must be added in the same order.
            writer.Append(kRenderCommandDrawMesh, {static_cast<const void*>(&matrix), g % kMaterials, 0, -1, -1, g});
        }
    }
    // Tears down users before what they use: the nodes first, then the materials and mesh, then
    // the shader, and the previous device last, so that these objects are destroyed while the null
    // device is still current.
    ~Scene()
    {
        nodes.Clear(false);
        for (Material* material : materials)
            DestroyObjectImmediately(material);
        DestroyObjectImmediately(mesh);
        DestroyObjectImmediately(shader);
        SetGfxDevice(previous);
    }

    // Without the clear, the nodes of successive runs would pile up in the queue.
    void Ours()
    {
        ExecuteCommandBuffer(buffer, context, 0, RenderingCommandBuffer::kGraphicsQueue, &nodes);
        nodes.Clear(true);
    }

    // The same work as the stream's, written out.
    void Anchor()
    {
        GfxDevice& gfx = GetGfxDevice();
        float bias = 0.0f, slope = 0.0f;
        // Depth bias and the three matrices are saved before any work and written back after the
        // last draw, standing in for the restore that ExecuteCommandBuffer does.
        gfx.GetGlobalDepthBias(bias, slope);
        const Matrix4x4f view = gfx.GetViewMatrix();
        const Matrix4x4f world = gfx.GetWorldMatrix();
        const Matrix4x4f projection = gfx.GetProjectionMatrix();
        SharedMaterialData* data[kMaterials];
        for (int m = 0; m < kMaterials; ++m)
            data[m] = materials[m]->RetainSharedData();
        // Nodes are found again as base + g in the draw loop, so the size is read before room is
        // reserved.
        const int32_t base = nodes.GetSize();
        RenderNode* room = nodes.ReserveNodes(kGroups);
        PagedLinearAllocator& allocator = nodes.GetAllocator();
        for (int g = 0; g < kGroups; ++g)
        {
            // The reserved slots are constructed in place, and SetSize further down makes them
            // part of the queue once all 256 are filled.
            new (&room[g]) RenderNode();
            void* memory = allocator.Allocate(sizeof(MeshRenderingData));
            // A null result means the current page has no room left. A new page is opened and the
            // allocation repeated, which relies on one record fitting into a default page.
            if (memory == nullptr)
            {
                allocator.NewPage(PagedLinearAllocator::kDefaultPageSize);
                memory = allocator.Allocate(sizeof(MeshRenderingData));
            }
            // The record lives in the queue's page allocator, so nothing here deletes it.
            MeshRenderingData* record = new (memory) MeshRenderingData();
            MeshRenderingData::Init(*record, *mesh, nullptr, 0, nullptr, nullptr);
            room[g].meshHandle = mesh->GetMeshHandle();
            SetMeshRenderNodeData(room[g], record);
            // Both callbacks are set because filling a complete node is part of the work compared,
            // although this side never calls the draw callback and draws directly below.
            room[g].singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
            room[g].cleanupCallback = reinterpret_cast<void*>(&CleanupMeshRenderNode);
        }
        nodes.SetSize(base + kGroups);
        ShaderPropertySheet& globals = context.m_Properties;
        for (int g = 0; g < kGroups; ++g)
        {
            for (int i = 0; i < 4; ++i)
                globals.SetFloat(FastPropertyName(floatNames[i]), 0, float(g + i));
            for (int i = 0; i < 3; ++i)
                globals.SetVector(FastPropertyName(vectorNames[i]), Vector4f(float(g), float(i), 0.0f, 1.0f), 0);
            for (int i = 0; i < 2; ++i)
                globals.SetMatrix(FastPropertyName(matrixNames[i]), matrix, 0);
            context.m_Keywords.Enable(g % 200);
            context.m_Keywords.Disable((g + 7) % 200);
            for (int i = 0; i < 4; ++i)
                gfx.SetViewport(GfxDisplayRect{i, i, 64 + g % 8, 64});
            const int m = g % kMaterials;
            ApplyObjectToWorldMatrix(matrix, kNoScaleTransform);
            Shader* materialShader = data[m]->shader;
            Tessik::SubShader* subShader = materialShader->GetRuntimeShader()->GetActiveSubShader();
            // Pass 0 is the only pass, as the shader was created with one. The returned channel
            // mask is needed twice, for choosing the mesh's buffers and for the draw call.
            const int channels = SharedMaterialData::SetPass(*data[m], context, materialShader, *subShader->GetPass(0), nullptr, nullptr, nullptr);
            GetGfxDrawInterface().BindPassForDraw(GfxBoundPass{materials[m], materialShader, 0, &data[m]->properties});
            // A negative value means there is nothing to draw with. The loop goes on to the next
            // group instead of returning, so the restore and the releases below still happen.
            if (channels < 0)
                continue;
            MeshBuffers buffers;
            DrawBuffersRange range;
            // Reads the record back through the node instead of keeping a pointer from the fill
            // loop, so the queue's own lookup is part of the measured work.
            const MeshRenderingData& record = *static_cast<const MeshRenderingData*>(nodes.GetNode(base + g).customData);
            if (PrepareMeshDrawBuffers(buffers, range, gfx, record, uint32_t(channels), 0, 0))
                gfx.DrawBuffersWrapper(buffers.indexBuffer, range.topology, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDecl,
                                       uint32_t(channels));
        }
        gfx.SetGlobalDepthBias(bias, slope);
        gfx.SetProjectionMatrix(projection);
        gfx.SetViewMatrix(view);
        gfx.SetWorldMatrix(world);
        // The queue is emptied before the material data is released. Each of the four retains gets
        // its release here; a missing one would raise the reference counts with each run.
        nodes.Clear(true);
        for (SharedMaterialData* held : data)
            held->Release();
    }
};

// The side is a template argument, so the branch inside the timed loop is decided by a constant.
// The run before counting lets the queue, its pages and the property sheet reach their working
// size.
template<bool OursSide>
void RunSide(benchmark::State& state)
{
    Scene scene;
    OursSide ? scene.Ours() : scene.Anchor();
    StartCountingAllocations();
    for (auto _ : state)
    {
        if (OursSide)
            scene.Ours();
        else
            scene.Anchor();
    }
    // A total over all iterations, not an average, so even a single allocation in a long run shows
    // up.
    state.counters["heap_allocations"] = double(StopCountingAllocations());
    // 256 groups of 16 commands make 4,096 items per iteration. Anchor reports the same number
    // although it reads no commands, which keeps the two rates comparable.
    state.SetItemsProcessed(state.iterations() * kGroups * 16);
}

void BM_CommandBufferExecute_Ours(benchmark::State& state)
{
    RunSide<true>(state);
}
BENCHMARK(BM_CommandBufferExecute_Ours)->Unit(benchmark::kMicrosecond);

void BM_CommandBufferExecute_Anchor(benchmark::State& state)
{
    RunSide<false>(state);
}
BENCHMARK(BM_CommandBufferExecute_Anchor)->Unit(benchmark::kMicrosecond);
} // namespace
