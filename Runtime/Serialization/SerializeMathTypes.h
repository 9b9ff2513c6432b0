/*
 * Gives the math value types their stored type names and lists their fields in stored order. One
 * templated Transfer per type serves reading, writing and type-tree building; where the kinds
 * differ, if constexpr on kTransferKind or kIsReading picks the branch at compile time. Field
 * names, their order, versions and meta flags together form the stored layout, so changing one of
 * them changes what existing data is matched against. ColorRGBA32, the curves and Gradient also do
 * work after a read, such as undoing a byte swap, dropping caches or limiting counts.
 */
#pragma once
#include <type_traits>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix3x4.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferFlags.h"

// The stored forms of the math value types, for every transfer kind. Include only where such a
// value is transferred.

namespace SerializeMathTypesDetail
{
// The type-tree kind marks vector nodes compact; the JSON kinds use it, the binary forms don't.
template<class TransferFunction>
inline void MarkCompactStyle(TransferFunction& transfer)
{
    // The test is made at compile time because only the type-tree transfer has to offer
    // GetActiveNode; with a plain if, the other kinds would need it too in order to compile.
    if constexpr (TransferFunction::kTransferKind == kTransferKindTypeTree)
    {
        // The flag lands on whichever node is active at the call, so the value types call this
        // before they transfer their first field.
        if (auto* node = transfer.GetActiveNode())
            node->m_MetaFlag |= kMetaCompactStyle;
    }
}
}

template<>
struct SerializeTraits<Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    static void Transfer(Vector2f& v, TransferFunction& t)
    {
        SerializeMathTypesDetail::MarkCompactStyle(t);
        t.Transfer(v.x, "x");
        t.Transfer(v.y, "y");
    }
};

template<>
struct SerializeTraits<Vector3f>
{
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    static void Transfer(Vector3f& v, TransferFunction& t)
    {
        SerializeMathTypesDetail::MarkCompactStyle(t);
        t.Transfer(v.x, "x");
        t.Transfer(v.y, "y");
        t.Transfer(v.z, "z");
    }
};

template<>
struct SerializeTraits<Vector4f>
{
    static const char* GetTypeString() { return "Vector4f"; }
    template<class TransferFunction>
    static void Transfer(Vector4f& v, TransferFunction& t)
    {
        // No compact mark is set here, unlike for the two- and three-component vectors; adding one
        // would change the flags of generated type trees.
        t.Transfer(v.x, "x");
        t.Transfer(v.y, "y");
        t.Transfer(v.z, "z");
        t.Transfer(v.w, "w");
    }
};

template<>
struct SerializeTraits<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    static void Transfer(Quaternionf& q, TransferFunction& t)
    {
        t.Transfer(q.x, "x");
        t.Transfer(q.y, "y");
        t.Transfer(q.z, "z");
        t.Transfer(q.w, "w");
    }
};

template<>
struct SerializeTraits<ColorRGBAf>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBAf& c, TransferFunction& t)
    {
        SerializeMathTypesDetail::MarkCompactStyle(t);
        t.Transfer(c.r, "r", kMetaBit0);
        t.Transfer(c.g, "g", kMetaBit0);
        t.Transfer(c.b, "b", kMetaBit0);
        t.Transfer(c.a, "a", kMetaBit0);
    }
};

// A 32-bit colour as its four bytes r, g, b, a in memory order, stored as one "rgba" word. The bytes
// keep their stored order whatever the stream's byte order, so the first stored byte is always r.
template<>
struct SerializeTraits<ColorRGBA32>
{
    // The name is the same as for ColorRGBAf, so the type name alone doesn't tell the two apart;
    // the fields do: one "rgba" word here, four floats there.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& c, TransferFunction& t)
    {
        t.SetVersion(2);
        // The word starts as the current colour, so the same local serves writing and is a
        // sensible starting value for a read.
        uint32_t rgba = c.GetUInt32();
        t.Transfer(rgba, "rgba", kMetaBit0);
        if constexpr (TransferFunction::kIsReading)
        {
            if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
            {
                // When the stored data has no such field, the colour keeps its value.
                if (!t.DidReadLastField())
                    return;
                // The transfer has already swapped the word as it would any integer, but here the
                // word is only a carrier for four bytes. Swapping it again restores their stored
                // order: bytes 11 22 33 44 become 44 33 22 11 and then 11 22 33 44.
                if (t.ConvertEndianess())
                    rgba = __builtin_bswap32(rgba);
            }
            c = ColorRGBA32(rgba);
        }
    }
};

