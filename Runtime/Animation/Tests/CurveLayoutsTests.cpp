// The stored forms of a clip's curve, binding and event records, and the packed rotation curves
// as a clip reads them from possibly damaged data.
#include <gtest/gtest.h>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/Tests/Support/StoredFormSupport.h"
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace curvelayouts
{
// The keys and bindings are read in place when their stored element type matches, so their
// memory is pinned: a field moved or widened here would read another field's bytes.
static_assert(sizeof(KeyframeTpl<Vector3f>) == 68 && offsetof(KeyframeTpl<Vector3f>, weightedMode) == 40 &&
              offsetof(KeyframeTpl<Vector3f>, outWeight) == 56);
// The quaternion key adds up as 4 bytes of time and three 16-byte fields, so weightedMode starts
// at 4 + 48 = 52; the weights follow at 56 and 72 and the key ends at 88 with no padding. The
// vector key is the same sum with 12-byte fields, which gives 4 + 36 = 40 for weightedMode.
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 88 && offsetof(KeyframeTpl<Quaternionf>, weightedMode) == 52 &&
              offsetof(KeyframeTpl<Quaternionf>, outWeight) == 72);
// A reference takes 4 bytes in memory but 12 when stored, a 4-byte file id and an 8-byte path id.
// This 8-byte key therefore becomes 16 bytes in the stream.
static_assert(sizeof(PPtrKeyframe) == 8 && offsetof(PPtrKeyframe, value) == 4);
// isIntCurve has a place in memory but none in the stored form, so a binding that is written and
// read back does not carry it.
static_assert(sizeof(GenericBinding) == 20 && offsetof(GenericBinding, attribute) == 4 && offsetof(GenericBinding, script) == 8 &&
              offsetof(GenericBinding, typeID) == 12 && offsetof(GenericBinding, customType) == 16 &&
              offsetof(GenericBinding, isPPtrCurve) == 17 && offsetof(GenericBinding, isIntCurve) == 18);
// An event's number arguments follow its object argument without a gap and end the record.
static_assert(offsetof(AnimationEvent, floatParameter) == offsetof(AnimationEvent, objectReferenceParameter) + 4 &&
              offsetof(AnimationEvent, intParameter) == offsetof(AnimationEvent, floatParameter) + 4 &&
              offsetof(AnimationEvent, messageOptions) == offsetof(AnimationEvent, intParameter) + 4 &&
              sizeof(AnimationEvent) == offsetof(AnimationEvent, messageOptions) + 4);

// One of each record, as a clip holds them.
struct Records
{
    QuaternionCurve rotation;
    Vector3Curve position;
    FloatCurve floats;
    PPtrCurve references;
    CompressedAnimationCurve compressed;
    AnimationClipBindingConstant bindings;
    AnimationEvent event;

    static const char* GetTypeString() { return "Records"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order of the bytes in the binary stream, and the names
        // are what the type tree lists. Moving a call or renaming a field changes the stored form
        // that the tests below spell out.
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(position, "position");
        transfer.Transfer(floats, "floats");
        transfer.Transfer(references, "references");
        transfer.Transfer(compressed, "compressed");
        transfer.Transfer(bindings, "bindings");
        transfer.Transfer(event, "event");
    }
};

// A binding as the first stored version laid it out, with the component's class in "classID".
struct OldBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    // The current binding holds a plain number in typeID, while this one holds a type pointer that
    // is stored as a class number. Null stands for no class and is stored as -1.
    const RTTI* classID = nullptr;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    // It answers with the current record's type name, so that data written from this struct looks
    // to the tolerant reader like an older GenericBinding and not like an unrelated type.
    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current binding is stored as version 2. The lower number here, together with the
        // field name "classID" in place of "typeID", is what marks the data as old.
        transfer.SetVersion(1);
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        TransferClassID(classID, "classID", transfer);
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        // Two single bytes end the record, so the stream is padded to the next multiple of four
        // before whatever follows it.
        transfer.Align();
    }
};

