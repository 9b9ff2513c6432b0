/*
 * Filters cube maps on the GPU by drawing one quad per face and mip level: a blend of two cubes,
 * and a convolution that blurs each level from the one before it. Both set the device up through
 * CubeDrawScope, take materials from a cache of instance IDs and draw through DrawCubeFace. The
 * convolution can be spread over several calls by face and mip range; its progress is carried only
 * by the contents of the two textures, so the calls have to climb the mip chain in order.
 */
#include "Runtime/Camera/CubemapFilters.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/EngineMaterialCache.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"

// Direction vectors of each face's corners, going round the face; the faces run +X, -X, +Y, -Y,
// +Z, -Z, the index order used for the face masks.
const float kCubeFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}};

namespace
{
// Indexed by CubeFilterMaterial, so the order has to match that enum.
const char* const kCubeShaderNames[kCubeFilterMaterialCount] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"};
constexpr int kQuadTopology = 2;
// One step of the convolution's depth: each face lies in front of the one drawn before it.
constexpr float kDepthStep = 1.0f / 65536.0f;

// By instance ID: a material destroyed behind the cache's back is made again.
int32_t s_CubeMaterials[kCubeFilterMaterialCount];

// Drops only the IDs; the materials themselves are not destroyed here.
void ForgetCubeMaterials(void*)
{
    std::fill(std::begin(s_CubeMaterials), std::end(s_CubeMaterials), 0);
}
// Defined ahead of the registration that refers to it, since statics in one file are constructed
// in order of definition.
InitCleanupRegistry::Node s_CubeMaterialsNode;
RegisterInitCleanup s_CubeMaterialsRegistration(s_CubeMaterialsNode, nullptr, &ForgetCubeMaterials, 0);

}

Material* GetCubeFilterMaterial(CubeFilterMaterial which)
{
    // The shader is looked up each time: a scene change may have unloaded the one the kept
    // material was made with, and another of the name come in its place.
    return GetCachedEngineMaterial(s_CubeMaterials[which], ScriptMapper::LookupShader(kCubeShaderNames[which]));
}

