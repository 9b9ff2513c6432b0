// Internal calls of the rendering classes whose engine side exists: the active colour space, the
// graphics-format tables, the instancing limit, shader property ids, the renderer's enabled
// switch and materials, the lights, the list of enabled cameras, the textures' data sizes and the
// gizmo calls, which draw nothing in the player. Main thread.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Export/BindingValues.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

#include <vector>

namespace
{
int32_t QualitySettings_get_activeColorSpace()
{
    return GetActiveColorSpace();
}

int32_t GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(int32_t format, int32_t isSRGB)
{
    // The flag arrives as a 32-bit integer, so any nonzero value, not just 1, asks for the sRGB
    // variant.
    return GetGraphicsFormatForTextureFormat(format, isSRGB != 0);
}

// Script values are checked here: outside 0-146 a graphics format answers as None does.
bool IsScriptGraphicsFormat(int32_t format)
{
    // Both bounds are needed because the value is signed: 0 and 146 pass, while -1 and 147 are
    // refused before they can reach a format lookup.
    return format >= 0 && format < kGraphicsFormatCount;
}

bool GraphicsFormatUtility_IsSRGBFormat(int32_t format)
{
    // The range check has to stay on the left: short-circuiting keeps an out-of-range number away
    // from the lookup and answers false for it.
    return IsScriptGraphicsFormat(format) && IsGraphicsFormatSRGB(format);
}

int32_t GraphicsFormatUtility_GetRenderTextureFormat(int32_t format)
{
    // An out-of-range format gets the None value rather than an exception, so callers have to test
    // for it.
    return IsScriptGraphicsFormat(format) ? GetGraphicsFormatRenderTextureFormat(format) : kRenderTextureFormatNone;
}

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    // A fixed limit: neither the graphics device nor any setting is consulted.
    return 1023;
}

int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    // A null name answers -1 without registering anything or raising; an empty string is not null
    // and goes on to InitByName.
    if (name == nullptr)
        return -1;
    FastPropertyName id;
    // The converted string is a temporary that lives until the end of this statement, so the
    // pointer passed here is good only during the call.
    FastPropertyName::InitByName(id, ScriptingStringToUtf8(name).c_str());
    return id.index;
}

bool Renderer_get_enabled(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Renderer>(self).GetEnabled();
}

void Renderer_set_enabled(ScriptingObjectPtr self, int32_t value)
{
    GetScriptingObjectSelf<Renderer>(self).SetEnabled(value != 0);
}

// The renderer's own instance of its first material, or null.
ScriptingObjectPtr Renderer_GetMaterial(ScriptingObjectPtr self)
{
    Renderer& renderer = GetScriptingObjectSelf<Renderer>(self);
    // No material count is checked here, so the null answer for a missing material has to come out
    // of the two calls below.
    return GetOrCreateScriptingWrapper(renderer.GetMaterialInstance(0));
}

// A new array with the renderer's own instance of every slot (null for an empty slot).
ScriptingArrayPtr Renderer_GetMaterialArray(ScriptingObjectPtr self)
{
    Renderer& renderer = GetScriptingObjectSelf<Renderer>(self);
    ScriptingClassPtr materialClass = FindScriptingClass("ZelkoEngine.CoreModule.dll", "ZelkoEngine", "Material");
    const int32_t count = renderer.GetMaterialCount();
    // The 8 is the element size in bytes, one object reference on a 64-bit target.
    ScriptingArrayPtr array = NewScriptingArray(materialClass, 8, count);
    // Element i always belongs to slot i. An empty slot keeps its place as null, so script can use
    // the same index for both.
    for (int32_t i = 0; i < count; ++i)
        SetScriptingArrayObjectElement(array, i, GetOrCreateScriptingWrapper(renderer.GetMaterialInstance(i)));
    return array;
}

// The slots become the array's entries, one per element; a destroyed material leaves its slot empty.
void Renderer_SetMaterialArray(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    Renderer& renderer = GetScriptingObjectSelf<Renderer>(self);
    // Raised before the renderer is touched, so a null array leaves its materials as they were.
    if (materials == nullptr)
        RaiseArgumentNullException("m");
    const int32_t count = GetScriptingArrayLength(materials);
    // The count is set first so that every index the loop writes exists. Going from three slots to
    // an array of two sets the count to 2, then fills slots 0 and 1; an empty array sets it to 0
    // and the loop does not run.
    renderer.SetMaterialCount(count);
    for (int32_t i = 0; i < count; ++i)
        renderer.SetMaterial(GetScriptingObjectArgument<Material>(*GetScriptingArrayObjectElementPtr(materials, i)), i);
}