// Builds a key with separate in and out slopes. The weights and the weighted mode stay as the
// key's constructor sets them, which is 1/3 in each component and unweighted, as the expected
// streams below show.
template<class T>
KeyframeTpl<T> Key(float time, const T& value, const T& inSlope, const T& outSlope)
{
    KeyframeTpl<T> key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

Records MakeRecords()
{
    Records r;
    r.rotation.path = "Body";
    r.rotation.curve.AddKey(Key(0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0.5f, 0, 0)));
    r.rotation.curve.AddKey(Key(0.5f, Quaternionf(0, 0.6f, 0, 0.8f), Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 0, 0)));
    // The weight fields are set on the key in the curve itself, after it was added. One key is
    // weighted and the other is not, so the stored form must keep the mode and the weights for
    // each key separately.
    r.rotation.curve.m_Curve[1].weightedMode = kWeightedModeIn;
    r.rotation.curve.m_Curve[1].inWeight = Quaternionf(0.25f, 0.25f, 0.25f, 0.25f);
    r.rotation.curve.m_PreInfinity = kCurveWrapRepeat;
    r.position.path = "Body/Trim";
    r.position.curve.AddKey(Key(0.0f, Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(0, 1, 0)));
    r.position.curve.AddKey(Key(1.0f, Vector3f(1, 3, 3), Vector3f(0, 1, 0), Vector3f(0, 0, 0)));
    r.position.curve.m_PostInfinity = kCurveWrapPingPong;
    r.floats.path = "Lamp";
    r.floats.attribute = "m_Intensity";
    r.floats.curve.AddKey(Keyframe(0.0f, 0.25f));
    r.floats.curve.AddKey(Keyframe(1.0f, 0.75f));
    // This class number exercises the path for a type that is not registered. ExpectSame compares
    // type pointers, so looking the same number up again while reading has to give the same
    // pointer.
    r.floats.classID = SerializedFile::FindTypeByClassID(987654);
    r.floats.script = PPtr<MonoScript>(12);
    r.references.path = "Flag";
    r.references.attribute = "m_Sprite";
    r.references.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(40)});
    r.references.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(42)});
    // The packed curve is made from the rotation curve, so this has to come after the rotation's
    // keys and wrap modes are set; made earlier, it would pack an empty curve.
    r.compressed.CompressQuaternionCurve(r.rotation);
    GenericBinding binding;
    binding.path = 0x1234u;
    binding.attribute = 0xabcdu;
    binding.script = PPtr<Object>(7);
    binding.typeID = 4;
    binding.customType = 5;
    binding.isPPtrCurve = true;
    r.bindings.genericBindings.push_back(binding);
    r.bindings.pptrCurveMapping.push_back(PPtr<Object>(40));
    r.event.time = 0.5f;
    r.event.functionName = "OnStep";
    r.event.data = "left";
    r.event.objectReferenceParameter = PPtr<Object>(9);
    r.event.floatParameter = 1.5f;
    r.event.intParameter = -3;
    r.event.messageOptions = 1;
    return r;
}

// Compares keys by their bytes, so 0 and -0 count as different and even the last bit of a float
// must survive. The sizes are compared first, which keeps memcmp from reading past the end of the
// shorter list. It relies on keys having no padding, since padding bytes could differ between
// equal keys.
template<class T>
bool SameKeys(const AnimationCurveTpl<T>& a, const AnimationCurveTpl<T>& b)
{
    return a.m_Curve.size() == b.m_Curve.size() && memcmp(a.m_Curve.data(), b.m_Curve.data(), a.m_Curve.size() * sizeof(a.m_Curve[0])) == 0 &&
           a.m_PreInfinity == b.m_PreInfinity && a.m_PostInfinity == b.m_PostInfinity && a.m_RotationOrder == b.m_RotationOrder;
}

// Compares field by field, because isIntCurve is not stored and a comparison of the whole memory
// would include it along with any padding.
bool SameBinding(const GenericBinding& a, const GenericBinding& b)
{
    return a.path == b.path && a.attribute == b.attribute && a.script == b.script && a.typeID == b.typeID && a.customType == b.customType &&
           a.isPPtrCurve == b.isPPtrCurve;
}

