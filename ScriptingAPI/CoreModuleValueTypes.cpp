/*
 * Implements methods of the core module's value types and of three handle-owning classes, then
 * registers them with the managed runtime. Work left to the engine goes through the
 * ManagedInternalCall objects, which take structs by address; the rest is computed here. Boxed
 * comparisons share one helper, and text is built by FormatBoxed. AnimationCurve, Gradient and
 * RectOffset keep an engine handle in m_Ptr, set by a constructor and released by a finalizer. The
 * statics of FloatLimits and Matrix4x4 get their real values only from the initializers named in
 * the registration tables.
 */
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/SharedInternalsModule/SharedFormat.h"

#include <atomic>

// Used by the class entries and by ZELKO_CORE_VALUE_TYPE, so every type registered in this file
// lands in the same managed module.
#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngineInternal
{
    // Holds 0 until StaticInitialize runs, so an earlier read sees zero instead of a limit. Being
    // volatile, it is read from memory at each use and is not folded to that initial value.
    volatile float FloatLimits::MinNormal = 0.0f;
    volatile float FloatLimits::MinDenormal = 0.0f;
    bool FloatLimits::FlushToZeroEnabled = false;

    // Stores the two limits from their bit patterns: 0x00800000 is 2^-126, about 1.18e-38, the
    // smallest normal float, and 0x00000001 is 2^-149, about 1.4e-45, the smallest denormal. It is
    // handed to the runtime as the static initializer in the FloatLimits entry below.
    void FloatLimits::StaticInitialize()
    {
        // C++ volatile alone gives no ordering between threads, so a full fence stands before each
        // of the two volatile stores.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        MinNormal = std::bit_cast<float>(0x00800000u);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // Building the value from bits needs no float arithmetic, so a flush-to-zero mode has no
        // calculation in which to turn this denormal into 0.
        MinDenormal = std::bit_cast<float>(0x00000001u);
        FlushToZeroEnabled = true;
    }
}

namespace ZelkoEngine
{
    namespace
    {
        // Shared body of the Equals overloads that take a managed object. T must have a static
        // s_ManagedClass and an Equals that takes a T; the dereferenced value selects that typed
        // overload, so the call does not come back here.
        template<class T>
        bool EqualsBoxed(const T& self, ManagedObject* other)
        {
            // The order matters: null is ruled out before klass is read, and the class is matched
            // before the payload is read as a T. The class must be the same one exactly, so a
            // boxed Vector2 never equals a Vector3, whatever its components hold.
            return other != nullptr && other->klass == &T::s_ManagedClass &&
                   self.Equals(*static_cast<const T*>(UnboxManagedObject(other)));
        }

        // Marked noreturn so that callers can end a default case or a range check with it and need
        // no dummy return value.
        [[noreturn]] void RaiseIndexOutOfRange(const char* message)
        {
            // The exception class is looked up by namespace and name, so both strings must match
            // the managed type.
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", message);
        }

