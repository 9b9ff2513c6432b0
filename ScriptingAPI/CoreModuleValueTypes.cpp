#include "ScriptingAPI/CoreModuleValueTypes.h"
#include "Modules/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Memory/MemoryManager.h"

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

#define ZELKO_CORE_VALUE_TYPE(NAME)                                                                                   \
    ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::NAME, CORE_MODULE, "ZelkoEngine", #NAME)                             \
        ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable)
ZELKO_CORE_VALUE_TYPE(Vector2) ZELKO_FIELD(x, kManagedFieldPublic) ZELKO_FIELD(y, kManagedFieldPublic) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Vector3)
    ZELKO_FIELD(x, kManagedFieldPublic) ZELKO_FIELD(y, kManagedFieldPublic) ZELKO_FIELD(z, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Vector4)
    ZELKO_FIELD(x, kManagedFieldPublic) ZELKO_FIELD(y, kManagedFieldPublic) ZELKO_FIELD(z, kManagedFieldPublic)
    ZELKO_FIELD(w, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Vector2Int) ZELKO_FIELD(m_X, kManagedFieldPrivate) ZELKO_FIELD(m_Y, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Vector3Int)
    ZELKO_FIELD(m_X, kManagedFieldPrivate) ZELKO_FIELD(m_Y, kManagedFieldPrivate) ZELKO_FIELD(m_Z, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Quaternion)
    ZELKO_FIELD(x, kManagedFieldPublic) ZELKO_FIELD(y, kManagedFieldPublic) ZELKO_FIELD(z, kManagedFieldPublic)
    ZELKO_FIELD(w, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Color)
    ZELKO_FIELD(r, kManagedFieldPublic) ZELKO_FIELD(g, kManagedFieldPublic) ZELKO_FIELD(b, kManagedFieldPublic)
    ZELKO_FIELD(a, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Color32)
    ZELKO_FIELD(r, kManagedFieldPublic) ZELKO_FIELD(g, kManagedFieldPublic) ZELKO_FIELD(b, kManagedFieldPublic)
    ZELKO_FIELD(a, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Bounds) ZELKO_FIELD(m_Center, kManagedFieldPrivate) ZELKO_FIELD(m_Extents, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Ray) ZELKO_FIELD(m_Origin, kManagedFieldPrivate) ZELKO_FIELD(m_Direction, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(BoundsInt) ZELKO_FIELD(m_Position, kManagedFieldPrivate) ZELKO_FIELD(m_Size, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Rect)
    ZELKO_FIELD(m_XMin, kManagedFieldPrivate) ZELKO_FIELD(m_YMin, kManagedFieldPrivate)
    ZELKO_FIELD(m_Width, kManagedFieldPrivate) ZELKO_FIELD(m_Height, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(RectInt)
    ZELKO_FIELD(m_XMin, kManagedFieldPrivate) ZELKO_FIELD(m_YMin, kManagedFieldPrivate)
    ZELKO_FIELD(m_Width, kManagedFieldPrivate) ZELKO_FIELD(m_Height, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Matrix4x4)
    ZELKO_FIELD(m00, kManagedFieldPublic) ZELKO_FIELD(m10, kManagedFieldPublic) ZELKO_FIELD(m20, kManagedFieldPublic)
    ZELKO_FIELD(m30, kManagedFieldPublic) ZELKO_FIELD(m01, kManagedFieldPublic) ZELKO_FIELD(m11, kManagedFieldPublic)
    ZELKO_FIELD(m21, kManagedFieldPublic) ZELKO_FIELD(m31, kManagedFieldPublic) ZELKO_FIELD(m02, kManagedFieldPublic)
    ZELKO_FIELD(m12, kManagedFieldPublic) ZELKO_FIELD(m22, kManagedFieldPublic) ZELKO_FIELD(m32, kManagedFieldPublic)
    ZELKO_FIELD(m03, kManagedFieldPublic) ZELKO_FIELD(m13, kManagedFieldPublic) ZELKO_FIELD(m23, kManagedFieldPublic)
    ZELKO_FIELD(m33, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(LayerMask) ZELKO_FIELD(m_Mask, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(PropertyName) ZELKO_FIELD(id, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
#undef ZELKO_CORE_VALUE_TYPE
ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::SceneManagement::Scene, CORE_MODULE, "ZelkoEngine.SceneManagement", "Scene")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

namespace ZelkoEngine
{
    void AnimationCurve::Ctor() { m_Ptr = ZELKO_NEW(::AnimationCurve, kMemAnimation)(); }
    void AnimationCurve::Finalize()
    {
        ::AnimationCurve* native = static_cast<::AnimationCurve*>(m_Ptr);
        ZELKO_DELETE(native, kMemAnimation);
        m_Ptr = nullptr;
    }
    void Gradient::Ctor() { m_Ptr = ZELKO_NEW(::Gradient, kMemAnimation)(); }
    void Gradient::Finalize()
    {
        ::Gradient* native = static_cast<::Gradient*>(m_Ptr);
        ZELKO_DELETE(native, kMemAnimation);
        m_Ptr = nullptr;
    }
    void RectOffset::Ctor() { m_Ptr = ZELKO_NEW(::RectOffset, kMemScriptingNativeRuntime)(); }
    void RectOffset::Finalize()
    {
        ::RectOffset* native = static_cast<::RectOffset*>(m_Ptr);
        ZELKO_DELETE(native, kMemScriptingNativeRuntime);
        m_Ptr = nullptr;
    }
}

#define ZELKO_NATIVE_WRAPPER(NAME)                                                                                    \
    ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::NAME, CORE_MODULE, "ZelkoEngine", #NAME, ManagedObject)                    \
        ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)                                 \
        ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)                                                                      \
        ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                    \
        ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)                                                          \
    ZELKO_END_MANAGED_CLASS()
ZELKO_NATIVE_WRAPPER(AnimationCurve)
ZELKO_NATIVE_WRAPPER(Gradient)
ZELKO_NATIVE_WRAPPER(RectOffset)
#undef ZELKO_NATIVE_WRAPPER
