/*
 * Draws a sky material around the camera and keeps the two vertex buffers this needs.
 * RenderSkyboxMaterial saves the device matrices, centres the world on the camera, sets a
 * projection without a far limit and the sun's values, draws the passes and restores the matrices.
 * DrawSkyboxMaterialPasses picks the geometry by pass count: six passes draw one cube face each,
 * any other count draws a sphere. Both buffers are built on first use and remembered together with
 * their device, so that a change of device leads to new ones.
 */
#include "Runtime/Camera/Skybox.h"
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/SubMesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/SubShader.h"

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kFaceCount = 6;
constexpr int kVerticesPerFace = 6;

// Must match PositionColorUV0VertexFormat, with which the faces are drawn: 12 bytes of position, 4
// of colour and 8 of texture coordinates.
struct FaceVertex
{
    Vector3f position;
    uint32_t color;
    Vector2f uv;
};
static_assert(sizeof(FaceVertex) == 24, "sky face vertices are 24 bytes");

// Corners A, B, C, D of each face; face i is drawn with pass i.
const float kFaceCorners[kFaceCount][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},      {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},      {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},      {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}};
// Indexed by corner like kFaceCorners and shared by the six faces: A takes (0, 1) and D takes (0,
// 0).
const float kCornerUVs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// The offsets follow SkyboxSphereVertex as BuildSkyboxSphereVertices fills it: position at 0,
// colour at 12, and at 16 the position again as a texture coordinate of three components. Change
// the two together.
VertexChannelsInfo SphereLayout()
{
    VertexChannelsInfo layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kVertexFormatFloat, 3};
    return layout;
}
PredeclaredVertexFormat s_SphereVertexFormat(SphereLayout());

// The device objects themselves; the registry forgets them when the engine's classes go.
SkyboxBuffer s_FaceBuffer;
SkyboxBuffer s_SphereBuffer;

// Only drops the pointers. ReleaseSkyboxBuffers deletes the device objects before it calls this.
void ForgetSkyboxBuffers(void*)
{
    s_FaceBuffer = SkyboxBuffer();
    s_SphereBuffer = SkyboxBuffer();
}
InitCleanupRegistry::Node s_SkyboxBuffersNode;
// Statics of one file are constructed from top to bottom, so the node has to be declared before
// the registration that uses it.
RegisterInitCleanup s_SkyboxBuffersRegistration(s_SkyboxBuffersNode, nullptr, &ForgetSkyboxBuffers, 0);

struct Triangle
{
    Vector3f v[3];
};

// Normalizing moves the point out onto the unit sphere; without it the subdivided shape would stay
// a flat-sided octahedron. (1, 0, 0) and (0, 1, 0) average to (0.5, 0.5, 0), which becomes about
// (0.707, 0.707, 0).
Vector3f Midpoint(const Vector3f& a, const Vector3f& b)
{
    return Normalize((a + b) * 0.5f);
}

void Subdivide(std::vector<Triangle>& triangles)
{
    std::vector<Triangle> out;
    out.reserve(triangles.size() * 4);
    for (const Triangle& t : triangles)
    {
        const Vector3f& a = t.v[0];
        const Vector3f& b = t.v[1];
        const Vector3f& c = t.v[2];
        const Vector3f ab = Midpoint(a, b), bc = Midpoint(b, c), ca = Midpoint(c, a);
        // Three corner triangles and the middle one, each listed in the winding of the triangle it
        // came from.
        out.push_back({{a, ab, ca}});
        out.push_back({{ab, b, bc}});
        out.push_back({{ca, ab, bc}});
        out.push_back({{ca, bc, c}});
    }
    triangles.swap(out);
}