template<>
struct SerializeTraits<Matrix4x4f>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& m, TransferFunction& t)
    {
        // A name is "e", the row, then the column, found at row * 4 + column: row 2, column 1
        // gives index 9, "e21". Going through Get keeps the stored order independent of how the
        // matrix lies in memory.
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                t.Transfer(m.Get(row, column), kNames[row * 4 + column]);
    }
};

// Keys of float, vector and rotation curves share one stored form; a key added by a read starts
// as zero with both weights 1/3.
template<class T>
struct SerializeTraits<KeyframeTpl<T>>
{
    static const char* GetTypeString() { return "Keyframe"; }
    // ResizeSerializedArray looks for this function and fills the elements it adds with the
    // result. Without it, new keys would be value-initialised instead.
    static KeyframeTpl<T> MakeDefault()
    {
        // The rotation key spells out four zeros rather than relying on what Quaternionf's default
        // constructor gives.
        if constexpr (std::is_same_v<T, Quaternionf>)
            return KeyframeTpl<T>(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
        else
            return KeyframeTpl<T>(0.0f, T());
    }
    template<class TransferFunction>
    static void Transfer(KeyframeTpl<T>& k, TransferFunction& t)
    {
        t.SetVersion(3);
        t.Transfer(k.time, "time");
        t.Transfer(k.value, "value");
        t.Transfer(k.inSlope, "inSlope");
        t.Transfer(k.outSlope, "outSlope");
        t.Transfer(k.weightedMode, "weightedMode");
        t.Transfer(k.inWeight, "inWeight");
        t.Transfer(k.outWeight, "outWeight");
    }
};

// Float, vector and rotation curves are all stored as "AnimationCurve"; reading one empties its
// evaluation caches.
template<class T>
struct SerializeTraits<AnimationCurveTpl<T>>
{
    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction>
    static void Transfer(AnimationCurveTpl<T>& curve, TransferFunction& t)
    {
        t.SetVersion(2);
        t.Transfer(curve.m_Curve, "m_Curve", kMetaBit0);
        // The keys are followed by an alignment step, so the three settings below start on an
        // aligned position whatever the size of the key array.
        t.Align();
        t.Transfer(curve.m_PreInfinity, "m_PreInfinity", kMetaBit0);
        t.Transfer(curve.m_PostInfinity, "m_PostInfinity", kMetaBit0);
        t.Transfer(curve.m_RotationOrder, "m_RotationOrder", kMetaBit0);
        if constexpr (TransferFunction::kIsReading)
        {
            // Both caches were filled from the keys held before the read; kept, they could answer
            // an evaluation with the old curve.
            curve.cache.Invalidate();
            curve.clampCache.Invalidate();
        }
    }
};

template<>
struct SerializeTraits<Gradient>
{
    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    static void Transfer(Gradient& g, TransferFunction& t)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        t.SetVersion(2);
        // Version 1 data holds the keys as bytes. Only the JSON and tolerant readers can meet such
        // data and ask for the stored version; for other kinds the flag stays false. The version
        // is declared first, and only the keys differ: times, mode and counts are transferred
        // alike for both.
        bool byteKeys = false;
        if constexpr (TransferFunction::kTransferKind == kTransferKindJsonRead)
            byteKeys = t.GetSerializedVersion() < 2;
        else if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
            byteKeys = t.IsStoredVersionAtMost(1);
        for (int i = 0; i < 8; ++i)
        {
            if (byteKeys)
                TransferByteKey(g.keys[i], kKeys[i], t);
            else
                t.Transfer(g.keys[i], kKeys[i], kMetaBit0);
        }
        for (int i = 0; i < 8; ++i)
            t.Transfer(g.ctime[i], kColorTimes[i], kMetaBit0);
        for (int i = 0; i < 8; ++i)
            t.Transfer(g.atime[i], kAlphaTimes[i], kMetaBit0);
        t.Transfer(g.m_Mode, "m_Mode", kMetaBit0);
        t.Transfer(g.m_NumColorKeys, "m_NumColorKeys", kMetaBit0);
        t.Transfer(g.m_NumAlphaKeys, "m_NumAlphaKeys", kMetaBit0);
        t.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            // A stored count is a byte, but only eight keys exist.
            if (g.m_NumColorKeys > Gradient::kMaxKeys)
                g.m_NumColorKeys = Gradient::kMaxKeys;
            if (g.m_NumAlphaKeys > Gradient::kMaxKeys)
                g.m_NumAlphaKeys = Gradient::kMaxKeys;
            // The counts are limited before these calls, so they work on at most eight keys: a
            // stored 200 has become 8 by now.
            g.EnsureTwoColorKeys();
            g.EnsureTwoAlphaKeys();
        }
    }

