/*
 * Draws GI textures, renderer UV layouts and bounds boxes over the current render target, using
 * immediate-mode quads and lines or a renderer's own draw slots. Each step binds a material
 * through a setup function that returns the channels the geometry must supply, and a negative
 * result skips the step. The texture view works out its rectangles first, then draws frame,
 * texture and UV wireframe, each on top of the one before. The kept materials share one static id
 * array that a registered cleanup callback clears. The draw functions put back the viewport,
 * matrices and wireframe flag they change.
 */
#include "Runtime/GI/GIDebugViews.h"
#include <algorithm>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/GIBuiltinLightmapST.h"
#include "Runtime/GI/GIRendererDraw.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/SavedDeviceMatrices.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/EngineMaterialCache.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The values index both the shader names and the kept ids, so kGIDebugMaterialCount has to stay
// last to size the two arrays.
enum GIDebugMaterial
{
    kGIDebugTextureMaterial,
    kGIDebugColorMaterial,
    kGIDebugUVMaterial,
    kGIDebugMaterialCount
};
// Indexed by GIDebugMaterial: the order must follow the enum, or a setup function would set its
// properties on another view's material.
const char* const kGIDebugShaderNames[kGIDebugMaterialCount] = {"Hidden/GIDebug/TextureUV", "Unlit/Color", "Hidden/GIDebug/UV1sAsPositions"};

// By instance ID: a material destroyed behind the cache's back is made again.
int32_t s_GIDebugMaterials[kGIDebugMaterialCount];

// Registered below as the cleanup callback, with no init counterpart because static storage
// already starts at 0. Clearing returns the ids to that state, so no id from before the cleanup is
// used after it.
void ForgetGIDebugMaterials(void*)
{
    std::fill(std::begin(s_GIDebugMaterials), std::end(s_GIDebugMaterials), 0);
}
InitCleanupRegistry::Node s_GIDebugMaterialsNode;
RegisterInitCleanup s_GIDebugMaterialsRegistration(s_GIDebugMaterialsNode, nullptr, &ForgetGIDebugMaterials, 0);

Material* GetGIDebugMaterial(GIDebugMaterial which)
{
    // The shader is looked up each time: a scene change may have unloaded the one the kept
    // material was made with. Without the shader the view's step draws nothing.
    Shader* shader = ScriptMapper::LookupShader(kGIDebugShaderNames[which]);
    return shader != nullptr ? GetCachedEngineMaterial(s_GIDebugMaterials[which], shader) : nullptr;
}

struct GIDebugPropertyNames
{
    FastPropertyName mainTex = FastPropertyName(FastPropertyName::Make("_MainTex"));
    FastPropertyName staticUV1 = FastPropertyName(FastPropertyName::Make("_StaticUV1"));
    FastPropertyName decodeHDR = FastPropertyName(FastPropertyName::Make("_Decode_HDR"));
    FastPropertyName convertToLinearSpace = FastPropertyName(FastPropertyName::Make("_ConvertToLinearSpace"));
    FastPropertyName color = FastPropertyName(FastPropertyName::Make("_Color"));
};

// The function-local static is built on the first call and not during static initialisation, so
// the property names are made once, when a material is first set up.
const GIDebugPropertyNames& GetGIDebugPropertyNames()
{
    static const GIDebugPropertyNames names;
    return names;
}

// One quad over the viewport, corners and texture coordinates alike.
void DrawGIDebugQuad(GfxDevice& device, int channels)
{
    // The corners go round the quad, and the 0 to 1 range matches the projection
    // DrawGIDebugTexture sets. The viewport alone therefore decides where a quad lands and how
    // large it is.
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kDynamicVBOQuads, uint32_t(channels));
    for (const float* corner : kCorners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

// Only stores the colour. The caller sets its remaining properties on the returned material and
// then binds the pass; null means the shader was not found.
Material* SetColorOn(GIDebugMaterial which, const ColorRGBAf& color)
{
    Material* material = GetGIDebugMaterial(which);
    if (material != nullptr)
        material->SetColor(GetGIDebugPropertyNames().color, color);
    return material;
}
}