// Splits every triangle lying wholly within |y| <= h: the tip at the vertex opposite the flattest
// edge, and the quad left over cut along its shorter diagonal.
void RefineHorizon(std::vector<Triangle>& triangles, float h)
{
    std::vector<Triangle> out;
    // A split triangle yields three and any other stays one, so this is enough for the worst case.
    out.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
    {
        if (std::fabs(t.v[0].y) > h || std::fabs(t.v[1].y) > h || std::fabs(t.v[2].y) > h)
        {
            out.push_back(t);
            continue;
        }
        // Edge k runs from v[k] to v[k + 1]; the tip is the vertex after it.
        int flattest = 0;
        float least = INFINITY;
        for (int k = 0; k < 3; ++k)
        {
            // With heights 0.1, 0.1 and 0.3, edge 0 has a difference of 0 and wins, which makes
            // v[2] the tip. On a tie the earlier edge stays, as the comparison is strict.
            const float dy = std::fabs(t.v[k].y - t.v[(k + 1) % 3].y);
            if (dy < least)
            {
                least = dy;
                flattest = k;
            }
        }
        const Vector3f& p = t.v[flattest];
        const Vector3f& q = t.v[(flattest + 1) % 3];
        const Vector3f& tip = t.v[(flattest + 2) % 3];
        // In the triangle's own winding: tip, p, q.
        const Vector3f m1 = Midpoint(tip, p), m2 = Midpoint(tip, q);
        out.push_back({{tip, m1, m2}});
        // The left-over quad is m1, p, q, m2. This compares its diagonals m1 to q and p to m2;
        // squared lengths order them just as well and need no root. Both cuts keep the winding.
        if (SqrMagnitude(m1 - q) < SqrMagnitude(p - m2))
        {
            out.push_back({{m1, p, q}});
            out.push_back({{m1, q, m2}});
        }
        else
        {
            out.push_back({{m1, p, m2}});
            out.push_back({{p, q, m2}});
        }
    }
    triangles.swap(out);
}

std::vector<Triangle> BuildSphereTriangles()
{
    const Vector3f top(0, 1, 0), bottom(0, -1, 0);
    const Vector3f nz(0, 0, -1), px(1, 0, 0), pz(0, 0, 1), nx(-1, 0, 0);
    // An octahedron whose triangles all wind so that (b - a) x (c - a) points to the centre, where
    // the camera is. The bottom four list their side vertices in the opposite order to the top
    // four for that reason.
    std::vector<Triangle> triangles = {{{top, nz, px}},    {{top, px, pz}},    {{top, pz, nx}},    {{top, nx, nz}},
                                       {{bottom, px, nz}}, {{bottom, pz, px}}, {{bottom, nx, pz}}, {{bottom, nz, nx}}};
    // Each round makes four triangles of one: 8, 32, 128, then 512.
    for (int i = 0; i < 3; ++i)
        Subdivide(triangles);
    // The narrower band runs on the result of the wider one, so triangles get finer in two steps
    // towards y = 0.
    RefineHorizon(triangles, 0.5f);
    RefineHorizon(triangles, 0.25f);
    return triangles;
}

// Returns null when the device makes no buffer; the callers then store a vertex count of 0.
GfxBuffer* UploadStaticVertices(GfxDevice& device, const void* data, uint32_t bytes)
{
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = 1;
    desc.usage = 0;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, data, 0);
    return buffer;
}

void DrawSkyboxVertices(GfxDevice& device, const SkyboxBuffer& buffer, uint32_t stride, const PredeclaredVertexFormat& format,
                        uint32_t firstVertex, uint32_t vertexCount, int channels)
{
    // The callers pass on what SetPassWithShader returned, and a negative result draws nothing.
    // The test has to precede the casts below, where -1 would turn into a mask with every bit set.
    if (buffer.buffer == nullptr || channels < 0)
        return;
    VertexStreamSource stream;
    stream.buffer = buffer.buffer;
    stream.stride = stride;
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, format.GetVertexDeclaration(device, uint32_t(channels)), uint32_t(channels));
}

bool MaterialDisablesPass(const Material& material, const Tessik::Pass& pass)
{
    return MaterialDisablesPassType(material.GetSharedData(), pass.GetPassType());
}

// The sun's colour and direction towards it, or nothing; the vertex lights off.
void SetSkyboxLightValues(GfxDevice& device, ShaderContext& context)
{
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // These values stand when there is no sun: black, and a direction along negative z. The w of 0
    // marks a direction rather than a position.
    Vector4f color(0, 0, 0, 0);
    Vector4f direction(0, 0, -1, 0);
    const RenderSettings* settings = GetRenderSettings();
    if (const Light* sun = settings != nullptr ? settings->GetSun() : nullptr)
    {
        const SharedLightData& data = sun->GetSharedLightData();
        const ColorRGBAf& c = data.shaderData.color;
        color = Vector4f(c.r, c.g, c.b, c.a);
        // The light shines along its z axis, so negative z points back towards it. An unrotated
        // light gives (0, 0, -1).
        const Vector3f world = data.localToWorld.MultiplyVector3(Vector3f(0, 0, -1));
        direction = Vector4f(world.x, world.y, world.z, 0.0f);
    }
    builtins.vectors[kBuiltinVecMainLightColor0] = color;
    builtins.vectors[kBuiltinVecWorldSpaceLightPos0] = direction;
    // The vectors above were written in place, so the flag has to be set by hand.
    builtins.dirty = 1;
    SetupDeviceVertexLights(0, nullptr, builtins, context.m_Keywords);
}
}

