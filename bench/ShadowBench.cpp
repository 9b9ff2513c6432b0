// Shadow caster culling and a shadow map frame against plain loops doing the same work.
//
// ShadowCasterCull: one point light's caster test of one block of 10,000 nodes, single-threaded:
// the node culling with the light's caster planes and the refinement (caster candidate and the
// light's sphere) through CullShadowCastersBlock; the anchor runs the same mask, plane (one at a
// time), candidate and sphere tests in one scalar loop into the same list. Half the nodes are in
// the light's volume, a third of those cast shadows, and half of those are within its range.
//
// ShadowMapFrame: one directional shadow map of two cascades (a 1024 x 512 atlas of two tiles)
// over 200 box casters on Mesa. Ours, each frame: the header and its render nodes (setup), the
// casters and the fit (preparation), RenderShadowMap through the OpenGL ES device (drawing) and
// glFinish. The anchor, each frame: a plain GLES loop over the same kind of pooled depth texture
// making the same depth-only draws with the same caster program text, each cascade's matrices and
// tile viewport as the engine's fit gives them, and glFinish. Before timing, one frame of each is
// drawn and checked: the same draw count, and depth texels equal within a small tolerance.
// First: the GL functions the anchor calls by name, and the Mesa tests' program builder.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Memory/MemoryManager.h"
#include "bench/GLESBenchDevice.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/Tests/MesaTestMeshes.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kCasterNodes = 10000;

class CasterOnlyRenderer : public BaseRenderer
{
public:
    CasterOnlyRenderer() : BaseRenderer(kRendererTilemap) {}
};

struct CasterInput
{
    CasterOnlyRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> output;
    SharedLightData* light = nullptr;
    ShadowCullData shadow;
    LightShadowCasterCulling record;
    ShadowCasterCullingContext context;
    RendererCullData list;

    CasterInput()
    {
        CameraCullingParameters camera;
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        camera.worldToClip = projection;
        camera.cullingMatrix = projection;
        ExtractProjectionPlanes(camera.worldToClip, camera.cameraPlanes);
        camera.nearClip = camera.projectionNear = 0.3f;
        camera.farClip = camera.projectionFar = 100.0f;
        SetupShadowCullData(camera, ReplacementShaderInfo{}, nullptr, 1, shadow, 40.0f);

        light = ZELKO_NEW(SharedLightData, kMemShadow)(kMemShadow);
        light->m_Type = 2;
        light->m_Range = 6.0f;
        light->m_Shadows.m_Type = 1;
        light->localToWorld.SetPosition(Vector3f(0.0f, 0.0f, -10.0f));

        for (int i = 0; i < kCasterNodes; ++i)
        {
            SceneNode node;
            node.renderer = &renderer;
            node.SetCastShadows(i % 3 == 0 ? 1u : 0u);
            nodes.push_back(node);
            // Even nodes ahead of the camera (within the range or just beyond it), odd ones behind it.
            const float spread = float(i % 11) * 0.4f;
            const float z = i % 2 == 0 ? -10.0f + (i % 4 == 0 ? spread : 7.0f + spread) : 20.0f + spread;
            bounds.push_back(AABB(Vector3f(spread - 2.0f, 0.5f * spread - 1.0f, z), Vector3f(0.3f, 0.3f, 0.3f)));
        }
        output.resize(kCasterNodes);
        SceneCullingParameters scene;
        scene.renderingPath = 1;
        SetupLightShadowCasterCulling(record, scene, shadow, *light);
        list = RendererCullData{nodes.data(), bounds.data(), kCasterNodes};
        CameraCullingContext cullingContext;
        const Vector3f p = light->localToWorld.GetPosition();
        SetupShadowCasterCullingContext(context, record, shadow, *light, Vector4f(p.x, p.y, p.z, light->m_Range), cullingContext, false);
    }
    ~CasterInput() { light->Release(); }
};

CasterInput& GetCasterInput()
{
    static CasterInput* input = new CasterInput();
    return *input;
}

void BM_ShadowCasterCull_Ours(benchmark::State& state)
{
    CasterInput& input = GetCasterInput();
    int32_t kept = 0;
    for (auto _ : state)
    {
        IndexList list(input.output.data(), 0, kCasterNodes);
        CullShadowCastersBlock(list, input.context, input.list, 0, kCasterNodes);
        kept = list.size;
        benchmark::DoNotOptimize(input.output.data());
    }
    state.counters["casters"] = double(kept);
}

