/*
 * Implements the script-side constructors and pixel members of 2D textures, texture arrays and
 * volume textures as thin layers over internal calls. A Ctor overload fills in defaults and
 * settles the graphics format and flags, then the class's Internal_Create calls the engine and
 * raises ZelkoException when it answers false. The public pixel members first ask whether the
 * texture is readable and raise before passing anything on. No texture state is kept here; the
 * static objects are call handles and constants. The tables at the end publish the methods to the
 * managed runtime.
 */
#include "ScriptingAPI/CoreModule/TextureApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // Each handle pairs a C++ signature with the internal call's full managed name. The
        // compiler cannot compare the two, so a change to one has to be made in the other by hand.
        // The creation calls return whether the engine made the texture.
        ManagedInternalCall<bool(Ptr, int32_t, int32_t, int32_t, int32_t, void*)> s_Create2D(
            "ZelkoEngine.Texture2D::Internal_CreateImpl(ZelkoEngine.Texture2D,System.Int32,System.Int32,"
            "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)");
        // Arrays and volumes take a depth and have no native texture pointer.
        ManagedInternalCall<bool(Ptr, int32_t, int32_t, int32_t, int32_t, int32_t)> s_CreateArray(
            "ZelkoEngine.Texture2DArray::Internal_CreateImpl(ZelkoEngine.Texture2DArray,System.Int32,System.Int32,System.Int32,"
            "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags)");
        ManagedInternalCall<bool(Ptr, int32_t, int32_t, int32_t, int32_t, int32_t)> s_Create3D(
            "ZelkoEngine.Texture3D::Internal_CreateImpl(ZelkoEngine.Texture3D,System.Int32,System.Int32,System.Int32,"
            "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags)");
        // The instance calls leave the wrapper out of the name's parameter list but still receive
        // it as their first argument. Managed booleans travel as int32_t.
        ManagedInternalCall<bool(Ptr)> s_IsReadable("ZelkoEngine.Texture2D::IsReadable()");
        ManagedInternalCall<void(Ptr, int32_t, int32_t)> s_Apply("ZelkoEngine.Texture2D::ApplyImpl(System.Boolean,System.Boolean)");
        // The _Injected calls take their structs by address, here the Color.
        ManagedInternalCall<void(Ptr, int32_t, int32_t, int32_t, const Color*)> s_SetPixel(
            "ZelkoEngine.Texture2D::SetPixelImpl_Injected(System.Int32,System.Int32,System.Int32,ZelkoEngine.Color&)");
        // The colours go over as the managed array object itself, not as a pointer to its first
        // element.
        ManagedInternalCall<void(Ptr, int32_t, int32_t, int32_t, int32_t, Ptr, int32_t, int32_t)> s_SetPixels(
            "ZelkoEngine.Texture2D::SetPixelsImpl(System.Int32,System.Int32,System.Int32,System.Int32,ZelkoEngine.Color[],"
            "System.Int32,System.Int32)");
        ManagedInternalCall<void(Ptr, const Rect*, int32_t, int32_t, int32_t)> s_ReadPixels(
            "ZelkoEngine.Texture2D::ReadPixelsImpl_Injected(ZelkoEngine.Rect&,System.Int32,System.Int32,System.Boolean)");

        // Shared by 2D and volume textures. The tests require those two texts to be equal and the
        // array's to differ.
        const char kCreationFailed[] = "Failed to create the texture: the engine refused its size, format or flags.";
        const char kArrayCreationFailed[] = "Failed to create the texture array: the engine refused its size, depth, format or flags.";
        // The one flag the texture-format constructors can set. The graphics-format constructors
        // pass their caller's flags through as given.
        constexpr int32_t kTextureCreateMipChain = 1;
        // A texture format number that goes to GraphicsFormatOf, not a count of bytes or channels.
        constexpr int32_t kFourByteChannels = 4;

        int32_t Flags(bool mipChain) { return mipChain ? kTextureCreateMipChain : 0; }
        // The engine calls take a graphics format, which already includes the sRGB choice.
        // Constructors with a linear parameter must pass its negation here.
        int32_t GraphicsFormatOf(int32_t textureFormat, bool sRGB)
        {
            return Experimental::Rendering::GraphicsFormatUtility::GetGraphicsFormat(textureFormat, sRGB);
        }

        // Guard that the public pixel members run first. CreateNonReadableException only builds
        // the exception, with the texture's name in it; raising it here ends the member before its
        // engine call.
        void RequireReadable(Texture2D* texture)
        {
            if (!texture->get_isReadable())
                RaiseManagedException(Texture::CreateNonReadableException(texture));
        }
    }

    // ---- 2D textures ----------------------------------------------------------------------------

    void Texture2D::Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain, bool linear, void* nativeTexture)
    {
        // The shorter constructors arrive here with linear false and a null native texture.
        // Ctor(8, 4, format, false, true, p) asks for the format without sRGB, flags 0 and p.
        Internal_Create(this, width, height, GraphicsFormatOf(textureFormat, !linear), Flags(mipChain), nativeTexture);
    }

    void Texture2D::Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain)
    {
        Ctor(width, height, textureFormat, mipChain, false, nullptr);
    }

    void Texture2D::Ctor(int32_t width, int32_t height) { Ctor(width, height, kFourByteChannels, true, false, nullptr); }

    // Each Texture2D constructor ends here, so an engine refusal becomes an exception in one
    // place.
    void Texture2D::Internal_Create(Texture2D* self, int32_t width, int32_t height, int32_t graphicsFormat, int32_t flags,
                                    void* nativeTexture)
    {
        if (!s_Create2D(self, width, height, graphicsFormat, flags, nativeTexture))
            RaiseManagedException(ZelkoException::Create(kCreationFailed));
    }

    // Asks the engine each time and caches nothing, so the answer follows an Apply that has just
    // removed readability.
    bool Texture2D::get_isReadable() { return s_IsReadable(this); }

    void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
    {
        RequireReadable(this);
        // The image index is fixed at 0; scripts cannot choose another through SetPixel.
        SetPixelImpl(0, x, y, color);
    }

    // Only readability is checked here. The block's bounds, the array and its length, and the mip
    // level go to the engine as given.
    void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ManagedArrayOf<Color>* colors,
                              int32_t miplevel)
    {
        RequireReadable(this);
        s_SetPixels(this, x, y, blockWidth, blockHeight, colors, miplevel, 0);
    }

    // The size is read at call time, so a 2x2 texture passes the block 0,0 2x2. Both getters run
    // before the readability check, which sits in the longer overload.
    void Texture2D::SetPixels(ManagedArrayOf<Color>* colors) { SetPixels(0, 0, GetWidthVirtual(), GetHeightVirtual(), colors, 0); }

    // The check looks at the state before the call, so Apply(false, true) succeeds on a readable
    // texture and the next Apply raises.
    void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
    {
        RequireReadable(this);
        s_Apply(this, updateMipmaps ? 1 : 0, makeNoLongerReadable ? 1 : 0);
    }

    // By default the mipmaps are updated and the texture stays readable.
    void Texture2D::Apply() { Apply(true, false); }

    // The pixels are written into this texture, so it needs its CPU copy just as SetPixels does.
    void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
    {
        RequireReadable(this);
        ReadPixelsImpl(source, destX, destY, recalculateMipMaps);
    }

    void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY) { ReadPixels(source, destX, destY, true); }
    // Passes the address of a by-value parameter, which is valid only until the call returns.
    // There is no readability check at this level; SetPixel makes it.
    void Texture2D::SetPixelImpl(int32_t image, int32_t x, int32_t y, Color color) { s_SetPixel(this, image, x, y, &color); }
    void Texture2D::ReadPixelsImpl(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
    {
        s_ReadPixels(this, &source, destX, destY, recalculateMipMaps ? 1 : 0);
    }

    // ---- texture arrays and volume textures -----------------------------------------------------

    void Texture2DArray::Ctor(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags)
    {
        // When ValidateFormat answers false, the constructor returns normally without having
        // called the engine. A refusal by the engine itself still raises from Internal_Create.
        if (ValidateFormat(graphicsFormat, 0))
            Internal_Create(this, width, height, depth, graphicsFormat, flags);
    }

    void Texture2DArray::Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain, bool linear)
    {
        // This path makes no format check of its own, so a failure shows as the engine's refusal
        // and raises.
        Internal_Create(this, width, height, depth, GraphicsFormatOf(textureFormat, !linear), Flags(mipChain));
    }

    // Only the type of the fifth argument separates this from the graphics-format constructor: a
    // bool selects this one, an int32_t the other. Passing 1 for true would have the fourth
    // argument taken as a graphics format.
    void Texture2DArray::Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain)
    {
        Ctor(width, height, depth, textureFormat, mipChain, false);
    }

    void Texture2DArray::Internal_Create(Texture2DArray* self, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat,
                                         int32_t flags)
    {
        if (!s_CreateArray(self, width, height, depth, graphicsFormat, flags))
            RaiseManagedException(ZelkoException::Create(kArrayCreationFailed));
    }

    void Texture3D::Ctor(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags)
    {
        // The same split as for arrays: a format that fails the check is not raised, while an
        // engine refusal is.
        if (ValidateFormat(graphicsFormat, 0))
            Internal_Create(this, width, height, depth, graphicsFormat, flags);
    }

    void Texture3D::Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain)
    {
        // There is no linear parameter to change the false: Ctor(4, 4, 2, format, true) asks for
        // the format without sRGB and flags 1.
        Internal_Create(this, width, height, depth, GraphicsFormatOf(textureFormat, false), Flags(mipChain));
    }

    void Texture3D::Internal_Create(Texture3D* self, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags)
    {
        if (!s_Create3D(self, width, height, depth, graphicsFormat, flags))
            RaiseManagedException(ZelkoException::Create(kCreationFailed));
    }
}

