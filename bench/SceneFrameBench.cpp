// Whole camera frames of the forward loop on Mesa, headless, against a plain OpenGL ES 3 loop that
// does the same work per frame with standard code.
//
// The engine runs in this program on the built game's data, on the OpenGL ES device. Our frame:
// every enabled camera of the scene rendered by the render manager (no simulation step), ended with
// glFinish. The anchor: the scene taken once from the engine after one of our frames (the meshes
// copied into the anchor's own buffers and vertex arrays, the GLSL programs the engine compiled for
// the materials' passes, their textures, the lights, the cameras) and drawn each frame by a plain
// loop: each renderer's world bounds tested against the camera's six planes, per visible object the
// lights ranked by score (brightness, times 16 for a shadowed directional light, else over
// 1 + 25 d^2 / r^2, plus the render-mode bias) with the top "pixelLightCount" as additive draws and
// the next four as vertex lights, the draws ordered by std::sort with the opaque keys (queue, first
// passes first, rough distance bucket, shader, material, pass, distance, position) or, in the
// transparent queues, back to front, and drawn with every uniform set by hand. Before timing, one
// frame of each side is drawn and compared by the frame checks' one rule (CompareImages), and the
// draw calls of both are counted and printed (ours makes one more than the anchor's in both scenes).
//
// LevelFrame: the level's frame as the recorded intro leaves it at frame 760.
// ManyCubesFrame: 2,000 small cubes of four materials under one directional and four point lights,
// seen by one camera whose viewport is 160 x 90 pixels, so the frame's cost is the CPU's.
// ManyCubesCpu: the cube frame with every entry point of the OpenGL ES layer replaced by its no-op,
// on both sides (the anchor calls GL through the same entry-point table): the CPU part alone; its
// counters give the time per draw.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>
#include "Game/Tests/InProcessLevelRun.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Transform/Transform.h"
#include "bench/GLESEntryPointStubs.h"

// ratio-target: LevelFrame <= 1.15
// ratio-target: ManyCubesFrame <= 2
// ratio-target: ManyCubesCpu <= 1.5

namespace fs = std::filesystem;

namespace
{
// ---- Counting the draw calls of one frame ----

int s_DrawCalls = 0;
GLint s_LastDrawFramebuffer = -1;
GLESEntryPoints s_Real;

// The textures the draws had on their albedo sampler ("_MainTex").
std::set<GLuint> s_AlbedoTextures;

void NoteDraw()
{
    ++s_DrawCalls;
    s_Real.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s_LastDrawFramebuffer);
    GLint program = 0;
    s_Real.glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLint location = program != 0 ? s_Real.glGetUniformLocation(GLuint(program), "_MainTex") : -1;
    if (location < 0)
        return;
    GLint unit = 0, active = 0, texture = 0;
    s_Real.glGetUniformiv(GLuint(program), location, &unit);
    s_Real.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    s_Real.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    s_Real.glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    s_Real.glActiveTexture(GLenum(active));
    s_AlbedoTextures.insert(GLuint(texture));
}

template<typename Slot, Slot GLESEntryPoints::*Member>
struct CountingEntry;
template<typename... Arguments, void(GL_APIENTRY* GLESEntryPoints::*Member)(Arguments...)>
struct CountingEntry<void(GL_APIENTRY*)(Arguments...), Member>
{
    static void GL_APIENTRY Call(Arguments... arguments)
    {
        NoteDraw();
        (s_Real.*Member)(arguments...);
    }
};

// While it lives, every draw entry point of the layer counts its calls and notes the framebuffer
// the last one drew into (the on-screen cameras render after the off-screen ones) and the texture
// on its albedo sampler.
class CountedDraws
{
public:
    explicit CountedDraws(GfxDeviceGLES& device) : m_Device(device)
    {
        GLESEntryPoints& gl = device.GetApi().gl;
        s_Real = gl;
        s_DrawCalls = 0;
        s_LastDrawFramebuffer = -1;
        s_AlbedoTextures.clear();
#define ZELKO_COUNT_ENTRY(name) gl.name = &CountingEntry<decltype(gl.name), &GLESEntryPoints::name>::Call;
        ZELKO_COUNT_ENTRY(glDrawArrays)
        ZELKO_COUNT_ENTRY(glDrawArraysInstanced)
        ZELKO_COUNT_ENTRY(glDrawElements)
        ZELKO_COUNT_ENTRY(glDrawElementsBaseVertex)
        ZELKO_COUNT_ENTRY(glDrawElementsInstanced)
        ZELKO_COUNT_ENTRY(glDrawElementsInstancedBaseVertex)
#undef ZELKO_COUNT_ENTRY
    }
    ~CountedDraws() { m_Device.GetApi().gl = s_Real; }
    CountedDraws(const CountedDraws&) = delete;
    CountedDraws& operator=(const CountedDraws&) = delete;

private:
    GfxDeviceGLES& m_Device;
};

// The OpenGL ES device behind the engine's device.
GfxDeviceGLES& Device()
{
    return static_cast<GfxDeviceGLES&>(GetRealGfxDevice());
}

// ---- Our frame ----

// Every camera of the scene rendered once as the player's frame renders them (off-screen cameras,
// then the on-screen ones into the main display), without the GUI and the present, and no script
// or simulation step between frames.
void RenderCamerasThroughTheEngine(bool finish)
{
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    RenderManager& cameras = GetRenderManager();
    cameras.RenderOffscreenCameras();
    RenderTexture::SetActive(nullptr);
    GfxDisplayRect rect;
    GetScreenManagerPtr()->GetDisplayRect(0, rect);
    device.SetDisplayTarget(0, rect);
    cameras.RenderOnscreenCameras(0, nullptr);
    // The frame's end as the player's: geometry jobs done, the dynamic buffers' next frame.
    device.CompleteAllGeometryJobs();
    GfxDeviceFrameMaintenance(true);
    device.SetBackBufferActive();
    device.EndFrame();
    if (finish)
        glFinish();
}

// ---- The anchor's scene ----

struct Mat4
{
    float m[16];
};

Mat4 ToMat4(const Matrix4x4f& matrix)
{
    Mat4 out;
    std::memcpy(out.m, matrix.GetPtr(), sizeof(out.m));
    return out;
}

// Column-major product a * b.
Mat4 Multiply(const Mat4& a, const Mat4& b)
{
    Mat4 out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            out.m[column * 4 + row] = sum;
        }
    return out;
}

struct Vec3
{
    float x, y, z;
};

// The uniforms of one of the engine's GLSL programs as the anchor sets them.
struct AnchorProgram
{
    GLuint name = 0;
    GLint objectToWorld = -1, worldToObject = -1, viewProjection = -1, mainTexST = -1, color = -1, glossiness = -1;
    GLint lightPos0 = -1, lightColor0 = -1, cameraPos = -1, worldToLight = -1;
    GLint sh[7] = {-1, -1, -1, -1, -1, -1, -1};
    GLint fourLightPos[3] = {-1, -1, -1}, fourLightAtten = -1, vertexLightColors = -1;
    GLint mainTexUnit = -1, lightTextureUnit = -1;
};