void BM_ShadowCasterCull_Anchor(benchmark::State& state)
{
    CasterInput& input = GetCasterInput();
    const SceneCullingParameters& parameters = input.record.cullingParameters;
    const Vector4f sphere = input.context.lightSphere;
    const uint32_t mask = input.light->m_CullingMask & input.shadow.cullingMask;
    int32_t kept = 0;
    for (auto _ : state)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < kCasterNodes; ++i)
        {
            const SceneNode& node = input.nodes[size_t(i)];
            const AABB& box = input.bounds[size_t(i)];
            if (!IsNodeVisibleByMasks(node, parameters) || !IsBoxInsidePlanes(box, parameters))
                continue;
            if (node.GetCastShadows() == 0 || (mask & (1u << (uint32_t(node.layer) & 31u))) == 0)
                continue;
            float distanceSquared = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                const float d = std::max(std::fabs(box.m_Center[axis] - sphere[axis]) - box.m_Extent[axis], 0.0f);
                distanceSquared += d * d;
            }
            if (distanceSquared < sphere.w * sphere.w)
                input.output[size_t(count++)] = i;
        }
        kept = count;
        benchmark::DoNotOptimize(input.output.data());
    }
    state.counters["casters"] = double(kept);
}
}

// ratio-target: ShadowCasterCull <= 1.15
BENCHMARK(BM_ShadowCasterCull_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadowCasterCull_Anchor)->Unit(benchmark::kMicrosecond);

namespace
{
constexpr int kMapCasters = 200;
constexpr int kMapWidth = 1024, kMapHeight = 512, kMapCascades = 2;

// Reads a depth texture into an RGBA8 target: red the depth in 255ths rounded down, green the rest
// in 255ths of that.
const char kDepthReadVertex[] = "#version 300 es\nvoid main() { vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));"
                                " gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0); }\n";
const char kDepthReadFragment[] = "#version 300 es\nprecision highp float;\nuniform highp sampler2D map;\nuniform vec2 size;\nout vec4 color;\n"
                                  "void main() { float d = texture(map, gl_FragCoord.xy / size).r; float high = floor(d * 255.0) / 255.0;"
                                  " color = vec4(high, (d - high) * 255.0, 1.0, 1.0); }\n";

// The program text with the stage's define after its version line.
std::string StageText(const std::string& text, const char* stage)
{
    const size_t line = text.find('\n') + 1;
    return text.substr(0, line) + "#define " + stage + "\n" + text.substr(line);
}

// Made at first use and kept to the process's end (never destroyed): its shader, material, mesh and
// pooled textures are engine objects, and the engine stops before static objects are destroyed.
struct ShadowMapScene
{
    GLESBenchDevice gles;
    GfxDeviceGLES* device = nullptr;
    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;
    Mesh* box = nullptr;
    MeshRenderingData data;
    std::vector<Matrix4x4f> worlds, inverses;
    std::vector<AABB> bounds;
    std::vector<RenderNodeMaterial> slots;
    MinMaxAABB receivers{Vector3f(-50, -1, -60), Vector3f(50, 0, 0)};
    ShadowCullData shadowCullData;
    std::string programText;
    // The anchor's program, uniforms, vertex array, depth texture and framebuffer.
    GLuint program = 0, vertexArray = 0, buffers[3] = {}, framebuffer = 0;
    GLint objectToWorld = -1, worldToObject = -1, matrixVP = -1, shadowBias = -1;
    GLsizei indexCount = 0;
    RenderTexture* anchorMap = nullptr;
    // What the engine's fit gives each cascade: its device view-projection, bias and the casters drawn in it.
    Matrix4x4f cascadeVP[kMapCascades];
    Vector4f cascadeBias[kMapCascades];
    GfxDisplayRect tiles[kMapCascades];
    std::vector<int32_t> cascadeCasters[kMapCascades];
    bool ready = false;