        // The C++ signature follows the managed one in the string. A managed reference, written
        // with &, becomes a pointer, and the result is written through the last pointer instead of
        // being returned. Both sides have to change together.
        ManagedInternalCall<void(Quaternion*, Quaternion*)> s_QuaternionInverse(
            "ZelkoEngine.Quaternion::Inverse_Injected(ZelkoEngine.Quaternion&,ZelkoEngine.Quaternion&)");
        ManagedInternalCall<void(Vector3*, Quaternion*)> s_QuaternionFromEulerRad(
            "ZelkoEngine.Quaternion::Internal_FromEulerRad_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Quaternion&)");
        ManagedInternalCall<void(Quaternion*, Vector3*)> s_QuaternionToEulerRad(
            "ZelkoEngine.Quaternion::Internal_ToEulerRad_Injected(ZelkoEngine.Quaternion&,ZelkoEngine.Vector3&)");
        // The angle is a plain System.Single and travels by value; only the structs go by address.
        ManagedInternalCall<void(float, Vector3*, Quaternion*)> s_QuaternionAngleAxis(
            "ZelkoEngine.Quaternion::AngleAxis_Injected(System.Single,ZelkoEngine.Vector3&,ZelkoEngine.Quaternion&)");
        ManagedInternalCall<void(Vector3*, Vector3*, Quaternion*)> s_QuaternionLookRotation(
            "ZelkoEngine.Quaternion::LookRotation_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&,ZelkoEngine.Quaternion&)");
        ManagedInternalCall<void(Matrix4x4*, Matrix4x4*)> s_MatrixInverse(
            "ZelkoEngine.Matrix4x4::Inverse_Injected(ZelkoEngine.Matrix4x4&,ZelkoEngine.Matrix4x4&)");
        // The Keyframe array is passed as a plain ManagedObject pointer. The returned void* is the
        // curve's handle, which Internal_Destroy takes back as a System.IntPtr.
        ManagedInternalCall<void*(ManagedObject*)> s_CurveCreate("ZelkoEngine.AnimationCurve::Internal_Create(ZelkoEngine.Keyframe[])");
        ManagedInternalCall<void(void*)> s_CurveDestroy("ZelkoEngine.AnimationCurve::Internal_Destroy(System.IntPtr)");
        ManagedInternalCall<void*()> s_GradientInit("ZelkoEngine.Gradient::Init()");
        // An instance method: the object is the first C++ argument although the managed signature
        // shows empty parentheses. Init above takes no object and just returns a handle.
        ManagedInternalCall<void(ManagedObject*)> s_GradientCleanup("ZelkoEngine.Gradient::Cleanup()");
        ManagedInternalCall<void*()> s_RectOffsetCreate("ZelkoEngine.RectOffset::InternalCreate()");
        // Takes the bare record and not the RectOffset object, so a caller needs only the pointer
        // to free it.
        ManagedInternalCall<void(void*)> s_RectOffsetDestroy("ZelkoEngine.RectOffset::InternalDestroy(System.IntPtr)");
        // The side accessors receive the RectOffset object itself, not its m_Ptr, and the managed
        // signature leaves that first argument out.
        ManagedInternalCall<int32_t(ManagedObject*)> s_GetLeft("ZelkoEngine.RectOffset::get_left()");
        ManagedInternalCall<void(ManagedObject*, int32_t)> s_SetLeft("ZelkoEngine.RectOffset::set_left(System.Int32)");
        ManagedInternalCall<int32_t(ManagedObject*)> s_GetRight("ZelkoEngine.RectOffset::get_right()");
        ManagedInternalCall<void(ManagedObject*, int32_t)> s_SetRight("ZelkoEngine.RectOffset::set_right(System.Int32)");
        ManagedInternalCall<int32_t(ManagedObject*)> s_GetTop("ZelkoEngine.RectOffset::get_top()");
        ManagedInternalCall<void(ManagedObject*, int32_t)> s_SetTop("ZelkoEngine.RectOffset::set_top(System.Int32)");
        ManagedInternalCall<int32_t(ManagedObject*)> s_GetBottom("ZelkoEngine.RectOffset::get_bottom()");
        ManagedInternalCall<void(ManagedObject*, int32_t)> s_SetBottom("ZelkoEngine.RectOffset::set_bottom(System.Int32)");
        // The two totals are asked of the engine, not added up here, and they have getters only.
        ManagedInternalCall<int32_t(ManagedObject*)> s_GetHorizontal("ZelkoEngine.RectOffset::get_horizontal()");
        ManagedInternalCall<int32_t(ManagedObject*)> s_GetVertical("ZelkoEngine.RectOffset::get_vertical()");
        // Combines both conventions: the object comes first, then the input rectangle, then the
        // rectangle that receives the result.
        ManagedInternalCall<void(ManagedObject*, Rect*, Rect*)> s_RectOffsetAdd(
            "ZelkoEngine.RectOffset::Add_Injected(ZelkoEngine.Rect&,ZelkoEngine.Rect&)");
        ManagedInternalCall<void(ManagedObject*, Rect*, Rect*)> s_RectOffsetRemove(
            "ZelkoEngine.RectOffset::Remove_Injected(ZelkoEngine.Rect&,ZelkoEngine.Rect&)");
    }

    // Stands outside the unnamed namespace that holds the helpers above, so it has external
    // linkage and code in other files can call it.
    void SuppressFinalizerOf(ManagedObject* self) { SuppressManagedFinalizer(self); }

    // ---- vectors ------------------------------------------------------------------------------

    bool Vector2::Equals(ManagedObject* other) const { return EqualsBoxed(*this, other); }
    // The numbered placeholders follow argument order, so {0} is x and {1} is y. The other
    // ToString methods work the same way.
    ManagedString* Vector2::ToString() const { return FormatBoxed("({0}, {1})", x, y); }

    // Accepts 0 to 2. Any other index, negative ones included, reaches the default case and
    // raises, so no path runs off the end without a value.
    float Vector3::get_Item(int32_t index) const
    {
        switch (index)
        {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: RaiseIndexOutOfRange("Invalid Vector3 index!");
        }
    }

    // A bad index raises before anything is stored, so the vector keeps its old components.
    void Vector3::set_Item(int32_t index, float value)
    {
        switch (index)
        {
            case 0: x = value; break;
            case 1: y = value; break;
            case 2: z = value; break;
            default: RaiseIndexOutOfRange("Invalid Vector3 index!");
        }
    }

    // This overload takes a boxed value; null or an object of another class gives false and raises
    // nothing.
    bool Vector3::Equals(ManagedObject* other) const { return EqualsBoxed(*this, other); }
    ManagedString* Vector3::ToString() const { return FormatBoxed("({0}, {1}, {2})", x, y, z); }
    bool Vector4::Equals(ManagedObject* other) const { return EqualsBoxed(*this, other); }
    ManagedString* Vector4::ToString() const { return FormatBoxed("({0}, {1}, {2}, {3})", x, y, z, w); }

    // ---- quaternions --------------------------------------------------------------------------

    Quaternion Quaternion::Inverse(Quaternion rotation)
    {
        // The engine writes its answer into this local. The rotation parameter is this method's
        // own copy, so handing out its address cannot change the caller's quaternion. The other
        // wrappers around internal calls use the same pattern.
        Quaternion result{};
        s_QuaternionInverse(&rotation, &result);
        return result;
    }