struct AnchorMaterial
{
    int32_t materialID = 0;
    int32_t shaderID = 0;
    int queue = 2000;
    float color[4] = {1, 1, 1, 1};
    float mainTexST[4] = {1, 1, 0, 0};
    float glossiness = 0.5f;
    GLuint texture = 0;
    // The engine's programs of the forward base pass (without and with vertex lights) and the
    // additive pass; 0 for a pass the shader does not have or the engine never compiled.
    int baseProgram = -1, baseVertexLitProgram = -1, addProgram = -1;
    // A shader without forward passes: its unlit pass (the data's one such shader blends by alpha,
    // writes no depth and culls nothing).
    int unlitProgram = -1;
};

struct AnchorSubMesh
{
    uintptr_t indexOffset;
    GLsizei indexCount;
    GLenum indexType;
    GLint baseVertex;
};

// One vertex input: position, normal or first texture coordinate (slot 0-2) in one of the copies.
struct AnchorAttribute
{
    int slot;
    GLint size;
    GLenum type;
    GLboolean normalized;
    GLsizei stride;
    uintptr_t offset;
    GLuint buffer;
};

struct AnchorMesh
{
    GLuint vertexArray = 0, indexBuffer = 0;
    std::vector<GLuint> streamBuffers;
    std::vector<AnchorAttribute> attributes;
    std::vector<AnchorSubMesh> subMeshes;
};

struct AnchorObject
{
    Mat4 world, worldInverse;
    Vec3 center, extent;
    int layer = 0;
    int mesh = -1;
    // Per sub-mesh, its material (index into the materials), or -1.
    std::vector<int> materials;
};

struct AnchorLight
{
    int type = 2;
    Vec3 position{0, 0, 0}, towardsLight{0, 0, 1};
    float range = 10.0f;
    float brightness = 1.0f;
    int renderMode = 0;
    uint32_t cullingMask = ~0u;
    bool shadows = false;
    float color[4] = {1, 1, 1, 1};
    Mat4 worldToLight{};
};

struct AnchorCamera
{
    Mat4 viewProjection;
    Vec3 position;
    float planes[6][4];
    GLint viewport[4];
    uint32_t clearFlags = 2;
    float background[4] = {0, 0, 0, 1};
    uint32_t cullingMask = ~0u;
};

// One pass draw of one object: what std::sort orders.
struct AnchorDraw
{
    int16_t queue;
    // 0 the forward base pass, 1 an additive light, 2 the unlit pass.
    uint8_t additive;
    uint32_t bucket;
    int32_t shaderID;
    int32_t materialID;
    float distance;
    uint32_t position;
    int object;
    int subMesh;
    int material;
    // The object's light block; the additive light's slot in it.
    int lights;
    int lightSlot;
};

struct AnchorLightBlock
{
    int mainLight = -1;
    int pixel[8];
    float pixelFade[8];
    int pixelCount = 0;
    int vertex[4];
    float vertexWeight[4];
    int vertexCount = 0;
};

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The six planes of a view-projection (left, right, bottom, top, near, far), normalised.
void ExtractPlanes(const Mat4& vp, float planes[6][4])
{
    auto row = [&](int r, int c) { return vp.m[c * 4 + r]; };
    for (int p = 0; p < 6; ++p)
    {
        const int axis = p / 2;
        const float sign = p % 2 == 0 ? 1.0f : -1.0f;
        float length = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            planes[p][c] = row(3, c) + sign * row(axis, c);
            if (c < 3)
                length += planes[p][c] * planes[p][c];
        }
        length = std::sqrt(length);
        for (int c = 0; c < 4; ++c)
            planes[p][c] /= length;
    }
}

bool BoxInFrustum(const float planes[6][4], const Vec3& center, const Vec3& extent)
{
    for (int p = 0; p < 6; ++p)
    {
        const float distance = planes[p][0] * center.x + planes[p][1] * center.y + planes[p][2] * center.z + planes[p][3];
        const float reach = std::fabs(planes[p][0]) * extent.x + std::fabs(planes[p][1]) * extent.y + std::fabs(planes[p][2]) * extent.z;
        if (distance + reach < 0.0f)
            return false;
    }
    return true;
}

bool SphereInFrustum(const float planes[6][4], const Vec3& center, float radius)
{
    for (int p = 0; p < 6; ++p)
        if (planes[p][0] * center.x + planes[p][1] * center.y + planes[p][2] * center.z + planes[p][3] < -radius)
            return false;
    return true;
}

bool SphereTouchesBox(const Vec3& sphere, float radius, const Vec3& center, const Vec3& extent)
{
    const float d[3] = {std::max(std::fabs(sphere.x - center.x) - extent.x, 0.0f), std::max(std::fabs(sphere.y - center.y) - extent.y, 0.0f),
                        std::max(std::fabs(sphere.z - center.z) - extent.z, 0.0f)};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= radius * radius;
}

uint32_t TopByte(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits >> 24;
}

// The scene as the anchor holds it, and its frame.
class AnchorScene
{
public:
    std::vector<AnchorProgram> programs;
    std::vector<AnchorMaterial> materials;
    std::vector<AnchorMesh> meshes;
    std::vector<AnchorObject> objects;
    std::vector<AnchorLight> lights;
    std::vector<AnchorCamera> cameras;
    GLuint framebuffer = 0;
    GLuint attenuationTexture = 0;
    GLuint whiteTexture = 0;
    // The winding the engine's draws into this target leave in GL.
    GLenum frontFace = GL_CW;
    int pixelLightCount = 2;
    float sh[7][4] = {};
    std::string problem;

    ~AnchorScene() { Release(); }

    void Release()
    {
        for (AnchorMesh& mesh : meshes)
        {
            glDeleteVertexArrays(1, &mesh.vertexArray);
            glDeleteBuffers(1, &mesh.indexBuffer);
            glDeleteBuffers(GLsizei(mesh.streamBuffers.size()), mesh.streamBuffers.data());
        }
        meshes.clear();
        if (whiteTexture != 0)
            glDeleteTextures(1, &whiteTexture);
        whiteTexture = 0;
    }

    // Takes the scene from the engine after it drew a frame (its programs exist then). False, with
    // the reason in problem, when something the anchor needs is missing.
    bool Capture(GLuint drawFramebuffer)
    {
        framebuffer = drawFramebuffer;
        glGetIntegerv(GL_FRONT_FACE, reinterpret_cast<GLint*>(&frontFace));
        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (Texture2D* attenuation = BuiltinTextures::Attenuation())
            attenuationTexture = GetOrCreateTextureRecordGLES(TextureID(attenuation->GetTextureID()))->name;
        if (const QualitySettings* quality = GetQualitySettingsPtr())
            pixelLightCount = quality->GetCurrentPixelLightCount();
        CaptureCameras();
        CaptureLights();
        if (!CaptureRenderers())
            return false;
        CaptureAmbient();
        glBindVertexArray(0);
        Device().InvalidateState();
        return problem.empty();
    }

    // One frame by hand; returns the draw calls made. gl is the layer's table: real or no-op.
    int Frame(const GLESEntryPoints& gl, bool finish)
    {
        int drawCalls = 0;
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        for (const AnchorCamera& camera : cameras)
            drawCalls += RenderCamera(gl, camera);
        gl.glBindVertexArray(0);
        gl.glDepthMask(GL_TRUE);
        gl.glDisable(GL_BLEND);
        if (finish)
            gl.glFinish();
        // The device's shadow no longer describes the bindings.
        Device().InvalidateState();
        return drawCalls;
    }

private:
    std::vector<AnchorDraw> m_Draws;
    std::vector<AnchorLightBlock> m_Blocks;
    std::vector<std::pair<float, int>> m_Ranked;
    std::map<const void*, int> m_MaterialIndex, m_MeshIndex;
    std::map<GLuint, int> m_ProgramIndex;

