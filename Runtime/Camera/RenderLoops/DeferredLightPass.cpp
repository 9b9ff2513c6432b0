/*
 * Draws the lights of deferred shading into the light buffer one after another, as a volume mesh
 * or a screen quad. A list of records is built first, with a cached shadow map or a shadow job per
 * light; it is then rendered, and its jobs are released at the end. Per light, the values go to
 * the global shader context or the device's built-in block, then the shadow map is made ready, the
 * light buffer bound, the volume marked in the stencil where that works, and the light drawn.
 * Stencil bits tie the steps together: the marking, the light draw and the excluded layers share
 * one byte.
 */
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightShaderData.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawRoutines.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// These values are compared with SharedLightData::m_Type, so they must stay equal to the light
// type's numbering.
constexpr int32_t kDeferredSpotLight = 0;
constexpr int32_t kDeferredDirectionalLight = 1;
constexpr int32_t kDeferredPointLight = 2;
constexpr int32_t kDeferredAreaLight = 3;
constexpr int kCompareAlways = 8, kCompareEqual = 3, kCompareNotEqual = 6, kCompareLessEqual = 4, kCompareGreater = 5;
constexpr int kStencilKeep = 0, kStencilZero = 1, kStencilInvert = 5;
constexpr int kCullOff = 0, kCullFront = 1, kCullBack = 2;

// The light meshes (and the reflection probes' cube) and the marking material, kept by instance ID (the object system owns them);
// the render settings' spot cookie is resolved at each render, as a scene change may unload it.
int32_t s_LightMeshIDs[4] = {0, 0, 0, 0};
int32_t s_StencilWriteMaterialID = 0;
InitCleanupRegistry::Node s_LightPassNode;
// Zeroing the IDs also forgets a mesh remembered as missing (-1), so the next request asks the
// resource manager again.
RegisterInitCleanup s_LightPassRegistration(s_LightPassNode, nullptr, [](void*) {
    s_LightMeshIDs[0] = s_LightMeshIDs[1] = s_LightMeshIDs[2] = s_LightMeshIDs[3] = 0;
    s_StencilWriteMaterialID = 0;
}, 0);

enum DeferredLightMeshKind
{
    kLightMeshIcosahedron,
    kLightMeshIcosphere,
    kLightMeshPyramid,
    kLightMeshCube
};
const char* const kLightMeshNames[4] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx", "Cube.fbx"};

// Looks a light mesh up by its kind, which indexes both the ID table and the name table; the enum
// and the two arrays must keep the same order.
Mesh* DeferredLightMesh(DeferredLightMeshKind which)
{
    // -1: the resources lack it (said once by the resource manager); the light is then drawn over
    // its screen rectangle instead.
    int32_t& id = s_LightMeshIDs[which];
    if (id == -1)
        return nullptr;
    // An ID whose object no longer resolves falls through to the load below, which replaces the
    // ID.
    if (id != 0)
        if (Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(id)))
            return mesh;
    Mesh* mesh = GetBuiltinResourceManager().GetResource<Mesh>(kLightMeshNames[which]);
    id = mesh != nullptr ? mesh->GetInstanceID() : -1;
    return mesh;
}

// The product a * b: applied to a point, b acts first, so the chains below read from right to
// left.
Matrix4x4f DeferredLightProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

FastPropertyName LightPassName(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}

// A built-in value when the tables know the name, else a global property.
void SetDeferredLightVector(const char* name, const Vector4f& value)
{
    GfxDevice& device = GetGfxDevice();
    int slot = -1;
    if (FindBuiltinVector(name, slot))
    {
        device.GetBuiltinParamValues().vectors[slot] = value;
        // The value is written straight into the device's block, so the dirty flag has to be
        // raised with it.
        device.GetBuiltinParamValues().dirty = 1;
    }
    else
        GetGlobalShaderContext().m_Properties.SetVector(LightPassName(name), value, 0);
}

// Chooses between the built-in block and the global properties in the same way as the vector form.
void SetDeferredLightMatrix(const char* name, const Matrix4x4f& value)
{
    GfxDevice& device = GetGfxDevice();
    int slot = -1;
    if (FindBuiltinMatrix(name, slot))
    {
        device.GetBuiltinParamValues().matrices[slot] = value;
        device.GetBuiltinParamValues().dirty = 1;
    }
    else
        GetGlobalShaderContext().m_Properties.SetMatrix(LightPassName(name), value, 0);
}