// Compares two sets of records and names the reader in each failure through the trace. Both sets
// need at least one binding, since the first is indexed after a check that only compares the two
// sizes. A failed ASSERT leaves this function but not the test that called it.
void ExpectSame(const Records& a, const Records& b, const char* how)
{
    SCOPED_TRACE(how);
    EXPECT_TRUE(SameKeys(a.rotation.curve, b.rotation.curve));
    EXPECT_EQ(a.rotation.path, b.rotation.path);
    EXPECT_TRUE(SameKeys(a.position.curve, b.position.curve));
    EXPECT_EQ(a.position.path, b.position.path);
    EXPECT_TRUE(SameKeys(a.floats.curve, b.floats.curve));
    EXPECT_EQ(a.floats.attribute, b.floats.attribute);
    EXPECT_EQ(a.floats.path, b.floats.path);
    EXPECT_EQ(a.floats.classID, b.floats.classID);
    EXPECT_EQ(a.floats.script, b.floats.script);
    // The sizes must match before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(a.references.curve.size(), b.references.curve.size());
    for (size_t i = 0; i < a.references.curve.size(); ++i)
        EXPECT_TRUE(a.references.curve[i].time == b.references.curve[i].time && a.references.curve[i].value == b.references.curve[i].value);
    EXPECT_EQ(a.references.attribute, b.references.attribute);
    EXPECT_EQ(a.compressed.m_Path, b.compressed.m_Path);
    // The packed lists are compared here by their counts and ranges, not by their bytes. The bytes
    // themselves are covered where the records are written a second time and compared with the
    // first stream.
    EXPECT_EQ(a.compressed.m_Times.m_Data.size(), b.compressed.m_Times.m_Data.size());
    EXPECT_EQ(a.compressed.m_Values.m_NumItems, b.compressed.m_Values.m_NumItems);
    EXPECT_EQ(a.compressed.m_Slopes.m_Start, b.compressed.m_Slopes.m_Start);
    EXPECT_EQ(a.compressed.m_Slopes.m_BitSize, b.compressed.m_Slopes.m_BitSize);
    EXPECT_EQ(a.compressed.m_PreInfinity, b.compressed.m_PreInfinity);
    ASSERT_EQ(a.bindings.genericBindings.size(), b.bindings.genericBindings.size());
    EXPECT_TRUE(SameBinding(a.bindings.genericBindings[0], b.bindings.genericBindings[0]));
    EXPECT_EQ(a.bindings.pptrCurveMapping.size(), b.bindings.pptrCurveMapping.size());
    EXPECT_TRUE(a.event.time == b.event.time && a.event.functionName == b.event.functionName && a.event.data == b.event.data &&
                a.event.objectReferenceParameter == b.event.objectReferenceParameter && a.event.floatParameter == b.event.floatParameter &&
                a.event.intParameter == b.event.intParameter && a.event.messageOptions == b.event.messageOptions);
}

// A compressed curve of keys at the given times with identity rotations and zero slopes.
CompressedAnimationCurve Compressed(std::vector<float> times)
{
    // The keys are pushed straight into the list, so repeated times stay as separate keys: {0, 0,
    // 0} gives three keys. One test uses that to get room for three time steps of its own.
    QuaternionCurve source;
    for (float t : times)
        source.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(t, Quaternionf(0, 0, 0, 1)));
    CompressedAnimationCurve compressed;
    compressed.CompressQuaternionCurve(source);
    return compressed;
}
} // namespace curvelayouts

using namespace curvelayouts;