    void CaptureCameras()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(Camera::GetTypeStatic(), found, true);
        std::vector<Camera*> list;
        for (Object* object : found)
        {
            Camera* camera = static_cast<Camera*>(object);
            if (camera->GetEnabled() && camera->IsActive() && camera->GetTargetTexture() == nullptr)
                list.push_back(camera);
        }
        std::stable_sort(list.begin(), list.end(), [](Camera* a, Camera* b) { return a->GetDepth() < b->GetDepth(); });
        for (Camera* camera : list)
        {
            AnchorCamera out;
            // The planes from the camera's own projection; the uniform from the projection as the
            // device takes it (its depth range), as the camera hands it over.
            const Mat4 view = ToMat4(camera->GetWorldToCameraMatrix());
            ExtractPlanes(Multiply(ToMat4(camera->GetProjectionMatrix()), view), out.planes);
            Matrix4x4f projection = camera->GetProjectionMatrix();
            GetGfxDevice().CalculateDeviceProjection(projection, GraphicsCaps::Instance().clipDepthMinusOneToOne, false);
            out.viewProjection = Multiply(ToMat4(projection), view);
            const Vector3f position = camera->GetGameObject().GetTransformPtr()->GetPosition();
            out.position = {position.x, position.y, position.z};
            const Rectf rect = camera->GetPixelRect();
            out.viewport[0] = GLint(rect.x + 0.5f);
            out.viewport[1] = GLint(rect.y + 0.5f);
            out.viewport[2] = GLint(rect.x + rect.width + 0.5f) - out.viewport[0];
            out.viewport[3] = GLint(rect.y + rect.height + 0.5f) - out.viewport[1];
            out.clearFlags = camera->GetClearFlags();
            const ColorRGBAf& background = camera->GetBackgroundColor();
            const float b[4] = {background.r, background.g, background.b, background.a};
            std::memcpy(out.background, b, sizeof(b));
            out.cullingMask = camera->GetCullingMask();
            cameras.push_back(out);
        }
    }

    void CaptureLights()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(Light::GetTypeStatic(), found, true);
        for (Object* object : found)
        {
            Light* light = static_cast<Light*>(object);
            if (!light->GetEnabled() || !light->IsActive())
                continue;
            const SharedLightData& data = light->GetSharedLightData();
            if (data.m_Type != 1 && data.m_Type != 2)
                continue;
            AnchorLight out;
            out.type = data.m_Type;
            const Vector3f position = data.localToWorld.GetPosition();
            const Vector3f forward = data.localToWorld.GetAxisZ();
            out.position = {position.x, position.y, position.z};
            out.towardsLight = {-forward.x, -forward.y, -forward.z};
            out.range = data.m_Range;
            const ColorRGBAf& color = data.m_Color;
            out.brightness = data.m_Intensity * (0.3f * color.r + 0.59f * color.g + 0.11f * color.b);
            out.renderMode = data.m_RenderMode;
            out.cullingMask = data.m_CullingMask;
            out.shadows = data.m_Shadows.m_Type != 0;
            const float shaderColor[4] = {data.shaderData.color.r, data.shaderData.color.g, data.shaderData.color.b, data.shaderData.color.a};
            std::memcpy(out.color, shaderColor, sizeof(shaderColor));
            // Point light: world to light, scaled by one over the range, gives the attenuation
            // texture's coordinate as its squared length.
            Matrix4x4f scale;
            scale.SetScale(Vector3f(1.0f / data.m_Range, 1.0f / data.m_Range, 1.0f / data.m_Range));
            Matrix4x4f worldToLight;
            MultiplyMatrices4x4(scale, data.worldToLocal, worldToLight);
            out.worldToLight = ToMat4(worldToLight);
            lights.push_back(out);
        }
    }

    int ProgramFor(Shader* shader, int passType, const char* keyword)
    {
        Tessik::IntShader* runtime = shader->GetRuntimeShader();
        Tessik::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
        if (subShader == nullptr)
            return -1;
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            Tessik::Pass& pass = *subShader->GetPass(p);
            if (pass.GetPassType() != passType)
                continue;
            Tessik::Program* program = pass.GetState().GetProgram(kShaderVertex);
            if (program == nullptr)
                return -1;
            ShaderKeywordSet keywords;
            if (keyword != nullptr)
                keywords.Enable(GetShaderKeywordIndex(keyword));
            Tessik::SubProgram* sub = program->FindBestSubProgram(keywords);
            GpuProgram* gpu = sub != nullptr ? sub->GetGpuProgram() : nullptr;
            if (gpu == nullptr)
                return -1;
            const GlslGpuProgramGLES* glsl = static_cast<const GlslGpuProgramGLES*>(gpu);
            if (glsl->GetVariantCount() == 0)
                return -1;
            return AddProgram(glsl->GetVariant(0).program);
        }
        return -1;
    }

    int AddProgram(GLuint name)
    {
        const auto found = m_ProgramIndex.find(name);
        if (found != m_ProgramIndex.end())
            return found->second;
        AnchorProgram p;
        p.name = name;
        auto at = [&](const char* uniform) { return glGetUniformLocation(name, uniform); };
        p.objectToWorld = at("zelko_ObjectToWorld");
        p.worldToObject = at("zelko_WorldToObject");
        p.viewProjection = at("zelko_MatrixVP");
        p.mainTexST = at("_MainTex_ST");
        p.color = at("_Color");
        p.glossiness = at("_Glossiness");
        p.lightPos0 = at("_WorldSpaceLightPos0");
        p.lightColor0 = at("_LightColor0");
        p.cameraPos = at("_WorldSpaceCameraPos");
        p.worldToLight = at("zelko_WorldToLight");
        const char* const shNames[7] = {"zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC"};
        for (int i = 0; i < 7; ++i)
            p.sh[i] = at(shNames[i]);
        p.fourLightPos[0] = at("zelko_4LightPosX0");
        p.fourLightPos[1] = at("zelko_4LightPosY0");
        p.fourLightPos[2] = at("zelko_4LightPosZ0");
        p.fourLightAtten = at("zelko_4LightAtten0");
        p.vertexLightColors = at("zelko_LightColor[0]");
        // The samplers keep the units the engine gave them.
        GLint unit = -1;
        if (GLint location = at("_MainTex"); location >= 0)
        {
            glGetUniformiv(name, location, &unit);
            p.mainTexUnit = unit;
        }
        if (GLint location = at("_LightTexture0"); location >= 0)
        {
            glGetUniformiv(name, location, &unit);
            p.lightTextureUnit = unit;
        }
        programs.push_back(p);
        m_ProgramIndex[name] = int(programs.size()) - 1;
        return int(programs.size()) - 1;
    }

    // The texture the engine drew the materials without an albedo of their own with: of the
    // built-in white (the default the shader declares) and the grey default of the kind, the one
    // its draws had on the albedo sampler.
    void FillDefaultAlbedo()
    {
        std::set<GLuint> named;
        for (const AnchorMaterial& material : materials)
            if (material.texture != 0)
                named.insert(material.texture);
        auto nameOf = [](uint32_t id) { return id != 0 ? GetOrCreateTextureRecordGLES(TextureID(id))->name : 0u; };
        Texture2D* white = BuiltinTextures::White();
        const GLuint candidates[2] = {white != nullptr ? nameOf(uint32_t(white->GetTextureID())) : 0u,
                                      nameOf(BuiltinTextures::DefaultTextureIDForDimension(2))};
        GLuint fallback = candidates[1] != 0 ? candidates[1] : whiteTexture;
        for (GLuint candidate : candidates)
            if (candidate != 0 && named.count(candidate) == 0 && s_AlbedoTextures.count(candidate) != 0)
            {
                fallback = candidate;
                break;
            }
        for (AnchorMaterial& material : materials)
            if (material.texture == 0)
                material.texture = fallback;
    }

    int MaterialFor(Material* material)
    {
        const auto found = m_MaterialIndex.find(material);
        if (found != m_MaterialIndex.end())
            return found->second;
        Shader* shader = material->GetShader();
        AnchorMaterial out;
        out.materialID = material->GetInstanceID();
        out.shaderID = shader != nullptr ? shader->GetInstanceID() : 0;
        Tessik::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        out.queue = material->GetCustomRenderQueue() >= 0 ? material->GetCustomRenderQueue()
                    : runtime != nullptr                  ? runtime->GetRenderQueue(runtime->GetActiveSubShaderIndex())
                                                          : 2000;
        const ColorRGBAf color = material->GetColor(FastPropertyName(FastPropertyName::Make("_Color")));
        const float c[4] = {color.r, color.g, color.b, color.a};
        std::memcpy(out.color, c, sizeof(c));
        out.glossiness = material->GetFloat(FastPropertyName(FastPropertyName::Make("_Glossiness")));
        if (shader != nullptr)
        {
            out.baseProgram = ProgramFor(shader, 4, nullptr);
            out.baseVertexLitProgram = ProgramFor(shader, 4, "VERTEXLIGHT_ON");
            out.addProgram = ProgramFor(shader, 5, nullptr);
            if (out.baseProgram < 0 && out.baseVertexLitProgram < 0)
                out.unlitProgram = ProgramFor(shader, 0, nullptr);
        }
        const FastPropertyName mainTex(FastPropertyName::Make("_MainTex"));
        Texture* texture = material->GetTexture(mainTex);
        // 0 until FillDefaultAlbedo, for a material without its own.
        out.texture = texture != nullptr ? GetOrCreateTextureRecordGLES(TextureID(texture->GetTextureID()))->name : 0;
        const Vector4f st = material->GetTextureScaleAndOffset(mainTex);
        const float s[4] = {st.x, st.y, st.z, st.w};
        std::memcpy(out.mainTexST, s, sizeof(s));
        materials.push_back(out);
        m_MaterialIndex[material] = int(materials.size()) - 1;
        return int(materials.size()) - 1;
    }

    // A copy of one of the engine's uploaded buffers (the data's meshes keep no CPU copy).
    static GLuint CopyBuffer(GfxBuffer* buffer)
    {
        const GLuint source = GLuint(reinterpret_cast<uintptr_t>(Device().GetNativeBufferPointer(buffer)));
        GLint size = 0;
        glBindBuffer(GL_COPY_READ_BUFFER, source);
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
        GLuint copy = 0;
        glGenBuffers(1, &copy);
        glBindBuffer(GL_COPY_WRITE_BUFFER, copy);
        glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_STATIC_DRAW);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, size);
        return copy;
    }

    // The GL type and normalisation of a stored vertex format; false for one the anchor does not read.
    static bool VertexType(int format, GLenum& type, GLboolean& normalized)
    {
        normalized = GL_TRUE;
        switch (format)
        {
            case kVertexFormatFloat: type = GL_FLOAT; normalized = GL_FALSE; return true;
            case kVertexFormatFloat16: type = GL_HALF_FLOAT; normalized = GL_FALSE; return true;
            case kVertexFormatColor:
            case kVertexFormatUNorm8: type = GL_UNSIGNED_BYTE; return true;
            case kVertexFormatSNorm8: type = GL_BYTE; return true;
            case kVertexFormatUNorm16: type = GL_UNSIGNED_SHORT; return true;
            case kVertexFormatSNorm16: type = GL_SHORT; return true;
            default: return false;
        }
    }

    // The mesh's uploaded vertex streams and indices copied into the anchor's own buffers, with its
    // own vertex array over them in the mesh's layout.
    int MeshFor(Mesh* mesh, int32_t rendererID)
    {
        const auto found = m_MeshIndex.find(mesh);
        if (found != m_MeshIndex.end())
            return found->second;
        MeshRenderingData data;
        MeshRenderingData::Init(data, *mesh, nullptr, rendererID, nullptr, nullptr);
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);
        AnchorMesh out;
        const GLenum indexType = mesh->GetIndexFormat() == 0 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
        {
            MeshBuffers buffers;
            DrawBuffersRange range;
            if (!PrepareMeshDrawBuffers(buffers, range, GetGfxDevice(), data, channels, int32_t(s), 0) || buffers.indexBuffer == nullptr)
            {
                out.subMeshes.push_back({0, 0, indexType, 0});
                continue;
            }
            out.subMeshes.push_back({range.firstIndexByte, GLsizei(range.indexCount), indexType, GLint(range.baseVertex)});
            if (out.vertexArray != 0)
                continue;
            glGenVertexArrays(1, &out.vertexArray);
            glBindVertexArray(out.vertexArray);
            out.indexBuffer = CopyBuffer(buffers.indexBuffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.indexBuffer);
            for (int stream = 0; stream < buffers.streamCount; ++stream)
                out.streamBuffers.push_back(buffers.streams[stream].buffer != nullptr ? CopyBuffer(buffers.streams[stream].buffer) : 0);
            const VertexData& vertices = mesh->GetVertexData();
            const int shaderChannels[3] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0};
            for (int a = 0; a < 3; ++a)
            {
                const ChannelInfo& channel = vertices.GetChannel(shaderChannels[a]);
                GLenum type;
                GLboolean normalized;
                if (channel.dimension == 0 || channel.stream >= out.streamBuffers.size() || !VertexType(channel.format, type, normalized))
                    continue;
                out.attributes.push_back({a, GLint(channel.dimension & 0xF), type, normalized, GLsizei(buffers.streams[channel.stream].stride),
                                          uintptr_t(channel.offset), out.streamBuffers[channel.stream]});
            }
        }
        data.Release();
        meshes.push_back(out);
        m_MeshIndex[mesh] = int(meshes.size()) - 1;
        return int(meshes.size()) - 1;
    }

    // The vertex arrays take the attribute locations the engine bound in its programs.
    void BindAttributes()
    {
        if (programs.empty())
            return;
        const GLuint program = programs.front().name;
        const GLint locations[3] = {glGetAttribLocation(program, "in_POSITION0"), glGetAttribLocation(program, "in_NORMAL0"),
                                    glGetAttribLocation(program, "in_TEXCOORD0")};
        for (const AnchorMesh& mesh : meshes)
        {
            if (mesh.vertexArray == 0)
                continue;
            glBindVertexArray(mesh.vertexArray);
            for (const AnchorAttribute& attribute : mesh.attributes)
            {
                const GLint location = locations[attribute.slot];
                if (location < 0)
                    continue;
                glBindBuffer(GL_ARRAY_BUFFER, attribute.buffer);
                glEnableVertexAttribArray(GLuint(location));
                glVertexAttribPointer(GLuint(location), attribute.size, attribute.type, attribute.normalized, attribute.stride,
                                      reinterpret_cast<const void*>(attribute.offset));
            }
        }
        glBindVertexArray(0);
    }

    bool CaptureRenderers()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(MeshRenderer::GetTypeStatic(), found, true);
        for (Object* object : found)
        {
            MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
            if (!renderer->GetEnabled() || !renderer->IsActive())
                continue;
            MeshFilter* filter = renderer->GetGameObject().QueryComponent<MeshFilter>();
            Mesh* mesh = filter != nullptr ? dynamic_pptr_cast<Mesh>(Object::IDToPointer(filter->GetSharedMesh())) : nullptr;
            if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
                continue;
            AnchorObject out;
            const Matrix4x4f world = renderer->GetWorldMatrix();
            out.world = ToMat4(world);
            Matrix4x4f inverse;
            Matrix4x4f::Invert(world, inverse);
            out.worldInverse = ToMat4(inverse);
            AABB bounds;
            renderer->GetWorldAABB(bounds);
            out.center = {bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z};
            out.extent = {bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z};
            out.layer = renderer->GetLayer();
            out.mesh = MeshFor(mesh, renderer->GetInstanceID());
            for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
            {
                Material* material = int(s) < renderer->GetMaterialCount() ? renderer->GetMaterial(int(s)) : nullptr;
                out.materials.push_back(material != nullptr ? MaterialFor(material) : -1);
            }
            objects.push_back(out);
        }
        BindAttributes();
        FillDefaultAlbedo();
        if (objects.empty())
            problem = "the scene holds no mesh renderer";
        return problem.empty();
    }

    // The ambient's harmonics, as the engine's base pass holds them after its frame (no object of
    // these scenes has light probes or harmonic lights of its own).
    void CaptureAmbient()
    {
        for (const AnchorMaterial& material : materials)
        {
            const int p = material.baseProgram >= 0 ? material.baseProgram : material.baseVertexLitProgram;
            if (p < 0)
                continue;
            for (int i = 0; i < 7; ++i)
                if (programs[size_t(p)].sh[i] >= 0)
                    glGetUniformfv(programs[size_t(p)].name, programs[size_t(p)].sh[i], sh[i]);
            return;
        }
    }

    // The ranking of one object's lights: main light, additive pixel lights, vertex lights.
    void RankLights(const AnchorObject& object, const std::vector<char>& lightVisible, AnchorLightBlock& block)
    {
        m_Ranked.clear();
        const uint32_t layerBit = 1u << (object.layer & 31);
        for (size_t l = 0; l < lights.size(); ++l)
        {
            const AnchorLight& light = lights[l];
            if (!lightVisible[l] || (light.cullingMask & layerBit) == 0)
                continue;
            float score = light.brightness;
            if (light.type == 1)
                score *= light.shadows ? 16.0f : 1.0f;
            else
            {
                if (!SphereTouchesBox(light.position, light.range, object.center, object.extent))
                    continue;
                const Vec3 d{object.center.x - light.position.x, object.center.y - light.position.y, object.center.z - light.position.z};
                const float r2 = light.range * light.range;
                score = r2 > 0.0f ? score / (1.0f + 25.0f * Dot(d, d) / r2) : 0.0f;
            }
            score += light.renderMode == 1 ? 1000.0f : light.renderMode == 2 ? -1000.0f : 0.0f;
            m_Ranked.emplace_back(score, int(l));
        }
        std::sort(m_Ranked.begin(), m_Ranked.end(), [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first > b.first; });
        block.mainLight = -1;
        block.pixelCount = 0;
        block.vertexCount = 0;
        for (size_t i = 0; i < m_Ranked.size() && block.mainLight < 0; ++i)
            if (lights[size_t(m_Ranked[i].second)].type == 1 && lights[size_t(m_Ranked[i].second)].renderMode != 2)
                block.mainLight = m_Ranked[i].second;
        int boundary = -1;
        for (size_t i = 0; i < m_Ranked.size(); ++i)
        {
            const int l = m_Ranked[i].second;
            if (l == block.mainLight)
                continue;
            const AnchorLight& light = lights[size_t(l)];
            if (light.renderMode == 1 || (light.renderMode == 0 && block.pixelCount < pixelLightCount))
            {
                block.pixelFade[block.pixelCount] = 1.0f;
                block.pixel[block.pixelCount++] = l;
                if (block.pixelCount == pixelLightCount && light.renderMode != 1)
                    boundary = int(i);
                continue;
            }
            if (light.type != 1 && block.vertexCount < 4)
            {
                block.vertexWeight[block.vertexCount] = 1.0f;
                block.vertex[block.vertexCount++] = l;
            }
        }
        // The last automatic pixel light fades by its score gap; the rest of it lights per vertex.
        const int count = int(m_Ranked.size());
        auto fadeAt = [&](int b, float& fade) {
            const float span = m_Ranked[size_t(b - 1)].first - m_Ranked[size_t(b + 1)].first;
            if (span >= 1000.0f)
                return false;
            fade = std::clamp((m_Ranked[size_t(b)].first - m_Ranked[size_t(b + 1)].first) / (span + 0.001f), 0.0f, 1.0f);
            return true;
        };
        bool pushedOut = false;
        float fade = 1.0f;
        if (boundary > 0 && boundary < count - 1 && fadeAt(boundary, fade))
        {
            block.pixelFade[block.pixelCount - 1] = fade;
            const int l = m_Ranked[size_t(boundary)].second;
            if (lights[size_t(l)].type != 1)
            {
                pushedOut = block.vertexCount == 4;
                for (int v = std::min(block.vertexCount, 3); v > 0; --v)
                {
                    block.vertex[v] = block.vertex[v - 1];
                    block.vertexWeight[v] = block.vertexWeight[v - 1];
                }
                block.vertex[0] = l;
                block.vertexWeight[0] = 1.0f - fade;
                block.vertexCount = std::min(block.vertexCount + 1, 4);
            }
        }
        const int last = block.pixelCount + block.vertexCount - 1 - (pushedOut ? 1 : 0);
        if (block.vertexCount > 0 && last > 0 && last < count - 1 && fadeAt(last, fade) && !(block.vertexCount == 1 && block.vertexWeight[0] != 1.0f))
            block.vertexWeight[block.vertexCount - 1] *= fade;
    }

    int RenderCamera(const GLESEntryPoints& gl, const AnchorCamera& camera)
    {
        gl.glViewport(camera.viewport[0], camera.viewport[1], camera.viewport[2], camera.viewport[3]);
        if (camera.clearFlags == 2 || camera.clearFlags == 1 || camera.clearFlags == 3)
        {
            gl.glEnable(GL_SCISSOR_TEST);
            gl.glScissor(camera.viewport[0], camera.viewport[1], camera.viewport[2], camera.viewport[3]);
            gl.glDepthMask(GL_TRUE);
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.glClearColor(camera.background[0], camera.background[1], camera.background[2], camera.background[3]);
            gl.glClearDepthf(1.0f);
            gl.glClear(camera.clearFlags == 3 ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl.glDisable(GL_SCISSOR_TEST);
        }
        std::vector<char> lightVisible(lights.size());
        for (size_t l = 0; l < lights.size(); ++l)
            lightVisible[l] = lights[l].type == 1 || SphereInFrustum(camera.planes, lights[l].position, lights[l].range);

        m_Draws.clear();
        m_Blocks.clear();
        uint32_t position = 0;
        for (size_t o = 0; o < objects.size(); ++o)
        {
            const AnchorObject& object = objects[o];
            if ((camera.cullingMask & (1u << (object.layer & 31))) == 0 || !BoxInFrustum(camera.planes, object.center, object.extent))
                continue;
            m_Blocks.emplace_back();
            AnchorLightBlock& block = m_Blocks.back();
            RankLights(object, lightVisible, block);
            const Vec3 d{object.center.x - camera.position.x, object.center.y - camera.position.y, object.center.z - camera.position.z};
            const float distance = -Dot(d, d);
            for (size_t s = 0; s < object.materials.size(); ++s)
            {
                const int m = object.materials[s];
                if (m < 0)
                    continue;
                const AnchorMaterial& material = materials[size_t(m)];
                AnchorDraw draw{int16_t(material.queue), uint8_t(material.unlitProgram >= 0 ? 2 : 0), TopByte(distance), material.shaderID,
                                material.materialID, distance, position++, int(o), int(s), m, int(m_Blocks.size()) - 1, -1};
                m_Draws.push_back(draw);
                if (material.addProgram < 0)
                    continue;
                draw.additive = 1;
                for (int j = 0; j < block.pixelCount; ++j)
                {
                    draw.lightSlot = j;
                    m_Draws.push_back(draw);
                }
            }
        }
        std::sort(m_Draws.begin(), m_Draws.end(), [](const AnchorDraw& a, const AnchorDraw& b) {
            if (a.queue != b.queue)
                return a.queue < b.queue;
            // Transparent queues strictly back to front.
            if (a.queue > 2500)
            {
                if (a.distance != b.distance)
                    return a.distance < b.distance;
                return a.position < b.position;
            }
            if ((a.additive == 1) != (b.additive == 1))
                return a.additive < b.additive;
            if (a.bucket != b.bucket)
                return a.bucket < b.bucket;
            if (a.shaderID != b.shaderID)
                return a.shaderID < b.shaderID;
            if (a.materialID != b.materialID)
                return a.materialID < b.materialID;
            if (a.distance != b.distance)
                return a.distance > b.distance;
            if (a.position != b.position)
                return a.position < b.position;
            return a.lightSlot < b.lightSlot;
        });

        gl.glFrontFace(frontFace);
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(GL_BACK);
        gl.glEnable(GL_DEPTH_TEST);
        int currentProgram = -1;
        int currentMaterial = -1;
        int currentMesh = -1;
        int state = -1;
        int drawCalls = 0;
        for (const AnchorDraw& draw : m_Draws)
        {
            const AnchorObject& object = objects[size_t(draw.object)];
            const AnchorMaterial& material = materials[size_t(draw.material)];
            const AnchorLightBlock& block = m_Blocks[size_t(draw.lights)];
            const bool vertexLights = block.vertexCount > 0 && material.baseVertexLitProgram >= 0;
            const int p = draw.additive == 2 ? material.unlitProgram
                          : draw.additive   ? material.addProgram
                          : vertexLights    ? material.baseVertexLitProgram
                                            : material.baseProgram;
            const AnchorSubMesh& sub = meshes[size_t(object.mesh)].subMeshes[size_t(draw.subMesh)];
            if (p < 0 || sub.indexCount == 0)
                continue;
            const AnchorProgram& program = programs[size_t(p)];
            if (state != draw.additive)
            {
                state = draw.additive;
                if (draw.additive == 1)
                {
                    gl.glEnable(GL_CULL_FACE);
                    gl.glEnable(GL_BLEND);
                    gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
                    gl.glDepthFunc(GL_EQUAL);
                    gl.glDepthMask(GL_FALSE);
                }
                else if (draw.additive == 2)
                {
                    gl.glDisable(GL_CULL_FACE);
                    gl.glEnable(GL_BLEND);
                    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                    gl.glDepthFunc(GL_LEQUAL);
                    gl.glDepthMask(GL_FALSE);
                }
                else
                {
                    gl.glEnable(GL_CULL_FACE);
                    gl.glDisable(GL_BLEND);
                    gl.glDepthFunc(GL_LEQUAL);
                    gl.glDepthMask(GL_TRUE);
                }
            }
            if (p != currentProgram)
            {
                currentProgram = p;
                currentMaterial = -1;
                gl.glUseProgram(program.name);
                gl.glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, camera.viewProjection.m);
                gl.glUniform3fv(program.cameraPos, 1, &camera.position.x);
                for (int i = 0; i < 7; ++i)
                    gl.glUniform4fv(program.sh[i], 1, sh[i]);
                if (program.lightTextureUnit >= 0)
                {
                    gl.glActiveTexture(GLenum(GL_TEXTURE0 + program.lightTextureUnit));
                    gl.glBindTexture(GL_TEXTURE_2D, attenuationTexture);
                }
            }
            if (draw.material != currentMaterial)
            {
                currentMaterial = draw.material;
                gl.glUniform4fv(program.color, 1, material.color);
                gl.glUniform4fv(program.mainTexST, 1, material.mainTexST);
                gl.glUniform1fv(program.glossiness, 1, &material.glossiness);
                if (program.mainTexUnit >= 0)
                {
                    gl.glActiveTexture(GLenum(GL_TEXTURE0 + program.mainTexUnit));
                    gl.glBindTexture(GL_TEXTURE_2D, material.texture);
                }
            }
            gl.glUniformMatrix4fv(program.objectToWorld, 1, GL_FALSE, object.world.m);
            gl.glUniformMatrix4fv(program.worldToObject, 1, GL_FALSE, object.worldInverse.m);
            if (draw.additive == 2)
            {
            }
            else if (draw.additive == 1)
            {
                const AnchorLight& light = lights[size_t(block.pixel[draw.lightSlot])];
                const float fade = block.pixelFade[draw.lightSlot];
                const float position[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
                const float color[4] = {light.color[0] * fade, light.color[1] * fade, light.color[2] * fade, light.color[3] * fade};
                gl.glUniform4fv(program.lightPos0, 1, position);
                gl.glUniform4fv(program.lightColor0, 1, color);
                gl.glUniformMatrix4fv(program.worldToLight, 1, GL_FALSE, light.worldToLight.m);
            }
            else
            {
                if (block.mainLight >= 0)
                {
                    const AnchorLight& main = lights[size_t(block.mainLight)];
                    const float direction[4] = {main.towardsLight.x, main.towardsLight.y, main.towardsLight.z, 0.0f};
                    gl.glUniform4fv(program.lightPos0, 1, direction);
                    gl.glUniform4fv(program.lightColor0, 1, main.color);
                }
                else
                {
                    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                    gl.glUniform4fv(program.lightPos0, 1, none);
                    gl.glUniform4fv(program.lightColor0, 1, none);
                }
                if (vertexLights)
                {
                    float x[4] = {}, y[4] = {}, z[4] = {}, attenuation[4] = {1, 1, 1, 1}, colors[4][4] = {};
                    for (int v = 0; v < block.vertexCount; ++v)
                    {
                        const AnchorLight& light = lights[size_t(block.vertex[v])];
                        x[v] = light.position.x;
                        y[v] = light.position.y;
                        z[v] = light.position.z;
                        attenuation[v] = 25.0f / (light.range * light.range);
                        for (int c = 0; c < 4; ++c)
                            colors[v][c] = light.color[c] * block.vertexWeight[v];
                    }
                    gl.glUniform4fv(program.fourLightPos[0], 1, x);
                    gl.glUniform4fv(program.fourLightPos[1], 1, y);
                    gl.glUniform4fv(program.fourLightPos[2], 1, z);
                    gl.glUniform4fv(program.fourLightAtten, 1, attenuation);
                    gl.glUniform4fv(program.vertexLightColors, 4, colors[0]);
                }
            }
            if (object.mesh != currentMesh)
            {
                currentMesh = object.mesh;
                gl.glBindVertexArray(meshes[size_t(object.mesh)].vertexArray);
            }
            if (sub.baseVertex == 0)
                gl.glDrawElements(GL_TRIANGLES, sub.indexCount, sub.indexType, reinterpret_cast<const void*>(sub.indexOffset));
            else
                gl.glDrawElementsBaseVertex(GL_TRIANGLES, sub.indexCount, sub.indexType, reinterpret_cast<const void*>(sub.indexOffset), sub.baseVertex);
            ++drawCalls;
        }
        return drawCalls;
    }
};

