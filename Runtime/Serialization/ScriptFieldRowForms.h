#pragma once
// The native stored form of each row of the script-field tables, in row order, and the helper
// that turns a kind's per-form callback templates into its 32 rows. The managed value types have
// the byte layout of these forms, so value fields are transferred in place. Compile-time only.
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/RectOffset.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialization/BitField.h"
#include "Runtime/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include <type_traits>

struct int2_storage
{
    int32_t x, y;
    static const char* GetTypeString() { return "int2_storage"; }
    template<class T> void Transfer(T& t) { SerializeMathTypesDetail::MarkCompactStyle(t); t.Transfer(x, "x"); t.Transfer(y, "y"); }
};
struct int3_storage
{
    int32_t x, y, z;
    static const char* GetTypeString() { return "int3_storage"; }
    template<class T> void Transfer(T& t)
    {
        SerializeMathTypesDetail::MarkCompactStyle(t);
        t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z");
    }
};
struct BoundsInt
{
    int3_storage m_Position, m_Size;
    static const char* GetTypeString() { return "BoundsInt"; }
    template<class T> void Transfer(T& t) { t.Transfer(m_Position, "m_Position"); t.Transfer(m_Size, "m_Size"); }
};
struct PropertyName
{
    int32_t id;
    static const char* GetTypeString() { return "string"; }
    template<class T> void Transfer(T& t) { t.Transfer(id, "id"); t.Align(); }
};

template<>
struct SerializeTraits<AABB>
{
    static const char* GetTypeString() { return "AABB"; }
    template<class T> static void Transfer(AABB& box, T& t) { t.Transfer(box.m_Center, "m_Center"); t.Transfer(box.m_Extent, "m_Extent"); }
};

// A script field's object reference: stored type name "PPtr<$>", read whatever class is stored.
struct ScriptObjectReferenceTag
{
    static const char* GetTypeString() { return "$"; }
};
typedef PPtr<ScriptObjectReferenceTag> ScriptPPtr;
template<>
struct SerializeTraits<ScriptPPtr>
{
    static const char* GetTypeString() { return "PPtr<$>"; }
};

static_assert(sizeof(int3_storage) == 12 && sizeof(BoundsInt) == 24 && sizeof(Rectf) == 16 && sizeof(AABB) == 24 &&
                  sizeof(Matrix4x4f) == 64 && sizeof(ColorRGBA32) == 4 && sizeof(BitField) == 4,
              "stored forms have the managed value types' layouts");

// Classes whose managed object wraps the native form.
template<class T> constexpr bool kScriptFieldWrapperForm =
    std::is_same_v<T, AnimationCurve> || std::is_same_v<T, Gradient> || std::is_same_v<T, RectOffset> ||
    std::is_same_v<T, GUIStyle>;
// Forms that a binary or type-tree transfer aligns after.
template<class T> constexpr bool kScriptFieldAlignsAfter = (std::is_arithmetic_v<T> && sizeof(T) < 4);

// Row r's callbacks from Row<Native>::Value / Array / Fixed; Fixed only on the primitive rows. Each kind
// names its Row template uniquely: instantiations over same-named templates of different units
// would be merged by the linker.
template<template<class> class Row>
void MakeScriptFieldRows(ScriptFieldRowCallbacks (&rows)[kScriptFieldRowCount])
{
    int index = 0;
    auto add = [&](auto tag) {
        typedef typename decltype(tag)::type Native;
        ScriptFieldRowCallbacks& r = rows[index++];
        r.valueCallback = &Row<Native>::Value;
        r.arrayCallback = &Row<Native>::Array;
        if constexpr (std::is_arithmetic_v<Native>)
            r.fixedBufferCallback = &Row<Native>::Fixed;
        else
            r.fixedBufferCallback = nullptr;
    };
    auto t = [](auto* p) { return std::type_identity<std::remove_pointer_t<decltype(p)>>(); };
    add(t((int32_t*)0)); add(t((uint8_t*)0)); add(t((float*)0)); add(t((core::string*)0)); add(t((Vector3f*)0));
    add(t((int3_storage*)0)); add(t((Vector2f*)0)); add(t((int2_storage*)0)); add(t((Quaternionf*)0));
    add(t((ColorRGBAf*)0)); add(t((AABB*)0)); add(t((BoundsInt*)0)); add(t((uint8_t*)0)); add(t((int16_t*)0));
    add(t((int64_t*)0)); add(t((uint16_t*)0)); add(t((Vector4f*)0)); add(t((Rectf*)0)); add(t((RectInt*)0));
    add(t((Matrix4x4f*)0)); add(t((ColorRGBA32*)0)); add(t((BitField*)0)); add(t((PropertyName*)0));
    add(t((AnimationCurve*)0)); add(t((Gradient*)0)); add(t((RectOffset*)0)); add(t((int8_t*)0));
    add(t((uint16_t*)0)); add(t((uint32_t*)0)); add(t((uint64_t*)0)); add(t((double*)0));
    add(t((GUIStyle*)0));
}

// The field's memory for a value command.
inline void* ScriptFieldAddress(const ScriptFieldCommandData& command, const ScriptFieldExecContext& context)
{
    return context.instance.FieldAddress(command.fieldOffset);
}
