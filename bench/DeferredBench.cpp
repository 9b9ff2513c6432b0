// A camera's frame on the deferred shading path on Mesa against a plain OpenGL ES 3 loop making the
// same passes.
//
// DeferredFrame: the deferred test scene (a plane, two boxes and a ball of "Standard" under a
// shadowed sun, four point lights and a spot light, one box of a forward-only shader) on a 96 x 96
// target. Ours, each frame: the player's frame of the camera on path 3 (culling, the sun's shadow
// map and its screen-space collection, the G-buffer, the depth resolve, the reflections and their
// composite, the light pass, the final decode, the forward-only box) through the OpenGL ES device,
// then glFinish and the player's end of frame (without it the dynamic vertex buffer never starts a
// new frame and makes a fresh GL buffer for every full-screen quad). The anchor, each frame, with the same program texts ("Standard"'s DEFERRED pass,
// the deferred lighting shader's light and final passes, the collector, the stencil marking, the
// reflections' composite, the shadow caster) compiled by itself, the same meshes (the level's and
// the built-in light volumes, made from the same descriptions) and the same target formats: the 64 x 64 shadow map of the five
// casters (the size our fit picks here), the four-target G-buffer with a depth-stencil texture and stencil 128 + 64 + layer bit,
// the forward-only box's depth added to the G-buffer's (for the sun's screen-space shadows), the depth blitted into a depth texture, the reflections target cleared and composited, the
// screen-space shadows, each local light marked in the stencil (the one around the camera drawn
// with front faces culled and the greater depth test instead) and drawn as its volume with blend
// (DstColor, Zero), the sun last as a quad, the final decode, the forward-only box, glFinish.
// Our frame's shadow map and its collection are not in the anchor list the work names; the anchor
// makes them too so that both sides do the same work.
// First: the GL functions the anchor calls by name.
#include "Runtime/Camera/Tests/DeferredTestScene.h"
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/GeneratedAssets.h"

#include <benchmark/benchmark.h>
#include <initializer_list>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace deferred_shading_on_mesa;

// The side our fit picks for the sun's map of this camera and quality level (its casters drawn
// within a one-texel border).
constexpr int kShadowMapSide = 64;

// The scene of the Mesa tests, set up once outside a test run and kept to the process's end (its
// objects belong to the engine, which stops before static objects go).
class DeferredBenchScene : public DeferredSceneOnMesa
{
public:
    void TestBody() override {}
    bool Start()
    {
        SetUpTestSuite();
        SetUp();
        return !::testing::Test::HasFailure() && !IsSkipped() && m_Camera != nullptr;
    }
    // One player frame of the camera on path 3, finished.
    void RenderOurs()
    {
        BeginFrameWithOffscreenCameras();
        RenderTexture::SetBackBufferActive();
        (*m_Mesa)->EndFrame();
        glFinish();
        // The player's end of frame: the dynamic vertex buffer starts its next frame.
        GfxDeviceFrameMaintenance(true);
    }
    Camera& GetCamera() const { return *m_Camera; }
    const BuiltLevel& Level() const { return m_Level; }
    GfxDeviceGLES& Device() { return **m_Mesa; }
};

// The program text with the stage's and the pass's defines after its version line.
std::string WithDefines(const std::string& text, const char* stage, const std::vector<std::string>& defines)
{
    const size_t line = text.find('\n') + 1;
    std::string head = std::string("#define ") + stage + "\n";
    for (const std::string& define : defines)
        head += "#define " + define + "\n";
    return text.substr(0, line) + head + text.substr(line);
}

// A linked program of one source file and its uniforms by name.
struct AnchorProgram
{
    GLuint id = 0;
    std::map<std::string, GLint> uniforms;