// ---- The engine in this program ----

// The player run of this process on the built game, headless on the OpenGL ES device; started at
// the first use, the level's input file fed to it.
InProcessLevelRun& TheRun()
{
    static InProcessLevelRun run([] {
        InProcessLevelRun::Settings settings;
        settings.bundle = ZELKO_PLAYER_BUNDLE;
        settings.inputEvents = ZELKO_ASSETS_FOLDER "/Content/Inputs/Intro-To-Level-1-1.events";
        settings.device = InProcessLevelRun::kOpenGLESDevice;
        return settings;
    }());
    return run;
}

bool EngineUp()
{
    // The frames are made and timed on this thread: the device must be the API's own, not a
    // client of a render thread.
    // The engine's graphics start in the run's first frame.
    static const bool up = TheRun().Start() && TheRun().RunUntilFrame(1) && IsRealGfxDevicePresent() && GetRealGfxDevice().GetRenderer() == kGfxRendererOpenGLES3x &&
                           &GetGfxDevice() == &GetRealGfxDevice();
    return up;
}

const char* EngineFailure()
{
    static std::string text;
    text = "the engine did not start on the OpenGL ES device: " + TheRun().GetFailure();
    return text.c_str();
}

// Reads back the bottom-left width x height pixels of the framebuffer the cameras drew into.
std::vector<uint8_t> ReadFramebuffer(GLuint framebuffer, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Device().InvalidateState();
    return pixels;
}

