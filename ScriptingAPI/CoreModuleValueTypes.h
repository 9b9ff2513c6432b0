#pragma once
// The core module's value types: the records scripts compute with and hand to the engine by
// address, with exactly these layouts (the script-field serializer copies them as bytes), and
// their managed members. All arithmetic is single precision, each product rounded on its own (the
// tree is built without contraction), sums taken left to right in component order and one
// division per component, so results are the same bit for bit on every architecture. The value
// members are inline and allocate nothing; only ToString and Equals(object) touch the heap.
// Also the classes whose objects own a native record through their first field: AnimationCurve,
// Gradient and RectOffset. Value types: any thread; the handle classes: main thread, except
// their finalizers, which free only plain native memory.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Runtime/Math/QuaternionLanes.h"
#include <bit>
#include <cmath>
#include <cstdint>

namespace ZelkoEngineInternal
{
    // The float limits the math library's smallest positive value comes from. Written once by the
    // static initializer, each volatile field after a full barrier.
    struct FloatLimits : ManagedObject
    {
        static volatile float MinNormal;
        static volatile float MinDenormal;
        static bool FlushToZeroEnabled;
        static void StaticInitialize();
        ZELKO_MANAGED_CLASS();
    };
}

namespace ZelkoEngine
{
    namespace ValueTypeDetail
    {
        // The class library's float hash: the bit pattern read as a signed integer.
        inline int32_t Hash(float value) { return std::bit_cast<int32_t>(value); }
        // Left shifts drop the top bits; right shifts copy the sign bit.
        inline int32_t ShiftLeft(int32_t value, int bits) { return static_cast<int32_t>(static_cast<uint32_t>(value) << bits); }
        inline int32_t ShiftRight(int32_t value, int bits) { return value >> bits; }
        // The class library's float equality: equal values (+0 equals -0) or both NaN.
        inline bool FloatEquals(float a, float b) { return a == b || (a != a && b != b); }

        inline int32_t Hash4(float x, float y, float z, float w)
        {
            return Hash(x) ^ ShiftLeft(Hash(y), 2) ^ ShiftRight(Hash(z), 2) ^ ShiftRight(Hash(w), 1);
        }
        inline bool Equals4(const float* a, const float* b)
        {
            return FloatEquals(a[0], b[0]) && FloatEquals(a[1], b[1]) && FloatEquals(a[2], b[2]) && FloatEquals(a[3], b[3]);
        }

        // 1e-5 and the float square of it.
        inline constexpr float kNormalizeThreshold = 9.99999975e-06f;
        inline constexpr float kSquaredEqualityTolerance = 9.99999944e-11f;
        static_assert(std::bit_cast<uint32_t>(kNormalizeThreshold) == 0x3727C5ACu);
        static_assert(std::bit_cast<uint32_t>(kSquaredEqualityTolerance) == 0x2EDBE6FEu);
    }

    struct Vector3;

    // The Destroy of a class owning a native record: releases the record once, clears the handle
    // and tells the runtime the finalizer need not run.
    void SuppressFinalizerOf(ManagedObject* self);
    template<class Release>
    void DestroyOwnedRecord(ManagedObject* self, void*& record, Release&& release)
    {
        if (record != nullptr)
        {
            release(record);
            record = nullptr;
        }
        SuppressFinalizerOf(self);
    }

    struct Vector2
    {
        float x, y;