TEST(CurveLayouts, TypeTreesCarryTheStoredNamesTypesAndVersions)
{
    // In the text that Describe gives, the first number is the byte size, with -1 for a node of
    // varying length, and the second holds the node's flags; "v2" or "v3" follows where a version
    // is set. The last argument limits the depth below the named node, so depth 4 under "rotation"
    // shows the key's node but not its fields.
    Records r = MakeRecords();
    TypeTree tree;
    GenerateTestTypeTree(r, tree);
    using StoredFormSupport::Describe;
    EXPECT_EQ(Describe(tree, "rotation", 4),
              "rotation (QuaternionCurve) -1 0\n"
              "  curve (AnimationCurve) -1 0 v2\n"
              "    m_Curve (vector) -1 4001\n"
              "      Array (Array) -1 1\n"
              "        size (int) 4 1\n"
              "        data (Keyframe) 88 1 v3\n"
              "    m_PreInfinity (int) 4 1\n"
              "    m_PostInfinity (int) 4 1\n"
              "    m_RotationOrder (int) 4 1\n"
              "  path (string) -1 4000\n"
              "    Array (Array) -1 4001\n"
              "      size (int) 4 1\n"
              "      data (char) 1 1\n");
    // The stored key has the same 68 bytes as the key in memory: 4 for the time, 5 times 12 for
    // the vectors and 4 for the mode. A change in the field list or its order here has to be
    // matched by the layout asserts at the top.
    EXPECT_EQ(Describe(tree, "position.curve.m_Curve.Array.data", 1),
              "data (Keyframe) 68 1 v3\n"
              "  time (float) 4 1\n"
              "  value (Vector3f) 12 200001\n"
              "  inSlope (Vector3f) 12 200001\n"
              "  outSlope (Vector3f) 12 200001\n"
              "  weightedMode (int) 4 1\n"
              "  inWeight (Vector3f) 12 200001\n"
              "  outWeight (Vector3f) 12 200001\n");
    EXPECT_EQ(Describe(tree, "floats", 1),
              "floats (FloatCurve) -1 0\n"
              "  curve (AnimationCurve) -1 0 v2\n"
              "  attribute (string) -1 4000\n"
              "  path (string) -1 4000\n"
              "  classID (Type*) 4 0\n"
              "  script (PPtr<MonoScript>) 12 0\n");
    // A stored key takes 4 bytes of time and 12 of reference, 16 in all. The file id and path id
    // listed under "script" are the two parts that make up those 12 bytes.
    EXPECT_EQ(Describe(tree, "references", 4),
              "references (PPtrCurve) -1 0\n"
              "  curve (vector) -1 4000\n"
              "    Array (Array) -1 0\n"
              "      size (int) 4 0\n"
              "      data (PPtrKeyframe) 16 0\n"
              "        time (float) 4 0\n"
              "        value (PPtr<Object>) 12 0\n"
              "  attribute (string) -1 4000\n"
              "    Array (Array) -1 4001\n"
              "      size (int) 4 1\n"
              "      data (char) 1 1\n"
              "  path (string) -1 4000\n"
              "    Array (Array) -1 4001\n"
              "      size (int) 4 1\n"
              "      data (char) 1 1\n"
              "  classID (Type*) 4 0\n"
              "  script (PPtr<MonoScript>) 12 0\n"
              "    m_FileID (int) 4 800001\n"
              "    m_PathID (SInt64) 8 800001\n");
    // Each packed list stores only what its decoding needs. Times have a bit size but no range,
    // slopes have a range, a start and a bit size, and rotations have none of these because each
    // one takes a fixed 32 bits.
    EXPECT_EQ(Describe(tree, "compressed", 2),
              "compressed (CompressedAnimationCurve) -1 0\n"
              "  m_Path (string) -1 4000\n"
              "    Array (Array) -1 4001\n"
              "  m_Times (PackedBitVector) -1 0\n"
              "    m_NumItems (unsigned int) 4 0\n"
              "    m_Data (vector) -1 4000\n"
              "    m_BitSize (UInt8) 1 4000\n"
              "  m_Values (PackedBitVector) -1 0\n"
              "    m_NumItems (unsigned int) 4 0\n"
              "    m_Data (vector) -1 4000\n"
              "  m_Slopes (PackedBitVector) -1 0\n"
              "    m_NumItems (unsigned int) 4 0\n"
              "    m_Range (float) 4 0\n"
              "    m_Start (float) 4 0\n"
              "    m_Data (vector) -1 4000\n"
              "    m_BitSize (UInt8) 1 4000\n"
              "  m_PreInfinity (int) 4 0\n"
              "  m_PostInfinity (int) 4 0\n");
    // The 26 bytes are 4 + 4 + 12 + 4 + 1 + 1. The 4000 on isPPtrCurve goes with the padding after
    // it in the stream, so consecutive bindings start 28 bytes apart.
    EXPECT_EQ(Describe(tree, "bindings", 5),
              "bindings (AnimationClipBindingConstant) -1 0\n"
              "  genericBindings (vector) -1 4000\n"
              "    Array (Array) -1 0\n"
              "      size (int) 4 0\n"
              "      data (GenericBinding) 26 0 v2\n"
              "        path (unsigned int) 4 0\n"
              "        attribute (unsigned int) 4 0\n"
              "        script (PPtr<Object>) 12 0\n"
              "          m_FileID (int) 4 800001\n"
              "          m_PathID (SInt64) 8 800001\n"
              "        typeID (int) 4 0\n"
              "        customType (UInt8) 1 0\n"
              "        isPPtrCurve (UInt8) 1 4000\n"
              "  pptrCurveMapping (vector) -1 4000\n"
              "    Array (Array) -1 0\n"
              "      size (int) 4 0\n"
              "      data (PPtr<Object>) 12 0\n"
              "        m_FileID (int) 4 800001\n"
              "        m_PathID (SInt64) 8 800001\n");
    EXPECT_EQ(Describe(tree, "event", 1),
              "event (AnimationEvent) -1 0\n"
              "  time (float) 4 0\n"
              "  functionName (string) -1 4000\n"
              "  data (string) -1 4000\n"
              "  objectReferenceParameter (PPtr<Object>) 12 0\n"
              "  floatParameter (float) 4 0\n"
              "  intParameter (int) 4 0\n"
              "  messageOptions (int) 4 0\n");
}