// A frame of ours and one of the anchor's over the same scene, compared over the bottom-left
// width x height pixels by the frame checks' one rule (CompareImages), and the frame is no plain
// clear. The draw calls of
// both are counted (the batch renderer may join draws the anchor makes one by one).
struct FramePair
{
    AnchorScene anchor;
    bool ready = false;
    int ourDraws = 0, anchorDraws = 0;
    std::string problem;

    bool Prepare(int width, int height)
    {
        {
            RenderCamerasThroughTheEngine(true);
            CountedDraws counted(Device());
            RenderCamerasThroughTheEngine(true);
            ourDraws = s_DrawCalls;
        }
        if (s_LastDrawFramebuffer < 0)
        {
            problem = "the engine drew nothing";
            return false;
        }
        const std::vector<uint8_t> ours = ReadFramebuffer(GLuint(s_LastDrawFramebuffer), width, height);
        if (!anchor.Capture(GLuint(s_LastDrawFramebuffer)))
        {
            problem = anchor.problem;
            return false;
        }
        anchorDraws = anchor.Frame(Device().GetApi().gl, true);
        const std::vector<uint8_t> theirs = ReadFramebuffer(GLuint(s_LastDrawFramebuffer), width, height);
        const RGBAImage ourImage = RGBAImage::FromBottomUpRows(width, height, ours.data());
        const RGBAImage anchorImage = RGBAImage::FromBottomUpRows(width, height, theirs.data());
        const ImageComparison comparison = CompareImages(anchorImage, ourImage);
        size_t unlike = 0;
        for (size_t i = 0; i < ours.size(); i += 4)
            unlike += std::memcmp(&ours[i], &ours[0], 3) != 0 ? 1 : 0;
        std::fprintf(stderr,
                     "frame check %d x %d: %d draw calls ours, %d the anchor's; %zu pixels over the tolerance, largest difference %d; "
                     "%zu pixels unlike the first\n",
                     width, height, ourDraws, anchorDraws, comparison.pixelsOverTolerance, comparison.largestDifference, unlike);
        if (!comparison.Passes())
            problem = "the two frames differ";
        else if (unlike * 100 < comparison.pixelCount)
            problem = "the frame shows little beyond its clear";
        ready = problem.empty();
        return ready;
    }
};