// Fits the texture to the width first and falls back to the height when that would be too tall. On
// failure out is left as it was.
bool ComputeGIDebugTextureLayout(int textureWidth, int textureHeight, int screenWidth, int screenHeight, float scale, GIDebugTextureLayout& out)
{
    // The layout divides by the width and then by the proportion: a texture without area has none.
    if (textureWidth <= 0 || textureHeight <= 0 || !(scale > 0.0f))
        return false;
    // On a 1920 x 1080 target at scale 1, wl is 1910 and hl is 1070. A 512 x 256 texture has r =
    // 0.5, so m = 955 fits and the texture is 1910 x 955 with a 1912 x 957 frame. A square one has
    // m = 1910, is cut to the height 1070, and becomes 1070 x 1070.
    const int wl = int((float(screenWidth - 10) + 0.5f) * scale);
    const int hl = int((float(screenHeight - 10) + 0.5f) * scale);
    const float r = float(textureHeight) / float(textureWidth);
    const int m = int(r * float(wl));
    const int height = std::min(hl, m);
    const int width = int(float(height) / r);
    // Extreme proportions can truncate to nothing: a 4096 x 1 texture on that target gives 1910 /
    // 4096, which is height 0.
    if (width <= 0 || height <= 0)
        return false;
    out.texture = GfxDisplayRect{5, 5, width, height};
    out.frame = GfxDisplayRect{4, 4, width + 2, height + 2};
    return true;
}

// Decides which UV set and which scale-offset the views use. Kind 7 lies between the ranges and
// counts as realtime, as does any value outside them, negative ones included.
bool IsBakedGITextureKind(int kind)
{
    return kind == 5 || kind == 6 || (kind >= 8 && kind <= 13);
}

GIDebugTextureDecode GetGIDebugTextureDecode(int kind)
{
    // These are the values for kinds the switch does not name, and also for the baked kind when
    // there are no lightmap settings to ask.
    GIDebugTextureDecode decode{Vector4f(-1.0f, 1.0f, 0.0f, 0.0f), 0.0f};
    const bool gamma = GetActiveColorSpace() == kGammaColorSpace;
    switch (kind)
    {
        case kGITextureEmissive: decode.convertToLinearSpace = gamma ? 1.0f : 0.0f; break;
        case kGITextureIrradiance:
            if (!IsSharedExponentGITextureSupported())
                decode.decodeHDR = Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
            decode.convertToLinearSpace = gamma ? 1.0f : 0.0f;
            break;
        case kGITextureBaked:
            if (const LightmapSettings* settings = GetLightmapSettings())
                decode.decodeHDR = settings->GetLightmapDecodeValues();
            break;
        default: break;
    }
    return decode;
}