void SetDeferredLightTexture(const char* name, Texture* texture)
{
    GetGlobalShaderContext().m_Properties.SetTexture(TexturePropertyName(LightPassName(name)), texture);
}

// "zelko_WorldToLight" of a light by its type (see the pass's rules).
Matrix4x4f DeferredWorldToLight(const SharedLightData& light)
{
    const Matrix4x4f& worldToLight = light.worldToLocal;
    if (light.m_Type == kDeferredPointLight)
    {
        // Light space divided by the range: with range 10, a point 5 units from the light ends up
        // at length 0.5, and the edge of the light at length 1. The lower bound keeps a zero range
        // from dividing by zero.
        Matrix4x4f scale;
        scale.SetScale(Vector3f(1.0f, 1.0f, 1.0f) / std::max(light.m_Range, 1e-6f));
        return DeferredLightProduct(scale, worldToLight);
    }
    if (light.m_Type == kDeferredDirectionalLight)
    {
        // Maps the cookie's square around the light's axis to 0..1 and flattens z to 0. With
        // cookie size 10, local x of -5, 0 and 5 gives 0, 0.5 and 1.
        const float inverseSize = 1.0f / std::max(light.m_CookieSize, 1e-6f);
        Matrix4x4f translate, scale;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0f));
        return DeferredLightProduct(DeferredLightProduct(translate, scale), worldToLight);
    }
    if (light.m_Type == kDeferredSpotLight)
    {
        // After the divide by w, which is the local z, x becomes 0.5 - 0.5 * cotangent * x / z,
        // and y likewise. With cotangent 2 at z = 1, the axis gives 0.5 and the cone's edges at x
        // = 0.5 and x = -0.5 give 0 and 1. The offset is added before the divide and still comes
        // out as 0.5 because it is multiplied by w.
        Matrix4x4f translate, scale, projection;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        const float range = light.m_Range;
        const float cotangent = light.spotCotangent;
        // A perspective projection with the cotangent on the diagonal, near 0 and far the range.
        projection.SetZero();
        projection.Get(0, 0) = cotangent;
        projection.Get(1, 1) = cotangent;
        projection.Get(2, 2) = range / range;
        projection.Get(3, 2) = 1.0f;
        return DeferredLightProduct(DeferredLightProduct(DeferredLightProduct(translate, scale), projection), worldToLight);
    }
    return worldToLight;
}

// The state objects of one light draw, made through the device (it keeps one of each kind).
void SetLightDrawStates(GfxDevice& device, uint32_t excludedBits, bool mixedMode1, bool marked, bool insideVolume)
{
    GfxStencilState stencil;
    const uint32_t reference = DeferredLightStencil(excludedBits, mixedMode1, marked, stencil);
    // The device's base bits are merged into the reference here, while DeferredLightStencil
    // returns the bare one.
    device.SetStencilState(device.CreateStencilState(stencil), int(reference) | device.GetStencilBaseBits());
    GfxDepthState depth;
    depth.depthWrite = 0;
    // With the camera inside the volume its front faces may be clipped away, so the back faces are
    // drawn and pass where they lie behind the stored surface. From outside, the front faces are
    // drawn and pass where they lie at or before it.
    depth.depthFunc = insideVolume ? kCompareGreater : kCompareLessEqual;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = insideVolume ? kCullFront : kCullBack;
    device.SetRasterState(device.CreateRasterState(raster));
}

// What the light's draw needs to know of its shadow map: a null map means the light is drawn
// without shadows, and releaseAfterDraw that the map is a temporary buffer the caller has to give
// back once the light has sampled it.
struct LightShadowState
{
    RenderTexture* map = nullptr;
    bool releaseAfterDraw = false;
};