private:
    // An older JSON form: each present byte component sets that component to byte / 255.
    struct ByteKey
    {
        static const char* GetTypeString() { return "ColorRGBA"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& t)
        {
            // The table order matches kNames, so one index selects the name and the float it
            // fills.
            float* components[4] = {&key->r, &key->g, &key->b, &key->a};
            static const char* const kNames[4] = {"r", "g", "b", "a"};
            for (int i = 0; i < 4; ++i)
            {
                uint8_t byte = 0;
                t.Transfer(byte, kNames[i]);
                // An absent component keeps its float instead of becoming 0. A present one is
                // scaled: 255 gives 1.0 and 51 gives 0.2.
                if (t.DidReadLastProperty())
                    *components[i] = float(byte) / 255.0f;
            }
        }
        // Points to the caller's colour, which has to outlive the transfer; the components are
        // written straight into it.
        ColorRGBAf* key;
    };
    // The older stored form: each key a packed colour whose bytes become byte / 255; an absent key
    // keeps its value.
    template<class TransferFunction>
    static void TransferByteKey(ColorRGBAf& key, const char* name, TransferFunction& t)
    {
        // Kinds other than these two compile to an empty body, which is never reached because
        // byteKeys is false for them.
        if constexpr (TransferFunction::kTransferKind == kTransferKindJsonRead)
        {
            ByteKey byteKey{&key};
            t.Transfer(byteKey, name, kMetaBit0);
        }
        else if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        {
            // The packed colour is read through its own SerializeTraits, which also takes care of
            // the byte order.
            ColorRGBA32 packed(NormalizedFloatToByte(key.r), NormalizedFloatToByte(key.g), NormalizedFloatToByte(key.b),
                               NormalizedFloatToByte(key.a));
            t.Transfer(packed, name, kMetaBit0);
            // Without this test an absent key would be overwritten by its own value cut down to
            // eight bits per component.
            if (t.DidReadLastField())
                key = ColorRGBAf(packed.r / 255.0f, packed.g / 255.0f, packed.b / 255.0f, packed.a / 255.0f);
        }
    }
};

// The 27 coefficients: "sh[ 0]" .. "sh[26]" (the index in two characters).
template<>
struct SerializeTraits<SphericalHarmonicsL2>
{
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template<class TransferFunction>
    static void Transfer(SphericalHarmonicsL2& value, TransferFunction& t)
    {
        // The array is sized by kFloatCount, so the list has to match it: a larger count would
        // leave null names at the end, a smaller one would not compile. The blank before a single
        // digit is part of the name.
        static const char* const kNames[SphericalHarmonicsL2::kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
            "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            t.Transfer(value.sh[i], kNames[i]);
    }
};

// Twelve floats "e00" .. "e23", written row by row.
template<>
struct SerializeTraits<Matrix3x4f>
{
    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix3x4f& m, TransferFunction& t)
    {
        static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23"};
        // The step between rows is four, the number of columns, although there are only three
        // rows: row 2, column 3 gives index 11, "e23".
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                t.Transfer(m.Get(row, column), kNames[row * 4 + column]);
    }
};
