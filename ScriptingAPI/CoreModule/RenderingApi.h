#pragma once
// The script side of the screen, the device, the colour space, renderers, cameras, shaders,
// render-texture descriptors, interned property names and the inert gizmos. The engine owns every
// value; the members add the managed checks (the camera array's length, the descriptor's fields)
// and call the internal calls. Main thread, except WallClock.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"

namespace ZelkoEngine
{
    struct Screen : ManagedObject
    {
        static int32_t get_width();
        static int32_t get_height();
        static void set_sleepTimeout(int32_t value);
        ZELKO_MANAGED_CLASS();
    };

    struct SystemInfo : ManagedObject
    {
        static int32_t get_operatingSystemFamily();
        static bool IsFormatSupported(int32_t format, int32_t usage);
        ZELKO_MANAGED_CLASS();
    };

    struct QualitySettings : ManagedObject
    {
        static int32_t get_activeColorSpace();
        ZELKO_MANAGED_CLASS();
    };

    struct Material;
    struct Renderer : Component
    {
        // The renderer's own instances: a shared material is cloned on first use.
        Material* get_material();
        ManagedArrayOf<Material*>* get_materials();
        // ArgumentNullException ("m") for a null array, raised by the engine.
        void set_materials(ManagedArrayOf<Material*>* value);
        bool get_enabled();
        void set_enabled(bool value);
        ZELKO_MANAGED_CLASS();
    };

    struct RenderTexture;
    // A camera's settings, matrices and screen rays belong to the engine; the managed side adds
    // the list's length check and the notification slots the engine fires around each render.
    struct Camera : Behaviour
    {
        // The eye of a screen ray, as the engine numbers it: 2 is the mono (non-stereo) eye.
        static constexpr int32_t kMonoEye = 2;
        // One camera, no result.
        struct CameraHandler : System::MulticastDelegate
        {
            void Invoke(Camera* camera) { System::InvokeManagedDelegate<void>(this, camera); }
            ZELKO_MANAGED_CLASS();
        };
        static CameraHandler* s_PreCullHandlers;
        static CameraHandler* s_PreRenderHandlers;
        static CameraHandler* s_PostRenderHandlers;

        float get_nearClipPlane();
        float get_farClipPlane();
        int32_t get_cullingMask();
        int32_t get_eventMask();
        int32_t get_clearFlags();
        Rect get_pixelRect();
        RenderTexture* get_targetTexture();
        // Null renders to the screen.
        void set_targetTexture(RenderTexture* value);
        int32_t get_targetDisplay();
        Matrix4x4 get_worldToCameraMatrix();
        Matrix4x4 get_projectionMatrix();
        void set_projectionMatrix(Matrix4x4 value);
        Ray ScreenPointToRay(Vector2 position, int32_t eye);
        // The position's depth is not used.
        Ray ScreenPointToRay(Vector3 position, int32_t eye);
        Ray ScreenPointToRay(Vector3 position);
        // The game object hit in the 3D or the 2D physics scene, or null.
        GameObject* RaycastTry(Ray ray, float distance, int32_t layerMask);
        GameObject* RaycastTry2D(Ray ray, float distance, int32_t layerMask);
        void Render();
        static void FireOnPreCull(Camera* camera);
        static void FireOnPreRender(Camera* camera);
        static void FireOnPostRender(Camera* camera);
        static int32_t GetAllCamerasCount();
        static int32_t get_allCamerasCount() { return GetAllCamerasCount(); }
        // Refuses an array shorter than the number of enabled cameras before the engine fills it.
        static int32_t GetAllCameras(ManagedArrayOf<Camera*>* cameras);
        static int32_t GetAllCamerasImpl(ManagedArrayOf<Camera*>* cameras);
        ZELKO_MANAGED_CLASS();
    };

    struct Shader : Object
    {
        // -1 for a null name; the same name always gives the same id.
        static int32_t PropertyToID(ManagedString* name);
        ZELKO_MANAGED_CLASS();
    };

    struct Graphics : ManagedObject
    {
        static int32_t s_MaxDrawMeshInstanceCount;
        static void StaticInitialize();
        static int32_t get_maxDrawMeshInstanceCount();
        static int32_t Internal_GetMaxDrawMeshInstanceCount();
        // The record the immediate-mode GUI fills, passed by address.
        static void Internal_DrawTexture(void* arguments);
        ZELKO_MANAGED_CLASS();
    };

    // Debug drawing; the player draws nothing.
    struct Gizmos : ManagedObject
    {
        static void DrawLine(Vector3 from, Vector3 to);
        static void DrawWireSphere(Vector3 center, float radius);
        static void set_color(Color value);
        ZELKO_MANAGED_CLASS();
    };

    // Eleven 32-bit fields the engine fills and reads; the managed side reads width, height,
    // multisample count, volume depth and the depth-buffer index by position.
    struct RenderTextureDescriptor
    {
        int32_t m_Width;
        int32_t m_Height;
        int32_t m_MSAASamples;
        int32_t m_VolumeDepth;
        int32_t m_GraphicsFormat;
        int32_t m_DepthBufferBits; // an index into the depth-bits table
        int32_t m_Dimension;
        int32_t m_ShadowSamplingMode;
        int32_t m_VRUsage;
        int32_t m_Flags;
        int32_t m_MemoryLess;

        static ManagedArrayOf<int32_t>* s_DepthBits;
        static void StaticInitialize();
        int32_t get_width() const { return m_Width; }
        int32_t get_height() const { return m_Height; }
        int32_t get_msaaSamples() const { return m_MSAASamples; }
        int32_t get_volumeDepth() const { return m_VolumeDepth; }
        // IndexOutOfRangeException for an index outside the table.
        int32_t get_depthBufferBits() const;
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(RenderTextureDescriptor) == 44, "the descriptor is eleven 32-bit fields");