    // Takes radians; FromEulerDegrees below does the conversion for callers that have degrees.
    Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
    {
        Quaternion result{};
        s_QuaternionFromEulerRad(&euler, &result);
        return result;
    }

    // The angles come back in radians and are not wrapped; get_eulerDegrees adds both the
    // conversion and the wrapping.
    Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
    {
        Vector3 result{};
        s_QuaternionToEulerRad(&rotation, &result);
        return result;
    }

    Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
    {
        Quaternion result{};
        s_QuaternionAngleAxis(angle, &axis, &result);
        return result;
    }

    Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
    {
        Quaternion result{};
        s_QuaternionLookRotation(&forward, &upwards, &result);
        return result;
    }

    // Gives the angle between two rotations in degrees, from 0 to 180. For unit quaternions the
    // dot product is the cosine of half the angle. With a dot of 0.7071068, acos gives 0.785398,
    // doubling gives 1.570796, and the factor 57.29578 turns that into about 90.
    float Quaternion::Angle(Quaternion a, Quaternion b)
    {
        const float dot = Dot(a, b);
        // Dots that DotMeansEqual accepts return exactly 0, so the rounding noise of acos close to
        // 1 does not show up as a tiny angle.
        if (DotMeansEqual(dot))
            return 0.0f;
        // A quaternion and its negation describe the same rotation, so the sign is dropped.
        // Without this, such a pair would come out as 360 degrees apart.
        const float absolute = std::fabs(dot);
        // Rounding can push the dot slightly above 1, where acos would return NaN, so it is capped
        // at 1. A NaN dot fails the comparison too and ends up as 1, which gives an angle of 0.
        const float half = static_cast<float>(std::acos(static_cast<double>(absolute < 1.0f ? absolute : 1.0f)));
        return (half + half) * std::bit_cast<float>(0x42652EE1u);
    }

    // Brings each angle to roughly 0 to 360 with at most one turn added or removed: -90 becomes
    // 270, while -400 becomes only -40. The parameter is a copy, edited in place and returned.
    Vector3 Quaternion::WrapDegrees(Vector3 euler)
    {
        // About -0.0057 degrees, which is -0.0001 radians. A result just below zero, such as
        // -0.003, is left alone and does not jump to 359.997.
        const float low = std::bit_cast<float>(0xBBBBBF2Fu);
        // About 359.9943, the lower limit plus a full turn. An angle of 359.999 therefore becomes
        // about -0.001, so both limits keep near-zero angles near zero.
        const float high = std::bit_cast<float>(0x43B3FF44u);
        // Pointers let one loop treat the three components alike; they refer to the local copy.
        float* components[] = {&euler.x, &euler.y, &euler.z};
        for (float* value : components)
        {
            if (*value < low)
                *value += 360.0f;
            else if (*value > high)
                *value += -360.0f;
        }
        return euler;
    }

    Vector3 Quaternion::get_eulerDegrees() const
    {
        // The steps run from the inside out: radians from the engine, then times 57.29578 for
        // degrees, then wrapping. Wrapping has to come last because its limits are in degrees.
        return WrapDegrees(Vector3::op_Multiply(Internal_ToEulerRad(*this), std::bit_cast<float>(0x42652EE1u)));
    }

    Quaternion Quaternion::FromEulerDegrees(float x, float y, float z)
    {
        // Only packs the three angles; the vector overload does the conversion, so both forms give
        // the same rotation.
        return FromEulerDegrees(Vector3{x, y, z});
    }

    Quaternion Quaternion::FromEulerDegrees(Vector3 euler)
    {
        // The factor is pi / 180, about 0.0174533, so 90 degrees is passed on as about 1.5708
        // radians.
        return Internal_FromEulerRad(Vector3::op_Multiply(euler, std::bit_cast<float>(0x3C8EFA35u)));
    }

    bool Quaternion::Equals(ManagedObject* other) const { return EqualsBoxed(*this, other); }
    ManagedString* Quaternion::ToString() const { return FormatBoxed("({0}, {1}, {2}, {3})", x, y, z, w); }

    // ---- colours, bounds, rays and rectangles ---------------------------------------------------

    bool Color::Equals(ManagedObject* other) const { return EqualsBoxed(*this, other); }
    // Prints the four channels in r, g, b, a order as they are stored, with no scaling. Color32
    // uses the same text layout for its own channels.
    ManagedString* Color::ToString() const { return FormatBoxed("RGBA({0}, {1}, {2}, {3})", r, g, b, a); }
    ManagedString* Color32::ToString() const { return FormatBoxed("RGBA({0}, {1}, {2}, {3})", r, g, b, a); }
    bool Bounds::Equals(ManagedObject* other) const { return EqualsBoxed(*this, other); }
    // Both arguments are whole members, so each placeholder stands for a complete member value and
    // not for a single component.
    ManagedString* Bounds::ToString() const { return FormatBoxed("Center: {0}, Extents: {1}", m_Center, m_Extents); }
    ManagedString* Ray::ToString() const { return FormatBoxed("Origin: {0}, Dir: {1}", m_Origin, m_Direction); }
    bool Rect::Equals(ManagedObject* other) const { return EqualsBoxed(*this, other); }
    ManagedString* Rect::ToString() const
    {
        // The members hold a minimum corner and a size, so the last two numbers are the width and
        // height, not the opposite corner.
        return FormatBoxed("(x:{0}, y:{1}, width:{2}, height:{3})", m_XMin, m_YMin, m_Width, m_Height);
    }