void Light_get_color_Injected(ScriptingObjectPtr self, ZelkoEngine::Color* result)
{
    const ColorRGBAf& color = GetScriptingObjectSelf<Light>(self).GetColor();
    // The out pointer goes through CheckBindingResult before the write, and self is resolved
    // earlier still, so a bad self leaves the result untouched.
    CheckBindingResult(result) = ZelkoEngine::Color{color.r, color.g, color.b, color.a};
}

void Light_set_color_Injected(ScriptingObjectPtr self, const ZelkoEngine::Color* value)
{
    Light& light = GetScriptingObjectSelf<Light>(self);
    // Read through the checked helper before SetColor, so the light changes only once both self
    // and the value have been accepted.
    const ZelkoEngine::Color& color = ReadBindingValue(value, "value");
    light.SetColor(ColorRGBAf(color.r, color.g, color.b, color.a));
}

void Light_set_intensity(ScriptingObjectPtr self, float value)
{
    // The value is passed on as given, negative or NaN included; no clamping happens at this
    // level.
    GetScriptingObjectSelf<Light>(self).SetIntensity(value);
}

void Light_set_range(ScriptingObjectPtr self, float value)
{
    GetScriptingObjectSelf<Light>(self).SetRange(value);
}

int32_t Camera_GetAllCamerasCount()
{
    // This and the array call below are separate, so an array sized from this count may no longer
    // match when it is filled.
    return GetRenderManager().GetCameraCount();
}

// Writes no more cameras than the array holds; the number written.
int32_t Camera_GetAllCamerasImpl(ScriptingArrayPtr cameras)
{
    if (cameras == nullptr)
        RaiseArgumentNullException("cam");
    const int32_t capacity = GetScriptingArrayLength(cameras);
    // Native pointers are gathered here first because the managed array holds wrappers, not
    // cameras. A zero-length array gives an empty buffer and a capacity of 0.
    std::vector<Camera*> found(size_t(capacity), nullptr);
    const int32_t count = GetRenderManager().GetAllCameras(found.data(), capacity);
    // Only the first count elements are written. With an array of five and two cameras, elements 0
    // and 1 are set, 2 to 4 keep their old contents and 2 is returned, so callers must go by the
    // return value.
    for (int32_t i = 0; i < count; ++i)
        *GetScriptingArrayObjectElementPtr(cameras, i) = GetOrCreateScriptingWrapper(found[size_t(i)]);
    return count;
}

int32_t Texture_GetDataWidth(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Texture>(self).GetDataWidth();
}

int32_t Texture_GetDataHeight(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Texture>(self).GetDataHeight();
}

// The empty bodies are still registered below, so scripts can call them. The pointers are never
// read, and null is therefore harmless.
void Gizmos_DrawLine_Injected(const ZelkoEngine::Vector3*, const ZelkoEngine::Vector3*) {}
void Gizmos_DrawWireSphere_Injected(const ZelkoEngine::Vector3*, float) {}
void Gizmos_set_color_Injected(const ZelkoEngine::Color*) {}
}

// The class and method given here together spell the function's name above, as in
// QualitySettings_get_activeColorSpace, so renaming a binding means changing both places.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", QualitySettings, get_activeColorSpace)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Experimental.Rendering", GraphicsFormatUtility, GetGraphicsFormat_Native_TextureFormat)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Experimental.Rendering", GraphicsFormatUtility, IsSRGBFormat)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Experimental.Rendering", GraphicsFormatUtility, GetRenderTextureFormat)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Graphics, Internal_GetMaxDrawMeshInstanceCount)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Shader, PropertyToID)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Renderer, get_enabled)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Renderer, set_enabled)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, GetAllCamerasCount)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, GetAllCamerasImpl)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Texture, GetDataWidth)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Texture, GetDataHeight)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Gizmos, DrawLine_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Gizmos, DrawWireSphere_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Gizmos, set_color_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Renderer, GetMaterial)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Renderer, GetMaterialArray)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Renderer, SetMaterialArray)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Light, get_color_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Light, set_color_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Light, set_intensity)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Light, set_range)
