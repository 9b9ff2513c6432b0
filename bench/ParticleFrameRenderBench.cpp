// Planning and writing the quads of a frame's particle renderers through the engine, against one
// loop that runs the same quad writer for each system into one buffer.
//
// BM_ParticleGeometryPlan_Ours: ScheduleFrameGeometry for 50 billboard renderers of 2,000
// particles each over the recording device, the jobs waited for at the end of each frame.
// BM_ParticleGeometryPlan_Anchor: the same systems' colours and quads written in one plain loop
// into one buffer, with the same render data and settings.
//
//
// BM_ParticleFrameDraw_Ours: a headless frame on Mesa of ten billboard systems of 2,000 particles
// through the engine: the systems' update, the camera callback's geometry jobs into one chunk of
// the device's dynamic buffer, the particle type's prepare callback for each node and one
// billboard draw a node, with a colour program bound once, into a 256 x 256 back buffer.
// BM_ParticleFrameDraw_Anchor: the same update, then a plain OpenGL ES loop writing the same
// quads with the same quad writer on one thread, uploading them to a buffer of its own and making
// the same ten indexed draws with the same program and state. glFinish ends each frame on both
// sides; the two frames' pixels are compared once before timing.
//
// ratio-target: ParticleGeometryPlan <= 1.15
// ratio-target: ParticleFrameDraw <= 1.25
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <cstring>
#include <string>
#include <vector>
#include "bench/GLESBenchDevice.h"
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderNodes.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"

namespace
{
constexpr int kRenderers = 50;
constexpr int kParticles = 2000;

// Fifty systems of 2,000 particles on objects of their own, destroyed with the scene.
struct ParticleScene
{
    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> systems;
    std::vector<BaseRenderer*> renderers;

    ParticleScene()
    {
        for (int i = 0; i < kRenderers; ++i)
        {
            GameObject* object = CreateGameObject("Sparks", false, "Transform", "ParticleSystem", "ParticleSystemRenderer", nullptr);
            ParticleSystem& system = *object->QueryComponent<ParticleSystem>();
            system.GetSettings().playOnAwake = false;
            system.SetRateOverTime(0.0f);
            object->Activate();
            system.SetMaxParticles(kParticles);
            system.Emit(kParticles);
            objects.push_back(object);
            systems.push_back(&system);
            renderers.push_back(object->QueryComponent<ParticleSystemRenderer>());
        }
    }
    ~ParticleScene()
    {
        SyncParticleGeometryJobs();
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
    }
};

void NextFrame(RecordingGfxDevice& device)
{
    device.NewDynamicVBOFrame(GetMeshFrameIndex());
    AdvanceMeshFrameIndex();
    device.ClearRecords();
    device.ClearCalls();
}

void BM_ParticleGeometryPlan_Ours(benchmark::State& state)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    ParticleScene scene;
    CameraViewData view;
    view.worldToCamera.SetIdentity();
    for (auto _ : state)
    {
        ParticleSystemRenderer::ScheduleFrameGeometry(scene.renderers.data(), kRenderers, &view);
        SyncParticleGeometryJobs();
        device.CompleteAllGeometryJobs();
        NextFrame(device);
    }
    state.SetItemsProcessed(state.iterations() * kRenderers * kParticles);
}
BENCHMARK(BM_ParticleGeometryPlan_Ours)->Unit(benchmark::kMicrosecond);

void BM_ParticleGeometryPlan_Anchor(benchmark::State& state)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    ParticleScene scene;
    const ParticleSystemRenderer& first = *static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(scene.renderers[0]));
    const size_t stride = first.GetVertexStride();
    std::vector<uint8_t> vertices(size_t(kRenderers) * kParticles * 4 * stride);
    std::vector<uint32_t> colors(kParticles);
    ParticleGeometryJobData data;
    ParticleRenderScratch scratch;
    scratch.colors = colors.data();
    for (auto _ : state)
    {
        for (int r = 0; r < kRenderers; ++r)
        {
            const ParticleSystem& system = *scene.systems[size_t(r)];
            ParticleSystem::EvaluateRenderColorsAndUVs(system.GetModules(), system.GetParticles(), reinterpret_cast<ColorRGBA32*>(colors.data()), false);
            WriteParticleQuads(vertices.data() + size_t(r) * kParticles * 4 * stride, data, first.GetSettings(), system.GetModules().uv,
                               system.GetParticles(), scratch);
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers * kParticles);
}
BENCHMARK(BM_ParticleGeometryPlan_Anchor)->Unit(benchmark::kMicrosecond);

// ---- A frame drawn on Mesa ----

constexpr int kDrawSystems = 10;
constexpr int kDrawParticles = 2000;
constexpr int kDrawSide = 256;
constexpr float kDrawSeconds = 1.0f / 60.0f;
// Position, colour and the first texture coordinate of the 36-byte billboard vertices.
constexpr uint32_t kDrawChannels = 1u | 8u | 16u;