namespace
{
FastPropertyName Name(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}

int MipCount(const RenderTexture& texture)
{
    if (!texture.GetMipMap())
        return 1;
    int count = 1;
    // Width 128 halves seven times to reach 1, giving 8 levels.
    for (int size = texture.GetWidth(); size > 1; size /= 2)
        ++count;
    return count;
}

// The device's matrices for full-target quads, and back as they were.
class CubeDrawScope
{
public:
    // The invert flag and the matrices are captured before the body overwrites them.
    CubeDrawScope(GfxDevice& device, const RenderTexture& destination) : m_Device(device), m_Invert(device.GetInvertProjectionMatrix())
    {
        m_Saved.Save(device);
        device.SetInvertProjectionMatrix(destination.IsFlippedY());
        LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
        device.SetWorldMatrix(Matrix4x4f::identity);
    }
    ~CubeDrawScope()
    {
        // Unbinds the last face first, so no cube face remains the active target after the scope.
        RenderTexture::SetActive(nullptr);
        m_Device.SetInvertProjectionMatrix(m_Invert);
        m_Saved.Restore();
    }
    CubeDrawScope(const CubeDrawScope&) = delete;
    CubeDrawScope& operator=(const CubeDrawScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Invert;
    SavedDeviceMatrices m_Saved;
};

// The faces of the mask, each drawn at the running depth, which steps nearer after each.
void DrawMaskedFaces(GfxDevice& device, Material& material, RenderTexture& target, int mip, int faceMask, float& depth)
{
    for (int face = 0; face < 6; ++face)
    {
        // A skipped face uses no depth step: mask 33 draws faces 0 and 5 and moves the depth by
        // two steps.
        if ((faceMask & (1 << face)) == 0)
            continue;
        DrawCubeFace(device, material, target, mip, face, depth);
        depth -= kDepthStep;
    }
}
}

void DrawCubeFace(GfxDevice& device, Material& material, RenderTexture& target, int mip, int face, float depth)
{
    // A face that cannot be bound is skipped, and the caller is not told.
    if (!RenderTexture::SetActive(&target, mip, face, 0, 0))
        return;
    if (GraphicsCaps::Instance().clearBeforeFullScreenPass)
        device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    Shader* shader = material.GetShader();
    const int channels = material.SetPassWithShader(0, GetGlobalShaderContext(), shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
    if (channels < 0)
        return;
    const float(*c)[3] = kCubeFaceCorners[face];
    device.ImmediateBegin(kQuadTopology, uint32_t(channels));
    // Pairs corners with quad positions: on face 0, position (0,0) gets direction (1,1,1) and
    // (0,1) gets (1,-1,1). The texture coordinate is set ahead of its vertex because immediate
    // mode attaches the current one to each vertex.
    const int corner[4] = {0, 3, 2, 1};
    const float at[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k)
    {
        device.ImmediateTexCoord(0, c[corner[k]][0], c[corner[k]][1], c[corner[k]][2]);
        device.ImmediateVertex(at[k][0], at[k][1], depth);
    }
    device.ImmediateEnd();
}

bool CubemapBlend(Texture* a, Texture* b, RenderTexture* destination, float t)
{
    Material* material = GetCubeFilterMaterial(kCubeBlendMaterial);
    if (material == nullptr || destination == nullptr || !IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    CubeDrawScope scope(device, *destination);
    material->SetTexture(Name("_TexA"), a);
    material->SetTexture(Name("_TexB"), b);
    material->SetFloat(Name("_value"), std::clamp(t, 0.0f, 1.0f));
    // Levels past 0 are drawn only if the texture has them and does not generate them itself.
    const bool allMips = destination->GetMipMap() && (destination->GetFlags() & kRTFlagAutoGenerateMips) == 0;
    for (int mip = 0; (destination->GetWidth() >> mip) > 0; ++mip)
    {
        if (mip > 0 && !allMips)
            break;
        for (int face = 0; face < 6; ++face)
        {
            material->SetFloat(Name("_Level"), float(mip));
            DrawCubeFace(device, *material, *destination, mip, face, 1.0f);
        }
    }
    return true;
}

float CubeGlossinessLevel(int mip, int width)
{
    if ((width >> mip) < 2)
        return 7.0f;
    // Approximates log2(i) - 1, exact at powers of two and linear between them. Width 128, mip 3:
    // i is 0.5^1.9 * 256, about 68.6; the largest fitting power is 64, so the result is 5 + 4.6 /
    // 64, about 5.07. Mip 6 gives exactly 7.
    const double b = double(mip) / 6.0;
    const double i = std::pow(b, 1.9) * double(width) * 2.0;
    for (int l = 8; l >= 0; --l)
    {
        const double power = std::ldexp(1.0, l);
        if (power <= i)
            return float(double(l - 1) + (i - power) / power);
    }
    // No level fits below one texel's worth: the sharpest level.
    return 0.0f;
}

// Returns -1 if nothing could be done, 1 when this call completes the work, and 0 while more calls
// are needed. A negative lastMip means no upper limit.
int CubemapConvolve(RenderTexture* source, RenderTexture* destination, bool skipCopy, int faceMask, int firstMip, int lastMip, bool finish)
{
    Material* blur = GetCubeFilterMaterial(kCubeBlurMaterial);
    Material* copy = GetCubeFilterMaterial(kCubeCopyMaterial);
    if (source == nullptr || destination == nullptr || blur == nullptr || copy == nullptr || !IsGfxDevice())
        return -1;
    source->SetFilterMode(0);
    destination->SetFilterMode(0);
    GfxDevice& device = GetGfxDevice();
    // Only a frame opened here is closed here; a caller's own frame stays open.
    const bool openedFrame = !device.IsInsideFrame();
    if (openedFrame)
        device.BeginFrame();
    const int last = lastMip < 0 ? INT_MAX : lastMip;
    const int width = source->GetWidth();
    const bool distinct = source != destination;
    // One depth runs through all passes of the call, so a face written twice, such as a blurred
    // source level later overwritten by the glossiness copy, is nearer the second time.
    float depth = 1.0f - kDepthStep;
    int result = 0;
    {
        CubeDrawScope scope(device, *destination);
        bool reachedEnd = false;
        // Texel size of the level being written: 1/64 at mip 1 for width 128, then doubling. It
        // sits in the loop header so that skipped levels advance it too.
        float texel = 1.0f / float(std::max(width / 2, 1));
        for (int mip = 1; (width >> (mip - 1)) >= 2; ++mip, texel *= 2.0f)
        {
            // Resuming at an even level reads the odd level before it from destination, so that
            // level is brought over from source. Starting at 4 copies level 3; starting at 3 needs
            // no copy, as level 2 is read from source. With skipCopy, destination must already
            // hold it.
            if (mip == firstMip - 1 && distinct && (mip & 1) != 0 && !skipCopy)
            {
                copy->SetTexture(Name("_MainTex"), source);
                copy->SetFloat(Name("_Level"), float(mip));
                DrawMaskedFaces(device, *copy, *destination, mip, faceMask, depth);
            }
            if (mip < firstMip || mip > last)
                continue;
            // The textures swap roles at each level, so with two distinct textures none is read
            // while being drawn into. Odd levels end up in destination, even ones in source.
            const bool odd = (mip & 1) != 0;
            blur->SetTexture(Name("_MainTex"), odd ? source : destination);
            blur->SetFloat(Name("_Texel"), texel);
            blur->SetFloat(Name("_Scale"), 1.0f);
            blur->SetFloat(Name("_Radius"), 3.0f);
            blur->SetFloat(Name("_Level"), float(mip - 1));
            DrawMaskedFaces(device, *blur, odd ? *destination : *source, mip, faceMask, depth);
            reachedEnd = (width >> mip) <= 1;
        }
        // Only a call whose mask includes face 5 can report completion, so a caller splitting the
        // faces must leave that one until last.
        const bool face5 = (faceMask & (1 << 5)) != 0;
        if (finish && (reachedEnd || width <= 1))
        {
            const int mips = MipCount(*source);
            copy->SetTexture(Name("_MainTex"), source);
            for (int mip = 0; mip < mips; ++mip)
            {
                // Odd levels from firstMip on were just blurred into destination. The rest come
                // from source: with 8 levels and firstMip 4, levels 0 to 3, 4 and 6 are copied.
                if (mip >= firstMip && (mip & 1) != 0)
                    continue;
                copy->SetFloat(Name("_Level"), float(mip));
                DrawMaskedFaces(device, *copy, *destination, mip, faceMask, depth);
            }
            destination->SetFilterMode(2);
            if (width > 1)
            {
                copy->SetTexture(Name("_MainTex"), destination);
                for (int mip = 1; mip < mips; ++mip)
                {
                    // Refills source from the now complete chain in destination, at fractional
                    // levels; level 0 of source is left alone.
                    copy->SetFloat(Name("_Level"), CubeGlossinessLevel(mip, width));
                    DrawMaskedFaces(device, *copy, *source, mip, faceMask, depth);
                }
            }
            result = face5 ? 1 : 0;
        }
        else if (!finish && distinct && width >= 2)
        {
            // The highest odd level that exists: 7 for width 128, 5 for width 64.
            int lastOdd = 0;
            for (int mip = 1; (width >> mip) > 0; mip += 2)
                lastOdd = mip;
            bool reachedLastOdd = false;
            copy->SetTexture(Name("_MainTex"), destination);
            for (int mip = 1; mip <= lastOdd; mip += 2)
            {
                // Copies this call's odd levels back to source, which already has the even ones,
                // so that a later call can resume from source alone.
                if (mip < firstMip || mip > last)
                    continue;
                copy->SetFloat(Name("_Level"), float(mip));
                DrawMaskedFaces(device, *copy, *source, mip, faceMask, depth);
                reachedLastOdd = reachedLastOdd || mip == lastOdd;
            }
            result = face5 && reachedLastOdd ? 1 : 0;
        }
    }
    // Source keeps filter mode 0 until the work is complete.
    if (result == 1)
        source->SetFilterMode(2);
    if (openedFrame)
        device.EndFrame();
    return result;
}
