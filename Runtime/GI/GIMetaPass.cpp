/*
 * Draws a list of renderers into lightmap space on the GPU and reads the result back for filtering
 * on the CPU. RenderGIAlbedo and RenderGIEmission each own a scratch image and pass it to
 * RenderGIMetaPassImage, which sets up a pooled target and a unit-square projection.
 * RenderMetaPassAlbedoEmission then draws the list twice, filled and as wireframe, steering the
 * shaders through global properties that it sets before a pass is bound. A record or material slot
 * that cannot be drawn is skipped and the rest of the list goes on.
 */
#include "Runtime/GI/GIMetaPass.h"
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/GIBuiltinLightmapST.h"
#include "Runtime/GI/GIImageProcessing.h"
#include "Runtime/GI/GIRendererDraw.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/SavedDeviceMatrices.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr int kMetaPassType = 11;
constexpr int32_t kMetaRTFormatARGBHalf = 2;
constexpr int kReadWriteLinear = 1;
constexpr int kReadWriteSRGB = 2;

struct MetaPassPropertyNames
{
    FastPropertyName vertexControl = FastPropertyName(FastPropertyName::Make("zelko_MetaVertexControl"));
    FastPropertyName fragmentControl = FastPropertyName(FastPropertyName::Make("zelko_MetaFragmentControl"));
    FastPropertyName oneOverOutputBoost = FastPropertyName(FastPropertyName::Make("zelko_OneOverOutputBoost"));
    FastPropertyName maxOutputValue = FastPropertyName(FastPropertyName::Make("zelko_MaxOutputValue"));
    FastPropertyName useLinearSpace = FastPropertyName(FastPropertyName::Make("zelko_UseLinearSpace"));
};

const MetaPassPropertyNames& GetMetaPassPropertyNames()
{
    // Built on the first call and kept, so later renders reuse the names instead of making them
    // again.
    static const MetaPassPropertyNames names;
    return names;
}

// The device's frame, begun for the render when none runs.
class MetaPassFrameScope
{
public:
    explicit MetaPassFrameScope(GfxDevice& device) : m_Device(device), m_Begun(!device.IsInsideFrame())
    {
        // The destructor ends just a frame begun here: a render asked for inside a running frame
        // has to leave that frame open for its owner.
        if (m_Begun)
            device.BeginFrame();
    }
    ~MetaPassFrameScope()
    {
        if (m_Begun)
            m_Device.EndFrame();
    }
    MetaPassFrameScope(const MetaPassFrameScope&) = delete;
    MetaPassFrameScope& operator=(const MetaPassFrameScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Begun;
};

// The albedo boost a meta pass divides by: a stored boost not above 0 (or NaN) counts as 1, where
// its reciprocal would send an infinity to every pass.
float GetMetaPassOutputBoost()
{
    const float boost = LightmapSettings::GetLightingSettings().m_AlbedoBoost;
    return boost > 0.0f ? boost : 1.0f;
}

// Whether an emission render draws the material: realtime emission that is not black, or baked.
bool MaterialEmitsFor(const Material& material, uint32_t flags)
{
    // Bit 2 of the material's flags rules out both kinds, bit 0 asks for realtime and bit 1 for
    // baked emission. Flags 3 pass either test (3 & 5 = 1, 3 & 6 = 2), while flags 5 fail the
    // realtime one (5 & 5 = 5) and flags 6 the baked one (6 & 6 = 6).
    const uint32_t lightmapFlags = material.GetLightmapFlags();
    return ((flags & kGIMetaRealtimeEmission) != 0 && (lightmapFlags & 5u) == 1u) || ((flags & kGIMetaBakedEmission) != 0 && (lightmapFlags & 6u) == 2u);
}

// FindMetaPass counts passes within the active subshader, so the pass index is meaningful only
// together with this subshader index; both have to come from the same material.
int ActiveSubShaderIndex(const Material& material)
{
    const Shader* shader = material.GetShader();
    const Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return model != nullptr ? model->GetActiveSubShaderIndex() : 0;
}

// The default material and its meta pass, looked up when a material first needs them: the
// default material, else Standard's when the default has no meta pass.
struct MetaPassFallback
{
    bool resolved = false;
    Material* material = nullptr;
    int pass = -1;
    void Resolve()
    {
        if (resolved)
            return;
        // Set before the look-up so that a failed search is not repeated for the next slot. One
        // instance serves a whole pass over the list, and when neither material has a meta pass
        // the index stays -1, which the caller has to test.
        resolved = true;
        material = Material::GetDefaultMaterial();
        pass = FindMetaPass(material);
        if (pass < 0)
        {
            material = Material::GetStandardMaterial();
            pass = FindMetaPass(material);
        }
    }
};

// Binds and draws the material slots of one record in turn. The messages below concern one slot
// each, so the other slots of the same renderer are still drawn.
void DrawMetaPassRenderer(const GIMetaPassRenderer& record, uint32_t flags, int mode, MetaPassFallback& fallback)
{
    // Drawn as the render loops draw it: its additional vertex-stream mesh carries the realtime
    // lightmap UVs of a renderer that has one.
    Object* object = Object::IDToPointer(record.instanceID);
    // The ID may no longer name a live object. The exact class test is also what makes the
    // static_cast below valid, so objects of other renderer classes are passed over without a
    // message.
    if (object == nullptr || object->GetType() != MeshRenderer::GetTypeStatic())
        return;
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
    const GIRendererDraw draw(renderer);
    if (!draw.IsReady())
        return;
    // Both lightmap scale-offsets are the record's while this renderer draws.
    const SavedGIBuiltinLightmapST saved;
    // The previous values have to be captured in saved before this call replaces them.
    SetGIBuiltinLightmapST(Vector4f(record.lightmapST[0], record.lightmapST[1], record.lightmapST[2], record.lightmapST[3]));
    ShaderContext& context = GetGlobalShaderContext();
    for (int slot = 0; slot < draw.GetSlotCount(); ++slot)
    {
        Material* material = renderer.GetMaterial(slot);
        int pass = FindMetaPass(material);
        // Covers an empty slot as well as a shader without a meta pass, since FindMetaPass gives
        // -1 for a null material.
        if (pass < 0)
        {
            fallback.Resolve();
            material = fallback.material;
            pass = fallback.pass;
        }
        if (material == nullptr || pass < 0)
        {
            PrintfConsole("GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will not be affecting GI.\n",
                          material != nullptr ? material->GetName() : "N/A", renderer.GetName());
            continue;
        }
        // Tested after the fallback was chosen, so a substituted material is judged by its own
        // emission flags. In mode 0 the flags are not looked at and the slot is drawn.
        if (mode == 1 && !MaterialEmitsFor(*material, flags))
            continue;
        const int channels = material->SetPassWithShader(pass, context, ActiveSubShaderIndex(*material));
        // A negative value means the pass could not be bound; drawing now would use whatever pass
        // was bound before. Otherwise the value is the channel mask the draw needs.
        if (channels < 0)
        {
            ErrorStringObject(Format("GI: Setting up material '%s' failed. Does your shader have compilation errors? Object '%s' will not be affecting GI.",
                                     material->GetName(), renderer.GetName())
                                  .c_str(),
                              record.instanceID);
            continue;
        }
        draw.DrawSlot(slot, uint32_t(channels));
    }
}
}