// Step 6 of a light: its shadow map (cached, or drawn now) bound for the light's draw.
LightShadowState SetupDeferredLightShadows(DeferredLight& record, const SharedLightData& light, Camera& camera,
                                           const DeferredLightPassInputs& inputs, int32_t qualityShadows, int32_t shadowProjection)
{
    LightShadowState state;
    ShaderKeywordSet& keywords = GetGlobalShaderContext().m_Keywords;
    // Cleared before any early return, so a light without shadows does not inherit the keywords of
    // the light drawn before it.
    ClearShadowKeywords(keywords);
    const BuildSettings* build = FindBuildSettings();
    const bool localShadows = build != nullptr && build->hasLocalLightShadows;
    // No shadows when the quality level or the light turns them off, for area lights, for local
    // lights in a build without local shadows, and when the record brought neither a job nor a
    // cached map.
    if (qualityShadows == 0 || light.m_Shadows.m_Type == 0 || light.m_Type == kDeferredAreaLight ||
        (light.m_Type != kDeferredDirectionalLight && !localShadows) || (record.shadowJob == nullptr && record.cachedShadowMap == nullptr))
        return state;
    GfxDevice& device = GetGfxDevice();
    // Quality level 1 caps the type: a light of type 2 is drawn as type 1 there, while at level 2
    // it keeps its own type.
    const int32_t shadowType = qualityShadows == 1 ? 1 : light.m_Shadows.m_Type;
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const bool cascades = graphics != nullptr && graphics->GetTierSettings(GraphicsCaps::Instance().graphicsTier).useCascadedShadowMaps;
    const bool directional = light.m_Type == kDeferredDirectionalLight;
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    Vector4f shadowData;
    ComputeShadowFadeValues(camera.GetFar(), shadowData, light.m_Shadows.m_Strength, inputs.shadowFade[0], inputs.shadowFade[1]);
    RenderTexture* map = record.cachedShadowMap;
    // Whether the bound map is a directional light's collected screen-space texture: always so for
    // a map made here, and for a cached one as its record says (another loop may have stored the
    // light's depth map).
    bool screenSpace = directional;
    if (map == nullptr)
    {
        // The shadow map is rendered with a copy of the global context, so keywords and properties
        // changed on the copy do not reach the lights that follow.
        ShaderContext shadowContext;
        shadowContext.CopyFrom(GetGlobalShaderContext());
        map = RenderShadowMap(*record.shadowJob, shadowContext);
        if (map != nullptr)
        {
            const ShadowMapFit& fit = record.shadowJob->fit;
            SetDeferredLightMatrix("zelko_WorldToShadow0", fit.worldToShadow[0]);
            SetDeferredLightVector("_LightShadowData", shadowData);
            if (directional)
            {
                // The cascade values go into the copied context before the screen-space step that
                // is handed it, and the camera's matrices are loaded again because the shadow map
                // was drawn from the light. From here on, map is the screen-space texture and not
                // the light's depth map.
                SetCascadedShadowValues(fit.worldToShadow, fit.cascadeCount, record.shadowJob->splitDistances, fit.splitSpheres, shadowContext);
                LoadCameraMatricesToDevice(camera, true);
                map = RenderScreenSpaceShadows(camera, &light.commandBuffers, map, shadowType, shadowProjection, shadowContext, 0);
            }
        }
        if (map != nullptr)
        {
            ShadowMapCache* cache = camera.GetShadowMapCache();
            // The map is kept for the forward objects drawn later, so it takes receivers in the
            // forward list and a cache to hold it. A directional light's map is not kept when the
            // tier has cascaded shadow maps off. Where keep is false, Store is not called and the
            // map is released after the light's draw.
            const bool keep = inputs.forwardListHasReceivers && !(directional && !cascades) && cache != nullptr;
            CachedShadowMap stored;
            const ShadowMapFit& fit = record.shadowJob->fit;
            // Copies every cascade slot, whatever the fit's cascade count, so the stored record
            // has no unset entries.
            for (int i = 0; i < CachedShadowMap::kMaxCascades; ++i)
            {
                stored.worldToShadow[i] = fit.worldToShadow[i];
                stored.splitData[i] = fit.splitSpheres[i];
            }
            stored.shadowMap = map;
            stored.screenSpace = directional;
            // A record the cache refuses (the light has one) leaves the map with us.
            state.releaseAfterDraw = !keep || !cache->Store(stored, light.lightInstanceID);
        }
    }
    else
    {
        // Strength and fade depend on this light and camera and are worked out anew; the matrix
        // comes from the cache record the map was stored with. releaseAfterDraw stays false, as
        // the cache goes on holding the map.
        SetDeferredLightVector("_LightShadowData", shadowData);
        if (const CachedShadowMap* cached = camera.GetShadowMapCache() != nullptr ? camera.GetShadowMapCache()->Find(light.lightInstanceID) : nullptr)
        {
            SetDeferredLightMatrix("zelko_WorldToShadow0", cached->worldToShadow[0]);
            screenSpace = directional && cached->screenSpace;
        }
    }
    // Loaded before the null test, because a light whose shadow map failed is still drawn and
    // needs the camera's matrices as well.
    LoadCameraMatricesToDevice(camera, true);
    if (map == nullptr)
        return state;
    SetShadowKeywords(keywords, light.m_Type, shadowType, shadowProjection, screenSpace, false);
    SetDeferredLightTexture("_ShadowMapTexture", map);
    if (light.m_Type == kDeferredPointLight)
    {
        // The cube's faces were drawn with these (a cached map by the light's same values).
        Vector4f positionRange, projectionParams;
        ComputePointShadowParams(light.localToWorld.GetPosition(), light.m_Range, light.m_Shadows.m_NearPlane, light.m_Shadows.m_Bias, positionRange,
                                 projectionParams);
        SetDeferredLightVector("_LightPositionRange", positionRange);
        SetDeferredLightVector("_LightProjectionParams", projectionParams);
    }
    // Half a texel towards each of the four corners, for shaders that take several samples. A map
    // 1024 wide gives x offsets of plus and minus 0.5 / 1024, about 0.00049.
    const float w = float(std::max(map->GetWidth(), 1)), h = float(std::max(map->GetHeight(), 1));
    SetDeferredLightVector("_ShadowOffsets0", Vector4f(-0.5f / w, -0.5f / h, 0.0f, 0.0f));
    SetDeferredLightVector("_ShadowOffsets1", Vector4f(0.5f / w, -0.5f / h, 0.0f, 0.0f));
    SetDeferredLightVector("_ShadowOffsets2", Vector4f(-0.5f / w, 0.5f / h, 0.0f, 0.0f));
    SetDeferredLightVector("_ShadowOffsets3", Vector4f(0.5f / w, 0.5f / h, 0.0f, 0.0f));
    state.map = map;
    return state;
}

