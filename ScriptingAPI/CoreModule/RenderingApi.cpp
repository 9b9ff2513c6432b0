/*
 * Implements the script classes for screen, cameras, renderers, textures and property names,
 * mostly as thin wrappers over engine internal calls. Structs cross to the engine by address, and
 * results come back through a zeroed local that the engine fills. Render textures carry the real
 * logic: their constructors validate first, then create the engine texture, then set its
 * properties, with the size going through virtual setters. In the other direction the engine calls
 * static hooks, which invoke a script delegate if one is set. Two classes fill static values in an
 * initializer, which their getters make sure has run.
 */
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/SharedInternalsModule/SharedFormat.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include <cstring>
#include <string>

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // The text names the managed method that the engine function is registered for, and the
        // C++ type in angle brackets must agree with it by hand. Managed references pass as plain
        // object pointers, which the wrappers below cast to their real type.
        ManagedInternalCall<int32_t()> s_ScreenWidth("ZelkoEngine.Screen::get_width()");
        ManagedInternalCall<int32_t()> s_ScreenHeight("ZelkoEngine.Screen::get_height()");
        ManagedInternalCall<void(int32_t)> s_SetSleepTimeout("ZelkoEngine.Screen::set_sleepTimeout(System.Int32)");
        ManagedInternalCall<int32_t()> s_OperatingSystemFamily("ZelkoEngine.SystemInfo::GetOperatingSystemFamily()");
        ManagedInternalCall<bool(int32_t, int32_t)> s_IsFormatSupported(
            "ZelkoEngine.SystemInfo::IsFormatSupported(ZelkoEngine.Experimental.Rendering.GraphicsFormat,"
            "ZelkoEngine.Experimental.Rendering.FormatUsage)");
        ManagedInternalCall<int32_t()> s_ActiveColorSpace("ZelkoEngine.QualitySettings::get_activeColorSpace()");
        ManagedInternalCall<bool(Ptr)> s_RendererEnabled("ZelkoEngine.Renderer::get_enabled()");
        // A Boolean argument is declared as int32_t here, so the wrapper passes a full 0 or 1.
        ManagedInternalCall<void(Ptr, int32_t)> s_SetRendererEnabled("ZelkoEngine.Renderer::set_enabled(System.Boolean)");
        ManagedInternalCall<Ptr(Ptr)> s_GetMaterial("ZelkoEngine.Renderer::GetMaterial()");
        ManagedInternalCall<Ptr(Ptr)> s_GetMaterialArray("ZelkoEngine.Renderer::GetMaterialArray()");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetMaterialArray("ZelkoEngine.Renderer::SetMaterialArray(ZelkoEngine.Material[])");
        // The signatures ending in _Injected take structs by reference, marked with an ampersand
        // in the text and a pointer in the C++ type.
        ManagedInternalCall<void(Ptr, Rect*)> s_CameraPixelRect("ZelkoEngine.Camera::get_pixelRect_Injected(ZelkoEngine.Rect&)");
        ManagedInternalCall<float(Ptr)> s_NearClipPlane("ZelkoEngine.Camera::get_nearClipPlane()");
        ManagedInternalCall<float(Ptr)> s_FarClipPlane("ZelkoEngine.Camera::get_farClipPlane()");
        ManagedInternalCall<int32_t(Ptr)> s_CullingMask("ZelkoEngine.Camera::get_cullingMask()");
        ManagedInternalCall<int32_t(Ptr)> s_EventMask("ZelkoEngine.Camera::get_eventMask()");
        ManagedInternalCall<int32_t(Ptr)> s_ClearFlags("ZelkoEngine.Camera::get_clearFlags()");
        ManagedInternalCall<Ptr(Ptr)> s_GetTargetTexture("ZelkoEngine.Camera::get_targetTexture()");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetTargetTexture("ZelkoEngine.Camera::set_targetTexture(ZelkoEngine.RenderTexture)");
        ManagedInternalCall<int32_t(Ptr)> s_TargetDisplay("ZelkoEngine.Camera::get_targetDisplay()");
        ManagedInternalCall<void(Ptr, Matrix4x4*)> s_WorldToCamera(
            "ZelkoEngine.Camera::get_worldToCameraMatrix_Injected(ZelkoEngine.Matrix4x4&)");
        ManagedInternalCall<void(Ptr, Matrix4x4*)> s_GetProjection(
            "ZelkoEngine.Camera::get_projectionMatrix_Injected(ZelkoEngine.Matrix4x4&)");
        ManagedInternalCall<void(Ptr, const Matrix4x4*)> s_SetProjection(
            "ZelkoEngine.Camera::set_projectionMatrix_Injected(ZelkoEngine.Matrix4x4&)");
        // A nested type is written with a slash after its outer class in these signatures, as in
        // Camera/MonoOrStereoscopicEye.
        ManagedInternalCall<void(Ptr, const Vector2*, int32_t, Ray*)> s_ScreenPointToRay(
            "ZelkoEngine.Camera::ScreenPointToRay_Injected(ZelkoEngine.Vector2&,ZelkoEngine.Camera/MonoOrStereoscopicEye,"
            "ZelkoEngine.Ray&)");
        ManagedInternalCall<Ptr(Ptr, const Ray*, float, int32_t)> s_RaycastTry(
            "ZelkoEngine.Camera::RaycastTry_Injected(ZelkoEngine.Ray&,System.Single,System.Int32)");
        ManagedInternalCall<Ptr(Ptr, const Ray*, float, int32_t)> s_RaycastTry2D(
            "ZelkoEngine.Camera::RaycastTry2D_Injected(ZelkoEngine.Ray&,System.Single,System.Int32)");
        ManagedInternalCall<void(Ptr)> s_RenderCamera("ZelkoEngine.Camera::Render()");
        ManagedInternalCall<void(void*)> s_DrawTexture("ZelkoEngine.Graphics::Internal_DrawTexture(ZelkoEngine.Internal_DrawTextureArguments&)");
        ManagedInternalCall<int32_t(Ptr)> s_TextureWidth("ZelkoEngine.Texture::GetDataWidth()");
        ManagedInternalCall<int32_t(Ptr)> s_TextureHeight("ZelkoEngine.Texture::GetDataHeight()");
        ManagedInternalCall<int32_t()> s_CameraCount("ZelkoEngine.Camera::GetAllCamerasCount()");
        ManagedInternalCall<int32_t(Ptr)> s_AllCameras("ZelkoEngine.Camera::GetAllCamerasImpl(ZelkoEngine.Camera[])");
        ManagedInternalCall<int32_t(Ptr)> s_PropertyToID("ZelkoEngine.Shader::PropertyToID(System.String)");
        ManagedInternalCall<int32_t()> s_MaxInstanceCount("ZelkoEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()");
        ManagedInternalCall<void(const Vector3*, const Vector3*)> s_DrawLine(
            "ZelkoEngine.Gizmos::DrawLine_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&)");
        ManagedInternalCall<void(const Vector3*, float)> s_DrawWireSphere(
            "ZelkoEngine.Gizmos::DrawWireSphere_Injected(ZelkoEngine.Vector3&,System.Single)");
        ManagedInternalCall<void(const Color*)> s_SetGizmoColor("ZelkoEngine.Gizmos::set_color_Injected(ZelkoEngine.Color&)");
        ManagedInternalCall<void(Ptr)> s_CreateRenderTexture("ZelkoEngine.RenderTexture::Internal_Create(ZelkoEngine.RenderTexture)");
        ManagedInternalCall<void(Ptr, const RenderTextureDescriptor*)> s_SetDescriptor(
            "ZelkoEngine.RenderTexture::INTERNAL_CALL_SetRenderTextureDescriptor(ZelkoEngine.RenderTexture,"
            "ZelkoEngine.RenderTextureDescriptor&)");
        ManagedInternalCall<int32_t(Ptr)> s_RenderTextureWidth("ZelkoEngine.RenderTexture::get_width()");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetRenderTextureWidth("ZelkoEngine.RenderTexture::set_width(System.Int32)");
        ManagedInternalCall<int32_t(Ptr)> s_RenderTextureHeight("ZelkoEngine.RenderTexture::get_height()");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetRenderTextureHeight("ZelkoEngine.RenderTexture::set_height(System.Int32)");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetRenderTextureDepth("ZelkoEngine.RenderTexture::set_depth(System.Int32)");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetRenderTextureFormat(
            "ZelkoEngine.RenderTexture::set_format(ZelkoEngine.RenderTextureFormat)");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetSRGBReadWrite("ZelkoEngine.RenderTexture::SetSRGBReadWrite(System.Boolean)");
        ManagedInternalCall<void(Ptr)> s_SetActiveRenderTexture("ZelkoEngine.RenderTexture::SetActive(ZelkoEngine.RenderTexture)");
        ManagedInternalCall<void(Ptr, RenderTextureDescriptor*)> s_GetDescriptor(
            "ZelkoEngine.RenderTexture::INTERNAL_CALL_GetDescriptor(ZelkoEngine.RenderTexture,ZelkoEngine.RenderTextureDescriptor&)");
        ManagedInternalCall<void(Ptr, PropertyName*)> s_PropertyNameFromString(
            "ZelkoEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,ZelkoEngine.PropertyName&)");

        // The texture's name goes between the two halves.
        const char kUnsupportedFormatBefore[] = "Texture '";
        const char kUnsupportedFormatAfter[] = "' cannot be created: the device does not support graphics format ";
        const char kNotReadableBefore[] = "Texture '";
        const char kNotReadableAfter[] = "' keeps no copy of its pixels that scripts can read or write.";

        // Searches the methods that Texture itself registers and returns the first with that name,
        // or null. That is enough for the width and height accessors, which have one entry each in
        // the Texture table; an overloaded name would give whichever stands first.
        const ManagedMethod* TextureMethod(const char* name)
        {
            for (const ManagedMethod& method : Texture::s_ManagedClass.methods)
                if (std::strcmp(method.name, name) == 0)
                    return &method;
            return nullptr;
        }

        // The cast requires klass to be ArgumentException or a class derived from it, since
        // m_ParamName is written through it. The name is set after creation because
        // CreateManagedException takes only the class and the message.
        [[noreturn]] void RaiseArgumentOf(ManagedClass* klass, const char* message, const char* parameter)
        {
            auto* exception = static_cast<System::ArgumentException*>(CreateManagedException(klass, message));
            exception->m_ParamName = NewManagedString(parameter, int32_t(std::strlen(parameter)));
            RaiseManagedException(exception);
        }
        [[noreturn]] void RaiseArgument(const char* message, const char* parameter)
        {
            RaiseArgumentOf(&System::ArgumentException::s_ManagedClass, message, parameter);
        }
        [[noreturn]] void RaiseArgumentNull(const char* parameter)
        {
            RaiseArgumentOf(&System::ArgumentNullException::s_ManagedClass, "Value cannot be null.", parameter);
        }
    }

    // These getters keep no copy: each call asks the engine, so two reads may differ if the value
    // changes in between.
    int32_t Screen::get_width() { return s_ScreenWidth(); }
    int32_t Screen::get_height() { return s_ScreenHeight(); }
    void Screen::set_sleepTimeout(int32_t value) { s_SetSleepTimeout(value); }
    int32_t SystemInfo::get_operatingSystemFamily() { return s_OperatingSystemFamily(); }
    bool SystemInfo::IsFormatSupported(int32_t format, int32_t usage) { return s_IsFormatSupported(format, usage); }
    int32_t QualitySettings::get_activeColorSpace() { return s_ActiveColorSpace(); }
    bool Renderer::get_enabled() { return s_RendererEnabled(this); }
    // Written out as 1 or 0 to match the 32-bit argument of the internal call.
    void Renderer::set_enabled(bool value) { s_SetRendererEnabled(this, value ? 1 : 0); }
    Material* Renderer::get_material() { return reinterpret_cast<Material*>(s_GetMaterial(this)); }
    ManagedArrayOf<Material*>* Renderer::get_materials()
    {
        return static_cast<ManagedArrayOf<Material*>*>(s_GetMaterialArray(this));
    }
    void Renderer::set_materials(ManagedArrayOf<Material*>* value) { s_SetMaterialArray(this, value); }

    // The engine writes the rectangle through the pointer. The local starts zeroed, so its fields
    // have defined values whatever the engine writes.
    Rect Camera::get_pixelRect()
    {
        Rect value{};
        s_CameraPixelRect(this, &value);
        return value;
    }

    // Null until a script subscribes. They are registered as public static fields without the s_
    // prefix, for instance preCullHandlers, so scripts assign them directly and no setter here
    // sees the change.
    Camera::CameraHandler* Camera::s_PreCullHandlers = nullptr;
    Camera::CameraHandler* Camera::s_PreRenderHandlers = nullptr;
    Camera::CameraHandler* Camera::s_PostRenderHandlers = nullptr;

    float Camera::get_nearClipPlane() { return s_NearClipPlane(this); }
    float Camera::get_farClipPlane() { return s_FarClipPlane(this); }
    int32_t Camera::get_cullingMask() { return s_CullingMask(this); }
    int32_t Camera::get_eventMask() { return s_EventMask(this); }
    int32_t Camera::get_clearFlags() { return s_ClearFlags(this); }
    RenderTexture* Camera::get_targetTexture() { return static_cast<RenderTexture*>(s_GetTargetTexture(this)); }
    void Camera::set_targetTexture(RenderTexture* value) { s_SetTargetTexture(this, value); }
    int32_t Camera::get_targetDisplay() { return s_TargetDisplay(this); }

    Matrix4x4 Camera::get_worldToCameraMatrix()
    {
        Matrix4x4 value{};
        s_WorldToCamera(this, &value);
        return value;
    }

    Matrix4x4 Camera::get_projectionMatrix()
    {
        Matrix4x4 value{};
        s_GetProjection(this, &value);
        return value;
    }
    // The matrix arrives by value, so the address passed on is that of a local copy, which lives
    // just until this method returns.
    void Camera::set_projectionMatrix(Matrix4x4 value) { s_SetProjection(this, &value); }

    // Both structs go by address: the position is read from the parameter's copy, and the ray is
    // written into the zeroed local.
    Ray Camera::ScreenPointToRay(Vector2 position, int32_t eye)
    {
        Ray ray{};
        s_ScreenPointToRay(this, &position, eye, &ray);
        return ray;
    }
    // Drops z, which has no effect on the ray: (320, 240, 5) gives the same result as (320, 240).
    // The Vector3 overload without an eye ends here too, by way of kMonoEye.
    Ray Camera::ScreenPointToRay(Vector3 position, int32_t eye) { return ScreenPointToRay(Vector2{position.x, position.y}, eye); }
    Ray Camera::ScreenPointToRay(Vector3 position) { return ScreenPointToRay(position, kMonoEye); }

    // The ray is passed as the address of the by-value parameter, while distance and mask go as
    // they are. The 2D variant below differs in the internal call it makes.
    GameObject* Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
    {
        return static_cast<GameObject*>(s_RaycastTry(this, &ray, distance, layerMask));
    }
    GameObject* Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
    {
        return static_cast<GameObject*>(s_RaycastTry2D(this, &ray, distance, layerMask));
    }
    void Camera::Render() { s_RenderCamera(this); }

    // Called for each camera event by the engine, with or without subscribers; a null handler
    // means there is nothing to do. The static is read once into a local, so a handler that
    // changes the subscription while it runs does not affect the call in progress. The two hooks
    // below work alike.
    void Camera::FireOnPreCull(Camera* camera)
    {
        if (CameraHandler* handler = s_PreCullHandlers)
            handler->Invoke(camera);
    }
    void Camera::FireOnPreRender(Camera* camera)
    {
        if (CameraHandler* handler = s_PreRenderHandlers)
            handler->Invoke(camera);
    }
    void Camera::FireOnPostRender(Camera* camera)
    {
        if (CameraHandler* handler = s_PostRenderHandlers)
            handler->Invoke(camera);
    }

    int32_t Camera::GetAllCamerasCount() { return s_CameraCount(); }

    // Fills an array that the caller provides. With 3 cameras an array of length 2 raises
    // ArgumentException, while lengths 3 and 5 both pass.
    int32_t Camera::GetAllCameras(ManagedArrayOf<Camera*>* cameras)
    {
        // Has to come first, as the next test reads the length through the pointer.
        if (cameras == nullptr)
            RaiseManagedNullReference();
        if (cameras->length < GetAllCamerasCount())
            RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass,
                                                         "Passing in an array that is too small to hold all cameras."));
        return GetAllCamerasImpl(cameras);
    }

    // Makes no checks of its own; the null and length tests are in GetAllCameras.
    int32_t Camera::GetAllCamerasImpl(ManagedArrayOf<Camera*>* cameras) { return s_AllCameras(cameras); }
    int32_t Shader::PropertyToID(ManagedString* name) { return s_PropertyToID(name); }
    int32_t Graphics::s_MaxDrawMeshInstanceCount = 0;
    // Registered as the static initializer of Graphics. It asks the engine once, and later reads
    // use the stored number.
    void Graphics::StaticInitialize() { s_MaxDrawMeshInstanceCount = Internal_GetMaxDrawMeshInstanceCount(); }
    int32_t Graphics::get_maxDrawMeshInstanceCount()
    {
        // Runs StaticInitialize if that has not happened yet. Without this line a first read could
        // return the starting value of 0.
        EnsureManagedClassInitialized(&s_ManagedClass);
        return s_MaxDrawMeshInstanceCount;
    }
    int32_t Graphics::Internal_GetMaxDrawMeshInstanceCount() { return s_MaxInstanceCount(); }
    // The argument block is passed through untouched, so the caller must lay it out as the
    // engine's Internal_DrawTextureArguments.
    void Graphics::Internal_DrawTexture(void* arguments) { s_DrawTexture(arguments); }
    // Start and end are parameters taken by value, so the addresses given to the engine are good
    // for the length of this call.
    void Gizmos::DrawLine(Vector3 from, Vector3 to) { s_DrawLine(&from, &to); }
    void Gizmos::DrawWireSphere(Vector3 center, float radius) { s_DrawWireSphere(&center, radius); }
    void Gizmos::set_color(Color value) { s_SetGizmoColor(&value); }

    // ---- render textures ------------------------------------------------------------------------

    ManagedArrayOf<int32_t>* RenderTextureDescriptor::s_DepthBits = nullptr;

    // Builds the table that turns a stored depth index into bits: 0 gives 0, 1 gives 16 and 2
    // gives 24.
    void RenderTextureDescriptor::StaticInitialize()
    {
        auto* bits = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(&ManagedCore::g_Int32, 3));
        // If the allocation fails the table stays null, and get_depthBufferBits reports that as a
        // null reference when it is used.
        if (bits == nullptr)
            return;
        bits->At<int32_t>(0) = 0;
        bits->At<int32_t>(1) = 16;
        bits->At<int32_t>(2) = 24;
        // Published last, once its entries are filled in.
        s_DepthBits = bits;
    }

    // Despite its name, m_DepthBufferBits holds an index into the table and not a number of bits.
    // A stored 2 returns 24, whereas a stored 24 is out of range and raises.
    int32_t RenderTextureDescriptor::get_depthBufferBits() const
    {
        // Makes sure the table has been built before it is read; a descriptor can be created
        // without touching the class.
        EnsureManagedClassInitialized(&s_ManagedClass);
        if (s_DepthBits == nullptr)
            RaiseManagedNullReference();
        // The lower bound matters as well, because the field is signed and a negative index would
        // read in front of the array.
        if (m_DepthBufferBits < 0 || m_DepthBufferBits >= s_DepthBits->length)
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
        return s_DepthBits->At<int32_t>(m_DepthBufferBits);
    }

    // Raises for the first rule that is broken, in the order written, so a descriptor with width 0
    // and 3 samples reports the width. The parameter name in the exception tells the script which
    // field to correct. The graphics format is not examined here.
    void RenderTexture::ValidateRenderTextureDesc(RenderTextureDescriptor descriptor)
    {
        if (descriptor.get_width() <= 0)
            RaiseArgument("RenderTextureDesc width must be greater than zero.", "desc.width");
        if (descriptor.get_height() <= 0)
            RaiseArgument("RenderTextureDesc height must be greater than zero.", "desc.height");
        if (descriptor.get_volumeDepth() <= 0)
            RaiseArgument("RenderTextureDesc volumeDepth must be greater than zero.", "desc.volumeDepth");
        const int32_t samples = descriptor.get_msaaSamples();
        if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
            RaiseArgument("RenderTextureDesc msaaSamples must be 1, 2, 4, or 8.", "desc.msaaSamples");
        // The getter translates the index and may itself raise IndexOutOfRangeException, so a bad
        // index shows up as that and not as the ArgumentException below.
        const int32_t depth = descriptor.get_depthBufferBits();
        if (depth != 0 && depth != 16 && depth != 24)
            RaiseArgument("RenderTextureDesc depthBufferBits must be 0, 16, or 24.", "desc.depthBufferBits");
    }

    // The order matters. Validation raises before an engine texture exists, so a bad descriptor
    // creates nothing, and the descriptor can be applied only once Internal_Create has made the
    // texture it belongs to.
    void RenderTexture::Ctor(RenderTextureDescriptor descriptor)
    {
        ValidateRenderTextureDesc(descriptor);
        Internal_Create(this);
        SetRenderTextureDescriptor(descriptor);
    }

    // Makes a new texture with the same settings as the source. The descriptor is what is taken
    // over; pixel contents are not copied. The constructor it hands on to validates that
    // descriptor again like one from a script.
    void RenderTexture::Ctor(RenderTexture* source)
    {
        // Uses the engine's own equality instead of a pointer compare, so a source that the engine
        // treats as null is refused as well.
        if (Object::op_Equality(source, nullptr))
            RaiseArgumentNull("source");
        const RenderTextureDescriptor descriptor = source->GetDescriptor();
        Ctor(descriptor);
    }

    // Takes one graphics format and splits it into the two settings that the engine texture has: a
    // render texture format and an sRGB flag.
    void RenderTexture::Ctor(int32_t width, int32_t height, int32_t depth, Experimental::Rendering::GraphicsFormat format)
    {
        constexpr int32_t kRenderTargetUsage = 3;
        const int32_t graphicsFormat = static_cast<int32_t>(format);
        // An unsupported format is logged by ValidateFormat and does not raise. The constructor
        // then ends early, and the script holds a wrapper for which Internal_Create was not
        // called.
        if (!ValidateFormat(graphicsFormat, kRenderTargetUsage))
            return;
        Internal_Create(this);
        // Width and height go through virtual dispatch, so a derived class that overrides the
        // setters sees them. Depth and format are set directly.
        SetWidthVirtual(width);
        SetHeightVirtual(height);
        set_depth(depth);
        set_format(static_cast<RenderTextureFormat>(Experimental::Rendering::GraphicsFormatUtility::GetRenderTextureFormat(graphicsFormat)));
        SetSRGBReadWrite(Experimental::Rendering::GraphicsFormatUtility::IsSRGBFormat(graphicsFormat));
    }

    // The other constructors that take a RenderTextureFormat or just a size end up here. Unlike
    // the GraphicsFormat one, it does not ask whether the device supports the format.
    void RenderTexture::Ctor(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format, RenderTextureReadWrite readWrite)
    {
        constexpr int32_t kLinearColorSpace = 1;
        Internal_Create(this);
        SetWidthVirtual(width);
        SetHeightVirtual(height);
        set_depth(depth);
        set_format(format);
        // An explicit choice wins: sRGB gives true and Linear gives false, whatever the project
        // uses. Default follows the active color space, giving true when it is linear and false
        // otherwise.
        const bool srgb = readWrite != RenderTextureReadWrite::Default ? readWrite == RenderTextureReadWrite::sRGB
                                                                      : QualitySettings::get_activeColorSpace() == kLinearColorSpace;
        SetSRGBReadWrite(srgb);
    }

    // Leaves the sRGB decision to the active color space by passing Default.
    void RenderTexture::Ctor(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format)
    {
        Ctor(width, height, depth, format, RenderTextureReadWrite::Default);
    }

    // Adds the default format and continues through the overload above, so the color space rule
    // applies here as well.
    void RenderTexture::Ctor(int32_t width, int32_t height, int32_t depth) { Ctor(width, height, depth, RenderTextureFormat::Default); }

    // These accessors are registered as virtual and take the place of those in Texture. That
    // matters most for the setters, which in the base class raise NotImplementedException.
    int32_t RenderTexture::get_width() { return s_RenderTextureWidth(this); }
    void RenderTexture::set_width(int32_t value) { s_SetRenderTextureWidth(this, value); }
    int32_t RenderTexture::get_height() { return s_RenderTextureHeight(this); }
    void RenderTexture::set_height(int32_t value) { s_SetRenderTextureHeight(this, value); }
    void RenderTexture::set_depth(int32_t value) { s_SetRenderTextureDepth(this, value); }
    void RenderTexture::set_format(RenderTextureFormat value) { s_SetRenderTextureFormat(this, static_cast<int32_t>(value)); }
    void RenderTexture::SetSRGBReadWrite(bool srgb) { s_SetSRGBReadWrite(this, srgb ? 1 : 0); }
    // The target is an argument and not this, since the call chooses which render texture is
    // active rather than changing one.
    void RenderTexture::SetActive(RenderTexture* target) { s_SetActiveRenderTexture(target); }

    // Returns a snapshot: changing the returned descriptor does not alter the texture. The copying
    // constructor feeds it to the new texture.
    RenderTextureDescriptor RenderTexture::GetDescriptor()
    {
        RenderTextureDescriptor descriptor{};
        s_GetDescriptor(this, &descriptor);
        return descriptor;
    }

    // Calls set_width by way of the managed method table, so the override of the object's actual
    // class runs. For a plain RenderTexture that is its own set_width.
    void RenderTexture::SetWidthVirtual(int32_t value)
    {
        // Looked up once and then kept, which spares a search by name for each texture. The entry
        // is the one declared by Texture; the call below finds the override from the object.
        static const ManagedMethod* const setter = TextureMethod("set_width");
        CallManagedVirtual<void>(this, setter, value);
    }

    // The same dispatch for the height, with its own cached entry.
    void RenderTexture::SetHeightVirtual(int32_t value)
    {
        static const ManagedMethod* const setter = TextureMethod("set_height");
        CallManagedVirtual<void>(this, setter, value);
    }

    void RenderTexture::Internal_Create(RenderTexture* self) { s_CreateRenderTexture(self); }
    // Takes the descriptor by value and hands the engine the address of that copy. The values are
    // not checked here; the constructor validates them first.
    void RenderTexture::SetRenderTextureDescriptor(RenderTextureDescriptor descriptor) { s_SetDescriptor(this, &descriptor); }

    // ---- textures -------------------------------------------------------------------------------

    int32_t Texture::get_width() { return GetDataWidth(this); }
    // Like the width, this is the base answer from the engine's data size, and a derived class may
    // override it.
    int32_t Texture::get_height() { return GetDataHeight(this); }
    // The base class cannot be resized. A class that can, such as RenderTexture, overrides the
    // setter; a call on any texture without an override raises.
    void Texture::set_width(int32_t) { RaiseManagedExceptionByName("System", "NotImplementedException", "The method or operation is not implemented."); }
    void Texture::set_height(int32_t) { RaiseManagedExceptionByName("System", "NotImplementedException", "The method or operation is not implemented."); }
    int32_t Texture::GetDataWidth(Texture* self) { return s_TextureWidth(self); }
    int32_t Texture::GetDataHeight(Texture* self) { return s_TextureHeight(self); }

    // For native code that needs the width a script would see: it goes through the method table
    // and so honours overrides, where a direct get_width call would stay with the C++ class at
    // hand.
    int32_t Texture::GetWidthVirtual()
    {
        static const ManagedMethod* const getter = TextureMethod("get_width");
        return CallManagedVirtual<int32_t>(this, getter);
    }

    // The counterpart for the height, with the same one-time lookup.
    int32_t Texture::GetHeightVirtual()
    {
        static const ManagedMethod* const getter = TextureMethod("get_height");
        return CallManagedVirtual<int32_t>(this, getter);
    }

    // Returns whether the device supports the format for that usage, and logs an error if not. It
    // does not raise, so the caller has to act on false, as the GraphicsFormat constructor does by
    // returning.
    bool Texture::ValidateFormat(int32_t graphicsFormat, int32_t usage)
    {
        if (SystemInfo::IsFormatSupported(graphicsFormat, usage))
            return true;
        // The check runs before the engine texture exists, when the wrapper has no name to read yet.
        const std::string name = HasNativeObject(this) ? ManagedStringToUtf8(get_name()) : std::string();
        // For a texture without a name, format 8 and usage 3 this reads: Texture '' cannot be
        // created: the device does not support graphics format 8 for usage 3.
        const std::string message = kUnsupportedFormatBefore + name + kUnsupportedFormatAfter + std::to_string(graphicsFormat) +
                                    " for usage " + std::to_string(usage) + ".";
        // The texture goes along as the second argument, which ties the log entry to the object it
        // is about.
        Debug::LogError(NewManagedString(message.c_str(), int32_t(message.size())), this);
        return false;
    }

    // Builds the exception and returns it without raising; that is left to the caller. The null
    // test comes first because the text needs the texture's name.
    ZelkoException* Texture::CreateNonReadableException(Texture* texture)
    {
        if (texture == nullptr)
            RaiseManagedNullReference();
        // Created with an empty message as a placeholder; CtorWithMessage below puts in the text
        // that includes the name.
        auto* exception = static_cast<ZelkoException*>(CreateManagedException(&ZelkoException::s_ManagedClass, ""));
        const std::string message = kNotReadableBefore + ManagedStringToUtf8(texture->get_name()) + kNotReadableAfter;
        exception->CtorWithMessage(NewManagedString(message.c_str(), int32_t(message.size())));
        return exception;
    }

    // ---- engine-called hooks --------------------------------------------------------------------

    RectTransform::ReapplyDrivenProperties* RectTransform::s_ReapplyDrivenProperties = nullptr;
    // Called with the transform whose driven properties need applying again. If no script has set
    // a callback, the call does nothing.
    void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
    {
        if (ReapplyDrivenProperties* callback = s_ReapplyDrivenProperties)
            callback->Invoke(driven);
    }

    ReflectionProbe::ProbeEventCallback* ReflectionProbe::s_ReflectionProbeChanged = nullptr;
    ReflectionProbe::DefaultReflectionCallback* ReflectionProbe::s_DefaultReflectionSet = nullptr;
    // Passes the probe and the kind on unchanged; the number is not checked or interpreted here.
    void ReflectionProbe::CallReflectionProbeEvent(ReflectionProbe* probe, int32_t kind)
    {
        if (ProbeEventCallback* callback = s_ReflectionProbeChanged)
            callback->Invoke(probe, kind);
    }
    // Uses a delegate separate from the probe event above, so a script can subscribe to one
    // without the other.
    void ReflectionProbe::CallSetDefaultReflection(Cubemap* cubemap)
    {
        if (DefaultReflectionCallback* callback = s_DefaultReflectionSet)
            callback->Invoke(cubemap);
    }

    // ---- property names -------------------------------------------------------------------------

    PropertyName PropertyNameUtils::PropertyNameFromString(ManagedString* name)
    {
        // The engine turns the text into a number and writes it here. That number is the whole
        // value of a PropertyName, so equal ids mean equal names to the code below.
        PropertyName result{0};
        s_PropertyNameFromString(name, &result);
        return result;
    }

    // Keeps the id and not the text, which is why ToString cannot give the name back.
    void PropertyName::Ctor(ManagedString* name) { id = PropertyNameUtils::PropertyNameFromString(name).id; }
    PropertyName PropertyName::op_Implicit(ManagedString* name) { return PropertyNameUtils::PropertyNameFromString(name); }

    // Takes a boxed value. Null gives false, and so does a box of another type: an Int32 holding
    // the same number is not equal to a PropertyName. The class test must come before the
    // unboxing, which reads the contents as a PropertyName.
    bool PropertyName::Equals(ManagedObject* other) const
    {
        return other != nullptr && other->klass == &PropertyName::s_ManagedClass &&
               static_cast<const PropertyName*>(UnboxManagedObject(other))->id == id;
    }

    // Prints the number because the name is not stored; an id of 42 gives Unknown:42.
    ManagedString* PropertyName::ToString() const { return FormatBoxed("Unknown:{0}", id); }
}

