#pragma once
// The script side of the graphics resources scripts create or tint: materials, meshes, lights,
// cube textures and the graphics-format conversions. Every member forwards to the engine, which
// owns the resource; property names become ids on the way. Main thread.
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    // A shader with its property values. The constructors bind the new wrapper to a new engine
    // material; the colour members name their property, the Impl forms take its id.
    struct Material : Object
    {
        void Ctor(Shader* shader);
        void Ctor(Material* source);
        // The text is not used: the engine makes a material with its default shader.
        void Ctor(ManagedString* contents);
        static void CreateWithShader(Material* self, Shader* shader);
        static void CreateWithMaterial(Material* self, Material* source);
        static void CreateWithString(Material* self);
        // The main colour property.
        Color get_color();
        void set_color(Color value);
        Color GetColor(ManagedString* name);
        void SetColor(ManagedString* name, Color value);
        void SetTextureOffset(ManagedString* name, Vector2 offset);
        Color GetColorImpl(int32_t nameID);
        void SetColorImpl(int32_t nameID, Color value);
        void SetTextureOffsetImpl(int32_t nameID, Vector2 offset);
        ZELKO_MANAGED_CLASS();
    };

    struct Mesh : Object
    {
        // An empty engine mesh bound to the new wrapper.
        void Ctor();
        static void Internal_Create(Mesh* self);
        ZELKO_MANAGED_CLASS();
    };

    // The engine looks these members up by name so the classes stay; they do nothing.
    struct MeshFilter : Component
    {
        static void DontStripMeshFilter() {}
        ZELKO_MANAGED_CLASS();
    };
    struct MeshRenderer : Renderer
    {
        static void DontStripMeshRenderer() {}
        ZELKO_MANAGED_CLASS();
    };
    // The ribbon renderer; scripts use what every renderer offers (the switch, the materials).
    struct TrailRenderer : Renderer
    {
        ZELKO_MANAGED_CLASS();
    };
    struct LowerResBlitTexture : MonoBehaviour
    {
        void LowerResBlitTextureDontStripMe() {}
        ZELKO_MANAGED_CLASS();
    };

    // The engine clamps what it stores: a negative intensity and a range not above 0 become 0.
    struct Light : Behaviour
    {
        Color get_color();
        void set_color(Color value);
        void set_intensity(float value);
        void set_range(float value);
        ZELKO_MANAGED_CLASS();
    };

    // A cube texture. The graphics-format constructor checks the format first and leaves the
    // wrapper without an engine texture when the device refuses it (the check logs why).
    struct Cubemap : Texture
    {
        void Ctor(int32_t size, int32_t graphicsFormat, int32_t flags);
        void Ctor(int32_t size, int32_t textureFormat, bool mipChain, void* nativeTexture);
        void Ctor(int32_t size, int32_t textureFormat, bool mipChain);
        // ZelkoException when the engine cannot make the texture.
        static void Internal_Create(Cubemap* self, int32_t size, int32_t graphicsFormat, int32_t flags, void* nativeTexture);
        ZELKO_MANAGED_CLASS();
    };

    namespace Experimental
    {
        namespace Rendering
        {
            // Conversions between the texture-format and graphics-format numberings.
            struct GraphicsFormatUtility : ManagedObject
            {
                static int32_t GetGraphicsFormat(int32_t textureFormat, bool isSRGB);
                static bool IsSRGBFormat(int32_t graphicsFormat);
                static int32_t GetRenderTextureFormat(int32_t graphicsFormat);
                // No crunched textures exist here.
                static bool IsCrunchFormat(int32_t) { return false; }
                ZELKO_MANAGED_CLASS();
            };
        }
    }
}
