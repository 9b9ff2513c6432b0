// Internal calls of script-made 2D textures: creation over a graphics format, readability,
// pixel writes, reads from the render target and apply. Main thread.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

// Texture2D_SetPixelsImpl reads a managed colour array in place as ColorRGBAf, stepping by that
// type's size; with differing sizes, the elements after the first would be read from the wrong
// offsets.
static_assert(sizeof(ZelkoEngine::Color) == sizeof(ColorRGBAf), "a managed colour is four floats, as the engine's");

namespace
{
// The texture format of a graphics format from a script: none outside 0-146.
int32_t ScriptTextureFormatOf(int32_t graphicsFormat)
{
    // The range is tested before the call, so -1 and kGraphicsFormatCount both give 0 without
    // reaching it. The 0 is not refused here but handed on to the texture's initialisation.
    return graphicsFormat >= 0 && graphicsFormat < kGraphicsFormatCount ? GetGraphicsFormatTextureFormat(graphicsFormat) : 0;
}

// A run-time object: the texture exists from this call until it is destroyed, never in a file.
// One whose initialisation fails is destroyed again, so no half-made texture stays registered.
template<class T, class Initialize>
bool CreateScriptTexture(ScriptingObjectPtr self, int32_t graphicsFormat, Initialize initialize)
{
    T* texture = CreateObject<T>(kMemTexture);
    if (texture == nullptr)
        return false;
    // Reset comes before initialize, so it cannot undo what initialize sets up.
    texture->Reset();
    if (!initialize(*texture, ScriptTextureFormatOf(graphicsFormat)))
    {
        // The wrapper is connected further down, so a failed creation destroys a texture that self
        // was never tied to.
        DeleteObject(texture);
        return false;
    }
    // The graphics format says whether the texels are sRGB data.
    texture->SetStoredColorSpace(IsGraphicsFormatSRGB(graphicsFormat) ? 1 : 0);
    // A null self still yields a texture, only without a wrapper. The colour space and the wrapper
    // are both in place before OnAfterLoad runs.
    if (self != nullptr)
        ConnectScriptingWrapperToObject(self, texture);
    texture->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return true;
}

// Bit 0 of the creation flags. The 3D and array textures take just this bit, so flags 3 asks for
// mips and flags 2 does not; the 2D and cube textures pass the whole value on.
constexpr int32_t kCreationFlagMipChain = 1;

bool Texture2D_Internal_CreateImpl(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t graphicsFormat, int32_t flags,
                                   void* nativeTexture)
{
    // The lambda captures the arguments by reference, which holds because CreateScriptTexture
    // calls it before returning. Its format parameter is the converted texture format, not the
    // graphics format the script gave.
    return CreateScriptTexture<Texture2D>(self, graphicsFormat, [&](Texture2D& texture, int32_t format) {
        return texture.ValidateAndAllocate(width, height, format, flags, 1, -1, nativeTexture, kTexDim2D);
    });
}

bool Cubemap_Internal_CreateImpl(ScriptingObjectPtr self, int32_t size, int32_t graphicsFormat, int32_t flags, void* nativeTexture)
{
    (void)nativeTexture;
    // Cube faces are square, so size serves as both width and height, and 6 stands where the 2D
    // call passes 1.
    return CreateScriptTexture<Cubemap>(self, graphicsFormat, [&](Cubemap& texture, int32_t format) {
        return texture.ValidateAndAllocate(size, size, format, flags, 6, -1);
    });
}

bool Texture3D_Internal_CreateImpl(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags)
{
    // The result of InitializeData decides whether the texture is kept; on false the shared helper
    // destroys it and the script gets false.
    return CreateScriptTexture<Texture3D>(self, graphicsFormat, [&](Texture3D& texture, int32_t format) {
        return texture.InitializeData(width, height, depth, format, (flags & kCreationFlagMipChain) != 0);
    });
}

bool Texture2DArray_Internal_CreateImpl(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat,
                                        int32_t flags)
{
    return CreateScriptTexture<Texture2DArray>(self, graphicsFormat, [&](Texture2DArray& texture, int32_t format) {
        return texture.InitializeData(width, height, depth, format, (flags & kCreationFlagMipChain) != 0);
    });
}

bool Texture2D_IsReadable(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Texture2D>(self).IsReadable();
}

// Managed Booleans arrive as int32_t, and a value other than 0 counts as true.
void Texture2D_ApplyImpl(ScriptingObjectPtr self, int32_t updateMipmaps, int32_t makeNoLongerReadable)
{
    GetScriptingObjectSelf<Texture2D>(self).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

void Texture2D_SetPixelImpl_Injected(ScriptingObjectPtr self, int32_t image, int32_t x, int32_t y, const ZelkoEngine::Color* color)
{
    Texture2D& texture = GetScriptingObjectSelf<Texture2D>(self);
    texture.SetPixel(image, x, y, ColorRGBAf(color->r, color->g, color->b, color->a));
}

void Texture2D_SetPixelsImpl(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptingArrayPtr colors,
                             int32_t mipLevel, int32_t image)
{
    Texture2D& texture = GetScriptingObjectSelf<Texture2D>(self);
    // A null array is treated like an empty one: count 0 and no element pointer. Element 0 is
    // asked for only when it exists. The count travels with the pointer, so SetPixels learns the
    // array's real length apart from width and height.
    const int32_t count = colors != nullptr ? GetScriptingArrayLength(colors) : 0;
    const ColorRGBAf* elements =
        count > 0 ? static_cast<const ColorRGBAf*>(GetScriptingArrayElementPtr(colors, 0, int32_t(sizeof(ColorRGBAf)))) : nullptr;
    texture.SetPixels(x, y, width, height, elements, count, mipLevel, image);
}

// A script's float as an int, saturated at the ends of int (NaN as 0): a plain cast of values
// outside int is undefined.
int32_t SaturateToInt(float value)
{
    // NaN is the one value unequal to itself. It must be caught first, because it fails both
    // comparisons below and would reach the cast.
    if (!(value == value))
        return 0;
    // As a float this literal rounds up to 2147483648, the first value that does not fit. The next
    // float below it is 2147483520, which casts without trouble.
    if (value >= 2147483647.0f)
        return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 itself does not fit in an int
    // before the minus is applied.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    // The cast drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
    return int32_t(value);
}

// Image 0; flags byte 0 is the device's vertical flip of what it reads (set while it renders
// upside down), byte 1 the script's mip rebuild.
void Texture2D_ReadPixelsImpl_Injected(ScriptingObjectPtr self, const ZelkoEngine::Rect* source, int32_t destinationX,
                                       int32_t destinationY, int32_t recalculateMipMaps)
{
    Texture2D& texture = GetScriptingObjectSelf<Texture2D>(self);
    // The device is asked only when there is one; without it the flip is false.
    const bool flip = IsGfxDevice() && GetGfxDevice().GetInvertProjectionMatrix();
    // A mip rebuild on a flipped device gives 0x101, and a rebuild alone gives 0x100.
    const uint32_t flags = (recalculateMipMaps != 0 ? 0x100u : 0u) | (flip ? 1u : 0u);
    // The four rectangle values are converted one by one, so a source at x 10.7 with width 4.9
    // becomes x 10 and width 4.
    texture.ReadPixels(0, SaturateToInt(source->m_XMin), SaturateToInt(source->m_YMin), SaturateToInt(source->m_Width),
                       SaturateToInt(source->m_Height), destinationX, destinationY, flags);
}
}

// METHOD is used both as text and as part of two identifiers: IsReadable yields
// Register_Texture2D_IsReadable, the name "ZelkoEngine.Texture2D::IsReadable" and the address of
// Texture2D_IsReadable. Renaming one of the functions above therefore changes the managed name it
// is bound to.
#define ZELKO_REGISTER_TEXTURE2D_CALL(METHOD)                                                                                   \
    void Register_Texture2D_##METHOD() { RegisterInternalCall("ZelkoEngine.Texture2D::" #METHOD, &Texture2D_##METHOD); }
ZELKO_REGISTER_TEXTURE2D_CALL(Internal_CreateImpl)
ZELKO_REGISTER_TEXTURE2D_CALL(IsReadable)
ZELKO_REGISTER_TEXTURE2D_CALL(ApplyImpl)
ZELKO_REGISTER_TEXTURE2D_CALL(SetPixelImpl_Injected)
ZELKO_REGISTER_TEXTURE2D_CALL(SetPixelsImpl)
ZELKO_REGISTER_TEXTURE2D_CALL(ReadPixelsImpl_Injected)
#undef ZELKO_REGISTER_TEXTURE2D_CALL

void Register_Cubemap_Internal_CreateImpl()
{
    // Written out because the macro above fixes the class to Texture2D. The name is registered
    // without an argument list.
    RegisterInternalCall("ZelkoEngine.Cubemap::Internal_CreateImpl", &Cubemap_Internal_CreateImpl);
}
void Register_Texture3D_Internal_CreateImpl()
{
    RegisterInternalCall("ZelkoEngine.Texture3D::Internal_CreateImpl", &Texture3D_Internal_CreateImpl);
}
void Register_Texture2DArray_Internal_CreateImpl()
{
    RegisterInternalCall("ZelkoEngine.Texture2DArray::Internal_CreateImpl", &Texture2DArray_Internal_CreateImpl);
}