using namespace ZelkoEngine;

// These tables describe the classes to the runtime, and their names are what scripts and
// TextureMethod look for. Overloaded methods need a static_cast to pick one signature, so a new
// overload of ScreenPointToRay or of a RenderTexture constructor needs its own entry. The width
// and height accessors must stay registered as virtual in both Texture and RenderTexture, or the
// calls through the method table would no longer reach the override. Static fields may be listed
// under a name that differs from the C++ one.
ZELKO_BEGIN_MANAGED_CLASS(Screen, CORE_MODULE, "ZelkoEngine", "Screen", ManagedObject)
    ZELKO_METHOD(get_width, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_height, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_sleepTimeout, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SystemInfo, CORE_MODULE, "ZelkoEngine", "SystemInfo", ManagedObject)
    ZELKO_METHOD(get_operatingSystemFamily, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(IsFormatSupported, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(QualitySettings, CORE_MODULE, "ZelkoEngine", "QualitySettings", ManagedObject)
    ZELKO_METHOD(get_activeColorSpace, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Renderer, CORE_MODULE, "ZelkoEngine", "Renderer", Component)
    ZELKO_METHOD(get_material, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_materials, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_materials, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_enabled, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_enabled, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Camera, CORE_MODULE, "ZelkoEngine", "Camera", Behaviour)
    ZELKO_STATIC_FIELD(Camera::s_PreCullHandlers, "preCullHandlers", kManagedFieldPublic)
    ZELKO_STATIC_FIELD(Camera::s_PreRenderHandlers, "preRenderHandlers", kManagedFieldPublic)
    ZELKO_STATIC_FIELD(Camera::s_PostRenderHandlers, "postRenderHandlers", kManagedFieldPublic)
    ZELKO_METHOD(get_nearClipPlane, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_farClipPlane, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_cullingMask, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_eventMask, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_clearFlags, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_pixelRect, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_targetTexture, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_targetTexture, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_targetDisplay, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_worldToCameraMatrix, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_projectionMatrix, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_projectionMatrix, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<Ray (Self::*)(Vector2, int32_t)>(&Self::ScreenPointToRay), "ScreenPointToRay", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<Ray (Self::*)(Vector3, int32_t)>(&Self::ScreenPointToRay), "ScreenPointToRay", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<Ray (Self::*)(Vector3)>(&Self::ScreenPointToRay), "ScreenPointToRay", kManagedMethodPublic)
    ZELKO_METHOD(RaycastTry, kManagedMethodPrivate)
    ZELKO_METHOD(RaycastTry2D, kManagedMethodPrivate)
    ZELKO_METHOD(Render, kManagedMethodPublic)
    ZELKO_METHOD(FireOnPreCull, kManagedMethodPrivate)
    ZELKO_METHOD(FireOnPreRender, kManagedMethodPrivate)
    ZELKO_METHOD(FireOnPostRender, kManagedMethodPrivate)
    ZELKO_METHOD(GetAllCamerasCount, kManagedMethodPrivate)
    ZELKO_METHOD(get_allCamerasCount, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetAllCameras, kManagedMethodPublic)
    ZELKO_METHOD(GetAllCamerasImpl, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Camera::CameraHandler, Camera, "CameraHandler", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Shader, CORE_MODULE, "ZelkoEngine", "Shader", ZelkoEngine::Object)
    ZELKO_METHOD(PropertyToID, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Graphics, CORE_MODULE, "ZelkoEngine", "Graphics", ManagedObject)
    ZELKO_STATIC_FIELD(Graphics::s_MaxDrawMeshInstanceCount, "maxDrawMeshInstanceCount", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Graphics::StaticInitialize)
    ZELKO_METHOD(Internal_GetMaxDrawMeshInstanceCount, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_DrawTexture, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Gizmos, CORE_MODULE, "ZelkoEngine", "Gizmos", ManagedObject)
    ZELKO_METHOD(DrawLine, kManagedMethodPublic)
    ZELKO_METHOD(DrawWireSphere, kManagedMethodPublic)
    ZELKO_METHOD(set_color, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(RenderTextureDescriptor, CORE_MODULE, "ZelkoEngine", "RenderTextureDescriptor")
    ZELKO_FIELD(m_Width, kManagedFieldPrivate)
    ZELKO_FIELD(m_Height, kManagedFieldPrivate)
    ZELKO_FIELD(m_MSAASamples, kManagedFieldPrivate)
    ZELKO_FIELD(m_VolumeDepth, kManagedFieldPrivate)
    ZELKO_FIELD(m_GraphicsFormat, kManagedFieldPrivate)
    ZELKO_FIELD(m_DepthBufferBits, kManagedFieldPrivate)
    ZELKO_FIELD(m_Dimension, kManagedFieldPrivate)
    ZELKO_FIELD(m_ShadowSamplingMode, kManagedFieldPrivate)
    ZELKO_FIELD(m_VRUsage, kManagedFieldPrivate)
    ZELKO_FIELD(m_Flags, kManagedFieldPrivate)
    ZELKO_FIELD(m_MemoryLess, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(RenderTextureDescriptor::s_DepthBits, "depthFormatBits", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&RenderTextureDescriptor::StaticInitialize)
    ZELKO_METHOD(get_width, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_height, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_msaaSamples, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_volumeDepth, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_depthBufferBits, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Texture, CORE_MODULE, "ZelkoEngine", "Texture", ZelkoEngine::Object)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_width, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(set_width, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_height, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(set_height, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetDataWidth, kManagedMethodPrivate)
    ZELKO_METHOD(GetDataHeight, kManagedMethodPrivate)
    ZELKO_METHOD(ValidateFormat, kManagedMethodFamily)
    ZELKO_METHOD(CreateNonReadableException, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(Experimental::Rendering::GraphicsFormat, CORE_MODULE, "ZelkoEngine.Experimental.Rendering", "GraphicsFormat")
    ZELKO_ENUM_VALUE("None", Experimental::Rendering::GraphicsFormat::None)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(RenderTextureFormat, CORE_MODULE, "ZelkoEngine", "RenderTextureFormat")
    ZELKO_ENUM_VALUE("ARGB32", RenderTextureFormat::ARGB32)
    ZELKO_ENUM_VALUE("Default", RenderTextureFormat::Default)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(RenderTextureReadWrite, CORE_MODULE, "ZelkoEngine", "RenderTextureReadWrite")
    ZELKO_ENUM_VALUE("Default", RenderTextureReadWrite::Default)
    ZELKO_ENUM_VALUE("Linear", RenderTextureReadWrite::Linear)
    ZELKO_ENUM_VALUE("sRGB", RenderTextureReadWrite::sRGB)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RenderTexture, CORE_MODULE, "ZelkoEngine", "RenderTexture", Texture)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)()>(&Self::Ctor), ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(RenderTextureDescriptor)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(RenderTexture*)>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, Experimental::Rendering::GraphicsFormat)>(&Self::Ctor),
                       ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, RenderTextureFormat, RenderTextureReadWrite)>(&Self::Ctor),
                       ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t, RenderTextureFormat)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(int32_t, int32_t, int32_t)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_width, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(set_width, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_height, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(set_height, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_depth, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_format, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SetSRGBReadWrite, kManagedMethodPrivate)
    ZELKO_METHOD(SetActive, kManagedMethodPrivate)
    ZELKO_METHOD(set_active, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetDescriptor, kManagedMethodPrivate)
    ZELKO_METHOD(get_descriptor, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(ValidateRenderTextureDesc, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_Create, kManagedMethodPrivate)
    ZELKO_METHOD(SetRenderTextureDescriptor, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(RectTransform::ReapplyDrivenProperties, RectTransform, "ReapplyDrivenProperties",
                                 System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ReflectionProbe, CORE_MODULE, "ZelkoEngine", "ReflectionProbe", Behaviour)
    ZELKO_STATIC_FIELD(ReflectionProbe::s_ReflectionProbeChanged, "reflectionProbeChanged", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(ReflectionProbe::s_DefaultReflectionSet, "defaultReflectionSet", kManagedFieldPrivate)
    ZELKO_METHOD(CallReflectionProbeEvent, kManagedMethodPrivate)
    ZELKO_METHOD(CallSetDefaultReflection, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(ReflectionProbe::ProbeEventCallback, ReflectionProbe, "ProbeEventCallback", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(ReflectionProbe::DefaultReflectionCallback, ReflectionProbe, "DefaultReflectionCallback",
                                 System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PreferBinarySerialization, CORE_MODULE, "ZelkoEngine", "PreferBinarySerialization", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WallClock, CORE_MODULE, "ZelkoEngine", "WallClock", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(get_now, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PropertyNameUtils, CORE_MODULE, "ZelkoEngine", "PropertyNameUtils", ManagedObject)
    ZELKO_METHOD(PropertyNameFromString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