// ---- The level's frame ----

constexpr long long kLevelFrame = 760;

FramePair& LevelFrame()
{
    static FramePair pair;
    return pair;
}

// The recorded intro played to the level's frame once; then its frame pair compared.
bool LevelReady(benchmark::State& state)
{
    static const bool played = EngineUp() && TheRun().RunUntilFrame(kLevelFrame + 1);
    static const bool ready = played && LevelFrame().Prepare(GetScreenManagerPtr()->GetWidth(), GetScreenManagerPtr()->GetHeight());
    if (!ready)
        state.SkipWithError(!EngineUp() ? EngineFailure() : !played ? "the run ended before the level's frame" : LevelFrame().problem.c_str());
    return ready;
}

void BM_LevelFrame_Ours(benchmark::State& state)
{
    if (!LevelReady(state))
        return;
    for (auto _ : state)
        RenderCamerasThroughTheEngine(true);
    state.counters["draws"] = double(LevelFrame().ourDraws);
}
BENCHMARK(BM_LevelFrame_Ours)->Unit(benchmark::kMillisecond);

void BM_LevelFrame_Anchor(benchmark::State& state)
{
    if (!LevelReady(state))
        return;
    const GLESEntryPoints& gl = Device().GetApi().gl;
    for (auto _ : state)
        LevelFrame().anchor.Frame(gl, true);
    state.counters["draws"] = double(LevelFrame().anchorDraws);
}
BENCHMARK(BM_LevelFrame_Anchor)->Unit(benchmark::kMillisecond);

