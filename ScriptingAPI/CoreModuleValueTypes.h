#pragma once
// The core module's value types that script fields store, with the byte layouts of their native
// stored forms (the serializer copies them as bytes), and the classes whose objects wrap a native
// record in their first field: AnimationCurve, Gradient and RectOffset, whose constructors create
// the native record with its defaults and whose finalizers free it. Plain data; any attached thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngine
{
    struct Vector2 { float x, y; ZELKO_MANAGED_CLASS(); };
    struct Vector3 { float x, y, z; ZELKO_MANAGED_CLASS(); };
    struct Vector4 { float x, y, z, w; ZELKO_MANAGED_CLASS(); };
    struct Vector2Int { int32_t m_X, m_Y; ZELKO_MANAGED_CLASS(); };
    struct Vector3Int { int32_t m_X, m_Y, m_Z; ZELKO_MANAGED_CLASS(); };
    struct Quaternion { float x, y, z, w; ZELKO_MANAGED_CLASS(); };
    struct Color { float r, g, b, a; ZELKO_MANAGED_CLASS(); };
    struct Color32 { uint8_t r, g, b, a; ZELKO_MANAGED_CLASS(); };
    struct Bounds { Vector3 m_Center, m_Extents; ZELKO_MANAGED_CLASS(); };
    // Origin, then the direction the physics queries expect normalized.
    struct Ray { Vector3 m_Origin, m_Direction; ZELKO_MANAGED_CLASS(); };
    struct BoundsInt { Vector3Int m_Position, m_Size; ZELKO_MANAGED_CLASS(); };
    struct Rect { float m_XMin, m_YMin, m_Width, m_Height; ZELKO_MANAGED_CLASS(); };
    struct RectInt { int32_t m_XMin, m_YMin, m_Width, m_Height; ZELKO_MANAGED_CLASS(); };
    // Column-major, as the native matrix.
    struct Matrix4x4
    {
        float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
        ZELKO_MANAGED_CLASS();
    };
    struct LayerMask { int32_t m_Mask; ZELKO_MANAGED_CLASS(); };
    struct PropertyName { int32_t id; ZELKO_MANAGED_CLASS(); };
    namespace SceneManagement
    {
        // A scene by its handle in the scene manager; 0 is no scene.
        struct Scene { int32_t m_Handle; ZELKO_MANAGED_CLASS(); };
    }

    struct AnimationCurve : ManagedObject
    {
        void* m_Ptr;
        void Ctor();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    struct Gradient : ManagedObject
    {
        void* m_Ptr;
        void Ctor();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    struct RectOffset : ManagedObject
    {
        void* m_Ptr;
        void Ctor();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
}
