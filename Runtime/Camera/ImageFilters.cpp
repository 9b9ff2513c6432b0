/*
 * Copies textures through hidden shaders and runs a camera's script filters over its image. Every
 * quad draw ends in BlitWithMaterial: Blit picks a copy material and calls it, and the cube
 * conversion calls it with its own material. DoRender links filters by making the output of one
 * the input of the next, and uses Blit where a plain copy is needed. RenderOpaqueImageFilters and
 * RenderImageFilters only choose the textures DoRender works between. The material cache is shared
 * by all blits, and start-up and clean-up callbacks install and remove the hooks through which
 * texture conversion reaches this code.
 */
#include "Runtime/Camera/ImageFilters.h"
#include <algorithm>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Indexed by the BlitMaterial enum, so the two must keep the same order: entry 3 has to stay
// "Hidden/ConvertTexture" because kConvertTexture is 3. A new enum value needs its name at the
// same position, or its slot would hold a null name.
const char* const kBlitShaderNames[ImageFilters::kBlitMaterialCount] = {
    "Hidden/BlitCopy",        "Hidden/VR/BlitTexArraySlice",        "Hidden/BlitCopyDepth",
    "Hidden/ConvertTexture",  "Hidden/BlitToDepth",                 "Hidden/BlitToDepth_MSAA",
    "Hidden/VR/BlitTexArraySliceToDepth", "Hidden/VR/BlitTexArraySliceToDepth_MSAA"};

// Engine materials: kept out of scenes and saves, never unloaded with unused assets.
constexpr uint32_t kBlitMaterialHideFlags = 61;

// By instance ID: a material destroyed behind the cache's back is made again.
int32_t s_BlitMaterials[ImageFilters::kBlitMaterialCount];

// Conversion's temporary texture: linear unless sRGB is asked, a cube for a cube source.
RenderTexture* GetConversionTemporary(int width, int height, int renderFormat, bool sRGB, bool cube)
{
    return GetRenderBufferManager().GetTempBuffer(width, height, 0, renderFormat, sRGB ? 2 : 1, cube ? 0x1u : 0u, 1, 0);
}

// Counterpart of GetConversionTemporary: both use the same pool, so a texture taken through one
// hook has to go back through the other.
void ReleaseConversionTemporary(RenderTexture* texture)
{
    GetRenderBufferManager().ReleaseTempBuffer(texture);
}

// Conversion's plain copy into its temporary texture.
void BlitForConversion(Texture* source, RenderTexture* destination)
{
    ImageFilters::Blit(GetGlobalShaderContext(), source, destination, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f),
                       ImageFilters::kBlitSetTarget);
}

// Conversion's draw of one cube face: the face is the target, and the material picks the same
// face of the source.
void BlitCubeFaceForConversion(Texture* source, RenderTexture* destination, int face)
{
    Material* material = ImageFilters::GetConvertTextureMaterial();
    // The face is made the active target here, before the draw. The blit below is given flags 0,
    // since kBlitSetTarget would make it activate the destination again with face -1 in place of
    // this one.
    if (material == nullptr || !RenderTexture::SetActive(destination, 0, face, 0, 0))
        return;
    // The comparison spares the material a keyword change on each further face: once the first
    // face has set the keyword, the others find it there.
    if (material->GetShaderKeywords() != "CONVERT_CUBE")
        material->SetShaderKeywords("CONVERT_CUBE");
    material->SetFloat(FastPropertyName(FastPropertyName::Make("_faceIndex")), float(face));
    ImageFilters::BlitWithMaterial(GetGlobalShaderContext(), source, destination, 0, *material, -1, 0, Vector2f(1.0f, 1.0f),
                                   Vector2f(0.0f, 0.0f));
}

// Conversion calls these functions only through the hook table, so it needs no direct link to the
// blit code.
void InitializeBlitMaterialsCallback(void*)
{
    GetConvertTextureHooks().getTemporary = &GetConversionTemporary;
    GetConvertTextureHooks().releaseTemporary = &ReleaseConversionTemporary;
    GetConvertTextureHooks().blit = &BlitForConversion;
    GetConvertTextureHooks().blitCubeFace = &BlitCubeFaceForConversion;
}

void CleanupBlitMaterialsCallback(void*)
{
    // The cached IDs are dropped, and the hooks then go back to their default-constructed state,
    // so that conversion no longer points at the functions of this unit.
    ImageFilters::CleanupBlitMaterials();
    GetConvertTextureHooks() = ConvertTextureHooks();
}
InitCleanupRegistry::Node s_BlitMaterialsNode;
// Statics of one unit are initialised in the order they are declared, so the node has to stay
// above the registration that receives it.
RegisterInitCleanup s_BlitMaterialsRegistration(s_BlitMaterialsNode, &InitializeBlitMaterialsCallback, &CleanupBlitMaterialsCallback, 0);