    bool Build(const char* file, const std::vector<std::string>& defines)
    {
        const std::string text = ReadAssetText((std::string("Content/Shaders/") + file).c_str());
        if (text.empty())
            return false;
        id = glCreateProgram();
        for (const auto& [type, stage] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, "VERTEX"}, {GL_FRAGMENT_SHADER, "FRAGMENT"}})
        {
            const std::string source = WithDefines(text, stage, defines);
            const char* data = source.c_str();
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &data, nullptr);
            glCompileShader(shader);
            glAttachShader(id, shader);
            glDeleteShader(shader);
        }
        for (const auto& [name, location] : {std::pair<const char*, GLuint>{"in_POSITION0", 0}, {"in_NORMAL0", 1}, {"in_TEXCOORD0", 2}, {"in_TEXCOORD1", 3}})
            glBindAttribLocation(id, location, name);
        glLinkProgram(id);
        GLint linked = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
        return linked != 0;
    }
    GLint At(const char* name)
    {
        const auto found = uniforms.find(name);
        if (found != uniforms.end())
            return found->second;
        return uniforms[name] = glGetUniformLocation(id, name);
    }
    void Matrix(const char* name, const Matrix4x4f& m) { glUniformMatrix4fv(At(name), 1, GL_FALSE, m.GetPtr()); }
    void Vector(const char* name, float x, float y, float z, float w) { glUniform4f(At(name), x, y, z, w); }
    void Float(const char* name, float x) { glUniform1f(At(name), x); }
    void Sampler(const char* name, int unit, GLenum target, GLuint texture)
    {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(target, texture);
        glUniform1i(At(name), unit);
    }
};

// A mesh's positions, normals, first uvs and triangles in the anchor's buffers.
struct AnchorMesh
{
    GLuint vertexArray = 0, buffers[2] = {};
    GLsizei indexCount = 0;

    bool Upload(const char* description)
    {
        JSONDocument document;
        ParseJSON(document, description);
        GeneratedMesh generated;
        core::string error;
        if (!MakeMesh(document, generated, error))
            return false;
        const size_t count = generated.positions.size() / 3;
        std::vector<float> vertices(count * 8, 0.0f);
        for (size_t v = 0; v < count; ++v)
            for (size_t k = 0; k < 3; ++k)
            {
                vertices[v * 8 + k] = generated.positions[v * 3 + k];
                if (generated.normals.size() == count * 3)
                    vertices[v * 8 + 3 + k] = generated.normals[v * 3 + k];
                if (k < 2 && generated.uvs.size() == count * 2)
                    vertices[v * 8 + 6 + k] = generated.uvs[v * 2 + k];
            }
        const dynamic_array<uint32_t>& triangles = generated.indices;
        indexCount = GLsizei(triangles.size());
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(triangles.size() * sizeof(uint32_t)), triangles.data(), GL_STATIC_DRAW);
        for (const auto& [location, components, at] : {std::tuple<GLuint, GLint, int>{0, 3, 0}, {1, 3, 3}, {2, 2, 6}})
        {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(size_t(at) * sizeof(float)));
        }
        glBindVertexArray(0);
        return indexCount > 0;
    }
    void Draw() const
    {
        glBindVertexArray(vertexArray);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    }
};

struct AnchorObject
{
    AnchorMesh* mesh = nullptr;
    Matrix4x4f world, inverse;
    ColorRGBAf color;
    float glossiness = 0.0f;
};

struct AnchorLight
{
    int type = 2;
    Matrix4x4f volume;
    Vector3f position, direction;
    float range = 1.0f;
    ColorRGBAf color;
    bool cameraInside = false;
};

GLuint MakeTexture(GLenum internalFormat, GLenum format, GLenum type, int side)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), side, side, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

GLuint MakeFramebuffer(std::initializer_list<GLuint> colors, GLenum depthAttachment, GLuint depth)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    std::vector<GLenum> buffers;
    for (GLuint color : colors)
    {
        const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0 + buffers.size());
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, color, 0);
        buffers.push_back(attachment);
    }
    if (depth != 0)
        glFramebufferTexture2D(GL_FRAMEBUFFER, depthAttachment, GL_TEXTURE_2D, depth, 0);
    if (buffers.empty())
        buffers.push_back(GL_NONE);
    glDrawBuffers(GLsizei(buffers.size()), buffers.data());
    return framebuffer;
}