// Call it with null to learn the vertex count, then with an array. The full count comes back even
// if capacity is smaller: with capacity 10, ten vertices are written. The position doubles as the
// texture coordinate, so a shader gets the direction from the centre.
uint32_t BuildSkyboxSphereVertices(SkyboxSphereVertex* out, uint32_t capacity)
{
    const std::vector<Triangle> triangles = BuildSphereTriangles();
    const uint32_t count = uint32_t(triangles.size() * 3);
    if (out == nullptr)
        return count;
    uint32_t n = 0;
    for (const Triangle& t : triangles)
        for (const Vector3f& v : t.v)
            if (n < capacity)
                out[n++] = SkyboxSphereVertex{v, kWhite, v};
    return count;
}

// A buffer of a device that is no longer current went with that device.
static bool KeepBuffer(SkyboxBuffer& buffer)
{
    // Without a device nothing can be built, so true makes the callers return what they hold and
    // keeps them away from GetGfxDevice.
    if (!IsGfxDevice())
        return true;
    if (buffer.buffer != nullptr && buffer.device != &GetGfxDevice())
        buffer = SkyboxBuffer();
    // False tells the caller to build. That includes a buffer whose creation failed before, so the
    // next call tries again.
    return buffer.buffer != nullptr;
}

SkyboxBuffer GetSkyboxSphereBuffer()
{
    if (KeepBuffer(s_SphereBuffer))
        return s_SphereBuffer;
    s_SphereBuffer.device = &GetGfxDevice();
    // The first call only counts, so that the vector has its final size before the second one
    // fills it.
    const uint32_t count = BuildSkyboxSphereVertices(nullptr, 0);
    std::vector<SkyboxSphereVertex> vertices(count);
    BuildSkyboxSphereVertices(vertices.data(), count);
    s_SphereBuffer.buffer = UploadStaticVertices(GetGfxDevice(), vertices.data(), count * uint32_t(sizeof(SkyboxSphereVertex)));
    s_SphereBuffer.vertexCount = s_SphereBuffer.buffer != nullptr ? count : 0;
    return s_SphereBuffer;
}

SkyboxBuffer GetSkyboxFaceBuffer()
{
    if (KeepBuffer(s_FaceBuffer))
        return s_FaceBuffer;
    s_FaceBuffer.device = &GetGfxDevice();
    FaceVertex vertices[kFaceCount * kVerticesPerFace];
    // (A, B, C) and (A, C, D).
    const int order[kVerticesPerFace] = {0, 1, 2, 0, 2, 3};
    for (int face = 0; face < kFaceCount; ++face)
        for (int k = 0; k < kVerticesPerFace; ++k)
        {
            const float* corner = kFaceCorners[face][order[k]];
            const float* uv = kCornerUVs[order[k]];
            // Face f fills the six vertices from f * 6, and DrawSkyboxMaterialPasses relies on
            // that order: pass 2 draws vertices 12 to 17.
            vertices[face * kVerticesPerFace + k] = FaceVertex{Vector3f(corner[0], corner[1], corner[2]), kWhite, Vector2f(uv[0], uv[1])};
        }
    s_FaceBuffer.buffer = UploadStaticVertices(GetGfxDevice(), vertices, uint32_t(sizeof(vertices)));
    s_FaceBuffer.vertexCount = s_FaceBuffer.buffer != nullptr ? uint32_t(kFaceCount * kVerticesPerFace) : 0;
    return s_FaceBuffer;
}

// Deletes a buffer only on the device that made it, then forgets both in any case, even with no
// device left.
void ReleaseSkyboxBuffers()
{
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        for (const SkyboxBuffer* buffer : {&s_FaceBuffer, &s_SphereBuffer})
            if (buffer->buffer != nullptr && buffer->device == &device)
                device.DeleteBuffer(buffer->buffer);
    }
    ForgetSkyboxBuffers(nullptr);
}

Material* GetSkyboxComponentMaterial(GameObject*)
{
    return nullptr;
}