using namespace ZelkoEngine;

// Each overload needs a cast to its exact member pointer type, since the bare name is ambiguous.
// If a parameter list changes, its cast must change too or the build fails. Internal_Create and
// the Impl methods are private to scripts through their flags, although C++ code can call them.
ZELKO_BEGIN_MANAGED_CLASS(Texture2D, CORE_MODULE, "ZelkoEngine", "Texture2D", Texture)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, bool, bool, void*)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, bool)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t)>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Internal_Create, kManagedMethodPrivate)
    ZELKO_METHOD(get_isReadable, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SetPixel, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, int32_t, ManagedArrayOf<Color>*, int32_t)>(&Self::SetPixels),
                       "SetPixels", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedArrayOf<Color>*)>(&Self::SetPixels), "SetPixels", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(bool, bool)>(&Self::Apply), "Apply", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)()>(&Self::Apply), "Apply", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Rect, int32_t, int32_t, bool)>(&Self::ReadPixels), "ReadPixels", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Rect, int32_t, int32_t)>(&Self::ReadPixels), "ReadPixels", kManagedMethodPublic)
    ZELKO_METHOD(SetPixelImpl, kManagedMethodPrivate)
    ZELKO_METHOD(ReadPixelsImpl, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Texture2DArray, CORE_MODULE, "ZelkoEngine", "Texture2DArray", Texture)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, int32_t, bool, bool)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, int32_t, bool)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Internal_Create, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Texture3D, CORE_MODULE, "ZelkoEngine", "Texture3D", Texture)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, int32_t, bool)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Internal_Create, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