    // ---- matrices -----------------------------------------------------------------------------

    Matrix4x4 Matrix4x4::s_ZeroMatrix;
    // Neither shared matrix gets its final value at this definition; StaticInitialize fills in
    // both.
    Matrix4x4 Matrix4x4::s_IdentityMatrix;

    // Must run before either shared matrix is read. The registration entry names it as the type's
    // static initializer.
    void Matrix4x4::StaticInitialize()
    {
        s_ZeroMatrix = Matrix4x4{};
        s_IdentityMatrix = Matrix4x4{};
        // Only the diagonal is written, so the identity relies on the line above having cleared
        // the other twelve elements.
        s_IdentityMatrix.m00 = s_IdentityMatrix.m11 = s_IdentityMatrix.m22 = s_IdentityMatrix.m33 = 1.0f;
    }

    // Fills the matrix one column at a time, because the elements lie column after column in
    // memory. Column c starts at element c * 4, so column1.z goes to element 6, which is m21.
    void Matrix4x4::Ctor(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3)
    {
        const Vector4 columns[] = {column0, column1, column2, column3};
        // Treats the sixteen floats as one array starting at m00. This holds only while they stay
        // adjacent and in column order, so reordering the members would break this method, the
        // indexers and GetColumn.
        float* elements = &m00;
        for (int c = 0; c < 4; ++c)
        {
            elements[c * 4] = columns[c].x;
            elements[c * 4 + 1] = columns[c].y;
            elements[c * 4 + 2] = columns[c].z;
            elements[c * 4 + 3] = columns[c].w;
        }
    }

    // The flat index runs down the columns: row plus four times column. Index 6 is row 2 of column
    // 1, and index 12 is the top of the last column.
    float Matrix4x4::get_Item(int32_t index) const
    {
        // The unsigned cast lets one comparison reject both ends, since -1 turns into 4294967295,
        // far above 15.
        if (static_cast<uint32_t>(index) >= 16u)
            RaiseIndexOutOfRange("Invalid matrix index!");
        return (&m00)[index];
    }

    void Matrix4x4::set_Item(int32_t index, float value)
    {
        // The check comes before the store, so an index outside 0 to 15 raises and never writes
        // past the matrix.
        if (static_cast<uint32_t>(index) >= 16u)
            RaiseIndexOutOfRange("Invalid matrix index!");
        (&m00)[index] = value;
    }

    // Returns a copy, so changing the result does not touch the matrix. Equals and GetHashCode are
    // both built on it.
    Vector4 Matrix4x4::GetColumn(int32_t index) const
    {
        // Same unsigned test as in the indexers, with 0 to 3 as the valid range.
        if (static_cast<uint32_t>(index) >= 4u)
            RaiseIndexOutOfRange("Invalid column index!");
        // Column 2, for example, starts at element 8 and covers m02, m12, m22 and m32.
        const float* column = &m00 + index * 4;
        return Vector4{column[0], column[1], column[2], column[3]};
    }

    // The engine does the inversion; this wrapper adds no check of its own for a matrix that has
    // no inverse.
    Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
    {
        Matrix4x4 result{};
        s_MatrixInverse(&m, &result);
        return result;
    }

    // Compares column by column and stops at the first difference. What counts as equal is decided
    // by the typed Vector4::Equals.
    bool Matrix4x4::Equals(Matrix4x4 other) const
    {
        for (int c = 0; c < 4; ++c)
            if (!GetColumn(c).Equals(other.GetColumn(c)))
                return false;
        return true;
    }

    bool Matrix4x4::Equals(ManagedObject* other) const { return EqualsBoxed(*this, other); }

    // Combines the hashes of the four columns, shifting three of them by set amounts so that the
    // position of a column influences the result. Column hashes of 1, 1, 8 and 8 become 1, 4, 2
    // and 4, and xor gives 3.
    int32_t Matrix4x4::GetHashCode() const
    {
        using namespace ValueTypeDetail;
        // Reads the same four columns that Equals compares. Any data added here but not there
        // could give equal matrices different hashes and break hash-based lookups.
        return GetColumn(0).GetHashCode() ^ ShiftLeft(GetColumn(1).GetHashCode(), 2) ^
               ShiftRight(GetColumn(2).GetHashCode(), 2) ^ ShiftRight(GetColumn(3).GetHashCode(), 1);
    }