    struct ZelkoException;
    // The base of every texture. The engine owns size and pixels; the managed side checks formats
    // before creating and builds the exception pixel members raise on a texture without a CPU copy.
    struct Texture : Object
    {
        void Ctor() {}
        // Overridden by texture kinds whose size the engine keeps elsewhere; the setters raise
        // NotImplementedException, the size is fixed at creation.
        int32_t get_width();
        void set_width(int32_t value);
        int32_t get_height();
        void set_height(int32_t value);
        // Calls the overridable getters through the class record.
        int32_t GetWidthVirtual();
        int32_t GetHeightVirtual();
        static int32_t GetDataWidth(Texture* self);
        static int32_t GetDataHeight(Texture* self);
        // False, after logging an error with this texture as context, when the device cannot use
        // the graphics format for the usage.
        bool ValidateFormat(int32_t graphicsFormat, int32_t usage);
        // A new exception naming the texture, not raised; a null texture raises NullReferenceException.
        static ZelkoException* CreateNonReadableException(Texture* texture);
        ZELKO_MANAGED_CLASS();
    };

    namespace Experimental
    {
        namespace Rendering
        {
            // The engine's graphics-format numbering; 0 is no format.
            enum class GraphicsFormat : int32_t
            {
                None = 0
            };
        }
    }
    // The engine's render-texture format numbering; 7 is the default format.
    enum class RenderTextureFormat : int32_t
    {
        ARGB32 = 0,
        Default = 7
    };
    // Whether reads and writes convert sRGB: 0 follows the active colour space.
    enum class RenderTextureReadWrite : int32_t
    {
        Default = 0,
        Linear = 1,
        sRGB = 2
    };

    struct RenderTexture : Texture
    {
        void Ctor() {}
        void Ctor(RenderTextureDescriptor descriptor);
        // ArgumentNullException for a null or destroyed source; the source's descriptor is checked
        // like any other.
        void Ctor(RenderTexture* source);
        // A format the device cannot render to leaves the wrapper without an engine texture (the
        // check logs why).
        void Ctor(int32_t width, int32_t height, int32_t depth, Experimental::Rendering::GraphicsFormat format);
        void Ctor(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format, RenderTextureReadWrite readWrite);
        void Ctor(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format);
        void Ctor(int32_t width, int32_t height, int32_t depth);
        int32_t get_width();
        void set_width(int32_t value);
        int32_t get_height();
        void set_height(int32_t value);
        void set_depth(int32_t value);
        void set_format(RenderTextureFormat value);
        void SetSRGBReadWrite(bool srgb);
        static void SetActive(RenderTexture* target);
        static void set_active(RenderTexture* value) { SetActive(value); }
        RenderTextureDescriptor GetDescriptor();
        RenderTextureDescriptor get_descriptor() { return GetDescriptor(); }
        // Through the class record, so a deriving class's setters are the ones called.
        void SetWidthVirtual(int32_t value);
        void SetHeightVirtual(int32_t value);
        // ArgumentException for a size, volume depth, sample count or depth that the engine
        // cannot make, before any native texture exists.
        static void ValidateRenderTextureDesc(RenderTextureDescriptor descriptor);
        static void Internal_Create(RenderTexture* self);
        void SetRenderTextureDescriptor(RenderTextureDescriptor descriptor);
        ZELKO_MANAGED_CLASS();
    };

    struct RectTransform::ReapplyDrivenProperties : System::MulticastDelegate
    {
        void Invoke(RectTransform* driven) { System::InvokeManagedDelegate<void>(this, driven); }
        ZELKO_MANAGED_CLASS();
    };

    struct Cubemap;
    // The engine tells scripts about reflection probes through two callback slots that nothing in
    // the system sets.
    struct ReflectionProbe : Behaviour
    {
        // A probe and the event kind: 0 added, 1 removed.
        struct ProbeEventCallback : System::MulticastDelegate
        {
            void Invoke(ReflectionProbe* probe, int32_t kind) { System::InvokeManagedDelegate<void>(this, probe, kind); }
            ZELKO_MANAGED_CLASS();
        };
        struct DefaultReflectionCallback : System::MulticastDelegate
        {
            void Invoke(Cubemap* cubemap) { System::InvokeManagedDelegate<void>(this, cubemap); }
            ZELKO_MANAGED_CLASS();
        };
        static ProbeEventCallback* s_ReflectionProbeChanged;
        static DefaultReflectionCallback* s_DefaultReflectionSet;
        static void CallReflectionProbeEvent(ReflectionProbe* probe, int32_t kind);
        static void CallSetDefaultReflection(Cubemap* cubemap);
        ZELKO_MANAGED_CLASS();
    };

    // Marks a script class whose assets are kept in the binary form; read by the serializer.
    struct PreferBinarySerialization : System::Attribute
    {
        void Ctor() {}
        ZELKO_MANAGED_CLASS();
    };

    // The local date and time; any thread.
    struct WallClock : ManagedObject
    {
        static System::DateTime get_now() { return System::DateTime::get_Now(); }
        ZELKO_MANAGED_CLASS();
    };

    struct PropertyNameUtils : ManagedObject
    {
        static PropertyName PropertyNameFromString(ManagedString* name);
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::Experimental::Rendering::GraphicsFormat);
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::RenderTextureFormat);
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::RenderTextureReadWrite);