// ---- The cube scene ----

constexpr int kCubes = 2000;
constexpr int kCubeViewWidth = 160;
constexpr int kCubeViewHeight = 90;

Mesh* MakeCube()
{
    struct Vertex
    {
        Vector3f position, normal;
        Vector2f uv;
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> triangles;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3f n = axes[axis] * sign;
            const Vector3f u = axes[(axis + 1) % 3] * sign, v = axes[(axis + 2) % 3];
            const uint16_t first = uint16_t(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
                vertices.push_back({(n + u * c[0] + v * c[1]) * 0.5f, n, Vector2f(c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f)});
            triangles.insert(triangles.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2), uint16_t(first + 3)});
        }
    const uint32_t channels = kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTexCoord0;
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    mesh->SetName("Bench cube");
    mesh->ResizeVertices(uint32_t(vertices.size()), channels);
    StrideIterator<Vector3f> position = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    StrideIterator<Vector3f> normal = mesh->GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat, 3);
    StrideIterator<Vector2f> uv = mesh->GetChannelBegin<Vector2f>(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
    for (size_t v = 0; v < vertices.size(); ++v)
    {
        position[v] = vertices[v].position;
        normal[v] = vertices[v].normal;
        uv[v] = vertices[v].uv;
    }
    mesh->SetChannelsDirty(channels, false);
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// The level goes, and what outlives it is switched off; a camera at the origin looks down +z over a 50 x 40 grid of cubes in layers
// 8 to 20 units away, under the sun and four coloured point lights among them.
struct CubeScene
{
    FramePair frame;
    bool built = false;
    std::string problem;

    bool Build()
    {
        Shader* standard = ScriptMapper::LookupShader("Standard");
        if (standard == nullptr)
        {
            problem = "the data has no shader named Standard";
            return false;
        }
        GetSceneManager().CreateScene();
        // What outlives the level's scene (the game's persistent camera among it) stays out.
        for (const RTTI* type : {Camera::GetTypeStatic(), Light::GetTypeStatic(), MeshRenderer::GetTypeStatic()})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            Object::FindObjectsOfType(type, left, false);
            for (Object* object : left)
                static_cast<Zelko::Component*>(object)->SetEnabled(false);
        }
        GameObject* cameraObject = CreateGameObject("Bench camera", true, "Transform", "Camera", nullptr);
        Camera* camera = cameraObject->QueryComponent<Camera>();
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.12f, 0.15f, 1.0f));
        camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, float(kCubeViewWidth) / float(GetScreenManagerPtr()->GetWidth()), float(kCubeViewHeight) / float(GetScreenManagerPtr()->GetHeight())));

        GameObject* sun = CreateGameObject("Bench sun", true, "Transform", "Light", nullptr);
        Light* sunLight = sun->QueryComponent<Light>();
        sunLight->SetLightType(1);
        sunLight->SetColor(ColorRGBAf(1.0f, 0.95f, 0.85f, 1.0f));
        sunLight->SetIntensity(0.9f);
        sun->GetTransformPtr()->SetRotation(EulerToQuaternion(Vector3f(0.8f, -0.5f, 0.0f)));
        const ColorRGBAf pointColors[4] = {{1.0f, 0.3f, 0.2f, 1.0f}, {0.2f, 1.0f, 0.3f, 1.0f}, {0.3f, 0.4f, 1.0f, 1.0f}, {1.0f, 0.9f, 0.3f, 1.0f}};
        const Vector3f pointPlaces[4] = {{-8.0f, 3.0f, 11.0f}, {8.0f, -3.0f, 13.0f}, {-4.0f, -4.0f, 16.0f}, {5.0f, 4.0f, 18.0f}};
        for (int p = 0; p < 4; ++p)
        {
            GameObject* object = CreateGameObject("Bench point light", true, "Transform", "Light", nullptr);
            Light* light = object->QueryComponent<Light>();
            light->SetLightType(2);
            light->SetColor(pointColors[p]);
            light->SetIntensity(1.5f);
            light->SetRange(12.0f);
            object->GetTransformPtr()->SetPosition(pointPlaces[p]);
        }

        Mesh* cube = MakeCube();
        Material* cubeMaterials[4];
        // Four materials of their own colours: the frame check then also sees each material's
        // values reach its draws.
        const ColorRGBAf colors[4] = {{0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.3f, 0.9f, 1.0f}, {0.2f, 0.9f, 0.2f, 1.0f}};
        for (int m = 0; m < 4; ++m)
        {
            cubeMaterials[m] = Material::CreateFromShader(standard, 0);
            cubeMaterials[m]->SetColor(FastPropertyName(FastPropertyName::Make("_Color")), colors[m]);
            cubeMaterials[m]->SetFloat(FastPropertyName(FastPropertyName::Make("_Glossiness")), 0.3f);
        }
        for (int i = 0; i < kCubes; ++i)
        {
            GameObject* object = CreateGameObject("Bench cube", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
            object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(cube->GetInstanceID()));
            MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(cubeMaterials[i % 4], 0);
            const int column = i % 50, row = (i / 50) % 40;
            // One cube a cell of a grid that fills the view at depth 10 to 12, the cells' depths
            // staggered so that the lights reach them at different distances.
            const float depth = 10.0f + float((column + row) % 3);
            Transform* transform = object->GetTransformPtr();
            transform->SetPosition(Vector3f((float(column) - 24.5f) * 0.41f * depth / 10.0f, (float(row) - 19.5f) * 0.28f * depth / 10.0f, depth));
            transform->SetLocalScale(Vector3f(0.22f, 0.22f, 0.22f));
        }
        // One whole frame brings what the player loop keeps up to date (the renderers' matrices
        // and bounds in the renderer scene) to the new objects.
        if (!TheRun().RunFrame())
        {
            problem = "the run ended after the cube scene was made: " + TheRun().GetFailure();
            return false;
        }
        built = true;
        return true;
    }
};

}