TEST(CurveLayouts, BinaryStreamsOfSmallRecords)
{
    Records r = MakeRecords();
    {
        SCOPED_TRACE("a rotation curve of one key");
        QuaternionCurve one;
        one.path = "B";
        one.curve.m_Curve.push_back(Key(0.25f, Quaternionf(0, 0, 0, 1), Quaternionf(1, 2, 3, 4), Quaternionf(5, 6, 7, 8)));
        ByteImage expected;
        // The stream is a count of 1 and then the key: time, value, in slope, out slope, mode and
        // both weights, 88 bytes. Two wrap modes and the rotation order add 12. The path adds a
        // 4-byte length, one character and three bytes of padding, for 112 bytes in total.
        expected.Add(int32_t(1)).Add(0.25f);
        for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f})
            expected.Add(f);
        expected.Add(int32_t(0));
        for (int i = 0; i < 8; ++i)
            expected.Add(1.0f / 3.0f);
        expected.Add(int32_t(kCurveWrapClamp)).Add(int32_t(kCurveWrapClamp)).Add(int32_t(4)).AddString("B").Align();
        EXPECT_EQ(WriteBinary(one), expected.bytes);
    }
    {
        SCOPED_TRACE("a vector curve of one key");
        Vector3Curve one;
        one.curve.m_Curve.push_back(Key(1.0f, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)));
        ByteImage expected;
        expected.Add(int32_t(1)).Add(1.0f);
        for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f})
            expected.Add(f);
        expected.Add(int32_t(0));
        for (int i = 0; i < 6; ++i)
            expected.Add(1.0f / 3.0f);
        expected.Add(int32_t(kCurveWrapClamp)).Add(int32_t(kCurveWrapClamp)).Add(int32_t(4)).AddString("").Align();
        EXPECT_EQ(WriteBinary(one), expected.bytes);
    }
    {
        SCOPED_TRACE("a float curve without keys, of no class");
        FloatCurve none;
        none.attribute = "m_A";
        none.path = "P";
        ByteImage expected;
        // A curve without keys still stores its count of 0, its wrap modes and its rotation order.
        // The class is then -1 and the empty script reference is a file id and a path id of 0.
        expected.Add(int32_t(0)).Add(int32_t(kCurveWrapClamp)).Add(int32_t(kCurveWrapClamp)).Add(int32_t(4));
        expected.AddString("m_A").Align().AddString("P").Align().Add(int32_t(-1)).Add(int32_t(0)).Add(int64_t(0));
        EXPECT_EQ(WriteBinary(none), expected.bytes);
    }
    {
        SCOPED_TRACE("an object-reference curve");
        ByteImage expected;
        // In this writer a reference's in-memory number goes out as the file id with a path id of
        // 0, so PPtr<Object>(40) is stored as 40 and then eight zero bytes.
        expected.Add(int32_t(2)).Add(0.0f).Add(int32_t(40)).Add(int64_t(0)).Add(0.5f).Add(int32_t(42)).Add(int64_t(0));
        expected.AddString("m_Sprite").Align().AddString("Flag").Align().Add(int32_t(-1)).Add(int32_t(0)).Add(int64_t(0));
        EXPECT_EQ(WriteBinary(r.references), expected.bytes);
    }
    {
        SCOPED_TRACE("a binding");
        ByteImage expected;
        // The fields take 26 bytes and the final alignment adds two, so the record is 28 bytes
        // long.
        expected.Add(uint32_t(0x1234)).Add(uint32_t(0xabcd)).Add(int32_t(7)).Add(int64_t(0)).Add(int32_t(4)).Add(uint8_t(5)).Add(uint8_t(1)).Align();
        EXPECT_EQ(WriteBinary(r.bindings.genericBindings[0]), expected.bytes);
    }
    {
        SCOPED_TRACE("an event");
        ByteImage expected;
        expected.Add(0.5f).AddString("OnStep").Align().AddString("left").Align().Add(int32_t(9)).Add(int64_t(0));
        expected.Add(1.5f).Add(int32_t(-3)).Add(int32_t(1));
        EXPECT_EQ(WriteBinary(r.event), expected.bytes);
    }
    {
        SCOPED_TRACE("a compressed curve of two keys");
        // Times are packed as steps in hundredths of a second, here 0 and 50. The larger step sets
        // the bit size: 50 is below 64 but not below 32, so it needs 6 bits. The second step
        // starts at bit 6 of the list, which makes the two bytes 0x80 and 0x0c.
        CompressedAnimationCurve c = Compressed({0.0f, 0.5f});
        c.m_Path = "Q";
        ByteImage expected;
        expected.AddString("Q").Align();
        // Times 0 and 50 in 6 bits each: two bytes, then the bit size.
        expected.Add(uint32_t(2)).Add(int32_t(2)).Add(uint8_t((50u << 6) & 0xffu)).Add(uint8_t(50u >> 2)).Align().Add(uint8_t(6)).Align();
        // Two rotations take 4 bytes each, hence the length of 8. Their bytes are copied from the
        // curve under test, so this checks where they stand in the stream; how a rotation is coded
        // is checked in the packed curve tests.
        expected.Add(uint32_t(2)).Add(int32_t(8));
        for (uint8_t b : c.m_Values.m_Data)
            expected.Add(b);
        // Zero slopes: all equal, so no bits and no bytes.
        expected.Add(uint32_t(8)).Add(0.0f).Add(0.0f).Add(int32_t(0)).Add(uint8_t(0)).Align();
        // The slope count just before this is 8 for two keys, four per key, because equal in and
        // out slopes are stored once.
        expected.Add(int32_t(kCurveWrapClamp)).Add(int32_t(kCurveWrapClamp));
        EXPECT_EQ(WriteBinary(c), expected.bytes);
    }
}