    ShadowMapScene()
    {
        device = gles.device;
        if (device == nullptr)
            return;
        CreateRenderTextureRegistry();
        std::ifstream file(std::string(ZELKO_ASSETS_FOLDER) + "/Content/Shaders/StandardShadowCaster.glsl");
        programText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (programText.empty())
            return;
        MakeShader();
        box = MakeBox(Vector3f(0.3f, 0.6f, 0.3f));
        MeshBuffers uploaded;
        if (!box->GetMeshBuffers(uploaded, kMesaTestMeshChannels, nullptr, 0))
            return;
        MeshRenderingData::Init(data, *box, nullptr, box->GetInstanceID(), nullptr, nullptr);
        // A 20 x 10 grid of boxes on the plate in front of the camera, within the shadow distance.
        for (int i = 0; i < kMapCasters; ++i)
        {
            const Vector3f at(-9.5f + float(i % 20), 0.6f, -2.0f - 3.0f * float(i / 20));
            Matrix4x4f world, inverse;
            world.SetTranslate(at);
            Matrix4x4f::Invert(world, inverse);
            worlds.push_back(world);
            inverses.push_back(inverse);
            bounds.push_back(AABB(box->GetLocalAABB().m_Center + at, box->GetLocalAABB().m_Extent));
        }
        slots.assign(kMapCasters, RenderNodeMaterial{material, -1});
        CameraCullingParameters camera;
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        camera.worldToClip = camera.cullingMatrix = projection;
        ExtractProjectionPlanes(camera.worldToClip, camera.cameraPlanes);
        camera.nearClip = camera.projectionNear = 0.3f;
        camera.farClip = camera.projectionFar = 100.0f;
        camera.screenWidth = 640;
        camera.screenHeight = 480;
        SetupShadowCullData(camera, ReplacementShaderInfo{}, nullptr, 1, shadowCullData, 40.0f);
        ready = MakeAnchor();
        device->InvalidateState();
    }
    // One sub-shader with one "SHADOWCASTER" pass of the data's caster program, depth test and write on.
    void MakeShader()
    {
        shader = CreateObject<Shader>();
        shader->SetName("Bench/Shadow caster");
        SerializedShader& form = *shader->GetParsedForm();
        FillShaderFormWithPasses(form, "Bench/Shadow caster", 1, {});
        form.m_SubShaders[0].m_Passes[0].m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SHADOWCASTER");
        BuildRuntimeModel(*shader);
        Tessik::Pass& pass = *shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
        SetMesaOpaqueState(pass.GetState());
        pass.GetState().GetValues().zTest = Tessik::ShaderFloatValue(4.0f);
        pass.GetState().GetValues().zWrite = Tessik::ShaderFloatValue(1.0f);
        SetMesaStagePrograms(pass, {{ShaderKeywordSet(), programText}});
        material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        material->shader = shader;
    }