// Ten systems of 2,000 small quads spread over the view by a sphere of radius 0.6 each, drifting
// slowly, with the program and the anchor's own buffers.
struct ParticleDrawScene
{
    GLESBenchDevice bench;
    GfxDeviceGLES* device = bench.device;
    GpuProgramCreateRecord record;
    GlslGpuProgramGLES* program = nullptr;
    std::vector<uint8_t> stream;
    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> systems;
    std::vector<BaseRenderer*> renderers;
    CameraViewData view;
    RenderNodeQueue queue;
    double now = 0.0;
    // The anchor's own: the quads' bytes, colours, its buffers and vertex array.
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> colors;
    GLuint buffer = 0, indexBuffer = 0, vertexArray = 0;
    GLint worldLocation = -1, viewProjectionLocation = -1;
    // The anchor's state on the device: no blending, depth test or culling.
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    bool ready = false;

    ParticleDrawScene()
    {
        if (device == nullptr)
            return;
        ZelkoRecreateSystemFramebufferGLES(kDrawSide, kDrawSide, false);
        device->SetBackBufferActive();
        // An orthographic camera at the origin two units wide: the size limits leave the quads be.
        view.worldToCamera.SetIdentity();
        view.viewMatrix.SetIdentity();
        view.orthographic = true;
        view.farPlaneWidth = 2.0f;
        view.farClip = 1.0f;
        for (int i = 0; i < kDrawSystems; ++i)
        {
            GameObject* object = CreateGameObject("Sparks", false, "Transform", "ParticleSystem", "ParticleSystemRenderer", nullptr);
            object->GetTransformPtr()->SetPosition(Vector3f(-0.5f + 0.11f * float(i), 0.3f * float(i % 3) - 0.3f, 0.0f));
            ParticleSystem& system = *object->QueryComponent<ParticleSystem>();
            system.GetSettings().playOnAwake = false;
            system.GetSettings().autoRandomSeed = false;
            system.GetSettings().randomSeed = uint32_t(176 + i);
            system.SetRateOverTime(0.0f);
            system.SetStartLifetime(100000.0f);
            system.SetStartSpeedMultiplier(0.001f);
            system.SetStartSizeMultiplier(0.02f);
            ShapeModule& shape = system.GetModules().shape;
            shape.SetEnabled(true);
            shape.type = kShapeSphere;
            shape.radius.value = 0.6f;
            object->Activate();
            system.SetMaxParticles(kDrawParticles);
            system.Play();
            system.Emit(kDrawParticles);
            objects.push_back(object);
            systems.push_back(&system);
            renderers.push_back(object->QueryComponent<ParticleSystemRenderer>());
        }
        bytes.resize(size_t(kDrawSystems) * kDrawParticles * 4 * 36);
        colors.resize(kDrawParticles);
        blend = device->CreateBlendState(GfxBlendState());
        GfxDepthState always;
        always.depthWrite = 0;
        always.depthFunc = 8;
        depth = device->CreateDepthState(always);
        GfxRasterState noCulling;
        noCulling.cullMode = 0;
        raster = device->CreateRasterState(noCulling);
        ready = MakeProgram();
        device->InvalidateState();
    }
    ~ParticleDrawScene()
    {
        if (device == nullptr)
            return;
        SyncParticleGeometryJobs();
        queue.Clear(false);
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &buffer);
        glDeleteBuffers(1, &indexBuffer);
        device->InvalidateState();
        if (program != nullptr)
            device->DestroyGpuProgram(program);
    }

    bool MakeProgram()
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        // The data's vertex-colour program; the identity matrices keep the world as clip space.
        const std::string text = ReadAssetText("Content/Shaders/UnlitVertexColor.glsl");
        if (text.empty())
            return false;
        program = static_cast<GlslGpuProgramGLES*>(device->CreateGpuProgram(2, text.c_str(), text.size(), record));
        if (program == nullptr || !program->IsSupported())
            return false;
        // Every value the program takes is one of the two matrices: both the identity.
        stream = IdentityMatrixValueStream(*record.createdParameters);
        const GLuint gl = program->GetVariant(0).program;
        worldLocation = glGetUniformLocation(gl, "zelko_ObjectToWorld");
        viewProjectionLocation = glGetUniformLocation(gl, "zelko_MatrixVP");
        const GLint position = glGetAttribLocation(gl, "in_POSITION0");
        const GLint color = glGetAttribLocation(gl, "in_COLOR0");
        std::vector<uint16_t> indices(size_t(kDrawParticles) * 6);
        WriteParticleQuadIndices(indices.data(), uint32_t(indices.size()));
        glGenBuffers(1, &buffer);
        glGenBuffers(1, &indexBuffer);
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        if (position >= 0)
        {
            glEnableVertexAttribArray(GLuint(position));
            glVertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, 36, nullptr);
        }
        if (color >= 0)
        {
            glEnableVertexAttribArray(GLuint(color));
            glVertexAttribPointer(GLuint(color), 4, GL_UNSIGNED_BYTE, GL_TRUE, 36, reinterpret_cast<const void*>(uintptr_t(24)));
        }
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return position >= 0 && color >= 0;
    }

    void Update()
    {
        now += kDrawSeconds;
        GetParticleSystemManagerPtr()->UpdateAllImmediate(kDrawSeconds, kDrawSeconds, now);
    }

    void FrameThroughTheEngine(bool update)
    {
        if (update)
            Update();
        device->BeginFrame();
        device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        GfxShaderSet set;
        set.programs[kShaderVertex] = program;
        set.params[kShaderVertex] = record.createdParameters;
        const uint8_t* streams[kShaderTypeCount] = {};
        streams[kShaderVertex] = stream.data();
        device->SetShadersThreadable(set, streams);
        device->SetBlendState(blend);
        device->SetDepthState(depth);
        device->SetRasterState(raster);
        ParticleSystemRenderer::ScheduleFrameGeometry(renderers.data(), kDrawSystems, &view);
        queue.Clear(true);
        queue.ReserveNodes(kDrawSystems);
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererParticleSystem);
        int nodes = 0;
        for (BaseRenderer* renderer : renderers)
            if (callbacks.prepare(*renderer, queue.GetNodes(), nodes, 0.0f, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1))
                ++nodes;
        queue.SetSize(nodes);
        for (int i = 0; i < nodes; ++i)
            DrawParticleBillboardNode<0>(queue.GetNodes(), i, kDrawChannels, 0);
        device->EndFrame();
        device->PresentFrame();
        glFinish();
    }

    void FrameByHand(bool update)
    {
        if (update)
            Update();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, device->GetFramebuffers().GetCurrentFramebuffer().name);
        glViewport(0, 0, kDrawSide, kDrawSide);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        for (int s = 0; s < kDrawSystems; ++s)
        {
            const ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(renderers[size_t(s)]));
            ParticleSystem& system = *systems[size_t(s)];
            ParticleGeometryJobData data;
            ParticleRenderSettings settings;
            ParticleSystemRenderer::PrepareCameraData(renderer, system, &view, data, settings);
            ParticleSystemRenderer::PrepareGeometryJob(data, settings.m_RenderMode, renderer.GetNormalDirection());
            ParticleSystem::EvaluateRenderColorsAndUVs(system.GetModules(), system.GetParticles(), reinterpret_cast<ColorRGBA32*>(colors.data()), false);
            ParticleRenderScratch scratch;
            scratch.colors = colors.data();
            WriteParticleQuads(bytes.data() + size_t(s) * kDrawParticles * 4 * 36, data, settings, system.GetModules().uv, system.GetParticles(), scratch);
        }
        Matrix4x4f identity;
        identity.SetIdentity();
        glUseProgram(program->GetVariant(0).program);
        glUniformMatrix4fv(viewProjectionLocation, 1, GL_FALSE, identity.GetPtr());
        glUniformMatrix4fv(worldLocation, 1, GL_FALSE, identity.GetPtr());
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
        glBindVertexArray(vertexArray);
        for (int s = 0; s < kDrawSystems; ++s)
            glDrawElementsBaseVertex(GL_TRIANGLES, 6 * kDrawParticles, GL_UNSIGNED_SHORT, nullptr, s * kDrawParticles * 4);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
        device->InvalidateState();
    }

    bool FramesAgree()
    {
        FrameThroughTheEngine(false);
        const std::vector<uint8_t> ours = ReadBenchFramebuffer();
        FrameByHand(false);
        const std::vector<uint8_t> anchor = ReadBenchFramebuffer();
        if (!BenchFramesMatch(ours, anchor, 2))
            return false;
        size_t drawn = 0;
        for (size_t i = 0; i < ours.size(); i += 4)
            drawn += ours[i] != 0 || ours[i + 1] != 0 || ours[i + 2] != 0 ? 1 : 0;
        return drawn > ours.size() / 4 / 20;
    }
};

bool ParticleDrawSceneReady(ParticleDrawScene& scene, benchmark::State& state)
{
    if (scene.ready && scene.FramesAgree())
        return true;
    state.SkipWithError(scene.ready ? "the two frames differ" : "no OpenGL ES device or program");
    return false;
}

void BM_ParticleFrameDraw_Ours(benchmark::State& state)
{
    ParticleDrawScene scene;
    if (!ParticleDrawSceneReady(scene, state))
        return;
    for (auto _ : state)
        scene.FrameThroughTheEngine(true);
    state.SetItemsProcessed(state.iterations() * kDrawSystems * kDrawParticles);
}
BENCHMARK(BM_ParticleFrameDraw_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ParticleFrameDraw_Anchor(benchmark::State& state)
{
    ParticleDrawScene scene;
    if (!ParticleDrawSceneReady(scene, state))
        return;
    for (auto _ : state)
        scene.FrameByHand(true);
    state.SetItemsProcessed(state.iterations() * kDrawSystems * kDrawParticles);
}
BENCHMARK(BM_ParticleFrameDraw_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
}
