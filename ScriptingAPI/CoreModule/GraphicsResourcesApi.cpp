/*
 * Passes script calls on materials, meshes, lights and cube textures to the engine, and registers
 * those classes with the managed runtime. Constructors hand the already allocated wrapper to a
 * static create function, which asks the engine to bind a resource to it. Colours and offsets
 * cross by address, while plain numbers cross by value. Named material properties are first turned
 * into ids by Shader::PropertyToID and then take the Impl route. Cube textures have two routes,
 * one checking the format beforehand and one converting it, and both end in Internal_Create, which
 * turns an engine refusal into an exception.
 */
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // The create entries are static: the first Ptr is the new wrapper and the second, where
        // there is one, is what to build from.
        ManagedInternalCall<void(Ptr, Ptr)> s_CreateWithShader(
            "ZelkoEngine.Material::CreateWithShader(ZelkoEngine.Material,ZelkoEngine.Shader)");
        ManagedInternalCall<void(Ptr, Ptr)> s_CreateWithMaterial(
            "ZelkoEngine.Material::CreateWithMaterial(ZelkoEngine.Material,ZelkoEngine.Material)");
        ManagedInternalCall<void(Ptr)> s_CreateWithString("ZelkoEngine.Material::CreateWithString(ZelkoEngine.Material)");
        // The struct result does not come back as a return value: the engine writes it through the
        // last pointer, shown as "&" in the managed signature.
        ManagedInternalCall<void(Ptr, int32_t, Color*)> s_GetColorImpl(
            "ZelkoEngine.Material::GetColorImpl_Injected(System.Int32,ZelkoEngine.Color&)");
        // The setters pass the struct by address too; const records that the engine is expected
        // only to read it.
        ManagedInternalCall<void(Ptr, int32_t, const Color*)> s_SetColorImpl(
            "ZelkoEngine.Material::SetColorImpl_Injected(System.Int32,ZelkoEngine.Color&)");
        ManagedInternalCall<void(Ptr, int32_t, const Vector2*)> s_SetTextureOffsetImpl(
            "ZelkoEngine.Material::SetTextureOffsetImpl_Injected(System.Int32,ZelkoEngine.Vector2&)");
        ManagedInternalCall<void(Ptr)> s_CreateMesh("ZelkoEngine.Mesh::Internal_Create(ZelkoEngine.Mesh)");
        ManagedInternalCall<void(Ptr, Color*)> s_GetLightColor("ZelkoEngine.Light::get_color_Injected(ZelkoEngine.Color&)");
        ManagedInternalCall<void(Ptr, const Color*)> s_SetLightColor("ZelkoEngine.Light::set_color_Injected(ZelkoEngine.Color&)");
        ManagedInternalCall<void(Ptr, float)> s_SetLightIntensity("ZelkoEngine.Light::set_intensity(System.Single)");
        ManagedInternalCall<void(Ptr, float)> s_SetLightRange("ZelkoEngine.Light::set_range(System.Single)");
        // The result reports success and must be tested. The format and the flags both cross as
        // int32_t, so a swap would still compile.
        ManagedInternalCall<bool(Ptr, int32_t, int32_t, int32_t, void*)> s_CreateCubemap(
            "ZelkoEngine.Cubemap::Internal_CreateImpl(ZelkoEngine.Cubemap,System.Int32,"
            "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags,"
            "System.IntPtr)");
        // The second number is the managed Boolean for sRGB, passed as 1 or 0.
        ManagedInternalCall<int32_t(int32_t, int32_t)> s_GetGraphicsFormat(
            "ZelkoEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat("
            "ZelkoEngine.TextureFormat,System.Boolean)");
        ManagedInternalCall<bool(int32_t)> s_IsSRGBFormat(
            "ZelkoEngine.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat("
            "ZelkoEngine.Experimental.Rendering.GraphicsFormat)");
        ManagedInternalCall<int32_t(int32_t)> s_GetRenderTextureFormat(
            "ZelkoEngine.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat("
            "ZelkoEngine.Experimental.Rendering.GraphicsFormat)");

        // Declared as an array and not as a pointer, so that sizeof gives the text length at
        // compile time. A const char* would give the pointer size instead.
        const char kMainColorProperty[] = "_Color";
        const char kCubemapCreationFailed[] = "Failed to create the cube texture: the engine refused its size or format.";
        // Used as the whole creation-flags value when a constructor is asked for a mip chain;
        // without one the flags are 0.
        constexpr int32_t kCreateMipChain = 1;

        // The length excludes the terminating zero. Nothing is cached here, so each use asks the
        // runtime for the string again.
        ManagedString* Literal(const char* text, int32_t length) { return NewManagedString(text, length); }
    }

    // ---- materials ------------------------------------------------------------------------------

    void Material::Ctor(Shader* shader) { CreateWithShader(this, shader); }
    void Material::Ctor(Material* source) { CreateWithMaterial(this, source); }
    void Material::Ctor(ManagedString*) { CreateWithString(this); }
    void Material::CreateWithShader(Material* self, Shader* shader) { s_CreateWithShader(self, shader); }
    void Material::CreateWithMaterial(Material* self, Material* source) { s_CreateWithMaterial(self, source); }
    void Material::CreateWithString(Material* self) { s_CreateWithString(self); }

    // The array holds "_Color" plus its terminator, 7 bytes, so the length passed is 6. The name
    // is then looked up as any other would be.
    Color Material::get_color() { return GetColor(Literal(kMainColorProperty, sizeof(kMainColorProperty) - 1)); }
    void Material::set_color(Color value) { SetColor(Literal(kMainColorProperty, sizeof(kMainColorProperty) - 1), value); }
    // The name is resolved to an id on each call. GetColorImpl skips that step for code that
    // already has the id.
    Color Material::GetColor(ManagedString* name) { return GetColorImpl(Shader::PropertyToID(name)); }
    void Material::SetColor(ManagedString* name, Color value) { SetColorImpl(Shader::PropertyToID(name), value); }
    void Material::SetTextureOffset(ManagedString* name, Vector2 offset) { SetTextureOffsetImpl(Shader::PropertyToID(name), offset); }

    Color Material::GetColorImpl(int32_t nameID)
    {
        // Zeroed first, so the result is transparent black and not leftover memory if the engine
        // writes nothing.
        Color value{0.0f, 0.0f, 0.0f, 0.0f};
        s_GetColorImpl(this, nameID, &value);
        return value;
    }
    // The address is that of this method's own copy of the colour, so it is valid only until the
    // call returns.
    void Material::SetColorImpl(int32_t nameID, Color value) { s_SetColorImpl(this, nameID, &value); }
    void Material::SetTextureOffsetImpl(int32_t nameID, Vector2 offset) { s_SetTextureOffsetImpl(this, nameID, &offset); }

    // ---- meshes and lights ----------------------------------------------------------------------

    void Mesh::Ctor() { Internal_Create(this); }
    void Mesh::Internal_Create(Mesh* self) { s_CreateMesh(self); }

    Color Light::get_color()
    {
        // The empty braces zero every channel, giving the same defined fallback as in
        // GetColorImpl.
        Color value{};
        s_GetLightColor(this, &value);
        return value;
    }
    void Light::set_color(Color value) { s_SetLightColor(this, &value); }
    // The value goes to the engine as given; no range is applied on this side.
    void Light::set_intensity(float value) { s_SetLightIntensity(this, value); }
    void Light::set_range(float value) { s_SetLightRange(this, value); }

    // ---- cube textures --------------------------------------------------------------------------

    void Cubemap::Ctor(int32_t size, int32_t graphicsFormat, int32_t flags)
    {
        // A refused format ends the constructor quietly, without an exception, so the caller still
        // holds a wrapper. This differs from a failure inside Internal_Create, which raises.
        if (!ValidateFormat(graphicsFormat, 0))
            return;
        // The flags go through unchanged, and null says there is no existing native texture to
        // wrap.
        Internal_Create(this, size, graphicsFormat, flags, nullptr);
    }

    void Cubemap::Ctor(int32_t size, int32_t textureFormat, bool mipChain, void* nativeTexture)
    {
        // The texture format is converted with sRGB off, and no ValidateFormat runs on this route,
        // so an unusable format shows up as the exception from Internal_Create. With mipChain true
        // the flags are 1, otherwise 0.
        Internal_Create(this, size, Experimental::Rendering::GraphicsFormatUtility::GetGraphicsFormat(textureFormat, false),
                        mipChain ? kCreateMipChain : 0, nativeTexture);
    }

    // The same construction with no native texture supplied.
    void Cubemap::Ctor(int32_t size, int32_t textureFormat, bool mipChain) { Ctor(size, textureFormat, mipChain, nullptr); }

    void Cubemap::Internal_Create(Cubemap* self, int32_t size, int32_t graphicsFormat, int32_t flags, void* nativeTexture)
    {
        // All the constructors that reach the engine end here. A false result becomes a
        // ZelkoException, so returning normally means the engine accepted the request.
        if (!s_CreateCubemap(self, size, graphicsFormat, flags, nativeTexture))
            RaiseManagedException(ZelkoException::Create(kCubemapCreationFailed));
    }

    // ---- format conversions ---------------------------------------------------------------------

    namespace Experimental
    {
        namespace Rendering
        {
            int32_t GraphicsFormatUtility::GetGraphicsFormat(int32_t textureFormat, bool isSRGB)
            {
                // The bool is spelled out as 1 or 0 to match the integer parameter of the handle.
                return s_GetGraphicsFormat(textureFormat, isSRGB ? 1 : 0);
            }
            bool GraphicsFormatUtility::IsSRGBFormat(int32_t graphicsFormat) { return s_IsSRGBFormat(graphicsFormat); }
            int32_t GraphicsFormatUtility::GetRenderTextureFormat(int32_t graphicsFormat)
            {
                // Takes a graphics format and returns a number from another enumeration; both are
                // int32_t, so the compiler will not catch one used as the other.
                return s_GetRenderTextureFormat(graphicsFormat);
            }
        }
    }
}