// For a perspective camera this pushes the far plane to infinity. At distance d the depth after
// division is (1 - epsilon) - nearPlane * (2 - epsilon) / d: exactly -1 at the near plane, and
// approaching 1 - epsilon far away. Epsilon thus keeps a very distant sky just short of depth 1.
Matrix4x4f SkyboxProjection(const Camera& camera, float epsilonMillionths)
{
    // A hundredth of the camera's own near distance, so 0.3 becomes 0.003. The same value must go
    // into the projection and into the depth row below.
    const float nearPlane = 0.01f * camera.GetNear();
    Matrix4x4f projection;
    // The orthographic case starts from identity, so the size of the camera's view does not scale
    // the sky.
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        projection = camera.GetProjectionWithNear(nearPlane);
    const float epsilon = epsilonMillionths * 1e-6f;
    projection.Get(2, 2) = epsilon - 1.0f;
    projection.Get(2, 3) = nearPlane * (epsilon - 2.0f);
    projection.Get(3, 2) = -1.0f;
    return projection;
}

// The material's active subshader and its index, or null.
static const Tessik::SubShader* ActiveSkyboxSubShader(const Material& material, int& index)
{
    Shader* shader = material.GetShader();
    const Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Without a shader or runtime model the index is -1 and the result null, and both callers then
    // draw nothing.
    index = model != nullptr ? model->GetActiveSubShaderIndex() : -1;
    return model != nullptr ? model->GetActiveSubShader() : nullptr;
}

// A negative onlyPass draws all eligible passes, any other value just the pass with that index.
// Device matrices and light values must be set before, as RenderSkyboxMaterial does.
void DrawSkyboxMaterialPasses(Material& material, ShaderContext& context, int onlyPass)
{
    int subShaderIndex = -1;
    const Tessik::SubShader* subShader = ActiveSkyboxSubShader(material, subShaderIndex);
    if (subShader == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const int passCount = subShader->GetPassCount();
    if (passCount == kFaceCount)
    {
        const SkyboxBuffer faces = GetSkyboxFaceBuffer();
        for (int face = 0; face < kFaceCount; ++face)
        {
            if ((onlyPass >= 0 && face != onlyPass) || MaterialDisablesPass(material, *subShader->GetPass(face)))
                continue;
            // Set anew for each face, because the returned channels choose the vertex declaration
            // of the draw that follows.
            const int channels = material.SetPassWithShader(face, context, subShaderIndex);
            DrawSkyboxVertices(device, faces, uint32_t(sizeof(FaceVertex)), PositionColorUV0VertexFormat, uint32_t(face * kVerticesPerFace),
                               kVerticesPerFace, channels);
        }
    }
    else
    {
        const SkyboxBuffer sphere = GetSkyboxSphereBuffer();
        for (int i = 0; i < passCount; ++i)
        {
            if (onlyPass >= 0 && i != onlyPass)
                continue;
            const Tessik::Pass& pass = *subShader->GetPass(i);
            const int type = pass.GetPassType();
            // Only the sphere path filters by pass type. The face path takes its six passes
            // whatever their type, unless the material disables them.
            if ((type != 0 && type != 1 && type != 4) || MaterialDisablesPass(material, pass))
                continue;
            const int channels = material.SetPassWithShader(i, context, subShaderIndex);
            DrawSkyboxVertices(device, sphere, uint32_t(sizeof(SkyboxSphereVertex)), s_SphereVertexFormat, 0, sphere.vertexCount, channels);
        }
    }
}

void RenderSkyboxMaterial(Material& material, Camera& camera, ShaderContext& context)
{
    int subShaderIndex = -1;
    // Checked before any device state changes, so this early return has nothing to restore.
    if (ActiveSkyboxSubShader(material, subShaderIndex) == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    saved.Save(device);

    const Camera::RenderMatrices matrices = camera.GetRenderMatrices();
    Matrix4x4f world;
    world.SetTranslate(matrices.position);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(1, 1, 1) * (10.0f * camera.GetFar()));
    // Scales first and moves second: with a far distance of 1000 the unit shape gets a radius of
    // 10000 around the camera. In the other order the camera's position would be scaled too. The
    // projection has no far limit that would cut this off.
    world *= scale;
    device.SetWorldMatrix(world);

    device.SetProjectionMatrix(SkyboxProjection(camera, GraphicsCaps::Instance().projectionEpsilon));
    // Has to follow both matrix changes, so that the combined matrix matches them when the passes
    // draw.
    device.UpdateViewProjectionMatrix();

    // Comes before the passes because it is handed the keywords of the context that they are set
    // with.
    SetSkyboxLightValues(device, context);

    DrawSkyboxMaterialPasses(material, context, -1);
    saved.Restore();
}