TEST(CurveLayouts, RecordsReadBackInEveryReaderAndByteOrder)
{
    Records written = MakeRecords();
    TypeTree tree;
    GenerateTestTypeTree(written, tree);
    const std::vector<uint8_t> bytes = WriteBinary(written);
    {
        Records read;
        // The number of bytes read must equal the length of the stream. A reader that skips a
        // field or reads one too many would otherwise go unnoticed when the last values happen to
        // match.
        EXPECT_EQ(BinaryReadBytes(read, bytes), bytes.size());
        ExpectSame(written, read, "binary");
    }
    {
        Records read;
        // This reader gets the type tree along with the bytes and matches the stored fields
        // against the current ones, so it takes a different path from the binary reader even when
        // the layouts are the same.
        SafeReadBytes(read, bytes, tree);
        ExpectSame(written, read, "tolerant");
    }
    {
        Records read;
        // The bytes are swapped with the help of the tree, because the width of each value decides
        // how it is reversed: a path id as eight bytes, an int as four, a character not at all.
        SafeReadBytes(read, StoredFormSupport::OtherByteOrder(tree, bytes), tree, kTransferSwapBytes);
        ExpectSame(written, read, "tolerant, other byte order");
    }
    {
        // The stored data is written the same again.
        Records read;
        BinaryReadBytes(read, bytes);
        EXPECT_EQ(WriteBinary(read), bytes);
    }
}