using namespace ZelkoEngine;

// The create and Impl helpers are registered as private beside the public methods that use them.
// Each Ctor overload is chosen by its cast and shares the name ".ctor", so only the parameter
// types tell them apart. The base class named in each opening macro has to agree with the struct's
// own base in the header: MeshFilter sits directly on Component, while MeshRenderer and
// TrailRenderer sit on Renderer.
ZELKO_BEGIN_MANAGED_CLASS(Material, CORE_MODULE, "ZelkoEngine", "Material", ZelkoEngine::Object)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Shader*)>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Material*)>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(CreateWithShader, kManagedMethodPrivate)
    ZELKO_METHOD(CreateWithMaterial, kManagedMethodPrivate)
    ZELKO_METHOD(CreateWithString, kManagedMethodPrivate)
    ZELKO_METHOD(get_color, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_color, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetColor, kManagedMethodPublic)
    ZELKO_METHOD(SetColor, kManagedMethodPublic)
    ZELKO_METHOD(SetTextureOffset, kManagedMethodPublic)
    ZELKO_METHOD(GetColorImpl, kManagedMethodPrivate)
    ZELKO_METHOD(SetColorImpl, kManagedMethodPrivate)
    ZELKO_METHOD(SetTextureOffsetImpl, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Mesh, CORE_MODULE, "ZelkoEngine", "Mesh", ZelkoEngine::Object)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Internal_Create, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MeshFilter, CORE_MODULE, "ZelkoEngine", "MeshFilter", Component)
    ZELKO_METHOD(DontStripMeshFilter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MeshRenderer, CORE_MODULE, "ZelkoEngine", "MeshRenderer", Renderer)
    ZELKO_METHOD(DontStripMeshRenderer, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TrailRenderer, CORE_MODULE, "ZelkoEngine", "TrailRenderer", Renderer)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LowerResBlitTexture, CORE_MODULE, "ZelkoEngine", "LowerResBlitTexture", MonoBehaviour)
    ZELKO_METHOD(LowerResBlitTextureDontStripMe, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Light, CORE_MODULE, "ZelkoEngine", "Light", Behaviour)
    ZELKO_METHOD(get_color, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_color, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_intensity, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_range, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Cubemap, CORE_MODULE, "ZelkoEngine", "Cubemap", Texture)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, bool, void*)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, bool)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Internal_Create, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Experimental::Rendering::GraphicsFormatUtility, CORE_MODULE, "ZelkoEngine.Experimental.Rendering",
                          "GraphicsFormatUtility", ManagedObject)
    ZELKO_METHOD(GetGraphicsFormat, kManagedMethodPublic)
    ZELKO_METHOD(IsSRGBFormat, kManagedMethodPublic)
    ZELKO_METHOD(GetRenderTextureFormat, kManagedMethodPublic)
    ZELKO_METHOD(IsCrunchFormat, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