ColorRGBAf GetGIDebugOverlayColor()
{
    return ColorRGBAf(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
}

void SetGIDebugLightmapST(const Vector4f& scaleOffset)
{
    SetGIBuiltinLightmapST(scaleOffset);
}

int SetupGIDebugTextureMaterial(Texture* texture, int kind, const Vector4f& scaleOffset, const Vector4f& decodeHDR)
{
    Material* material = GetGIDebugMaterial(kGIDebugTextureMaterial);
    if (material == nullptr)
        return -1;
    const GIDebugPropertyNames& names = GetGIDebugPropertyNames();
    // The properties have to be set before SetPass, which binds the pass with the values the
    // material holds at that moment.
    material->SetTexture(names.mainTex, texture);
    material->SetFloat(names.staticUV1, IsBakedGITextureKind(kind) ? 1.0f : 0.0f);
    material->SetVector(names.decodeHDR, decodeHDR);
    material->SetFloat(names.convertToLinearSpace, GetGIDebugTextureDecode(kind).convertToLinearSpace);
    SetGIDebugLightmapST(scaleOffset);
    return material->SetPass(0);
}

int SetupGIDebugColorMaterial(const ColorRGBAf& color)
{
    Material* material = SetColorOn(kGIDebugColorMaterial, color);
    return material != nullptr ? material->SetPass(0) : -1;
}

int SetupGIDebugUVMaterial(const ColorRGBAf& color, const Vector4f& scaleOffset, bool realtime)
{
    Material* material = SetColorOn(kGIDebugUVMaterial, color);
    if (material == nullptr)
        return -1;
    // The same convention as in the texture material: 1 selects the baked UVs, 0 the realtime
    // ones.
    material->SetFloat(GetGIDebugPropertyNames().staticUV1, realtime ? 0.0f : 1.0f);
    SetGIDebugLightmapST(scaleOffset);
    return material->SetPass(0);
}

void DrawGIDebugTexture(Texture& texture, Renderer* renderer, int kind, float scale)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    GIDebugTextureLayout layout;
    if (!ComputeGIDebugTextureLayout(texture.GetWidth(), texture.GetHeight(), device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight(), scale,
                                     layout))
        return;
    // Saved after the early returns, which therefore have nothing to restore. A return added
    // between here and the end would leave the changed viewport and matrices behind.
    const GfxDisplayRect viewport = device.GetViewport();
    SavedDeviceMatrices matrices;
    matrices.Save(device);
    // The camera's later draws read their own scale-offsets.
    const SavedGIBuiltinLightmapST lightmapST;
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    const int frameChannels = SetupGIDebugColorMaterial(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    if (frameChannels >= 0)
    {
        // Drawn before the texture and one pixel larger on each side, so the texture covers all
        // but a thin white border.
        device.SetViewport(layout.frame);
        DrawGIDebugQuad(device, frameChannels);
    }
    const int textureChannels = SetupGIDebugTextureMaterial(&texture, kind, Vector4f(1.0f, 1.0f, 0.0f, 0.0f), GetGIDebugTextureDecode(kind).decodeHDR);
    if (textureChannels >= 0)
    {
        device.SetViewport(layout.texture);
        DrawGIDebugQuad(device, textureChannels);
        // Runs inside the texture branch because the UV layout relies on the viewport and matrices
        // set for the texture; after a failed bind the viewport would still be another one.
        if (renderer != nullptr)
            DrawGIDebugRendererUVs(*renderer, kind);
    }
    device.SetViewport(viewport);
    matrices.Restore();
}

void DrawGIDebugRendererUVs(Renderer& renderer, int kind)
{
    MeshRenderer* meshRenderer = dynamic_pptr_cast<MeshRenderer>(&renderer);
    if (meshRenderer == nullptr || !IsGfxDevice())
        return;
    const bool realtime = !IsBakedGITextureKind(kind);
    // The identity stays in place for a statically batched renderer of a baked kind, whose own
    // tiling offset is not read.
    Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    if (realtime)
    {
        // A renderer the mapping does not hold has no place in a realtime texture.
        const EnlightenRendererInformation* info = GetActiveGISceneMapping().GetRendererInformation(renderer.GetInstanceID());
        if (info == nullptr)
            return;
        scaleOffset = GetDynamicLightmapST(&renderer, *info);
    }
    else if (!renderer.IsStaticBatched())
        scaleOffset = renderer.GetLightmapTilingOffset();
    // The camera's later draws read their own scale-offsets.
    const SavedGIBuiltinLightmapST lightmapST;
    const int channels = SetupGIDebugUVMaterial(GetGIDebugOverlayColor(), scaleOffset, realtime);
    if (channels < 0)
        return;
    const GIRendererDraw draw(*meshRenderer);
    GfxDevice& device = GetGfxDevice();
    // Read after the last early return, so that the paths above never have to restore it.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(true);
    for (int slot = 0; slot < draw.GetSlotCount(); ++slot)
        draw.DrawSlot(slot, uint32_t(channels));
    device.SetWireframe(wireframe);
}

void DrawGIDebugBounds(const AABB& bounds)
{
    if (!IsGfxDevice())
        return;
    const int channels = SetupGIDebugColorMaterial(GetGIDebugOverlayColor());
    if (channels < 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    // The corners below are already in world space, so the current world matrix would transform
    // them a second time.
    device.SetWorldMatrix(Matrix4x4f::identity);
    // Slightly enlarged so that the lines do not coincide with faces lying on the bounds. Centre
    // (0, 1, 0) with extent (2, 1, 2) gives lo (-2.02, -0.01, -2.02) and hi (2.02, 2.01, 2.02).
    const Vector3f lo = bounds.m_Center - bounds.m_Extent * 1.01f;
    const Vector3f hi = bounds.m_Center + bounds.m_Extent * 1.01f;
    // The bottom face's corners, then the top face's, in the same order round.
    const Vector3f corners[8] = {Vector3f(lo.x, lo.y, lo.z), Vector3f(hi.x, lo.y, lo.z), Vector3f(hi.x, lo.y, hi.z), Vector3f(lo.x, lo.y, hi.z),
                                 Vector3f(lo.x, hi.y, lo.z), Vector3f(hi.x, hi.y, lo.z), Vector3f(hi.x, hi.y, hi.z), Vector3f(lo.x, hi.y, hi.z)};
    // Pairs of indices into corners. The last four pairs rely on corner i + 4 being directly above
    // corner i.
    static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    device.ImmediateBegin(kDynamicVBOLines, uint32_t(channels));
    for (const int* edge : kEdges)
        for (int end = 0; end < 2; ++end)
        {
            const Vector3f& p = corners[edge[end]];
            device.ImmediateVertex(p.x, p.y, p.z);
        }
    device.ImmediateEnd();
    device.SetWorldMatrix(world);
}
