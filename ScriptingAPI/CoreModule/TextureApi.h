#pragma once
// The script-side texture kinds: 2D textures with their pixel members, texture arrays and volume
// textures. Pixel storage, conversion and upload are the engine's; the managed side picks the
// graphics format, checks formats for the graphics-format constructors, refuses pixel members on
// a texture without a CPU copy before calling, and fills in the default arguments. Main thread.
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    // The texture-format constructors create the engine texture at once; a texture the engine
    // cannot make raises ZelkoException and the wrapper stays without one.
    struct Texture2D : Texture
    {
        void Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain, bool linear, void* nativeTexture);
        void Ctor(int32_t width, int32_t height, int32_t textureFormat, bool mipChain);
        // Four 8-bit channels, a mip chain, sRGB.
        void Ctor(int32_t width, int32_t height);
        static void Internal_Create(Texture2D* self, int32_t width, int32_t height, int32_t graphicsFormat, int32_t flags,
                                    void* nativeTexture);
        bool get_isReadable();
        // Each pixel member raises the texture's non-readable exception, before any engine call,
        // when the texture keeps no CPU copy.
        void SetPixel(int32_t x, int32_t y, Color color);
        void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ManagedArrayOf<Color>* colors,
                       int32_t miplevel);
        // The whole top mip level, sized by the overridable getters.
        void SetPixels(ManagedArrayOf<Color>* colors);
        void Apply(bool updateMipmaps, bool makeNoLongerReadable);
        void Apply();
        void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
        void ReadPixels(Rect source, int32_t destX, int32_t destY);
        void SetPixelImpl(int32_t image, int32_t x, int32_t y, Color color);
        void ReadPixelsImpl(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
        ZELKO_MANAGED_CLASS();
    };

    // The graphics-format constructors check the format first: a format the device cannot
    // sample logs one error and leaves the wrapper without an engine texture, raising nothing.
    struct Texture2DArray : Texture
    {
        void Ctor(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags);
        void Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain, bool linear);
        void Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain);
        static void Internal_Create(Texture2DArray* self, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat,
                                    int32_t flags);
        ZELKO_MANAGED_CLASS();
    };

    struct Texture3D : Texture
    {
        void Ctor(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags);
        // Always without sRGB.
        void Ctor(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain);
        static void Internal_Create(Texture3D* self, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat,
                                    int32_t flags);
        ZELKO_MANAGED_CLASS();
    };
}