// Draws one light from start to end: global values, shadows, render target, optional stencil
// marking, lighting pass, and the release of a temporary shadow map. A record whose light has no
// shared data draws nothing.
void RenderDeferredLight(DeferredLight& record, Camera& camera, const DeferredLightPassInputs& inputs, int32_t qualityShadows,
                         int32_t shadowProjection, Texture2D* spotCookie)
{
    const ActiveLight& active = *record.light;
    if (active.lightData == nullptr)
        return;
    const SharedLightData& light = *active.lightData;
    GfxDevice& device = GetGfxDevice();
    ShaderContext& global = GetGlobalShaderContext();
    Material& material = *inputs.lightingMaterial;
    SetLightKeywords(light, global.m_Keywords);
    SetDeferredLightMatrix("zelko_WorldToLight", DeferredWorldToLight(light));
    Texture* cookie = dynamic_pptr_cast<Texture>(Object::IDToPointer(light.m_Cookie.GetInstanceID()));
    // A light whose own cookie does not resolve takes the render settings' one, whatever its type,
    // and white after that, so the previous light's cookie does not stay bound.
    if (cookie == nullptr)
        cookie = spotCookie;
    SetDeferredLightTexture("_LightTexture0", cookie != nullptr ? cookie : static_cast<Texture*>(BuiltinTextures::White()));

    Matrix4x4f volumeMatrix;
    const DeferredLightGeometry geometry = ChooseDeferredLightGeometry(active, light, volumeMatrix);
    const bool asQuad = geometry == kLightGeometryQuad;
    const float range = light.m_Type == kDeferredAreaLight ? light.areaRange : light.m_Range;
    const Vector3f position = light.localToWorld.GetPosition();
    const Vector3f direction = light.localToWorld.GetAxisZ();
    // The w component is one over the squared range, 0.01 for a range of 10, which lets a shader
    // turn a squared distance into 0..1 without a root. The bound keeps a zero range finite.
    SetDeferredLightVector("_LightPos", Vector4f(position.x, position.y, position.z, 1.0f / std::max(range * range, 1e-12f)));
    SetDeferredLightVector("_LightDir", Vector4f(direction.x, direction.y, direction.z, 0.0f));
    const ColorRGBAf& color = light.shaderData.color;
    SetDeferredLightVector("_LightColor", Vector4f(color.r, color.g, color.b, color.a));
    SetDeferredLightTexture("_LightTextureB0", BuiltinTextures::Attenuation());

    // Has to come before the light buffer is bound: drawing a shadow map changes the render
    // target, and the check below then binds the buffer again.
    const LightShadowState shadows = SetupDeferredLightShadows(record, light, camera, inputs, qualityShadows, shadowProjection);

    // The light buffer with the depth surface, unless they are bound already.
    if (device.GetActiveRenderColorSurface(0) != inputs.lightBufferColor || device.GetActiveRenderDepthSurface() != inputs.depthSurface)
    {
        RenderSurfaceBase* color0 = inputs.lightBufferColor;
        RenderTexture::SetActiveMRT(1, &color0, inputs.depthSurface, inputs.lightBuffer, 0, -1, 0, 0);
    }
    const bool mixedMode1 = active.lightmapState == 1;
    // Stencil bits of the layers this light's culling mask leaves out; both the marking and the
    // light draw test against them.
    const uint32_t excluded = StencilBitsForExcludedLayers(active.cullingMask, *inputs.layerStencil);
    Mesh* volume = asQuad ? nullptr
                   : DeferredLightMesh(geometry == kLightGeometryPyramid     ? kLightMeshPyramid
                                       : geometry == kLightGeometryIcosphere ? kLightMeshIcosphere
                                                                             : kLightMeshIcosahedron);
    // Without the built-in volume mesh a light is drawn over its screen rectangle instead.
    const bool drawQuad = asQuad || volume == nullptr;
    material.SetFloat(LightPassName("_LightAsQuad"), drawQuad ? 1.0f : 0.0f);
    bool marked = false;
    // The marking counts depth failures of the volume's faces, so the volume must not be cut by
    // the near or far plane. Lights in mixed mode 1 are drawn unmarked too.
    if (!drawQuad && !active.crossesNearPlane && !active.crossesFarPlane && !mixedMode1)
    {
        const int32_t channels = MarkVolumeInStencil(device, global, excluded, 0xC0u);
        // A negative answer means the marking pass could not be bound; the light is then drawn
        // without the mark, over all pixels its depth test lets through.
        if (channels >= 0)
        {
            if (inputs.prePass)
            {
                // Replaces the cull-off state MarkVolumeInStencil has just set, so in the pre-pass
                // only the back faces mark. This also marks surfaces in front of the volume, but
                // there the light's front faces fail the depth test and merely clear the mark.
                GfxRasterState raster;
                raster.cullMode = kCullFront;
                device.SetRasterState(device.CreateRasterState(raster));
            }
            DrawMeshWithMatrix(uint32_t(channels), *volume, volumeMatrix, 0);
            marked = true;
        }
    }
    const float fadeZ = !mixedMode1 ? 0.0f : inputs.shadowFade[2], fadeW = !mixedMode1 ? 0.0f : inputs.shadowFade[3];
    SetDeferredLightVector("zelko_LightmapFade", Vector4f(inputs.shadowFade[0], inputs.shadowFade[1], fadeZ, fadeW));
    if (!inputs.prePass)
    {
        // The blend factors are material values, so they must be set before SetPassWithShader
        // reads them. The pre-pass leaves them alone.
        material.SetFloat(LightPassName("_SrcBlend"), inputs.hdr ? 1.0f : 2.0f);
        material.SetFloat(LightPassName("_DstBlend"), inputs.hdr ? 1.0f : 0.0f);
    }
    const int lightingPass = inputs.prePass && inputs.hdr ? 1 : 0;
    // When the pass cannot be bound the light is left out, but the cull mode reset and the shadow
    // map's release below still run.
    const int channels = material.SetPassWithShader(lightingPass, global, material.GetShader()->GetActiveSubShaderIndex());
    if (channels >= 0)
    {
        // A volume cut by both planes never gets here as a mesh, since it was turned into a quad;
        // what remains is a camera within or touching the volume.
        const bool inside = !drawQuad && active.crossesNearPlane && !active.crossesFarPlane;
        // Set after the pass is bound, because binding a pass applies the pass's own states and
        // would override these.
        SetLightDrawStates(device, excluded, mixedMode1, marked, inside);
        if (drawQuad)
        {
            const Vector4f& r = active.screenRects[0];
            // A directional light covers the whole screen; others use their first screen
            // rectangle, which limits the pixels shaded.
            const Rectf rect = light.m_Type == kDeferredDirectionalLight ? Rectf(0.0f, 0.0f, 1.0f, 1.0f) : Rectf(r.x, r.y, r.z, r.w);
            SavedDeviceMatrices saved;
            saved.Save(device);
            LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
            device.SetForceCullMode(kCullOff);
            // Slightly beyond the near plane so that rounding does not clip the quad: a near
            // distance of 0.3 gives 0.3003.
            DrawLightQuad(device, camera, uint32_t(channels), rect, camera.GetProjectionNear() * 1.001f);
            saved.Restore();
        }
        else
            DrawMeshWithMatrix(uint32_t(channels), *volume, volumeMatrix, 0);
    }
    // Takes back the forced cull mode of the quad path, so the next light's raster state counts
    // again.
    device.SetForceCullMode(-1);
    if (shadows.map != nullptr && shadows.releaseAfterDraw)
        GetRenderBufferManager().ReleaseTempBuffer(shadows.map);
}
}