// The anchor's programs, meshes, targets and the scene's values, all made before timing.
struct DeferredAnchor
{
    AnchorProgram gbuffer, caster, collector, mark, lightDirectional, lightPoint, lightSpot, decode, composite, forward;
    std::map<std::string, std::unique_ptr<AnchorMesh>> meshes;
    AnchorMesh* icosphere = nullptr;
    AnchorMesh* pyramid = nullptr;
    std::vector<AnchorObject> deferred;
    AnchorObject forwardBox;
    std::vector<AnchorLight> lights;
    AnchorLight sun;
    Matrix4x4f viewProjection, view, cameraToWorld, shadowViewProjection, worldToShadow;
    Vector3f cameraPosition;
    ColorRGBAf background;
    float nearPlane = 0.3f, farPlane = 100.0f;
    GLuint quadArray = 0, quadBuffer = 0;
    GLuint shadowMap = 0, shadowFramebuffer = 0;
    GLuint gbufferTextures[4] = {}, depthStencil = 0, gbufferFramebuffer = 0;
    GLuint resolvedDepth = 0, resolveFramebuffer = 0;
    GLuint reflections = 0, reflectionsFramebuffer = 0;
    GLuint screenShadows = 0, screenShadowsFramebuffer = 0;
    GLuint lightFramebuffer = 0;
    GLuint target = 0, targetFramebuffer = 0;
    GLuint white = 0, attenuation = 0;

    AnchorMesh* MeshOf(const char* description)
    {
        std::unique_ptr<AnchorMesh>& slot = meshes[description];
        if (slot == nullptr)
        {
            slot = std::make_unique<AnchorMesh>();
            if (!slot->Upload(description))
                return nullptr;
        }
        return slot.get();
    }
    bool ObjectOf(GameObject* object, const char* mesh, AnchorObject& out)
    {
        if (object == nullptr)
            return false;
        Renderer* renderer = object->QueryComponent<Renderer>();
        if (renderer == nullptr || renderer->GetMaterial(0) == nullptr)
            return false;
        out.mesh = MeshOf(mesh);
        out.world = object->QueryComponent<Transform>()->GetLocalToWorldMatrix();
        Matrix4x4f::Invert(out.world, out.inverse);
        Material& material = *renderer->GetMaterial(0);
        out.color = material.GetColor(FastPropertyName(FastPropertyName::Make("_Color")));
        out.glossiness = material.GetFloat(FastPropertyName(FastPropertyName::Make("_Glossiness")));
        return out.mesh != nullptr;
    }