        void Ctor(float inX, float inY) { x = inX; y = inY; }
        static inline Vector2 op_Implicit(Vector3 v);
        static Vector2 op_Addition(Vector2 a, Vector2 b) { return Vector2{a.x + b.x, a.y + b.y}; }
        static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}; }
        static Vector2 op_Multiply(Vector2 a, float d) { return Vector2{a.x * d, a.y * d}; }
        static Vector2 op_Division(Vector2 a, float d) { return Vector2{a.x / d, a.y / d}; }
        static bool op_Equality(Vector2 a, Vector2 b)
        {
            const float dx = a.x - b.x, dy = a.y - b.y;
            return dx * dx + dy * dy < ValueTypeDetail::kSquaredEqualityTolerance;
        }
        static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
        float get_magnitude() const { return std::sqrt(x * x + y * y); }
        bool Equals(Vector2 other) const
        {
            return ValueTypeDetail::FloatEquals(x, other.x) && ValueTypeDetail::FloatEquals(y, other.y);
        }
        bool Equals(ManagedObject* other) const;
        int32_t GetHashCode() const
        {
            using namespace ValueTypeDetail;
            return Hash(x) ^ ShiftLeft(Hash(y), 2);
        }
        ManagedString* ToString() const;
        static Vector2 get_zero() { return Vector2{0.0f, 0.0f}; }
        ZELKO_MANAGED_CLASS();
    };

    struct Vector3
    {
        float x, y, z;

        void Ctor(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
        void Ctor(float inX, float inY) { x = inX; y = inY; z = 0.0f; }
        static Vector3 op_Implicit(Vector2 v) { return Vector3{v.x, v.y, 0.0f}; }
        // Index 0, 1, 2; any other raises IndexOutOfRangeException and leaves the vector as it was.
        float get_Item(int32_t index) const;
        void set_Item(int32_t index, float value);
        static Vector3 op_Addition(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
        static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
        static Vector3 op_UnaryNegation(Vector3 a) { return Vector3{-a.x, -a.y, -a.z}; }
        static Vector3 op_Multiply(Vector3 a, float d) { return Vector3{a.x * d, a.y * d, a.z * d}; }
        static Vector3 op_Multiply(float d, Vector3 a) { return Vector3{a.x * d, a.y * d, a.z * d}; }
        static Vector3 op_Division(Vector3 a, float d) { return Vector3{a.x / d, a.y / d, a.z / d}; }
        static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
        static float Magnitude(Vector3 v) { return std::sqrt(SqrMagnitude(v)); }
        float get_magnitude() const { return Magnitude(*this); }
        static bool op_Equality(Vector3 a, Vector3 b)
        {
            return SqrMagnitude(op_Subtraction(a, b)) < ValueTypeDetail::kSquaredEqualityTolerance;
        }
        static bool op_Inequality(Vector3 a, Vector3 b) { return !op_Equality(a, b); }
        static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3{a.x * b.x, a.y * b.y, a.z * b.z}; }
        static Vector3 Cross(Vector3 a, Vector3 b)
        {
            return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        }
        static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
        static float Distance(Vector3 a, Vector3 b) { return Magnitude(op_Subtraction(a, b)); }
        // Zero unless the magnitude is above 1e-5 (a NaN magnitude gives zero too).
        static Vector3 Normalize(Vector3 v)
        {
            const float m = Magnitude(v);
            if (m > ValueTypeDetail::kNormalizeThreshold)
                return op_Division(v, m);
            return Vector3{0.0f, 0.0f, 0.0f};
        }
        void Normalize() { *this = Normalize(*this); }
        Vector3 get_normalized() const { return Normalize(*this); }
        bool Equals(Vector3 other) const
        {
            using namespace ValueTypeDetail;
            return FloatEquals(x, other.x) && FloatEquals(y, other.y) && FloatEquals(z, other.z);
        }
        bool Equals(ManagedObject* other) const;
        int32_t GetHashCode() const
        {
            using namespace ValueTypeDetail;
            return Hash(x) ^ ShiftLeft(Hash(y), 2) ^ ShiftRight(Hash(z), 2);
        }
        ManagedString* ToString() const;
        static Vector3 get_zero() { return Vector3{0.0f, 0.0f, 0.0f}; }
        static Vector3 get_one() { return Vector3{1.0f, 1.0f, 1.0f}; }
        static Vector3 get_up() { return Vector3{0.0f, 1.0f, 0.0f}; }
        static Vector3 get_right() { return Vector3{1.0f, 0.0f, 0.0f}; }
        static Vector3 get_forward() { return Vector3{0.0f, 0.0f, 1.0f}; }
        ZELKO_MANAGED_CLASS();
    };

    inline Vector2 Vector2::op_Implicit(Vector3 v) { return Vector2{v.x, v.y}; }

    struct Vector4
    {
        float x, y, z, w;

        void Ctor(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }
        static Vector4 op_Implicit(Vector3 v) { return Vector4{v.x, v.y, v.z, 0.0f}; }
        static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
        static Vector4 op_Multiply(Vector4 a, float d) { return Vector4{a.x * d, a.y * d, a.z * d, a.w * d}; }
        static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
        static float SqrMagnitude(Vector4 v) { return Dot(v, v); }
        static bool op_Equality(Vector4 a, Vector4 b)
        {
            return SqrMagnitude(op_Subtraction(a, b)) < ValueTypeDetail::kSquaredEqualityTolerance;
        }
        static bool op_Inequality(Vector4 a, Vector4 b) { return !op_Equality(a, b); }
        bool Equals(Vector4 other) const { return ValueTypeDetail::Equals4(&x, &other.x); }
        bool Equals(ManagedObject* other) const;
        int32_t GetHashCode() const { return ValueTypeDetail::Hash4(x, y, z, w); }
        ManagedString* ToString() const;
        static Vector4 get_zero() { return Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
        static Vector4 get_one() { return Vector4{1.0f, 1.0f, 1.0f, 1.0f}; }
        ZELKO_MANAGED_CLASS();
    };

    struct Vector2Int { int32_t m_X, m_Y; ZELKO_MANAGED_CLASS(); };
    struct Vector3Int { int32_t m_X, m_Y, m_Z; ZELKO_MANAGED_CLASS(); };

    // Rotations as (x, y, z, w). Products, vector rotation, dots, angles and the degree
    // conversions are computed here; inversion, the radian conversions, axis-angle and look
    // rotations come from the engine.
    struct Quaternion
    {
        float x, y, z, w;

        static const Quaternion kIdentity;

        void Ctor(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }
        static Quaternion get_identity() { return kIdentity; }
        static Quaternion Inverse(Quaternion rotation);
        static Quaternion Internal_FromEulerRad(Vector3 euler);
        static Vector3 Internal_ToEulerRad(Quaternion rotation);
        static Quaternion AngleAxis(float angle, Vector3 axis);
        static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
        static Quaternion LookRotation(Vector3 forward) { return LookRotation(forward, Vector3::get_up()); }

        // x = ((lw rx + lx rw) + ly rz) - lz ry, y and z likewise, w = ((lw rw - lx rx) - ly ry) - lz rz.
        static Quaternion op_Multiply(Quaternion l, Quaternion r)
        {
            Quaternion product;
            MultiplyQuaternionLanes(&l.x, &r.x, &product.x);
            return product;
        }
        static Vector3 op_Multiply(Quaternion q, Vector3 p)
        {
            const float a = q.x + q.x, b = q.y + q.y, c = q.z + q.z;
            const float xx = q.x * a, yy = q.y * b, zz = q.z * c;
            const float xy = q.x * b, xz = q.x * c, yz = q.y * c;
            const float wx = q.w * a, wy = q.w * b, wz = q.w * c;
            return Vector3{((1.0f - (yy + zz)) * p.x + (xy - wz) * p.y) + (xz + wy) * p.z,
                           ((xy + wz) * p.x + (1.0f - (xx + zz)) * p.y) + (yz - wx) * p.z,
                           ((xz - wy) * p.x + (yz + wx) * p.y) + (1.0f - (xx + yy)) * p.z};
        }
        static float Dot(Quaternion a, Quaternion b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
        static bool DotMeansEqual(float dot) { return dot > std::bit_cast<float>(0x3F7FFFEFu); }
        static float Angle(Quaternion a, Quaternion b);
        static Vector3 WrapDegrees(Vector3 euler);
        Vector3 get_eulerDegrees() const;
        static Quaternion FromEulerDegrees(float x, float y, float z);
        static Quaternion FromEulerDegrees(Vector3 euler);

        bool Equals(Quaternion other) const { return ValueTypeDetail::Equals4(&x, &other.x); }
        bool Equals(ManagedObject* other) const;
        int32_t GetHashCode() const { return ValueTypeDetail::Hash4(x, y, z, w); }
        ManagedString* ToString() const;
        ZELKO_MANAGED_CLASS();
    };
    inline constexpr Quaternion Quaternion::kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
    static_assert(sizeof(Quaternion) == 16, "the product reads and writes the four packed floats");

    struct Color
    {
        float r, g, b, a;

        void Ctor(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }
        void Ctor(float inR, float inG, float inB) { r = inR; g = inG; b = inB; a = 1.0f; }
        static Vector4 op_Implicit(Color c) { return Vector4{c.r, c.g, c.b, c.a}; }
        bool Equals(Color other) const { return ValueTypeDetail::Equals4(&r, &other.r); }
        bool Equals(ManagedObject* other) const;
        int32_t GetHashCode() const { return op_Implicit(*this).GetHashCode(); }
        ManagedString* ToString() const;
        static Color get_red() { return Color{1.0f, 0.0f, 0.0f, 1.0f}; }
        static Color get_green() { return Color{0.0f, 1.0f, 0.0f, 1.0f}; }
        static Color get_blue() { return Color{0.0f, 0.0f, 1.0f, 1.0f}; }
        static Color get_white() { return Color{1.0f, 1.0f, 1.0f, 1.0f}; }
        static Color get_black() { return Color{0.0f, 0.0f, 0.0f, 1.0f}; }
        static Color get_yellow() { return Color{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f}; }
        static Color get_cyan() { return Color{0.0f, 1.0f, 1.0f, 1.0f}; }
        static Color get_magenta() { return Color{1.0f, 0.0f, 1.0f, 1.0f}; }
        ZELKO_MANAGED_CLASS();
    };
    struct Color32
    {
        uint8_t r, g, b, a;
        ManagedString* ToString() const;
        ZELKO_MANAGED_CLASS();
    };

    // An axis-aligned box as its centre and half its size on each axis.
    struct Bounds
    {
        Vector3 m_Center, m_Extents;

        Vector3 get_extents() const { return m_Extents; }
        bool Equals(Bounds other) const { return m_Center.Equals(other.m_Center) && m_Extents.Equals(other.m_Extents); }
        bool Equals(ManagedObject* other) const;
        int32_t GetHashCode() const
        {
            return m_Center.GetHashCode() ^ ValueTypeDetail::ShiftLeft(m_Extents.GetHashCode(), 2);
        }
        ManagedString* ToString() const;
        ZELKO_MANAGED_CLASS();
    };

    // Origin, then the direction, stored normalised by the constructor.
    struct Ray
    {
        Vector3 m_Origin, m_Direction;

        void Ctor(Vector3 origin, Vector3 direction) { m_Origin = origin; m_Direction = direction.get_normalized(); }
        Vector3 get_origin() const { return m_Origin; }
        Vector3 get_direction() const { return m_Direction; }
        ManagedString* ToString() const;
        ZELKO_MANAGED_CLASS();
    };
    struct BoundsInt { Vector3Int m_Position, m_Size; ZELKO_MANAGED_CLASS(); };

    // The minimum corner and the size; the maxima are derived.
    struct Rect
    {
        float m_XMin, m_YMin, m_Width, m_Height;

        void Ctor(float x, float y, float width, float height) { m_XMin = x; m_YMin = y; m_Width = width; m_Height = height; }
        static Rect get_zero() { return Rect{0.0f, 0.0f, 0.0f, 0.0f}; }
        float get_x() const { return m_XMin; }
        void set_x(float value) { m_XMin = value; }
        float get_y() const { return m_YMin; }
        void set_y(float value) { m_YMin = value; }
        float get_width() const { return m_Width; }
        void set_width(float value) { m_Width = value; }
        float get_height() const { return m_Height; }
        void set_height(float value) { m_Height = value; }
        float get_minX() const { return m_XMin; }
        float get_minY() const { return m_YMin; }
        float get_maxX() const { return m_Width + m_XMin; }
        float get_maxY() const { return m_Height + m_YMin; }
        // Minimum edges inside, maximum edges outside.
        bool Contains(Vector2 point) const
        {
            return point.x >= m_XMin && point.x < m_XMin + m_Width && point.y >= m_YMin && point.y < m_YMin + m_Height;
        }
        bool Contains(Vector3 point) const { return Contains(Vector2::op_Implicit(point)); }
        static bool op_Equality(Rect a, Rect b)
        {
            return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
        }
        bool Equals(Rect other) const { return ValueTypeDetail::Equals4(&m_XMin, &other.m_XMin); }
        bool Equals(ManagedObject* other) const;
        // x, then the width shifted left, the y and the height shifted right.
        int32_t GetHashCode() const { return ValueTypeDetail::Hash4(m_XMin, m_Width, m_YMin, m_Height); }
        ManagedString* ToString() const;
        ZELKO_MANAGED_CLASS();
    };
    struct RectInt { int32_t m_XMin, m_YMin, m_Width, m_Height; ZELKO_MANAGED_CLASS(); };

    // Column-major, as the native matrix: element (row r, column c) at index r + 4c.
    struct Matrix4x4
    {
        float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;

        static Matrix4x4 s_ZeroMatrix;
        static Matrix4x4 s_IdentityMatrix;
        static void StaticInitialize();

        void Ctor(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3);
        // Index 0 to 15; any other raises IndexOutOfRangeException.
        float get_Item(int32_t index) const;
        void set_Item(int32_t index, float value);
        Vector4 GetColumn(int32_t index) const;
        static Matrix4x4 Inverse(Matrix4x4 m);
        Matrix4x4 get_inverse() const { return Inverse(*this); }
        static Vector4 op_Multiply(Matrix4x4 m, Vector4 v)
        {
            return Vector4{m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
                           m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
                           m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
                           m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
        }
        // A w of 0 gives infinities; no test is made.
        Vector3 MultiplyPoint(Vector3 p) const
        {
            const float rx = m03 + (m00 * p.x + m01 * p.y + m02 * p.z);
            const float ry = m13 + (m10 * p.x + m11 * p.y + m12 * p.z);
            const float rz = m23 + (m20 * p.x + m21 * p.y + m22 * p.z);
            const float rw = 1.0f / (m33 + (m30 * p.x + m31 * p.y + m32 * p.z));
            return Vector3{rx * rw, ry * rw, rz * rw};
        }
        Vector3 MultiplyVector(Vector3 v) const
        {
            return Vector3{m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                           m20 * v.x + m21 * v.y + m22 * v.z};
        }
        bool Equals(Matrix4x4 other) const;
        bool Equals(ManagedObject* other) const;
        int32_t GetHashCode() const;
        ManagedString* ToString() const;
        ZELKO_MANAGED_CLASS();
    };
    struct LayerMask { int32_t m_Mask; ZELKO_MANAGED_CLASS(); };
    // An interned name: the CRC-32 of its UTF-8 bytes, 0 for null and for "".
    struct PropertyName
    {
        int32_t id;
        void Ctor(ManagedString* name);
        void Ctor(int32_t value) { id = value; }
        void Ctor(PropertyName other) { id = other.id; }
        static PropertyName op_Implicit(ManagedString* name);
        static PropertyName op_Implicit(int32_t value) { return PropertyName{value}; }
        static bool op_Equality(PropertyName a, PropertyName b) { return a.id == b.id; }
        static bool op_Inequality(PropertyName a, PropertyName b) { return a.id != b.id; }
        bool Equals(PropertyName other) const { return id == other.id; }
        bool Equals(ManagedObject* other) const;
        int32_t GetHashCode() const { return id; }
        ManagedString* ToString() const;
        ZELKO_MANAGED_CLASS();
    };
    namespace SceneManagement
    {
        // A scene by its handle in the scene manager; 0 is no scene.
        struct Scene
        {
            int32_t m_Handle;
            int32_t get_handle() const { return m_Handle; }
            // The loaded scene's name, null once no loaded scene has the handle.
            ManagedString* get_name() const;
            int32_t GetHashCode() const { return m_Handle; }
            // True only for a boxed scene of the same handle.
            bool Equals(ManagedObject* other) const;
            ZELKO_MANAGED_CLASS();
        };
    }

    // One curve key, the same 28-byte record as the engine's curve key.
    struct Keyframe
    {
        float m_Time, m_Value, m_InTangent, m_OutTangent;
        int32_t m_WeightedMode;
        float m_InWeight, m_OutWeight;
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(Keyframe) == 28, "Keyframe is the engine's 28-byte curve key");

    // Owns the native curve made from a copy of its keys, sorted by time.
    struct AnimationCurve : ManagedObject
    {
        void* m_Ptr;
        void Ctor();
        void Ctor(ManagedArrayOf<Keyframe>* keys);
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    // Owns a native gradient, white and opaque at both ends when new.
    struct Gradient : ManagedObject
    {
        void* m_Ptr;
        void Ctor();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    // Left, right, top and bottom offsets in a native record. One made by the parameterless
    // constructor owns its record until Destroy or finalization; one made with an owner style is a
    // view into that style's record and never frees it.
    struct RectOffset : ManagedObject
    {
        void* m_Ptr;
        ManagedObject* m_SourceStyle;

        void Ctor();
        void Ctor(ManagedObject* sourceStyle, void* source);
        int32_t get_left();
        void set_left(int32_t value);
        int32_t get_right();
        void set_right(int32_t value);
        int32_t get_top();
        void set_top(int32_t value);
        int32_t get_bottom();
        void set_bottom(int32_t value);
        int32_t get_horizontal();
        int32_t get_vertical();
        Rect Add(Rect rect);
        Rect Remove(Rect rect);
        void Destroy();
        void Finalize();
        ManagedString* ToString();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(RectOffset, m_Ptr) == 16, "the record address is the first field");
}