// Chooses the shape a light is drawn with and fills the matrix that places its mesh. For a quad
// the matrix stays the identity. The answer is a wish: the caller still falls back to a quad when
// the mesh is missing.
DeferredLightGeometry ChooseDeferredLightGeometry(const ActiveLight& active, const SharedLightData& light, Matrix4x4f& matrix)
{
    matrix.SetIdentity();
    const bool volumeLight = light.m_Type == kDeferredPointLight || light.m_Type == kDeferredSpotLight;
    // With both planes crossing the volume, neither its front nor its back faces are sure to cover
    // the lit pixels.
    if (!volumeLight || (active.crossesNearPlane && active.crossesFarPlane))
        return kLightGeometryQuad;
    if (light.m_Type == kDeferredSpotLight)
    {
        // Range divided by the cotangent of the half angle is the cone's half width at its far
        // end: range 10 and cotangent 2 give 5. The lower bound avoids a division by zero for a
        // very wide cone.
        const float c = std::max(light.spotCotangent, 1e-6f);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(light.m_Range / c, light.m_Range / c, light.m_Range));
        matrix = DeferredLightProduct(light.localToWorld, scale);
        return kLightGeometryPyramid;
    }
    // Built from position and range alone, so the light's rotation and any scale of its transform
    // do not distort the sphere.
    Matrix4x4f scale, translate;
    scale.SetScale(Vector3f(light.m_Range, light.m_Range, light.m_Range));
    translate.SetTranslate(light.localToWorld.GetPosition());
    matrix = DeferredLightProduct(translate, scale);
    // A light taller than a quarter of the screen gets the rounder sphere, whose tighter outline
    // wastes fewer pixels; a height of exactly 0.25 still takes the icosahedron.
    return active.screenRects[0].w > 0.25f ? kLightGeometryIcosphere : kLightGeometryIcosahedron;
}