TEST(CurveLayouts, TolerantReaderDefaultsAndOldBindings)
{
    // Keys added by a read start at zero with weights 1/3; a fresh curve clamps with order 4.
    {
        Vector3Curve written;
        written.curve.m_Curve.push_back(Key(0.5f, Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        // The default rotation value is all zeros, w included, and not the identity. Code that
        // reads keys cannot count on a field missing from the stored data to give a usable
        // rotation.
        const KeyframeTpl<Quaternionf> fresh = SerializeTraits<KeyframeTpl<Quaternionf>>::MakeDefault();
        EXPECT_TRUE(fresh.time == 0 && fresh.value.w == 0 && fresh.inSlope.w == 0 && fresh.inWeight.w == 1.0f / 3.0f && fresh.outWeight.x == 1.0f / 3.0f);
        AnimationCurveQuat freshCurve;
        // The wrap modes are compared with plain numbers, so renumbering the wrap mode values
        // fails here. Those numbers are what stored curves contain.
        EXPECT_TRUE(freshCurve.m_PreInfinity == 2 && freshCurve.m_PostInfinity == 2 && freshCurve.m_RotationOrder == 4);
    }
    struct Case
    {
        const char* name;
        int32_t storedClass; // -2: no class field at all
        int32_t expectedTypeID;
    };
    const Case cases[] = {
        {"an unregistered class number is kept", 424242, 424242},
        {"no class", -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldBinding old;
        old.path = 11;
        old.attribute = 12;
        // For 424242 the lookup has to give a type that still knows its number, since that number
        // is what the old binding writes and what the new one must read. For -1 the old binding is
        // stored as having no class.
        old.classID = SerializedFile::FindTypeByClassID(c.storedClass);
        old.customType = 3;
        old.isPPtrCurve = 1;
        TypeTree tree;
        GenerateTestTypeTree(old, tree);
        const std::vector<uint8_t> bytes = WriteBinary(old);
        GenericBinding read;
        // The preset 99 is neither expected result. If the conversion from the old field did not
        // run, or did nothing for -1, the leftover would fail the check.
        read.typeID = 99;
        SafeReadBytes(read, bytes, tree);
        EXPECT_EQ(read.typeID, c.expectedTypeID);
        EXPECT_TRUE(read.path == 11 && read.attribute == 12 && read.customType == 3 && read.isPPtrCurve);
    }
    {
        // A float curve stored with class -1 has no class, whatever it had before.
        FloatCurve written;
        TypeTree tree;
        GenerateTestTypeTree(written, tree);
        FloatCurve read;
        // The field starts out set, so only a reader that actively writes null for the stored -1
        // passes.
        read.classID = SerializedFile::FindTypeByClassID(5);
        SafeReadBytes(read, WriteBinary(written), tree);
        EXPECT_EQ(read.classID, nullptr);
    }
}

TEST(PackedCurves, TimesSlopesAndRotationsDecodeAsStored)
{
    {
        SCOPED_TRACE("times as hundredths after the previous key");
        // Three keys give the curve matching counts of rotations and slopes. Only the time list is
        // then replaced, and it must keep three entries or the curve would be refused.
        CompressedAnimationCurve c = Compressed({0.0f, 0.0f, 0.0f});
        const uint32_t steps[] = {0, 50, 25};
        // Each step counts from the key before it, so 0, 50 and 25 decode to 0, 0 + 0.5 = 0.5 and
        // 0.5 + 0.25 = 0.75.
        c.m_Times.Pack(steps, 3);
        QuaternionCurve out;
        ASSERT_TRUE(c.DecompressQuaternionCurve(out));
        ASSERT_EQ(out.curve.GetKeyCount(), 3);
        EXPECT_FLOAT_EQ(out.curve.m_Curve[0].time, 0.0f);
        EXPECT_FLOAT_EQ(out.curve.m_Curve[1].time, 0.5f);
        EXPECT_FLOAT_EQ(out.curve.m_Curve[2].time, 0.75f);
        // The packed form stores no weights, so unpacked keys must come out unweighted with
        // weights of 1/3, the same as freshly made keys.
        EXPECT_EQ(out.curve.m_Curve[2].weightedMode, kWeightedModeNone);
        EXPECT_FLOAT_EQ(out.curve.m_Curve[2].outWeight.y, 1.0f / 3.0f);
    }
    {
        SCOPED_TRACE("4 slopes per key: out equals in; 8: they differ");
        CompressedAnimationCurve c = Compressed({0.0f, 1.0f});
        const float four[] = {0, 0.5f, 0, 1, 0, -0.5f, 0, 1};
        // Packs two groups of four floats, 16 bytes apart, in 24 bits each. The values span -0.5
        // to 1, so one step is 1.5 / (2^24 - 1), about 9e-8, far inside the tolerance of 1e-5.
        c.m_Slopes.Pack(four, 4, 16, 2, 24, false);
        QuaternionCurve out;
        ASSERT_TRUE(c.DecompressQuaternionCurve(out));
        EXPECT_EQ(out.curve.m_Curve[1].outSlope.y, out.curve.m_Curve[1].inSlope.y);
        EXPECT_NEAR(out.curve.m_Curve[1].inSlope.y, -0.5f, 1e-5f);
        // With eight slopes per key, the in slopes of all keys come first and then the out slopes
        // of all keys. Key 0 therefore takes its out slope from the third group, 0.25; if in and
        // out alternated by key, it would get -0.5.
        const float eight[] = {0, 0.5f, 0, 1, 0, -0.5f, 0, 1, 0, 0.25f, 0, 0, 0, 0, 0, 0};
        c.m_Slopes.Pack(eight, 4, 16, 4, 24, false);
        // The same output curve is used again. The new keys must replace the old ones, because key
        // 0 had an out slope of 0.5 before and has to show 0.25 now.
        ASSERT_TRUE(c.DecompressQuaternionCurve(out));
        EXPECT_NEAR(out.curve.m_Curve[0].inSlope.y, 0.5f, 1e-5f);
        EXPECT_NEAR(out.curve.m_Curve[0].outSlope.y, 0.25f, 1e-5f);
        EXPECT_NEAR(out.curve.m_Curve[1].outSlope.y, 0.0f, 1e-5f);
    }
    {
        SCOPED_TRACE("all-equal floats take no bits");
        PackedBitVectorFloat f;
        const float same[] = {2.5f, 2.5f, 2.5f};
        f.Pack(same, 1, 4, 3, 24, false);
        // 24 bits were asked for, but a range of zero needs no codes. The shared value is kept as
        // the start of the range, and unpacking gives it back for every item.
        EXPECT_EQ(f.m_BitSize, 0);
        EXPECT_TRUE(f.m_Data.empty());
        float back[3] = {};
        ASSERT_TRUE(f.Unpack(back, 1, 4));
        EXPECT_TRUE(back[0] == 2.5f && back[1] == 2.5f && back[2] == 2.5f);
    }
    {
        SCOPED_TRACE("a largest w of -0.9 keeps index 3 and its sign");
        const Quaternionf q(0.3f, 0.2f, 0.2f, -0.9f);
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // The packed form leaves out the largest component and rebuilds it from the other three,
        // which only works for a quaternion of length 1. Here n is the square root of 0.98, so w
        // becomes about -0.909.
        const Quaternionf unit(q.x / n, q.y / n, q.z / n, q.w / n);
        PackedBitVectorQuat v;
        v.Pack(&unit, 1);
        // The two lowest bits hold the index of the omitted component and the next bit its sign.
        // Index 3 for w plus 4 for a negative sign gives 7.
        EXPECT_EQ(v.m_Data[0] & 7u, 3u + 4u);
        Quaternionf back;
        ASSERT_TRUE(v.Unpack(&back));
        EXPECT_NEAR(back.w, unit.w, 0.01f);
        EXPECT_LT(back.w, 0.0f);
    }
}

TEST(PackedCurves, DamagedPackedListsAreRefused)
{
    struct Case
    {
        const char* name;
        // The cases use lambdas without captures, which convert to this plain function pointer.
        // Each one gets a curve that is intact until then and spoils only the part its name tells.
        void (*damage)(CompressedAnimationCurve&);
    };
    const Case cases[] = {
        {"time bit size above 32", [](CompressedAnimationCurve& c) {
             // The list is made long enough for the false bit size: three times 33 bits fit in 13
             // bytes and 64 are given. Only the check of the bit size itself can refuse this
             // curve, not the check of the length.
             c.m_Times.m_BitSize = 33;
             c.m_Times.m_Data.resize_initialized(64, 0xff);
         }},
        {"slope bit size above 24", [](CompressedAnimationCurve& c) {
             // Twelve slopes of 25 bits need 38 bytes, so the 64 given here are enough and the
             // limit of 24 bits is what has to refuse it.
             c.m_Slopes.m_BitSize = 25;
             c.m_Slopes.m_Data.resize_initialized(64, 0xff);
         }},
        {"time bytes short", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.pop_back(); }},
        {"rotation bytes short", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.pop_back(); }},
        {"counts whose bits overflow 32", [](CompressedAnimationCurve& c) {
             // In 32 bits, 0x80000001 times 6 wraps to 6 and times 32 wraps to 32, so both lists
             // would seem to hold enough bytes for that count. The slope count wraps to 4 as well.
             // The needed size must be worked out in wider arithmetic, or unpacking would run far
             // past the lists.
             c.m_Times.m_NumItems = 0x80000001u;
             c.m_Values.m_NumItems = 0x80000001u;
             c.m_Slopes.m_NumItems = 4u * 0x80000001u;
         }},
        {"a rotation count that differs from the times'", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The steps 0, 50 and 50 take 18 bits, so 3 bytes, and three rotations take 12. Removing a
        // single byte leaves 16 bits or 11 bytes, which is already too short.
        CompressedAnimationCurve compressed = Compressed({0.0f, 0.5f, 1.0f});
        compressed.m_Slopes.Pack(std::vector<float>(12, 0.0f).data(), 4, 16, 3, 6, false);
        c.damage(compressed);
        QuaternionCurve out;
        out.path = "kept";
        EXPECT_FALSE(compressed.DecompressQuaternionCurve(out));
        // A refused curve must leave no keys behind, and the path the caller had set must stay as
        // it was.
        EXPECT_EQ(out.curve.GetKeyCount(), 0);
        EXPECT_EQ(out.path, "kept");
    }
    {
        // Codes whose squares sum above 1 rebuild the omitted component as 0, not NaN.
        PackedBitVectorQuat v;
        // One item of all set bits has 3 as its index and a negative sign, so w is the omitted
        // component. One minus the sum of the squares is negative here, and its square root would
        // be NaN without a clamp at 0.
        v.m_NumItems = 1;
        v.m_Data.resize_initialized(4, 0xff);
        Quaternionf back;
        ASSERT_TRUE(v.Unpack(&back));
        EXPECT_FALSE(std::isnan(back.x) || std::isnan(back.y) || std::isnan(back.z) || std::isnan(back.w));
        EXPECT_EQ(back.w, 0.0f);
    }
}