int FindMetaPass(const Material* material)
{
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Tessik::SubShader* subShader = model != nullptr ? model->GetActiveSubShader() : nullptr;
    return subShader != nullptr ? subShader->FindLastPassOfType(kMetaPassType) : -1;
}

// The controls are globals because the materials of the list differ but share one setting per
// render. For example flags 10 (realtime emission 2, static UVs 8) in mode 1 give vertex control
// (1, 0, 0, 0) and fragment control (0, 1, 0, 0).
void RenderMetaPassAlbedoEmission(uint32_t flags, const GIMetaPassRenderer* renderers, int count, int mode)
{
    MetaPassFallback fallback;
    const MetaPassPropertyNames& names = GetMetaPassPropertyNames();
    ShaderPropertySheet& globals = GetGlobalShaderContext().m_Properties;
    const bool staticUVs = (flags & kGIMetaStaticUVs) != 0;
    globals.SetVector(names.vertexControl, Vector4f(staticUVs ? 1.0f : 0.0f, staticUVs ? 0.0f : 1.0f, 0.0f, 0.0f), 0);
    // Mode 0 turns the albedo output on even when the caller left the albedo flag out.
    const bool albedo = (flags & kGIMetaAlbedo) != 0 || mode == 0;
    const bool emission = (flags & (kGIMetaRealtimeEmission | kGIMetaBakedEmission)) != 0;
    globals.SetVector(names.fragmentControl, Vector4f(albedo ? 1.0f : 0.0f, emission ? 1.0f : 0.0f, 0.0f, 0.0f), 0);
    // A boost of 4 reaches the shaders as 0.25; the substitute for a boost of 0 keeps this
    // division finite.
    globals.SetFloat(names.oneOverOutputBoost, 0, 1.0f / GetMetaPassOutputBoost());
    globals.SetFloat(names.maxOutputValue, 0, 0.97f);
    globals.SetFloat(names.useLinearSpace, 0, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
    for (int i = 0; i < count; ++i)
        DrawMetaPassRenderer(renderers[i], flags, mode, fallback);
    // Zeroed controls select neither UV set and neither output for later draws. The three floats
    // keep their values, so they must be set again before they are relied on.
    globals.SetVector(names.vertexControl, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
    globals.SetVector(names.fragmentControl, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
}

// Both draws and the readback happen while the pooled target is active and the frame is open.
// Without a target it returns before any device state is touched.
bool RenderGIMetaPassImage(int mode, const GIMetaPassRenderer* renderers, int count, uint32_t flags, const ImageView& image, bool reorder)
{
    const bool albedo = mode == 0;
    const int width = image.GetWidth(), height = image.GetHeight();
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* target = pool.GetTempBuffer(width, height, 0, albedo ? kRTFormatARGB32 : kMetaRTFormatARGBHalf, albedo ? kReadWriteSRGB : kReadWriteLinear, 0,
                                               1, 0);
    if (target == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    bool read = false;
    {
        MetaPassFrameScope frame(device);
        const bool sRGBWrite = device.GetSRGBWrite();
        device.SetSRGBWrite(albedo);
        RenderTexture::SetActive(target);
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, albedo ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        SavedDeviceMatrices matrices;
        matrices.Save(device);
        Matrix4x4f projection;
        // Maps the unit square of lightmap UVs onto the whole target. A record with scale 0.5 and
        // offset 0.5 in x covers 0.5 to 1, which is texels 128 to 255 of a 256-texel row.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        RenderMetaPassAlbedoEmission(flags, renderers, count, mode);
        // Once more as wireframe: thin triangles that cover no texel centre still leave their edges.
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(true);
        RenderMetaPassAlbedoEmission(flags, renderers, count, mode);
        device.SetWireframe(wireframe);
        // Has to come before the target goes back to the pool. The result is kept in read so that
        // the state below is restored whether or not the readback worked.
        read = device.ReadPixels(const_cast<ImageView*>(&image), 0, 0, width, height, 0, 0);
        device.SetSRGBWrite(sRGBWrite);
        matrices.Restore();
    }
    pool.ReleaseTempBuffer(target);
    // Images of another format keep their channel order even when reorder is set.
    if (reorder && image.GetFormat() == kTexFormatARGB32)
        for (int y = 0; y < height; ++y)
        {
            uint8_t* row = image.GetRow(y);
            for (int x = 0; x < width; ++x)
            {
                uint8_t* texel = row + x * 4;
                // The first byte is held back because the shift overwrites it: 255, 10, 20, 30
                // becomes 10, 20, 30, 255.
                const uint8_t a = texel[0];
                texel[0] = texel[1];
                texel[1] = texel[2];
                texel[2] = texel[3];
                texel[3] = a;
            }
        }
    // The active render texture is null afterwards, whatever was active on entry, so a caller that
    // goes on drawing has to activate its own target.
    RenderTexture::SetActive(nullptr);
    return read;
}

// The scratch image has the full size and output the reduced one: 256 x 256 with 2 downsamples
// needs room for 64 x 64 texels, 16384 bytes. When the render or the readback fails, output is not
// written.
bool RenderGIAlbedo(int width, int height, const GIMetaPassRenderer* renderers, int count, uint8_t* output, int downsamples, int dilationPasses,
                    uint32_t flags, bool process, const int32_t* chartMap)
{
    if (!IsGfxDevice() || GetGfxDeviceRenderer() == kGfxRendererNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    OwnedImage image(width, height, (flags & (kGIMetaRealtimeEmission | kGIMetaBakedEmission)) != 0 ? kTexFormatRGBAHalf : kTexFormatARGB32);
    if (!image.IsValid() || !RenderGIMetaPassImage(0, renderers, count, flags, image, true))
        return false;
    return ProcessGIAlbedo(image.GetData(), width, height, output, dilationPasses, downsamples, process, chartMap);
}

// The image already has the channel order the processing expects, so no reordering is asked for.
// At 256 x 256 with 2 downsamples output needs 64 x 64 x 4 half floats, 32768 bytes.
bool RenderGIEmission(int width, int height, const GIMetaPassRenderer* renderers, int count, uint16_t* output, int downsamples, int dilationPasses,
                      uint32_t flags, bool process, const int32_t* chartMap)
{
    if (!IsGfxDevice())
        return false;
    OwnedImage image(width, height, kTexFormatRGBAHalf);
    if (!image.IsValid() || !RenderGIMetaPassImage(1, renderers, count, flags, image, false))
        return false;
    return ProcessGIEmission(reinterpret_cast<uint16_t*>(image.GetData()), width, height, output, dilationPasses, downsamples, process, chartMap);
}