// Fills the stencil test of a light draw and returns the reference without the device's base bits.
// Excluded bits are in the read mask but not added to the reference, so a pixel carrying one
// fails. With excludedBits 0x01, unmarked and not mixed, the read mask is 0x81 and the reference
// 0x80: a pixel of 0x80 is lit, one of 0x81 is not.
uint32_t DeferredLightStencil(uint32_t excludedBits, bool mixedMode1, bool marked, GfxStencilState& stencil)
{
    stencil = GfxStencilState();
    stencil.stencilEnable = 1;
    uint32_t readMask = excludedBits | 0x80u | (mixedMode1 ? 0x40u : 0u);
    uint32_t reference = mixedMode1 ? 0xC0u : 0x80u;
    uint32_t writeMask = 0xFFu;
    int op = kStencilKeep;
    if (marked)
    {
        // The draw also requires the mark and writes zero to that bit whether the tests pass or
        // fail, so the pixels it covers are ready for the next light's marking.
        readMask |= 0x10u;
        reference |= 0x10u;
        writeMask = 0x10u;
        op = kStencilZero;
    }
    stencil.readMask = uint8_t(readMask);
    stencil.writeMask = uint8_t(writeMask);
    for (GfxStencilFaceState* face : {&stencil.front, &stencil.back})
    {
        face->stencilFunc = kCompareEqual;
        face->stencilPass = face->stencilFail = face->stencilZFail = uint8_t(op);
    }
    return reference;
}