    bool MakeAnchor()
    {
        program = BuildTestProgram(StageText(programText, "VERTEX").c_str(), StageText(programText, "FRAGMENT").c_str());
        if (program == 0)
            return false;
        objectToWorld = glGetUniformLocation(program, "zelko_ObjectToWorld");
        worldToObject = glGetUniformLocation(program, "zelko_WorldToObject");
        matrixVP = glGetUniformLocation(program, "zelko_MatrixVP");
        shadowBias = glGetUniformLocation(program, "zelko_LightShadowBias");
        std::vector<Vector3f> positions, normals;
        const Mesh& mesh = *box;
        StrideIterator<const Vector3f> p = mesh.GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
        StrideIterator<const Vector3f> n = mesh.GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat, 3);
        for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
        {
            positions.push_back(p[v]);
            normals.push_back(n[v]);
        }
        const dynamic_array<uint8_t>& indices = mesh.GetIndexBuffer();
        indexCount = GLsizei(indices.size() / 2);
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(3, buffers);
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(Vector3f)), positions.data(), GL_STATIC_DRAW);
        const GLuint position = GLuint(glGetAttribLocation(program, "in_POSITION0")), normal = GLuint(glGetAttribLocation(program, "in_NORMAL0"));
        glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(position);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(normals.size() * sizeof(Vector3f)), normals.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(normal, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(normal);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size()), indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        // The engine's first frame tells the anchor each cascade's casters, matrices and tile.
        ShadowMapJobHeader* header = MakeHeader();
        const ShadowMapFit& fit = header->fit;
        RenderTexture* map = RenderShadowMap(*header, ShaderContext());
        if (map == nullptr)
            return (header->Release(), false);
        RenderTexture::SetActive(map, 0, -1);
        for (int e = 0; e < kMapCascades; ++e)
        {
            const ShadowCascadeInfo& cascade = fit.cascades[e];
            device->SetProjectionMatrix(cascade.projection);
            Matrix4x4f deviceProjection = device->GetDeviceProjectionMatrix();
            MultiplyMatrices4x4(deviceProjection, cascade.view, cascadeVP[e]);
            cascadeBias[e] = Vector4f(-fit.shadowBias * deviceProjection.Get(2, 2), 1.0f, 0.0f, 0.0f);
            const int32_t column = fit.tileColumns > 0 ? e % fit.tileColumns : 0;
            const int32_t row = fit.tileColumns > 0 ? e / fit.tileColumns : 0;
            tiles[e] = GfxDisplayRect{column * fit.tileWidth, row * fit.tileHeight, fit.tileWidth, fit.tileHeight};
            for (const ShadowCasterData& caster : fit.casters)
                if (cascade.valid != 0 && (caster.cascadeMask & (1u << e)) != 0)
                    cascadeCasters[e].push_back(caster.nodeIndex);
        }
        RenderTexture::SetBackBufferActive();
        GetRenderBufferManager().ReleaseTempBuffer(map);
        header->Release();
        anchorMap = GetRenderBufferManager().GetTempBuffer(kMapWidth, kMapHeight, 1, ChooseShadowMapFormat(1), 1, 0u, 1, 0);
        if (anchorMap == nullptr || (!anchorMap->IsCreated() && !anchorMap->Create()))
            return false;
        const TextureRecordGLES* record = GetTextureRecordGLES(anchorMap->GetDepthSurface()->textureID);
        if (record == nullptr)
            return false;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, record->name, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete;
    }

    // Setup and preparation of one engine frame: the header over the casters' render nodes, its
    // casters collected and its cascades fitted.
    ShadowMapJobHeader* MakeHeader()
    {
        ShadowMapJobHeader* header = ZELKO_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)(kMemTempJobAlloc);
        for (int i = 0; i < kMapCasters; ++i)
        {
            RenderNode node;
            node.worldMatrix = worlds[size_t(i)];
            node.worldInverse = inverses[size_t(i)];
            node.hasWorldInverse = 1;
            node.worldAABB = bounds[size_t(i)];
            node.rendererType = 1;
            node.typeFlags[0] = 3;
            node.customData = &data;
            node.meshIdentity = box->GetInstanceID();
            node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
            node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
            material->AddRef();
            node.materials = &slots[size_t(i)];
            node.materialCount = 1;
            header->renderNodes.AppendNode(node);
        }
        header->fit.lightType = 1;
        header->format = ChooseShadowMapFormat(1);
        ShadowMapFit& fit = header->fit;
        fit.shadowCullData = shadowCullData;
        fit.receiverBounds = &receivers;
        fit.shadowProjection = 1;
        fit.stableProjection = shadowCullData.implicitProjection;
        fit.width = kMapWidth;
        fit.height = kMapHeight;
        fit.cascadeCount = kMapCascades;
        const float fractions[5] = {0.0f, 0.25f, 1.0f, 1.0f, 1.0f};
        std::copy(fractions, fractions + 5, fit.splitFractions);
        // The sun down and a little forward: a light turned exactly along the up axis has no basis.
        const Vector3f direction = Normalize(Vector3f(0.0f, -1.0f, -0.3f));
        const Vector3f right(1.0f, 0.0f, 0.0f);
        fit.lightToWorld.SetBasis(right, Cross(direction, right), direction);
        fit.lightDirection = direction;
        CollectShadowCasters(fit, header->renderNodes);
        FitShadowMap(fit);
        return header;
    }

    int32_t OursFrame()
    {
        const int32_t before = device->GetFrameStats().drawCalls;
        ShadowMapJobHeader* header = MakeHeader();
        RenderTexture* map = RenderShadowMap(*header, ShaderContext());
        glFinish();
        const int32_t draws = device->GetFrameStats().drawCalls - before;
        RenderTexture::SetBackBufferActive();
        if (map != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(map);
        header->Release();
        return map != nullptr ? draws : -1;
    }

    int32_t AnchorFrame()
    {
        int32_t draws = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glViewport(0, 0, kMapWidth, kMapHeight);
        glClearDepthf(1.0f);
        glClear(GL_DEPTH_BUFFER_BIT);
        // The casters' depth bias: one unit and one of slope, as every shadow-caster draw has.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        for (int e = 0; e < kMapCascades; ++e)
        {
            glViewport(tiles[e].x, tiles[e].y, tiles[e].width, tiles[e].height);
            glUniformMatrix4fv(matrixVP, 1, GL_FALSE, cascadeVP[e].GetPtr());
            glUniform4fv(shadowBias, 1, cascadeBias[e].GetPtr());
            for (int32_t node : cascadeCasters[e])
            {
                glUniformMatrix4fv(objectToWorld, 1, GL_FALSE, worlds[size_t(node)].GetPtr());
                glUniformMatrix4fv(worldToObject, 1, GL_FALSE, inverses[size_t(node)].GetPtr());
                glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
                ++draws;
            }
        }
        glFinish();
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        device->InvalidateState();
        return draws;
    }

    // The depth texels of a pooled map, decoded, bottom row first.
    std::vector<float> ReadDepth(RenderTexture& map)
    {
        std::vector<float> depths;
        const TextureRecordGLES* source = GetTextureRecordGLES(map.GetDepthSurface()->textureID);
        const GLuint reader = BuildTestProgram(kDepthReadVertex, kDepthReadFragment);
        if (source == nullptr || reader == 0)
            return depths;
        GLuint target = 0, targetFramebuffer = 0, readArray = 0;
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kMapWidth, kMapHeight);
        glGenFramebuffers(1, &targetFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        glGenVertexArrays(1, &readArray);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, kMapWidth, kMapHeight);
        glUseProgram(reader);
        glBindVertexArray(readArray);
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, 0);
        glBindTexture(GL_TEXTURE_2D, source->name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1i(glGetUniformLocation(reader, "map"), 0);
        glUniform2f(glGetUniformLocation(reader, "size"), float(kMapWidth), float(kMapHeight));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        std::vector<uint8_t> pixels(size_t(kMapWidth) * kMapHeight * 4);
        glReadPixels(0, 0, kMapWidth, kMapHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t i = 0; i < pixels.size(); i += 4)
            depths.push_back((float(pixels[i]) + float(pixels[i + 1]) / 255.0f) / 255.0f);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteVertexArrays(1, &readArray);
        glDeleteFramebuffers(1, &targetFramebuffer);
        glDeleteTextures(1, &target);
        glDeleteProgram(reader);
        device->InvalidateState();
        return depths;
    }

    // The same draw count and every depth texel within 2e-3 of the other's, with casters in both
    // cascades and some texels drawn.
    bool FramesAgree()
    {
        const int32_t anchorDraws = AnchorFrame();
        const std::vector<float> anchorDepth = ReadDepth(*anchorMap);
        ShadowMapJobHeader* header = MakeHeader();
        const int32_t before = device->GetFrameStats().drawCalls;
        RenderTexture* map = RenderShadowMap(*header, ShaderContext());
        const int32_t oursDraws = device->GetFrameStats().drawCalls - before;
        header->Release();
        if (map == nullptr)
            return false;
        RenderTexture::SetBackBufferActive();
        const std::vector<float> oursDepth = ReadDepth(*map);
        GetRenderBufferManager().ReleaseTempBuffer(map);
        if (oursDraws != anchorDraws || cascadeCasters[0].empty() || cascadeCasters[1].empty() || oursDepth.size() != anchorDepth.size() || oursDepth.empty())
            return false;
        size_t drawn = 0;
        for (size_t i = 0; i < oursDepth.size(); ++i)
        {
            if (std::fabs(oursDepth[i] - anchorDepth[i]) > 2e-3f)
                return false;
            drawn += oursDepth[i] < 0.999f ? 1u : 0u;
        }
        return drawn > 0;
    }
};