    bool Make(DeferredBenchScene& scene)
    {
        const std::vector<std::string> noDefines;
        if (!gbuffer.Build("Standard.glsl", {"DEFERRED"}) || !caster.Build("StandardShadowCaster.glsl", noDefines) ||
            !collector.Build("Internal-ScreenSpaceShadows.glsl", {"SHADOWS_SINGLE_CASCADE"}) || !mark.Build("Internal-StencilWrite.glsl", noDefines) ||
            !lightDirectional.Build("Internal-DeferredShading.glsl", {"LIGHT_PASS", "DIRECTIONAL", "SHADOWS_SCREEN"}) ||
            !lightPoint.Build("Internal-DeferredShading.glsl", {"LIGHT_PASS", "POINT"}) ||
            !lightSpot.Build("Internal-DeferredShading.glsl", {"LIGHT_PASS", "SPOT"}) || !decode.Build("Internal-DeferredShading.glsl", {"FINAL_PASS"}) ||
            !composite.Build("Internal-DeferredReflections.glsl", {"COMPOSITE_PASS"}) || !forward.Build("UnlitTransparent.glsl", noDefines))
            return false;
        for (const auto& [name, mesh] : {std::pair<const char*, const char*>{"Plane", kPlaneMesh}, {"BoxA", kCubeMesh}, {"BoxB", kCubeMesh},
                                         {"Ball", kSphereMesh}})
        {
            AnchorObject object;
            if (!ObjectOf(scene.Level().Find(name), mesh, object))
                return false;
            deferred.push_back(object);
        }
        if (!ObjectOf(scene.Level().Find("ForwardBox"), kCubeMesh, forwardBox))
            return false;
        icosphere = MeshOf(kIcosphereMesh);
        pyramid = MeshOf(kPyramidMesh);
        if (icosphere == nullptr || pyramid == nullptr)
            return false;
        Camera& camera = scene.GetCamera();
        view = camera.GetWorldToCameraMatrix();
        // The shaders' camera-to-world looks along +z (the view rays carry z flipped): the camera's own transform.
        cameraToWorld = scene.Level().Find("Eye")->QueryComponent<Transform>()->GetLocalToWorldMatrix();
        MultiplyMatrices4x4(camera.GetProjectionMatrix(), view, viewProjection);
        cameraPosition = cameraToWorld.GetPosition();
        background = camera.GetBackgroundColor();
        nearPlane = camera.GetProjectionNear();
        farPlane = camera.GetProjectionFar();
        for (const char* name : {"Sun", "Point", "PointB", "PointC", "PointD", "Spot"})
        {
            GameObject* object = scene.Level().Find(name);
            if (object == nullptr)
                return false;
            const Light& light = *object->QueryComponent<Light>();
            Transform& transform = *object->QueryComponent<Transform>();
            AnchorLight record;
            record.type = light.GetLightType();
            record.position = transform.GetPosition();
            const Matrix4x4f world = transform.GetLocalToWorldMatrix();
            record.direction = world.GetAxisZ();
            record.range = light.GetRange();
            record.color = light.GetSharedLightData().shaderData.color;
            record.cameraInside = SqrMagnitude(record.position - cameraPosition) < record.range * record.range;
            if (record.type == 1)
            {
                sun = record;
                continue;
            }
            // The volume: the unit sphere at the range, or the pyramid along the light's axis.
            const float side = record.type == 0 ? record.range * std::tan(light.GetSpotAngle() * 0.5f * kDeg2Rad) : record.range;
            Matrix4x4f scale;
            scale.SetScale(record.type == 0 ? Vector3f(side, side, record.range) : Vector3f(side, side, side));
            MultiplyMatrices4x4(world, scale, record.volume);
            lights.push_back(record);
        }
        // The sun's shadow: an orthographic box over the plane along its direction.
        Matrix4x4f lightView, lightProjection;
        lightView = scene.Level().Find("Sun")->QueryComponent<Transform>()->GetWorldToLocalMatrix();
        lightProjection.SetOrtho(-8.0f, 8.0f, -8.0f, 8.0f, -20.0f, 20.0f);
        MultiplyMatrices4x4(lightProjection, lightView, shadowViewProjection);
        Matrix4x4f texture;
        texture.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
        texture.SetPosition(Vector3f(0.5f, 0.5f, 0.5f));
        MultiplyMatrices4x4(texture, shadowViewProjection, worldToShadow);

        // The full-screen quad: clip position, uv and the corner's ray to the far plane.
        const float ray = farPlane * std::tan(camera.GetFieldOfView() * 0.5f * kDeg2Rad);
        const float quad[4][8] = {{-1, -1, 0, 0, 0, -ray, -ray, farPlane}, {1, -1, 0, 1, 0, ray, -ray, farPlane},
                                  {-1, 1, 0, 0, 1, -ray, ray, farPlane}, {1, 1, 0, 1, 1, ray, ray, farPlane}};
        glGenVertexArrays(1, &quadArray);
        glBindVertexArray(quadArray);
        glGenBuffers(1, &quadBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        for (const auto& [location, components, at] : {std::tuple<GLuint, GLint, int>{0, 3, 0}, {2, 2, 3}, {3, 3, 5}})
        {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(size_t(at) * sizeof(float)));
        }
        glBindVertexArray(0);

        shadowMap = MakeTexture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, kShadowMapSide);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        shadowFramebuffer = MakeFramebuffer({}, GL_DEPTH_ATTACHMENT, shadowMap);
        gbufferTextures[0] = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kSide);
        gbufferTextures[1] = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kSide);
        gbufferTextures[2] = MakeTexture(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, kSide);
        gbufferTextures[3] = MakeTexture(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, kSide);
        depthStencil = MakeTexture(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, kSide);
        gbufferFramebuffer = MakeFramebuffer({gbufferTextures[0], gbufferTextures[1], gbufferTextures[2], gbufferTextures[3]}, GL_DEPTH_STENCIL_ATTACHMENT,
                                             depthStencil);
        resolvedDepth = MakeTexture(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, kSide);
        resolveFramebuffer = MakeFramebuffer({}, GL_DEPTH_STENCIL_ATTACHMENT, resolvedDepth);
        reflections = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kSide);
        reflectionsFramebuffer = MakeFramebuffer({reflections}, GL_DEPTH_STENCIL_ATTACHMENT, 0);
        screenShadows = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kSide);
        screenShadowsFramebuffer = MakeFramebuffer({screenShadows}, GL_DEPTH_STENCIL_ATTACHMENT, 0);
        lightFramebuffer = MakeFramebuffer({gbufferTextures[3]}, GL_DEPTH_STENCIL_ATTACHMENT, depthStencil);
        target = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kSide);
        targetFramebuffer = MakeFramebuffer({target}, GL_DEPTH_STENCIL_ATTACHMENT, depthStencil);
        const uint8_t texels[4] = {255, 255, 255, 255};
        white = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        std::vector<uint8_t> falloff(size_t(128) * 128 * 4);
        for (size_t i = 0; i < 128 * 128; ++i)
            for (size_t c = 0; c < 4; ++c)
                falloff[i * 4 + c] = uint8_t(255 - (i % 128) * 2);
        attenuation = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 128);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 128, 128, GL_RGBA, GL_UNSIGNED_BYTE, falloff.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return glGetError() == GL_NO_ERROR;
    }

    void CameraUniforms(AnchorProgram& program, const Matrix4x4f& world)
    {
        program.Matrix("zelko_ObjectToWorld", world);
        program.Matrix("zelko_MatrixVP", viewProjection);
        program.Matrix("zelko_MatrixV", view);
        program.Matrix("zelko_CameraToWorld", cameraToWorld);
        program.Vector("_ProjectionParams", 1.0f, nearPlane, farPlane, 1.0f / farPlane);
        program.Vector("_ZBufferParams", 1.0f - farPlane / nearPlane, farPlane / nearPlane, (1.0f - farPlane / nearPlane) / farPlane,
                       1.0f / nearPlane);
        glUniform3f(program.At("_WorldSpaceCameraPos"), cameraPosition.x, cameraPosition.y, cameraPosition.z);
    }
    void GBufferInputs(AnchorProgram& program)
    {
        program.Sampler("_CameraDepthTexture", 0, GL_TEXTURE_2D, resolvedDepth);
        program.Sampler("_CameraGBufferTexture0", 1, GL_TEXTURE_2D, gbufferTextures[0]);
        program.Sampler("_CameraGBufferTexture1", 2, GL_TEXTURE_2D, gbufferTextures[1]);
        program.Sampler("_CameraGBufferTexture2", 3, GL_TEXTURE_2D, gbufferTextures[2]);
    }
    // Depth tested and written, back faces culled.
    static void OpaqueDepthState()
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    void Quad() const
    {
        glBindVertexArray(quadArray);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    void Frame()
    {
        // The sun's shadow map.
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glViewport(0, 0, kShadowMapSide, kShadowMapSide);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        OpaqueDepthState();
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(caster.id);
        caster.Matrix("zelko_MatrixVP", shadowViewProjection);
        caster.Vector("zelko_LightShadowBias", 0.05f, 0.4f, 0.0f, 0.0f);
        caster.Vector("_LightPositionRange", 0.0f, 0.0f, 0.0f, 0.0f);
        for (const AnchorObject* object : {&deferred[0], &deferred[1], &deferred[2], &deferred[3], &forwardBox})
        {
            caster.Matrix("zelko_ObjectToWorld", object->world);
            caster.Matrix("zelko_WorldToObject", object->inverse);
            object->mesh->Draw();
        }

        // The G-buffer: every pixel an object covers gets stencil bits 7, 6 and its layer's.
        glBindFramebuffer(GL_FRAMEBUFFER, gbufferFramebuffer);
        glViewport(0, 0, kSide, kSide);
        glStencilMask(0xFF);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 128 + 64 + 8, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glUseProgram(gbuffer.id);
        gbuffer.Sampler("_MainTex", 0, GL_TEXTURE_2D, white);
        gbuffer.Vector("_MainTex_ST", 1.0f, 1.0f, 0.0f, 0.0f);
        for (const char* name : {"zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC"})
            gbuffer.Vector(name, 0.0f, 0.0f, 0.0f, 0.25f);
        CameraUniforms(gbuffer, deferred[0].world);
        for (const AnchorObject& object : deferred)
        {
            gbuffer.Matrix("zelko_ObjectToWorld", object.world);
            gbuffer.Matrix("zelko_WorldToObject", object.inverse);
            gbuffer.Vector("_Color", object.color.r, object.color.g, object.color.b, object.color.a);
            gbuffer.Float("_Glossiness", object.glossiness);
            object.mesh->Draw();
        }

        // The forward-only box's depth into the G-buffer's, for the sun's screen-space shadows
        // (its shadow-caster program, colours and stencil untouched).
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glUseProgram(caster.id);
        caster.Matrix("zelko_MatrixVP", viewProjection);
        caster.Vector("zelko_LightShadowBias", 0.0f, 0.0f, 0.0f, 0.0f);
        caster.Matrix("zelko_ObjectToWorld", forwardBox.world);
        caster.Matrix("zelko_WorldToObject", forwardBox.inverse);
        forwardBox.mesh->Draw();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        // The depth resolved into a texture the passes read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gbufferFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
        glBlitFramebuffer(0, 0, kSide, kSide, 0, 0, kSide, kSide, GL_DEPTH_BUFFER_BIT, GL_NEAREST);

        // The screen-space shadows of the sun from the depth and its map.
        glBindFramebuffer(GL_FRAMEBUFFER, screenShadowsFramebuffer);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(collector.id);
        CameraUniforms(collector, Matrix4x4f::identity);
        collector.Matrix("zelko_MatrixVP", Matrix4x4f::identity);
        collector.Sampler("_CameraDepthTexture", 0, GL_TEXTURE_2D, resolvedDepth);
        collector.Sampler("_ShadowMapTexture", 1, GL_TEXTURE_2D, shadowMap);
        collector.Matrix("zelko_WorldToShadow0", worldToShadow);
        collector.Vector("_LightShadowData", 0.25f, 40.0f, 0.0f, 0.0f);
        collector.Vector("_LightSplitsNear", nearPlane, 40.0f, 40.0f, 40.0f);
        collector.Vector("_LightSplitsFar", 40.0f, 40.0f, 40.0f, 40.0f);
        Quad();

        // The reflections cleared and composited into the light buffer over the G-buffer pixels.
        glBindFramebuffer(GL_FRAMEBUFFER, reflectionsFramebuffer);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, lightFramebuffer);
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0);
        glStencilFunc(GL_EQUAL, 128, 128);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glUseProgram(composite.id);
        CameraUniforms(composite, Matrix4x4f::identity);
        composite.Matrix("zelko_MatrixVP", Matrix4x4f::identity);
        composite.Sampler("_CameraReflectionsTexture", 0, GL_TEXTURE_2D, reflections);
        Quad();

        // Each local light: its volume marked where it covers the scene, then lit there; the one
        // around the camera drawn from inside.
        glEnable(GL_DEPTH_TEST);
        for (const AnchorLight& light : lights)
        {
            AnchorMesh& volume = light.type == 0 ? *pyramid : *icosphere;
            if (!light.cameraInside)
            {
                glUseProgram(mark.id);
                mark.Matrix("zelko_ObjectToWorld", light.volume);
                mark.Matrix("zelko_MatrixVP", viewProjection);
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                glDisable(GL_BLEND);
                glDisable(GL_CULL_FACE);
                glDepthFunc(GL_LEQUAL);
                glStencilMask(0x10);
                glStencilFunc(GL_EQUAL, 0xC0 | 0x10, 0xC0);
                glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_INVERT, GL_KEEP);
                glStencilOpSeparate(GL_BACK, GL_KEEP, GL_INVERT, GL_KEEP);
                volume.Draw();
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            }
            AnchorProgram& program = light.type == 0 ? lightSpot : lightPoint;
            glUseProgram(program.id);
            CameraUniforms(program, light.volume);
            GBufferInputs(program);
            program.Sampler("_LightTextureB0", 4, GL_TEXTURE_2D, attenuation);
            program.Float("_LightAsQuad", 0.0f);
            program.Vector("_LightPos", light.position.x, light.position.y, light.position.z, 1.0f / (light.range * light.range));
            program.Vector("_LightDir", light.direction.x, light.direction.y, light.direction.z, 0.0f);
            program.Vector("_LightColor", light.color.r, light.color.g, light.color.b, light.color.a);
            if (light.type == 0)
            {
                program.Matrix("zelko_WorldToLight", light.volume);
                program.Sampler("_LightTexture0", 5, GL_TEXTURE_2D, white);
            }
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            glEnable(GL_CULL_FACE);
            glCullFace(light.cameraInside ? GL_FRONT : GL_BACK);
            glDepthFunc(light.cameraInside ? GL_GREATER : GL_LEQUAL);
            glStencilMask(light.cameraInside ? 0 : 0x10);
            glStencilFunc(GL_EQUAL, light.cameraInside ? 0x80 : 0x90, light.cameraInside ? 0x80 : 0x90);
            glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
            volume.Draw();
        }
        // The sun last, a quad over the G-buffer pixels.
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glStencilMask(0);
        glStencilFunc(GL_EQUAL, 0x80, 0x80);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glUseProgram(lightDirectional.id);
        CameraUniforms(lightDirectional, Matrix4x4f::identity);
        lightDirectional.Matrix("zelko_MatrixVP", Matrix4x4f::identity);
        GBufferInputs(lightDirectional);
        lightDirectional.Sampler("_LightTextureB0", 4, GL_TEXTURE_2D, attenuation);
        lightDirectional.Sampler("_ShadowMapTexture", 5, GL_TEXTURE_2D, screenShadows);
        lightDirectional.Float("_LightAsQuad", 1.0f);
        lightDirectional.Vector("_LightDir", sun.direction.x, sun.direction.y, sun.direction.z, 0.0f);
        lightDirectional.Vector("_LightColor", sun.color.r, sun.color.g, sun.color.b, sun.color.a);
        Quad();

        // The final decode into the camera's target, then the forward-only box over it.
        glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
        glDisable(GL_BLEND);
        glClearColor(background.r, background.g, background.b, background.a);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(decode.id);
        CameraUniforms(decode, Matrix4x4f::identity);
        decode.Matrix("zelko_MatrixVP", Matrix4x4f::identity);
        decode.Sampler("_LightBuffer", 0, GL_TEXTURE_2D, gbufferTextures[3]);
        Quad();
        glDisable(GL_STENCIL_TEST);
        OpaqueDepthState();
        glUseProgram(forward.id);
        forward.Matrix("zelko_ObjectToWorld", forwardBox.world);
        forward.Matrix("zelko_MatrixVP", viewProjection);
        forward.Vector("_Color", forwardBox.color.r, forwardBox.color.g, forwardBox.color.b, forwardBox.color.a);
        forwardBox.mesh->Draw();
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
    }
};