// Returns the material of a built-in shader, reusing the one behind materialID while it still
// resolves. The ID is written back after each lookup that found the shader, 0 when no material
// came out; with the shader missing it is left as it was.
Material* CachedHiddenMaterial(const char* shaderName, int32_t& materialID)
{
    Shader* shader = ScriptMapper::LookupShader(shaderName);
    if (shader == nullptr)
        return nullptr;
    Material* material = materialID != 0 ? dynamic_pptr_cast<Material>(Object::IDToPointer(materialID)) : nullptr;
    GetBuiltinShaderMaterial(shader, material, 1);
    materialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

Mesh* DeferredReflectionCubeMesh()
{
    return DeferredLightMesh(kLightMeshCube);
}

// Lights with lightmap state 2 are left out, as are invisible ones and those without shared data.
bool DeferredLightIsDrawn(const ActiveLight& light)
{
    return light.lightData != nullptr && light.visible && light.lightmapState != 2;
}

// Fills the list RenderDeferredLights draws. The records point into the scene's visible lights,
// which must therefore stay in place until the list has been rendered. Records already in the list
// are dropped without a Release of their jobs here, so ReleaseDeferredLightList has to come before
// a list is built again.
void BuildDeferredLightList(CullResults& results, RenderLoopContext& context, const MinMaxAABB& receiverBounds, DeferredLightList& out)
{
    out.lights.clear_dealloc();
    out.mainLight = DeferredLight();
    const SharedRendererScene* scene = context.scene;
    if (scene == nullptr)
        return;
    const ActiveLights& visible = scene->visibleLights;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool shadows = quality != nullptr && quality->GetCurrent().shadows != 0;
    const ShadowMapCache* cache = context.camera != nullptr ? context.camera->GetShadowMapCache() : nullptr;
    auto record = [&](const ActiveLight& light) {
        DeferredLight entry;
        entry.light = &light;
        const CachedShadowMap* cached = cache != nullptr && light.lightData != nullptr ? cache->Find(light.lightData->lightInstanceID) : nullptr;
        entry.cachedShadowMap = cached != nullptr ? cached->shadowMap : nullptr;
        // A shadow job is set up only when no cached map exists, so a light already rendered for
        // this camera does not pay for its map twice. Without valid receiver bounds nothing could
        // show the shadow.
        if (entry.cachedShadowMap == nullptr && shadows && light.castsShadows && receiverBounds.IsValid())
            entry.shadowJob = SetupShadowMapJobHeader(results, light, &receiverBounds);
        return entry;
    };
    const ActiveLight* main = visible.GetMainLight();
    for (const ActiveLight& light : visible.lights)
    {
        // The main light is kept out of the list because it has a record of its own, drawn after
        // the others.
        if (&light == main || !DeferredLightIsDrawn(light))
            continue;
        out.lights.push_back(record(light));
    }
    if (main != nullptr && main->lightData != nullptr)
        out.mainLight = record(*main);
}

// Gives back the shadow jobs and empties the list. Pointers are nulled after the Release, so a
// second call does not release the main light's job again.
void ReleaseDeferredLightList(DeferredLightList& list)
{
    for (DeferredLight& light : list.lights)
        if (light.shadowJob != nullptr)
        {
            light.shadowJob->Release();
            light.shadowJob = nullptr;
        }
    if (list.mainLight.shadowJob != nullptr)
    {
        list.mainLight.shadowJob->Release();
        list.mainLight.shadowJob = nullptr;
    }
    list.lights.clear_dealloc();
}

void RenderDeferredLights(RenderLoopContext& context, DeferredLightList& list, const DeferredLightPassInputs& inputs)
{
    Camera* camera = context.camera;
    // On this return neither the camera events nor the afterLights callback run.
    if (camera == nullptr || inputs.lightingMaterial == nullptr || inputs.layerStencil == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t qualityShadows = quality != nullptr ? quality->GetCurrent().shadows : 0;
    const int32_t shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    RenderSettings* settings = GetRenderSettings();
    Texture2D* spotCookie = settings != nullptr ? dynamic_pptr_cast<Texture2D>(Object::IDToPointer(settings->GetSpotCookieReference().GetInstanceID())) : nullptr;

    if (inputs.normals != nullptr)
    {
        SetDeferredLightTexture("_CameraNormalsTexture", inputs.normals);
        SetDeferredLightTexture("_LastCameraNormalsTexture", inputs.normals);
    }
    // Light volumes and quads must be filled to reach their pixels, so wireframe is off while
    // lights are drawn and restored afterwards.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    SavedDeviceMatrices saved;
    saved.Save(device);
    device.SetWorldMatrix(Matrix4x4f::identity);
    {
        // The inner scope frees the queue's temporary memory before the lights are drawn.
        RenderNodeQueue queue(kMemTempJobAlloc);
        camera->RunEvent(6, GetGlobalShaderContext(), &queue);
    }
    for (DeferredLight& light : list.lights)
        RenderDeferredLight(light, *camera, inputs, qualityShadows, shadowProjection, spotCookie);
    if (list.mainLight.light != nullptr)
        RenderDeferredLight(list.mainLight, *camera, inputs, qualityShadows, shadowProjection, spotCookie);

    // Undoes what the last light left behind, so later drawing starts without its shadow keywords
    // and stencil test.
    ClearShadowKeywords(GetGlobalShaderContext().m_Keywords);
    device.SetStencilState(nullptr, 0);
    saved.Restore();
    device.SetWireframe(wireframe);
    // Runs with matrices and wireframe restored, after the last light and before camera event 7.
    if (inputs.afterLights != nullptr)
        inputs.afterLights(inputs.afterLightsData);
    RenderNodeQueue queue(kMemTempJobAlloc);
    camera->RunEvent(7, GetGlobalShaderContext(), &queue);
}

void DrawLightQuad(GfxDevice&, const Camera& camera, uint32_t channels, const Rectf& rect, float distance)
{
    DrawFullScreenQuadAtNearPlane(camera, rect, distance, channels);
}

// Binds the pass and states that mark a light volume and returns the vertex channels for the mesh,
// which the caller draws; -1 means do not draw. A face that fails the depth test flips bit 0x10. A
// surface inside the volume hides just the back face, so the bit flips once and stays set; one in
// front hides both faces and flips it back; one behind hides none.
int32_t MarkVolumeInStencil(GfxDevice& device, ShaderContext& keywords, uint32_t compareBits, uint32_t reference)
{
    Material* material = CachedHiddenMaterial("Hidden/Internal-StencilWrite", s_StencilWriteMaterialID);
    if (material == nullptr)
        return -1;
    const int channels = material->SetPassWithShader(0, keywords, material->GetShader()->GetActiveSubShaderIndex());
    if (channels < 0)
        return -1;
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0xFF;
    stencil.writeMask = 0x10;
    for (GfxStencilFaceState* face : {&stencil.front, &stencil.back})
    {
        // With excluded bits, a pixel whose whole stencil value equals the reference is left
        // unmarked; without them every pixel may be marked.
        face->stencilFunc = uint8_t(compareBits != 0 ? kCompareNotEqual : kCompareAlways);
        face->stencilPass = face->stencilFail = kStencilKeep;
        face->stencilZFail = kStencilInvert;
    }
    device.SetStencilState(device.CreateStencilState(stencil), int(compareBits | reference) | device.GetStencilBaseBits());
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kCompareLessEqual;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    return channels;
}

// Layers that at least one light leaves out. Masks 0xFFFFFFFF and 0xFFFFFFFE give 0x00000001,
// layer 0. A mask of 0 is skipped, as it would turn every layer into an excluded one; with no
// lights the result is 0.
uint32_t ExcludedLightLayers(const ActiveLights& lights)
{
    uint32_t masks = 0xFFFFFFFFu;
    for (const ActiveLight& light : lights.lights)
        if (light.cullingMask != 0)
            masks &= light.cullingMask;
    return ~masks;
}

// Only layers some light excludes are handed to the table, which keeps the scarce stencil bits for
// those that need one.
void LightStencilChannels(const ActiveLights& lights, LayerStencilTable& out)
{
    out.Build(ExcludedLightLayers(lights));
}

// Collects the table's bits for the layers missing from the mask. The table must have been built
// from the same lights, so that the layers this mask leaves out were among those given to it.
uint32_t StencilBitsForExcludedLayers(uint32_t cullingMask, const LayerStencilTable& table)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    for (int layer = 0; layer < LayerStencilTable::kLayerCount; ++layer)
        if ((cullingMask & (1u << layer)) == 0)
            bits |= table.MaskOf(layer);
    return bits;
}