FastPropertyName Name(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}

// BlitWithMaterial sets each of these to scale 1 and offset 0, so a material that samples the
// camera's depth textures during a blit reads them unshifted.
const char* const kCameraDepthScaleOffsetNames[] = {"_CameraDepthTexture_ST", "_CameraDepthNormalsTexture_ST", "_LastCameraDepthTexture_ST",
                                                     "_LastCameraDepthNormalsTexture_ST"};

// The current camera when it is the one the current stack renders.
CameraStackRenderingState* StackOfCamera(const Camera& camera)
{
    // A camera rendered outside the current stack, or while there is no stack, gives null. Callers
    // then work on the camera's own target texture and not on a stack's textures.
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    return stack != nullptr && stack->GetCurrentCamera() == &camera ? stack : nullptr;
}

// Calls one script filter with its source and destination (null for the back buffer).
void CallFilter(const Camera::ImageFilter& filter, RenderTexture* source, RenderTexture* destination)
{
    // A component that is no MonoBehaviour, a filter without a callback or a script without a
    // managed instance ends the call quietly, with nothing invoked.
    MonoBehaviour* script = dynamic_pptr_cast<MonoBehaviour>(filter.component);
    if (script == nullptr || filter.callback == nullptr)
        return;
    ScriptingObjectPtr instance = script->GetInstance();
    if (instance == nullptr)
        return;
    ScriptingInvocation invocation(instance, static_cast<ScriptingMethodPtr>(filter.callback));
    invocation.contextInstanceID = script->GetInstanceID();
    // The arguments are positional: source first, destination second. A null texture is still
    // added as a null argument, so the script method gets two arguments in either case.
    invocation.AddObject(source != nullptr ? GetOrCreateScriptingWrapper(source) : nullptr);
    invocation.AddObject(destination != nullptr ? GetOrCreateScriptingWrapper(destination) : nullptr);
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// The chain's temporary after the current texture: described like it (or camera-sized when
// there is none), created before the filter writes into it.
RenderTexture* TakeChainTemporary(RenderTexture* current, bool hdr, bool nextIsAfterScale)
{
    RenderTexture* texture = nullptr;
    if (current != nullptr)
    {
        // Copying the descriptor keeps size and dimension equal from one filter to the next. Only
        // the dynamic scale flag is dropped, when the reader of the texture is an orderClass 2
        // filter, and the sRGB flag is added in linear colour space. GetTemporaryTexture then
        // overrides colour format, depth and sample count.
        RenderTextureDescriptor desc = current->GetDescriptor();
        if (nextIsAfterScale)
            desc.flags &= ~uint32_t(kRTFlagUseDynamicScale);
        if (IsLinearColorSpace())
            desc.flags |= kRTFlagSRGB;
        texture = ImageFilters::GetTemporaryTexture(desc, hdr);
    }
    else
        texture = ImageFilters::GetTemporaryTexture(false, hdr, false, false, false, false);
    return RenderTexture::CreateIfNeeded(texture);
}

void ReleaseTemporary(RenderTexture* texture)
{
    // Null is accepted because the chain holds no temporary until a filter or the first copy has
    // made one.
    if (texture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}
}

// ---- built-in copy materials ---------------------------------------------------------------------

Material* ImageFilters::GetBlitMaterial(int index)
{
    if (index < 0 || index >= kBlitMaterialCount)
        return nullptr;
    // Looking the object up by ID on each request, and not keeping a pointer, means a destroyed
    // material is found missing here and made anew below.
    if (Material* cached = dynamic_pptr_cast<Material>(Object::IDToPointer(s_BlitMaterials[index])))
        return cached;
    // Cleared before the shader lookup, so that a failure below leaves the slot empty and not
    // holding the ID of a material that is gone.
    s_BlitMaterials[index] = 0;
    Shader* shader = ScriptMapper::LookupShader(kBlitShaderNames[index]);
    ZELKO_FAIL_IF(shader == nullptr, nullptr, "Unable to blit. Shader is not yet initialized!");
    Material* material = Material::CreateFromShader(shader, kBlitMaterialHideFlags);
    if (material != nullptr)
        s_BlitMaterials[index] = material->GetInstanceID();
    return material;
}

Material* ImageFilters::GetConvertTextureMaterial()
{
    return GetBlitMaterial(kConvertTexture);
}

void ImageFilters::CleanupBlitMaterials()
{
    std::fill(std::begin(s_BlitMaterials), std::end(s_BlitMaterials), 0);
}

// ---- blits ---------------------------------------------------------------------------------------

void ImageFilters::Blit(ShaderContext& context, Texture* source, RenderTexture* destination, int depthSlice, const Vector2f& scale,
                        const Vector2f& offset, uint32_t flags)
{
    if (source == nullptr && destination != nullptr)
    {
        // No source: what the current target holds goes into the destination.
        const Camera* camera = GetRenderManager().GetCurrentCamera();
        // The camera's viewport is rounded to whole pixels because the grab below takes integer
        // coordinates.
        const Rectf rect = camera != nullptr ? RoundRectToPixels(camera->GetScreenViewportRect())
                                             : Rectf(0.0f, 0.0f, float(destination->GetWidth()), float(destination->GetHeight()));
        // Moved inside the target at 0 and cut to what the destination holds.
        int x = int(rect.x), y = int(rect.y), width = int(rect.width), height = int(rect.height);
        RenderTexture::ClampRectToRenderTexture(*destination, x, y, width, height);
        // The clamp can leave nothing, for instance when the rect lies outside the destination.
        // The texture is created before its colour and depth surfaces are handed to the grab.
        if (width <= 0 || height <= 0 || RenderTexture::CreateIfNeeded(destination) == nullptr)
            return;
        RenderTexture::GrabIntoRenderTexture(destination->GetColorSurface(), destination->GetDepthSurface(), x, y, width, height);
        return;
    }
    // The two pointers have different static types, so they are compared as their common base. Two
    // nulls also end here, since the branch above takes a null source only with a destination;
    // below this line source is not null.
    if (static_cast<Object*>(source) == static_cast<Object*>(destination))
        return;
    const RenderTexture* sourceTexture = dynamic_pptr_cast<RenderTexture>(static_cast<Object*>(source));
    const bool depth = sourceTexture != nullptr && sourceTexture->IsDepthTexture();
    Material* material = GetBlitMaterial(depth ? kBlitCopyDepth : kBlitCopy);
    if (material == nullptr)
        return;
    BlitWithMaterial(context, source, destination, depthSlice, *material, -1, flags, scale, offset);
}

void ImageFilters::BlitWithMaterial(ShaderContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
                                    int pass, uint32_t flags, const Vector2f& scale, const Vector2f& offset)
{
    // Done before HasProperty is asked about "_MainTex" further down.
    material.EnsurePropertySheet();
    Shader* shader = material.GetShader();
    Tessik::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    Tessik::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (subShader == nullptr)
        return;
    // A material that declares "_MainTex" gets the source without the caller asking for it. For
    // other materials the source is bound only when the caller passes kBlitBindSource.
    if (material.HasProperty(Name("_MainTex")))
        flags |= kBlitBindSource;

    const int passCount = subShader->GetPassCount();
    // With three passes, -1, 0, 1 and 2 are accepted, while 3 or -2 is logged and ends the call.
    // This check and the device check come before any device state is changed, so these returns
    // have nothing to restore.
    ZELKO_FAIL_IF_VOID(pass != -1 && (pass < 0 || pass >= passCount),
                       "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass, material.GetName(), passCount);
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();

    // Saved before the orthographic matrix replaces the device's matrices. Any return added
    // between here and Restore would leave the blit's matrices on the device.
    SavedDeviceMatrices matrices;
    matrices.Save(device);
    const bool wireframe = device.GetWireframe();
    // In wireframe the quad would come out as lines and not as a filled copy. The mode is switched
    // back on at the end only if it was on here.
    if (wireframe)
        device.SetWireframe(false);
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    const bool activeIsMultisampled = device.GetActiveRenderColorSurface(0) != nullptr && device.GetActiveRenderColorSurface(0)->samples > 1;
    // The destination is also activated without kBlitSetTarget when the active colour surface has
    // more than one sample or random write targets are bound. In the remaining case the target the
    // caller has set stays in place, which the cube face draw relies on.
    if ((flags & kBlitSetTarget) != 0 || activeIsMultisampled || device.HasRandomWriteTargets())
        RenderTexture::SetActive(destination, 0, -1, depthSlice, (flags & kBlitKeepViewport) != 0 ? 0x1u : 0u);

    // At most six properties follow: the source texture, its scale and offset, and the four depth
    // vectors. That fits the eight reserved entries, and the five vectors of 16 bytes take 80 of
    // the 160 bytes.
    ShaderPropertySheet properties(kMemTempAlloc);
    properties.Reserve(8);
    properties.ReserveValueBytes(160);
    if ((flags & kBlitBindSource) != 0)
        properties.SetTexture(TexturePropertyName(Name("_MainTex")), source);

    const RenderTexture* sourceTexture = dynamic_pptr_cast<RenderTexture>(static_cast<Object*>(source));
    const bool flipped = sourceTexture != nullptr && sourceTexture->IsFlippedY();
    // When the quad can't be filled, the draws are skipped but the code still runs on to the
    // wireframe and matrix restore.
    if (FillFullTargetQuad(device, flipped, FullTargetQuadRect{0.0f, 0.0f, 1.0f, 1.0f}))
    {
        if ((flags & kBlitBindSource) != 0)
            properties.SetVector(Name("_MainTex_ST"), Vector4f(scale.x, scale.y, offset.x, offset.y), 0);
        // Without a stereo device every eye's scale and offset is the identity one.
        const Vector4f identity(1.0f, 1.0f, 0.0f, 0.0f);
        for (const char* name : kCameraDepthScaleOffsetNames)
            properties.SetVector(Name(name), identity, 0);
        // With -1 and three passes the loop runs 0 to 2; with pass 1 it runs only 1. A subshader
        // with no passes gives last = -1, so nothing is drawn.
        const int first = pass == -1 ? 0 : pass;
        const int last = pass == -1 ? passCount - 1 : pass;
        for (int i = first; i <= last; ++i)
        {
            // The result tells which vertex channels the pass reads and is handed to the quad
            // draw. A negative value means the pass could not be set; it is skipped and the later
            // ones still run.
            const int channels = material.SetPassWithShader(i, context, shader->GetActiveSubShaderIndex());
            if (channels < 0)
                continue;
            device.SetShaderProperties(properties);
            DrawFullTargetQuad(device, uint32_t(channels));
        }
    }

    if (wireframe)
        device.SetWireframe(true);
    matrices.Restore();
}

// ---- the filter chain ----------------------------------------------------------------------------

void ImageFilters::DoRender(ShaderContext& context, RenderTexture* source, RenderTexture* destination,
                            const std::vector<Camera::ImageFilter>& filters)
{
    // A device that reports no support for render textures of arbitrary size gets neither filters
    // nor the plain copy.
    if (GraphicsCaps::Instance().npotRenderTextureSupport == 0)
        return;
    const Vector2f scale(1.0f, 1.0f), offset(0.0f, 0.0f);
    if (filters.empty())
    {
        if (source == destination || !IsGfxDevice())
            return;
        RenderTexture::CreateIfNeeded(destination);
        GfxDevice& device = GetGfxDevice();
        const GfxDisplayRect viewport = device.GetViewport();
        // The last camera of a stack draws its rect of the final target, be it a texture or the
        // back buffer: the copy covers that rect and no other camera's pixels.
        const Camera* camera = GetRenderManager().GetCurrentCamera();
        const CameraStackRenderingState* stack = camera != nullptr ? StackOfCamera(*camera) : nullptr;
        // True only when there is a current camera, since the stack is looked up through it; the
        // use of camera in the branch below depends on that.
        const bool cameraRect = stack != nullptr && stack->IsLastCamera();
        uint32_t flags = kBlitSetTarget;
        if (cameraRect)
        {
            // The target is activated first and the viewport set after it. Blit then activates the
            // same target again, and kBlitKeepViewport stops that from losing the camera's rect.
            RenderTexture::SetActive(destination);
            SetViewportFromRect(camera->GetScreenViewportRect());
            flags |= kBlitKeepViewport;
        }
        const int depthSlice = destination != nullptr && destination->GetDimension() == kTexDim2DArray ? -1 : 0;
        Blit(context, source, destination, depthSlice, scale, offset, flags);
        // The copy may have changed the viewport to the camera's rect or the whole target, so the
        // one read before it is put back.
        device.SetViewport(viewport);
        return;
    }

    // Example with filters A, B, C, none of orderClass 2, from S to D: A reads S and writes T1; B
    // reads T1 and writes T2, after which T1 goes back to the pool; C reads T2 and writes D, and
    // T2 goes back.
    const size_t count = filters.size();
    bool hdr = source != nullptr && IsFloatRenderTextureFormat(source->GetColorFormat());
    RenderTexture* current = source;
    RenderTexture* temporary = nullptr;
    // An orderClass 2 filter in first place gets a copy of the source without the dynamic scale
    // flag. A lone filter working in place skips this copy, because it goes through a temporary at
    // the end anyway.
    if (filters[0].orderClass == 2 && (source != destination || count >= 2))
    {
        temporary = TakeChainTemporary(source, hdr, true);
        Blit(context, source, temporary, 0, scale, offset, kBlitSetTarget);
        current = temporary;
    }
    for (size_t i = 0; i + 1 < count; ++i)
    {
        // Once a filter turns the image to LDR, hdr stays false for the rest of the chain: if the
        // second of four does so, the first output is HDR and the following temporaries are LDR.
        hdr = hdr && !filters[i].transformsToLDR;
        RenderTexture* next = TakeChainTemporary(current, hdr, filters[i + 1].orderClass == 2);
        CallFilter(filters[i], current, next);
        // Released only after the filter has run, because this texture is the input the filter was
        // reading.
        ReleaseTemporary(temporary);
        temporary = next;
        current = next;
    }
    hdr = hdr && !filters[count - 1].transformsToLDR;
    // A filter can't read and write the same texture. This happens with a single filter from S to
    // S: it writes T, T is copied back to S, and T is released. With two filters the second
    // already reads a temporary, so it writes S directly.
    const bool throughTemporary = destination == current;
    RenderTexture* last = throughTemporary ? TakeChainTemporary(current, hdr, false) : RenderTexture::CreateIfNeeded(destination);
    CallFilter(filters[count - 1], current, last);
    ReleaseTemporary(temporary);
    if (throughTemporary)
    {
        Blit(context, last, destination, 0, scale, offset, kBlitSetTarget);
        ReleaseTemporary(last);
    }
}

RenderTexture* ImageFilters::RenderOpaqueImageFilters(CameraRenderLoop& loop)
{
    Camera& camera = loop.camera;
    CameraStackRenderingState* stack = StackOfCamera(camera);
    RenderTexture* source = stack != nullptr ? stack->GetSourceTexture() : camera.GetCurrentTargetTexture();
    // Source and destination are the same texture, so the result of the opaque filters ends where
    // the rest of the camera's rendering expects it.
    if (!loop.opaqueImageFilters.empty())
        DoRender(GetGlobalShaderContext(), source, source, loop.opaqueImageFilters);
    return camera.GetCurrentTargetTexture();
}

RenderTexture* ImageFilters::RenderImageFilters(CameraRenderLoop& loop)
{
    Camera& camera = loop.camera;
    CameraStackRenderingState* stack = StackOfCamera(camera);
    if (stack == nullptr)
    {
        RenderTexture* target = camera.GetCurrentTargetTexture();
        // Outside a stack the filters work in place on the camera's target. With an empty list
        // DoRender sees equal textures and copies nothing.
        DoRender(GetGlobalShaderContext(), target, target, loop.imageFilters);
        return target;
    }
    // Called even when the list is empty, because DoRender then makes the copy from the stack's
    // source to its destination.
    DoRender(GetGlobalShaderContext(), stack->GetSourceTexture(), stack->GetDestinationTexture(), loop.imageFilters);
    return stack->IsLastCamera() ? stack->GetFinalTargetTexture() : camera.GetCurrentTargetTexture();
}

// ---- temporary textures --------------------------------------------------------------------------

namespace
{
// Shared last step of both GetTemporaryTexture overloads; null from the pool is passed on to the
// caller.
RenderTexture* NameTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    texture->CorrectTexelSizeY(true);
    texture->SetName("ImageEffects Temp");
    return texture;
}
}

RenderTexture* ImageFilters::GetTemporaryTexture(const RenderTextureDescriptor& source, bool hdr)
{
    // Works on a copy, so the caller's descriptor is unchanged. Fields not set below, such as
    // size, dimension and the flags chosen by TakeChainTemporary, carry over.
    RenderTextureDescriptor desc = source;
    desc.colorFormat = GetCameraTargetColorFormat(hdr, false, true);
    desc.depthFormat = 0;
    desc.antiAliasing = 1;
    return NameTemporary(GetRenderBufferManager().GetTempBufferFromDesc(desc));
}

RenderTexture* ImageFilters::GetTemporaryTexture(bool depth, bool hdr, bool halfWidth, bool halfHeight, bool stereo, bool dynamicallyScaled)
{
    // The sizes passed below are codes relative to the camera, not pixels: -1 is full size and -2
    // half. Half width with full height asks for -2 by -1.
    const uint32_t requestFlags = (stereo ? 0x20u : 0u) | (dynamicallyScaled ? 0x40u : 0u);
    return NameTemporary(GetRenderBufferManager().GetTempBufferWithDimension(halfWidth ? -2 : -1, halfHeight ? -2 : -1, stereo ? 2 : 1,
                                                                              depth ? 2 : 0, GetCameraTargetColorFormat(hdr, false, true), 0,
                                                                              requestFlags, 1, 0));
}