struct DeferredBench
{
    DeferredBenchScene scene;
    DeferredAnchor anchor;
    bool ready = false;
    std::string failure;

    DeferredBench()
    {
        if (!scene.Start())
        {
            failure = "the deferred test scene could not be set up on Mesa";
            return;
        }
        scene.Device().InvalidateState();
        if (!anchor.Make(scene))
        {
            failure = "the anchor's programs, meshes or targets could not be made";
            return;
        }
        // One frame of each first: the driver compiles its programs' code at their first draws.
        anchor.Frame();
        scene.Device().InvalidateState();
        scene.RenderOurs();
        ready = true;
    }
};

DeferredBench& Bench()
{
    static DeferredBench* bench = new DeferredBench();
    return *bench;
}

void BM_DeferredFrame_Ours(benchmark::State& state)
{
    DeferredBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError(bench.failure.c_str());
        return;
    }
    bench.scene.Device().InvalidateState();
    for (auto _ : state)
        bench.scene.RenderOurs();
}

void BM_DeferredFrame_Anchor(benchmark::State& state)
{
    DeferredBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError(bench.failure.c_str());
        return;
    }
    for (auto _ : state)
        bench.anchor.Frame();
    bench.scene.Device().InvalidateState();
}
}

BENCHMARK(BM_DeferredFrame_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeferredFrame_Anchor)->Unit(benchmark::kMicrosecond);
// ratio-target: DeferredFrame <= 1.25