    ManagedString* Matrix4x4::ToString() const
    {
        // Prints by rows, with tabs between elements and a newline after each row, the last one
        // included. The arguments therefore run m00, m01, m02, m03, across the storage order, and
        // passing the elements in memory order would print the transpose.
        return FormatBoxed("{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n",
                           m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
    }

    // ---- handle-owning classes ----------------------------------------------------------------

    void AnimationCurve::Ctor() { m_Ptr = s_CurveCreate(nullptr); }
    // Hands the key array to the engine and keeps only the returned handle; the curve object has
    // no field for the array. The constructor without arguments makes the same call with null.
    void AnimationCurve::Ctor(ManagedArrayOf<Keyframe>* keys) { m_Ptr = s_CurveCreate(keys); }
    // The curve is plain native memory, so it may be freed on the finalizer thread.
    void AnimationCurve::Finalize()
    {
        // The handle is passed on before the field is cleared, as m_Ptr is the only place this
        // object keeps it.
        s_CurveDestroy(m_Ptr);
        m_Ptr = nullptr;
    }

    // Init receives no object, so the link between this gradient and its native data exists only
    // once the handle is stored here.
    void Gradient::Ctor() { m_Ptr = s_GradientInit(); }
    // Cleanup raises for a zero handle; the base finalizer runs either way.
    void Gradient::Finalize()
    {
        // The catch block and the normal path together act like a finally. The base call on the
        // normal path lies outside the try, so an exception from it cannot cause a second base
        // call.
        try
        {
            // Cleanup gets the object and not the handle, so m_Ptr must still be set at this
            // point; clearing it first would leave a zero handle.
            s_GradientCleanup(this);
        }
        catch (...)
        {
            ManagedObject::Finalize();
            // Passes the original exception on after the base finalizer has run. On this path
            // m_Ptr keeps its value.
            throw;
        }
        m_Ptr = nullptr;
        ManagedObject::Finalize();
    }

    // Creates a record of its own. The null m_SourceStyle marks it as owned, which is what
    // Finalize tests before freeing.
    void RectOffset::Ctor()
    {
        m_Ptr = s_RectOffsetCreate();
        m_SourceStyle = nullptr;
    }

    // Wraps an existing record without copying it. A non-null sourceStyle makes this object a view
    // that its finalizer leaves alone; with a null sourceStyle the finalizer would treat the
    // record as owned and free it.
    void RectOffset::Ctor(ManagedObject* sourceStyle, void* source)
    {
        // Besides marking the record as borrowed, this field refers to the style object the record
        // came from.
        m_SourceStyle = sourceStyle;
        m_Ptr = source;
    }

    // The sides are not cached in this object: each getter and setter is a call into the engine
    // with the object as argument.
    int32_t RectOffset::get_left() { return s_GetLeft(this); }
    void RectOffset::set_left(int32_t value) { s_SetLeft(this, value); }
    int32_t RectOffset::get_right() { return s_GetRight(this); }
    void RectOffset::set_right(int32_t value) { s_SetRight(this, value); }
    int32_t RectOffset::get_top() { return s_GetTop(this); }
    void RectOffset::set_top(int32_t value) { s_SetTop(this, value); }
    int32_t RectOffset::get_bottom() { return s_GetBottom(this); }
    void RectOffset::set_bottom(int32_t value) { s_SetBottom(this, value); }
    int32_t RectOffset::get_horizontal() { return s_GetHorizontal(this); }
    int32_t RectOffset::get_vertical() { return s_GetVertical(this); }

    // The engine computes the new rectangle from this object's offsets. The argument is a copy, so
    // the caller's rectangle stays as it was.
    Rect RectOffset::Add(Rect rect)
    {
        Rect result{};
        s_RectOffsetAdd(this, &rect, &result);
        return result;
    }

    // Has the same shape as Add but uses the Remove binding; both take their input by address and
    // fill a local result.
    Rect RectOffset::Remove(Rect rect)
    {
        Rect result{};
        s_RectOffsetRemove(this, &rect, &result);
        return result;
    }

    void RectOffset::Destroy()
    {
        // The helper receives the release step as a callback, which ends in the same internal call
        // that Finalize uses.
        DestroyOwnedRecord(this, m_Ptr, [](void* record) { s_RectOffsetDestroy(record); });
    }

    // A view into a style's record frees nothing; the record is plain native memory, so an owned
    // one may be freed on the finalizer thread.
    void RectOffset::Finalize()
    {
        // Both tests are needed: the first spares borrowed records, the second skips an object
        // whose handle is already null. The base finalizer below runs in either case.
        if (m_SourceStyle == nullptr && m_Ptr != nullptr)
        {
            s_RectOffsetDestroy(m_Ptr);
            m_Ptr = nullptr;
        }
        ManagedObject::Finalize();
    }

    ManagedString* RectOffset::ToString()
    {
        // Declarators are initialized from left to right, so the four engine calls happen in a
        // fixed order. Written directly as function arguments, their order would be unspecified.
        const int32_t left = get_left(), right = get_right(), top = get_top(), bottom = get_bottom();
        return FormatBoxed("RectOffset (l:{0} r:{1} t:{2} b:{3})", left, right, top, bottom);
    }
}

// ---- registration -----------------------------------------------------------------------------

using namespace ZelkoEngine;

// Short names keep the tables below readable. They are undefined again at the end of the file,
// since words this common could clash with other code compiled after it.
#define PUBLIC kManagedMethodPublic
// The special-name flag is set for constructors and property accessors as well as for operators,
// so get_, set_ and op_ methods all use it.
#define OPERATOR (kManagedMethodPublic | kManagedMethodSpecialName)
// The cast picks one Ctor overload by its exact signature. Types with a single Ctor skip this
// macro and pass &Self::Ctor directly.
#define CTOR(SIGNATURE) ZELKO_METHOD_NAMED(static_cast<SIGNATURE>(&Self::Ctor), ".ctor", OPERATOR)
// A static method needs a plain function pointer type and an instance method a member pointer
// type; Vector3 registers Normalize both ways. The managed name is the C++ name turned into a
// string, so it cannot differ here.
#define OVERLOAD(NAME, SIGNATURE, FLAGS) ZELKO_METHOD_NAMED(static_cast<SIGNATURE>(&Self::NAME), #NAME, FLAGS)
// For types that have both Equals overloads, GetHashCode and ToString. Color32 and Ray register
// ToString by itself instead, because using this macro requires all four members to exist.
#define VALUE_MEMBERS(T)                                                                                              \
    OVERLOAD(Equals, bool (T::*)(T) const, PUBLIC)                                                                    \
    OVERLOAD(Equals, bool (T::*)(ManagedObject*) const, PUBLIC)                               \
    ZELKO_METHOD(GetHashCode, PUBLIC)                                                         \
    ZELKO_VIRTUAL_METHOD(ToString, PUBLIC)

// Opens an entry without closing it, so each use needs its own ZELKO_END_MANAGED_CLASS after the
// members. NAME serves as both the C++ type and the managed name. Scene is written out by hand
// further down because it sits in another namespace and does not carry the serializable flag.
#define ZELKO_CORE_VALUE_TYPE(NAME)                                                                                   \
    ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::NAME, CORE_MODULE, "ZelkoEngine", #NAME)                             \
        ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable)