// The cube frame needs its scene built once; the benchmarks share it.
namespace
{
CubeScene& Cubes()
{
    static CubeScene scene;
    return scene;
}

bool CubesReady(benchmark::State& state)
{
    static const bool ready = EngineUp() && Cubes().Build() && Cubes().frame.Prepare(kCubeViewWidth, kCubeViewHeight);
    if (!ready)
        state.SkipWithError(!EngineUp() ? EngineFailure()
                            : !Cubes().problem.empty() ? Cubes().problem.c_str()
                                                        : Cubes().frame.problem.c_str());
    return ready;
}

void BM_ManyCubesFrame_Ours(benchmark::State& state)
{
    if (!CubesReady(state))
        return;
    for (auto _ : state)
        RenderCamerasThroughTheEngine(true);
    state.counters["draws"] = double(Cubes().frame.ourDraws);
}
BENCHMARK(BM_ManyCubesFrame_Ours)->Unit(benchmark::kMillisecond);

void BM_ManyCubesFrame_Anchor(benchmark::State& state)
{
    if (!CubesReady(state))
        return;
    const GLESEntryPoints& gl = Device().GetApi().gl;
    for (auto _ : state)
        Cubes().frame.anchor.Frame(gl, true);
    state.counters["draws"] = double(Cubes().frame.anchorDraws);
}
BENCHMARK(BM_ManyCubesFrame_Anchor)->Unit(benchmark::kMillisecond);

void BM_ManyCubesCpu_Ours(benchmark::State& state)
{
    if (!CubesReady(state))
        return;
    {
        StubbedEntryPoints stubs(Device());
        for (auto _ : state)
            RenderCamerasThroughTheEngine(false);
    }
    state.counters["per_draw"] = benchmark::Counter(double(state.iterations()) * Cubes().frame.ourDraws, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManyCubesCpu_Ours)->Unit(benchmark::kMillisecond);

void BM_ManyCubesCpu_Anchor(benchmark::State& state)
{
    if (!CubesReady(state))
        return;
    {
        StubbedEntryPoints stubs(Device());
        const GLESEntryPoints& gl = Device().GetApi().gl;
        for (auto _ : state)
            Cubes().frame.anchor.Frame(gl, false);
    }
    state.counters["per_draw"] = benchmark::Counter(double(state.iterations()) * Cubes().frame.anchorDraws, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManyCubesCpu_Anchor)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (TheRun().IsUp())
        TheRun().Finish();
    return 0;
}