ShadowMapScene& TheShadowMapScene()
{
    static ShadowMapScene* scene = new ShadowMapScene;
    return *scene;
}

bool ShadowMapScenePrepared(benchmark::State& state)
{
    static const bool agree = TheShadowMapScene().ready && TheShadowMapScene().FramesAgree();
    if (!agree)
        state.SkipWithError(TheShadowMapScene().ready ? "the two maps differ" : "no OpenGL ES device or program");
    return agree;
}

void BM_ShadowMapFrame_Ours(benchmark::State& state)
{
    if (!ShadowMapScenePrepared(state))
        return;
    ShadowMapScene& scene = TheShadowMapScene();
    int32_t draws = 0;
    for (auto _ : state)
        draws = scene.OursFrame();
    state.counters["draws"] = double(draws);
}

void BM_ShadowMapFrame_Anchor(benchmark::State& state)
{
    if (!ShadowMapScenePrepared(state))
        return;
    ShadowMapScene& scene = TheShadowMapScene();
    int32_t draws = 0;
    for (auto _ : state)
        draws = scene.AnchorFrame();
    state.counters["draws"] = double(draws);
}
}

// ratio-target: ShadowMapFrame <= 1.25
BENCHMARK(BM_ShadowMapFrame_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadowMapFrame_Anchor)->Unit(benchmark::kMicrosecond);