// Abstract together with sealed is how the common language runtime represents a static class: it
// can be neither created nor derived from. The entry therefore lists only static fields and their
// initializer.
ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngineInternal::FloatLimits, CORE_MODULE, "ZelkoEngineInternal", "FloatLimits", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    ZELKO_STATIC_FIELD(Self::MinNormal, "MinNormal", kManagedFieldPublic)
    ZELKO_STATIC_FIELD(Self::MinDenormal, "MinDenormal", kManagedFieldPublic)
    ZELKO_STATIC_FIELD(Self::FlushToZeroEnabled, "FlushToZeroEnabled", kManagedFieldPublic)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
ZELKO_END_MANAGED_CLASS()

ZELKO_CORE_VALUE_TYPE(Vector2)
    ZELKO_FIELD(x, kManagedFieldPublic) ZELKO_FIELD(y, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", OPERATOR)
    ZELKO_METHOD(op_Implicit, OPERATOR)
    ZELKO_METHOD(op_Addition, OPERATOR)
    ZELKO_METHOD(op_Subtraction, OPERATOR)
    ZELKO_METHOD(op_Multiply, OPERATOR)
    ZELKO_METHOD(op_Division, OPERATOR)
    ZELKO_METHOD(op_Equality, OPERATOR)
    ZELKO_METHOD(Dot, PUBLIC)
    ZELKO_METHOD(get_magnitude, OPERATOR)
    ZELKO_METHOD(get_zero, OPERATOR)
    VALUE_MEMBERS(Vector2)
ZELKO_END_MANAGED_CLASS()

ZELKO_CORE_VALUE_TYPE(Vector3)
    ZELKO_FIELD(x, kManagedFieldPublic) ZELKO_FIELD(y, kManagedFieldPublic) ZELKO_FIELD(z, kManagedFieldPublic)
    CTOR(void (Vector3::*)(float, float, float))
    CTOR(void (Vector3::*)(float, float))
    ZELKO_METHOD(op_Implicit, OPERATOR)
    ZELKO_METHOD(get_Item, OPERATOR)
    ZELKO_METHOD(set_Item, OPERATOR)
    ZELKO_METHOD(op_Addition, OPERATOR)
    ZELKO_METHOD(op_Subtraction, OPERATOR)
    ZELKO_METHOD(op_UnaryNegation, OPERATOR)
    OVERLOAD(op_Multiply, Vector3 (*)(Vector3, float), OPERATOR)
    OVERLOAD(op_Multiply, Vector3 (*)(float, Vector3), OPERATOR)
    ZELKO_METHOD(op_Division, OPERATOR)
    ZELKO_METHOD(op_Equality, OPERATOR)
    ZELKO_METHOD(op_Inequality, OPERATOR)
    ZELKO_METHOD(Scale, PUBLIC)
    ZELKO_METHOD(Cross, PUBLIC)
    ZELKO_METHOD(Dot, PUBLIC)
    ZELKO_METHOD(Distance, PUBLIC)
    ZELKO_METHOD(Magnitude, PUBLIC)
    ZELKO_METHOD(SqrMagnitude, PUBLIC)
    OVERLOAD(Normalize, Vector3 (*)(Vector3), PUBLIC)
    OVERLOAD(Normalize, void (Vector3::*)(), PUBLIC)
    ZELKO_METHOD(get_normalized, OPERATOR)
    ZELKO_METHOD(get_magnitude, OPERATOR)
    ZELKO_METHOD(get_zero, OPERATOR)
    ZELKO_METHOD(get_one, OPERATOR)
    ZELKO_METHOD(get_up, OPERATOR)
    ZELKO_METHOD(get_right, OPERATOR)
    ZELKO_METHOD(get_forward, OPERATOR)
    VALUE_MEMBERS(Vector3)
ZELKO_END_MANAGED_CLASS()

ZELKO_CORE_VALUE_TYPE(Vector4)
    ZELKO_FIELD(x, kManagedFieldPublic) ZELKO_FIELD(y, kManagedFieldPublic) ZELKO_FIELD(z, kManagedFieldPublic)
    ZELKO_FIELD(w, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", OPERATOR)
    ZELKO_METHOD(op_Implicit, OPERATOR)
    ZELKO_METHOD(op_Subtraction, OPERATOR)
    ZELKO_METHOD(op_Multiply, OPERATOR)
    ZELKO_METHOD(op_Equality, OPERATOR)
    ZELKO_METHOD(op_Inequality, OPERATOR)
    ZELKO_METHOD(Dot, PUBLIC)
    ZELKO_METHOD(SqrMagnitude, PUBLIC)
    ZELKO_METHOD(get_zero, OPERATOR)
    ZELKO_METHOD(get_one, OPERATOR)
    VALUE_MEMBERS(Vector4)
ZELKO_END_MANAGED_CLASS()

ZELKO_CORE_VALUE_TYPE(Vector2Int) ZELKO_FIELD(m_X, kManagedFieldPrivate) ZELKO_FIELD(m_Y, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Vector3Int)
    ZELKO_FIELD(m_X, kManagedFieldPrivate) ZELKO_FIELD(m_Y, kManagedFieldPrivate) ZELKO_FIELD(m_Z, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_CORE_VALUE_TYPE(Quaternion)
    ZELKO_FIELD(x, kManagedFieldPublic) ZELKO_FIELD(y, kManagedFieldPublic) ZELKO_FIELD(z, kManagedFieldPublic)
    ZELKO_FIELD(w, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", OPERATOR)
    ZELKO_METHOD(get_identity, OPERATOR)
    ZELKO_METHOD(Inverse, PUBLIC)
    ZELKO_METHOD(Internal_FromEulerRad, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_ToEulerRad, kManagedMethodPrivate)
    ZELKO_METHOD(AngleAxis, PUBLIC)
    OVERLOAD(LookRotation, Quaternion (*)(Vector3, Vector3), PUBLIC)
    OVERLOAD(LookRotation, Quaternion (*)(Vector3), PUBLIC)
    OVERLOAD(op_Multiply, Quaternion (*)(Quaternion, Quaternion), OPERATOR)
    OVERLOAD(op_Multiply, Vector3 (*)(Quaternion, Vector3), OPERATOR)
    ZELKO_METHOD(Dot, PUBLIC)
    ZELKO_METHOD(DotMeansEqual, kManagedMethodPrivate)
    ZELKO_METHOD(Angle, PUBLIC)
    ZELKO_METHOD(WrapDegrees, kManagedMethodPrivate)
    ZELKO_METHOD(get_eulerDegrees, OPERATOR)
    OVERLOAD(FromEulerDegrees, Quaternion (*)(float, float, float), PUBLIC)
    OVERLOAD(FromEulerDegrees, Quaternion (*)(Vector3), PUBLIC)
    VALUE_MEMBERS(Quaternion)
ZELKO_END_MANAGED_CLASS()

ZELKO_CORE_VALUE_TYPE(Color)
    ZELKO_FIELD(r, kManagedFieldPublic) ZELKO_FIELD(g, kManagedFieldPublic) ZELKO_FIELD(b, kManagedFieldPublic)
    ZELKO_FIELD(a, kManagedFieldPublic)
    CTOR(void (Color::*)(float, float, float, float))
    CTOR(void (Color::*)(float, float, float))
    ZELKO_METHOD(op_Implicit, OPERATOR)
    ZELKO_METHOD(get_red, OPERATOR)
    ZELKO_METHOD(get_green, OPERATOR)
    ZELKO_METHOD(get_blue, OPERATOR)
    ZELKO_METHOD(get_white, OPERATOR)
    ZELKO_METHOD(get_black, OPERATOR)
    ZELKO_METHOD(get_yellow, OPERATOR)
    ZELKO_METHOD(get_cyan, OPERATOR)
    ZELKO_METHOD(get_magenta, OPERATOR)
    VALUE_MEMBERS(Color)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Color32)
    ZELKO_FIELD(r, kManagedFieldPublic) ZELKO_FIELD(g, kManagedFieldPublic) ZELKO_FIELD(b, kManagedFieldPublic)
    ZELKO_FIELD(a, kManagedFieldPublic)
    ZELKO_VIRTUAL_METHOD(ToString, PUBLIC)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Bounds)
    ZELKO_FIELD(m_Center, kManagedFieldPrivate) ZELKO_FIELD(m_Extents, kManagedFieldPrivate)
    ZELKO_METHOD(get_extents, OPERATOR)
    VALUE_MEMBERS(Bounds)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Ray)
    ZELKO_FIELD(m_Origin, kManagedFieldPrivate) ZELKO_FIELD(m_Direction, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", OPERATOR)
    ZELKO_METHOD(get_origin, OPERATOR)
    ZELKO_METHOD(get_direction, OPERATOR)
    ZELKO_VIRTUAL_METHOD(ToString, PUBLIC)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(BoundsInt) ZELKO_FIELD(m_Position, kManagedFieldPrivate) ZELKO_FIELD(m_Size, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Rect)
    ZELKO_FIELD(m_XMin, kManagedFieldPrivate) ZELKO_FIELD(m_YMin, kManagedFieldPrivate)
    ZELKO_FIELD(m_Width, kManagedFieldPrivate) ZELKO_FIELD(m_Height, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", OPERATOR)
    ZELKO_METHOD(get_zero, OPERATOR)
    ZELKO_METHOD(get_x, OPERATOR) ZELKO_METHOD(set_x, OPERATOR)
    ZELKO_METHOD(get_y, OPERATOR) ZELKO_METHOD(set_y, OPERATOR)
    ZELKO_METHOD(get_width, OPERATOR) ZELKO_METHOD(set_width, OPERATOR)
    ZELKO_METHOD(get_height, OPERATOR) ZELKO_METHOD(set_height, OPERATOR)
    ZELKO_METHOD(get_minX, OPERATOR) ZELKO_METHOD(get_minY, OPERATOR)
    ZELKO_METHOD(get_maxX, OPERATOR) ZELKO_METHOD(get_maxY, OPERATOR)
    OVERLOAD(Contains, bool (Rect::*)(Vector2) const, PUBLIC)
    OVERLOAD(Contains, bool (Rect::*)(Vector3) const, PUBLIC)
    ZELKO_METHOD(op_Equality, OPERATOR)
    VALUE_MEMBERS(Rect)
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
    ZELKO_STATIC_FIELD(Self::s_ZeroMatrix, "zeroMatrix", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_IdentityMatrix, "identityMatrix", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", OPERATOR)
    ZELKO_METHOD(get_Item, OPERATOR)
    ZELKO_METHOD(set_Item, OPERATOR)
    ZELKO_METHOD(GetColumn, PUBLIC)
    ZELKO_METHOD(Inverse, PUBLIC)
    ZELKO_METHOD(get_inverse, OPERATOR)
    ZELKO_METHOD(op_Multiply, OPERATOR)
    ZELKO_METHOD(MultiplyPoint, PUBLIC)
    ZELKO_METHOD(MultiplyVector, PUBLIC)
    VALUE_MEMBERS(Matrix4x4)
ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(LayerMask) ZELKO_FIELD(m_Mask, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(PropertyName) ZELKO_FIELD(id, kManagedFieldPrivate) ZELKO_END_MANAGED_CLASS()
ZELKO_CORE_VALUE_TYPE(Keyframe)
    ZELKO_FIELD(m_Time, kManagedFieldPrivate) ZELKO_FIELD(m_Value, kManagedFieldPrivate)
    ZELKO_FIELD(m_InTangent, kManagedFieldPrivate) ZELKO_FIELD(m_OutTangent, kManagedFieldPrivate)
    ZELKO_FIELD(m_WeightedMode, kManagedFieldPrivate) ZELKO_FIELD(m_InWeight, kManagedFieldPrivate)
    ZELKO_FIELD(m_OutWeight, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
#undef ZELKO_CORE_VALUE_TYPE
ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::SceneManagement::Scene, CORE_MODULE, "ZelkoEngine.SceneManagement", "Scene")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::AnimationCurve, CORE_MODULE, "ZelkoEngine", "AnimationCurve", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    CTOR(void (AnimationCurve::*)())
    CTOR(void (AnimationCurve::*)(ManagedArrayOf<Keyframe>*))
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Gradient, CORE_MODULE, "ZelkoEngine", "Gradient", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", OPERATOR)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::RectOffset, CORE_MODULE, "ZelkoEngine", "RectOffset", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_FIELD(m_SourceStyle, kManagedFieldPrivate)
    CTOR(void (RectOffset::*)())
    CTOR(void (RectOffset::*)(ManagedObject*, void*))
    ZELKO_METHOD(get_left, OPERATOR) ZELKO_METHOD(set_left, OPERATOR)
    ZELKO_METHOD(get_right, OPERATOR) ZELKO_METHOD(set_right, OPERATOR)
    ZELKO_METHOD(get_top, OPERATOR) ZELKO_METHOD(set_top, OPERATOR)
    ZELKO_METHOD(get_bottom, OPERATOR) ZELKO_METHOD(set_bottom, OPERATOR)
    ZELKO_METHOD(get_horizontal, OPERATOR) ZELKO_METHOD(get_vertical, OPERATOR)
    ZELKO_METHOD(Add, PUBLIC) ZELKO_METHOD(Remove, PUBLIC)
    ZELKO_METHOD(Destroy, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(ToString, PUBLIC)
ZELKO_END_MANAGED_CLASS()
#undef VALUE_MEMBERS
#undef OVERLOAD
#undef CTOR
#undef OPERATOR
#undef PUBLIC
