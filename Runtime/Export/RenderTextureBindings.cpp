// Internal calls of render textures and of a camera's target texture: sizes, formats, the whole
// descriptor (44 bytes as scripts hold it), the depth setting from a bit count, creation and the
// active target. Setters refuse on a created texture with the texture's own errors. Main thread.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include <cstring>

static_assert(sizeof(ZelkoEngine::RenderTextureDescriptor) == sizeof(RenderTextureDescriptor), "scripts hold the eleven fields as they are");

namespace
{
int32_t RenderTexture_get_width(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<RenderTexture>(self).GetWidth();
}

void RenderTexture_set_width(ScriptingObjectPtr self, int32_t width)
{
    GetScriptingObjectSelf<RenderTexture>(self).SetWidth(width);
}

int32_t RenderTexture_get_height(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<RenderTexture>(self).GetHeight();
}

void RenderTexture_set_height(ScriptingObjectPtr self, int32_t height)
{
    GetScriptingObjectSelf<RenderTexture>(self).SetHeight(height);
}

void RenderTexture_set_format(ScriptingObjectPtr self, int32_t format)
{
    GetScriptingObjectSelf<RenderTexture>(self).SetColorFormat(format);
}

void RenderTexture_SetSRGBReadWrite(ScriptingObjectPtr self, int32_t sRGB)
{
    GetScriptingObjectSelf<RenderTexture>(self).SetSRGBReadWrite(sRGB != 0);
}

// Bit counts: below 1 none, up to 16 a 16-bit buffer, more a 24-bit one.
void RenderTexture_set_depth(ScriptingObjectPtr self, int32_t bits)
{
    const int format = bits < 1 ? 0 : bits <= 16 ? 1 : 2;
    GetScriptingObjectSelf<RenderTexture>(self).SetDepthFormat(format);
}

void RenderTexture_INTERNAL_CALL_GetDescriptor(ScriptingObjectPtr self, ZelkoEngine::RenderTextureDescriptor* out)
{
    const RenderTextureDescriptor& desc = GetScriptingObjectSelf<RenderTexture>(self).GetDescriptor();
    std::memcpy(static_cast<void*>(out), &desc, sizeof(desc));
}

void RenderTexture_INTERNAL_CALL_SetRenderTextureDescriptor(ScriptingObjectPtr self, const ZelkoEngine::RenderTextureDescriptor* managed)
{
    RenderTexture& texture = GetScriptingObjectSelf<RenderTexture>(self);
    RenderTextureDescriptor desc;
    std::memcpy(static_cast<void*>(&desc), managed, sizeof(desc));
    texture.SetDescriptorFromScript(desc);
}

void RenderTexture_Internal_Create(ScriptingObjectPtr self)
{
    RenderTexture* texture = CreateObject<RenderTexture>(kMemBaseObject);
    if (texture == nullptr)
        return;
    texture->SetFlag(kRTFlagScriptCreated, true);
    texture->Reset();
    if (self != nullptr)
        ConnectScriptingWrapperToObject(self, texture);
    texture->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void RenderTexture_SetActive(ScriptingObjectPtr texture)
{
    RenderTexture::SetActive(GetScriptingObjectArgument<RenderTexture>(texture), 0, -1, 0, 0);
}

ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    RenderTexture* target = GetScriptingObjectSelf<Camera>(self).GetTargetTexture();
    return target != nullptr ? GetOrCreateScriptingWrapper(target) : nullptr;
}

void Camera_set_targetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    GetScriptingObjectSelf<Camera>(self).SetTargetTexture(GetScriptingObjectArgument<RenderTexture>(texture));
}
}

ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, get_width)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, set_width)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, get_height)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, set_height)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, set_format)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, SetActive)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, SetSRGBReadWrite)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, Internal_Create)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, INTERNAL_CALL_GetDescriptor)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, INTERNAL_CALL_SetRenderTextureDescriptor)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", RenderTexture, set_depth)

void Register_Camera_get_targetTexture()
{
    RegisterInternalCall("ZelkoEngine.Camera::get_targetTexture", &Camera_get_targetTexture);
}

void Register_Camera_set_targetTexture()
{
    RegisterInternalCall("ZelkoEngine.Camera::set_targetTexture", &Camera_set_targetTexture);
}
