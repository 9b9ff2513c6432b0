/*
 * Checks the managed value types and the small wrappers around native records against exact
 * results, often down to the last bit. Helpers turn floats into bit patterns, managed strings into
 * plain text and values into boxes, and the tests compare what comes out. The fixture registers
 * the internal calls before each test, and a derived fixture also saves, seeds and restores the
 * scripting random generator. Tests of offsets, curves and gradients also follow who owns the
 * native record: construct, use, finalise, then suppress the heap's own finaliser where a second
 * run must not happen.
 */
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Modules/IMGUI/RectOffset.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include "ScriptingAPI/SharedInternalsModule/SharedFormat.h"

#include <gtest/gtest.h>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <string>

using namespace ZelkoEngine;

namespace
{
// Comparing bits is stricter than comparing floats: +0 and -0 differ, and a NaN matches a NaN with
// the same pattern. The expectations below use it where the sign of zero or the last rounding step
// matters.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
std::array<uint32_t, 3> Bits(Vector3 v) { return {Bits(v.x), Bits(v.y), Bits(v.z)}; }
std::array<uint32_t, 4> Bits(Quaternion q) { return {Bits(q.x), Bits(q.y), Bits(q.z), Bits(q.w)}; }
std::string Text(ManagedString* s) { return ScriptingStringToUtf8(s).c_str(); }
// The box carries T's own managed class, which is what Equals with an object goes by.
template<class T> ManagedObject* Box(const T& value) { return BoxManagedValue(&T::s_ManagedClass, &value); }
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ValueTypeTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterAllInternalCalls(); }
};

// x enters the hash as it is, y shifted left by 2 and z shifted right by 2, joined by exclusive
// or. The right shift keeps the sign: -1 is 0xBF800000, and as z it gives 0xEFE00000, where an
// unsigned shift would give 0x2FE00000.
TEST_F(ValueTypeTest, HashesFollowTheShiftsOfTheirComponentsBitForBit)
{
    struct Case
    {
        Vector3 v;
        uint32_t hash;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0x3F800000u}, {{0, 1, 0}, 0xFE000000u}, {{0, 0, 1}, 0x0FE00000u}, {{0, 0, -1}, 0xEFE00000u},
        {{0, 0, 0}, 0u},          {{-0.0f, 0, 0}, 0x80000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(c.v.GetHashCode()), c.hash) << c.v.x << " " << c.v.y << " " << c.v.z;

    EXPECT_EQ(static_cast<uint32_t>((Vector2{1, 1}).GetHashCode()), 0x3F800000u ^ 0xFE000000u);
    // The fourth component is shifted right by 1, again with its sign: 0xBF800000 becomes
    // 0xDFC00000.
    EXPECT_EQ(static_cast<uint32_t>((Vector4{0, 0, 0, -1}).GetHashCode()), 0xDFC00000u);
    EXPECT_EQ(static_cast<uint32_t>((Quaternion{0, 0, 0, 1}).GetHashCode()), 0x1FC00000u);
    // Rect hashes x, then width shifted left, y and height shifted right.
    EXPECT_EQ(static_cast<uint32_t>((Rect{0, 1, 1, 0}).GetHashCode()), 0xFE000000u ^ 0x0FE00000u);
    EXPECT_EQ(static_cast<uint32_t>((Color{0, 0, 0, -1}).GetHashCode()), 0xDFC00000u) << "the Vector4 hash";
    // The hash of the centre is joined with the hash of the extents shifted left by 2. Both are
    // 0x3F800000 here, so the second one contributes 0xFE000000.
    const Bounds bounds{{1, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(static_cast<uint32_t>(bounds.GetHashCode()), 0x3F800000u ^ 0xFE000000u);

    // +0 equals -0, but the sign bit reaches the hash.
    EXPECT_TRUE((Vector3{0, 0, 0}).Equals(Vector3{-0.0f, 0, 0}));
    EXPECT_NE((Vector3{0, 0, 0}).GetHashCode(), (Vector3{-0.0f, 0, 0}).GetHashCode());
}

TEST_F(ValueTypeTest, NormalisationStopsAtTheThresholdAndApproximateEqualityIsStrict)
{
    struct Case
    {
        Vector3 in;
        Vector3 out;
    };
    // A length of 1e-6 is too short and gives the zero vector, 2e-5 is long enough to be scaled to
    // 1. A NaN length fails the comparison with the threshold and so also ends as zero instead of
    // spreading. (0, 3, 4) has length 5.
    const Case cases[] = {
        {{1e-6f, 0, 0}, {0, 0, 0}}, {{2e-5f, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 0}},
        {{kNaN, 0, 0}, {0, 0, 0}},  {{0, 3, 4}, {0, 0.6f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        // The static function, the property and the in-place method have to agree on each case to
        // the bit.
        EXPECT_EQ(Bits(Vector3::Normalize(c.in)), Bits(c.out)) << c.in.x << " " << c.in.y;
        EXPECT_EQ(Bits(c.in.get_normalized()), Bits(c.out));
        Vector3 inPlace = c.in;
        inPlace.Normalize();
        EXPECT_EQ(Bits(inPlace), Bits(c.out));
    }
    EXPECT_EQ(Bits(1e-5f), 0x3727C5ACu);

    // The operators compare the squared distance with the tolerance: 9e-6 squared is 8.1e-11,
    // which is below 1e-10.
    EXPECT_TRUE(Vector3::op_Equality({0, 0, 0}, {9e-6f, 0, 0}));
    EXPECT_FALSE(Vector3::op_Equality({0, 0, 0}, {1e-5f, 0, 0})) << "1e-5 squared is the tolerance itself";
    EXPECT_TRUE(Vector3::op_Inequality({0, 0, 0}, {1e-5f, 0, 0}));
    EXPECT_TRUE(Vector2::op_Equality({0, 0}, {9e-6f, 0}));
    EXPECT_FALSE(Vector4::op_Equality({0, 0, 0, 0}, {0, 0, 0, 1e-5f}));

    // NaN is never approximately equal, not even to itself, while Equals says it is.
    const Vector3 nan{kNaN, 0, 0};
    EXPECT_FALSE(Vector3::op_Equality(nan, nan));
    EXPECT_TRUE(Vector3::op_Inequality(nan, nan));
    EXPECT_TRUE(nan.Equals(nan));
    EXPECT_TRUE((Quaternion{0, kNaN, 0, 1}).Equals(Quaternion{0, kNaN, 0, 1}));
    const Rect nanRect{kNaN, 0, 1, 1};
    EXPECT_FALSE(Rect::op_Equality(nanRect, nanRect));
    EXPECT_TRUE(nanRect.Equals(nanRect));
    EXPECT_TRUE((Color{kNaN, 0, 0, 1}).Equals(Color{kNaN, 0, 0, 1}));
}

// The class of the box decides before any component is compared. Quaternion and Vector4 hold the
// same four floats here and still differ, as do Color and Vector4.
TEST_F(ValueTypeTest, EqualsWithAnObjectWantsABoxOfExactlyTheSameType)
{
    const Vector3 v{1, 2, 3};
    EXPECT_TRUE(v.Equals(Box(Vector3{1, 2, 3})));
    EXPECT_FALSE(v.Equals(Box(Vector4{1, 2, 3, 0})));
    // The cast selects the overload that takes an object, since a bare nullptr names no type.
    EXPECT_FALSE(v.Equals(static_cast<ManagedObject*>(nullptr)));
    EXPECT_FALSE((Bounds{v, v}).Equals(Box(v)));
    EXPECT_TRUE((Bounds{v, v}).Equals(Box(Bounds{v, v})));
    EXPECT_FALSE((Quaternion{0, 0, 0, 1}).Equals(Box(Vector4{0, 0, 0, 1})));
    EXPECT_TRUE((Rect{1, 2, 3, 4}).Equals(Box(Rect{1, 2, 3, 4})));
    EXPECT_FALSE((Color{1, 2, 3, 4}).Equals(Box(Vector4{1, 2, 3, 4})));
}

TEST_F(ValueTypeTest, ProductsIndexingAndConversions)
{
    // Compared by bits, so the two zero components must come out as +0 and not as -0.
    EXPECT_EQ(Bits(Vector3::Cross(Vector3::get_right(), Vector3::get_up())), Bits(Vector3::get_forward()));
    EXPECT_EQ(Vector3::Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    EXPECT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
    EXPECT_EQ(Bits(Vector3::op_Division({1, 2, 3}, 3.0f)), Bits(Vector3{1.0f / 3.0f, 2.0f / 3.0f, 1.0f}));
    const Vector4 widened = Vector4::op_Implicit(Vector3{1, 2, 3});
    EXPECT_EQ(widened.w, 0.0f);
    EXPECT_EQ(Vector3::op_Implicit(Vector2{1, 2}).z, 0.0f);
    EXPECT_EQ(Vector2::op_Implicit(Vector3{1, 2, 3}).y, 2.0f);
    Vector3 two{};
    two.Ctor(7, 8);
    EXPECT_EQ(Bits(two), Bits(Vector3{7, 8, 0}));

    Vector3 v{1, 2, 3};
    EXPECT_EQ(v.get_Item(2), 3.0f);
    v.set_Item(1, 5.0f);
    EXPECT_EQ(v.y, 5.0f);
    // RaisedBy gives the exception as "type: message". Both the index just past the end and a
    // negative one are refused, with the same text for reading and writing.
    EXPECT_EQ(RaisedBy([&] { v.get_Item(3); }), "IndexOutOfRangeException: Invalid Vector3 index!");
    EXPECT_EQ(RaisedBy([&] { v.set_Item(-1, 9.0f); }), "IndexOutOfRangeException: Invalid Vector3 index!");
    EXPECT_EQ(Bits(v), Bits(Vector3{1, 5, 3})) << "unchanged by the refused write";
}

TEST_F(ValueTypeTest, TextFormsFormatTheComponentsInOrder)
{
    EXPECT_EQ(Text((Vector3{1, 2.5f, -3}).ToString()), "(1, 2.5, -3)");
    EXPECT_EQ(Text((Vector2{0.1f, 1e-5f}).ToString()), "(0.1, 1E-05)");
    EXPECT_EQ(Text((Vector4{kNaN, INFINITY, -INFINITY, 0}).ToString()), "(NaN, Infinity, -Infinity, 0)");
    EXPECT_EQ(Text((Quaternion{0, 0, 0, 1}).ToString()), "(0, 0, 0, 1)");
    EXPECT_EQ(Text((Color32{255, 0, 7, 1}).ToString()), "RGBA(255, 0, 7, 1)");
    EXPECT_EQ(Text((Rect{1, 2, 3, 4}).ToString()), "(x:1, y:2, width:3, height:4)");
    Ray ray{};
    // Ctor normalises the direction, so (0, 0, 5) is printed as (0, 0, 1).
    ray.Ctor({1, 2, 3}, {0, 0, 5});
    EXPECT_EQ(Text(ray.ToString()), "Origin: (1, 2, 3), Dir: (0, 0, 1)");
    EXPECT_EQ(Text((Bounds{{0, 1, 0}, {2, 2, 2}}).ToString()), "Center: (0, 1, 0), Extents: (2, 2, 2)");
}

TEST_F(ValueTypeTest, SharedFormatReplacesNumberedItemsAndRefusesMalformedTexts)
{
    // Builds count boxed integers with the values 0, 10, 20 and so on, so that an item's index
    // cannot be mistaken for its value. A null text is passed on as a null managed string to reach
    // the null check of Format.
    auto format = [](const char* text, int count) {
        ManagedArray* items = NewManagedArray(&ManagedCore::g_Object, count);
        for (int i = 0; i < count; ++i)
        {
            const int32_t value = 10 * i;
            items->At<ManagedObject*>(i) = BoxManagedValue(&ManagedCore::g_Int32, &value);
        }
        ManagedString* format = text != nullptr ? static_cast<ManagedString*>(CreateScriptingString(text)) : nullptr;
        return Text(SharedFormat::Format(format, static_cast<ManagedArrayOf<ManagedObject*>*>(items)));
    };
    EXPECT_EQ(format("{1}-{0}-{1}", 2), "10-0-10");
    EXPECT_EQ(format("{{literal}} {0}", 1), "{literal} 0");
    EXPECT_EQ(format("", 0), "");
    // With two items, {2} is one past the last index. The others are an unclosed item, a name in
    // place of a number, a lone brace, a negative index and a number too large for 32 bits.
    // Finding the prefix at position 0 fixes the exception's type and leaves its wording open.
    for (const char* malformed : {"{2}", "{0", "{x}", "}", "{-1}", "{99999999999}"})
        EXPECT_EQ(RaisedBy([&] { format(malformed, 2); }).rfind("FormatException: ", 0), 0u) << malformed;
    EXPECT_EQ(RaisedBy([&] { format(nullptr, 0); }).rfind("ArgumentNullException: ", 0), 0u);
}

TEST_F(ValueTypeTest, FloatLimitsGiveTheSmallestNormalFloatAsEpsilon)
{
    // The limits are static fields, so the class has to be initialised before they are read
    // directly.
    EnsureManagedClassInitialized(&ZelkoEngineInternal::FloatLimits::s_ManagedClass);
    EXPECT_EQ(Bits(ZelkoEngineInternal::FloatLimits::MinNormal), 0x00800000u);
    EXPECT_EQ(Bits(ZelkoEngineInternal::FloatLimits::MinDenormal), 0x00000001u);
    EXPECT_TRUE(ZelkoEngineInternal::FloatLimits::FlushToZeroEnabled);
    // With denormals flushed to zero, the smallest denormal would behave as 0. Epsilon is
    // therefore the smallest normal float, 2 to the power of -126.
    EXPECT_EQ(Bits(Mathf::GetEpsilon()), 0x00800000u);
}

// ---- quaternions ------------------------------------------------------------------------------

TEST_F(ValueTypeTest, QuaternionProductsAndRotationsFollowTheirOperationOrders)
{
    const Quaternion a{0.1f, -0.7f, 0.3f, 0.62f};
    const Quaternion b{-0.45f, 0.2f, 0.8f, 0.33f};
    // The engine's product has the same operation order.
    const Quaternionf native = Quaternionf(a.x, a.y, a.z, a.w) * Quaternionf(b.x, b.y, b.z, b.w);
    // Float addition depends on its order, so equal bits hold only while both products add their
    // terms in the same sequence. Reordering either one can change the last bit.
    EXPECT_EQ(Bits(Quaternion::op_Multiply(a, b)), Bits(Quaternion{native.x, native.y, native.z, native.w}));

    // Rotation of a vector against the matrix of the unit quaternion, worked in double.
    const Quaternion q = Quaternion::AngleAxis(73.0f, {0.3f, 0.9f, -0.2f});
    const Vector3 p{1.5f, -2.0f, 0.25f};
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double expected[3] = {
        (1 - 2 * (y * y + z * z)) * p.x + 2 * (x * y - w * z) * p.y + 2 * (x * z + w * y) * p.z,
        2 * (x * y + w * z) * p.x + (1 - 2 * (x * x + z * z)) * p.y + 2 * (y * z - w * x) * p.z,
        2 * (x * z - w * y) * p.x + 2 * (y * z + w * x) * p.y + (1 - 2 * (x * x + y * y)) * p.z};
    const Vector3 rotated = Quaternion::op_Multiply(q, p);
    EXPECT_NEAR(rotated.x, expected[0], 1e-5);
    EXPECT_NEAR(rotated.y, expected[1], 1e-5);
    EXPECT_NEAR(rotated.z, expected[2], 1e-5);

    // Multiplying by the identity must give the exact values back. Equals is used instead of Bits
    // because the sign of a zero component does not count here.
    const Quaternion identity = Quaternion::get_identity();
    EXPECT_TRUE(Quaternion::op_Multiply(identity, b).Equals(b));
    EXPECT_TRUE(Quaternion::op_Multiply(b, identity).Equals(b));
    EXPECT_TRUE(Quaternion::op_Multiply(identity, p).Equals(p));
    // The brackets repeat the order in which Dot adds its terms. Another grouping could round
    // differently and fail the exact comparison.
    EXPECT_EQ(Quaternion::Dot(a, a), ((0.1f * 0.1f + -0.7f * -0.7f) + 0.3f * 0.3f) + 0.62f * 0.62f);
}

TEST_F(ValueTypeTest, AnglesAndDegreeConversions)
{
    const Quaternion q = Quaternion::AngleAxis(40.0f, {0, 1, 0});
    // Must be exactly +0. The dot product of q with itself can round to just below 1, and taking
    // the arc cosine of that would give a small angle instead.
    EXPECT_EQ(Bits(Quaternion::Angle(q, q)), Bits(0.0f));
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), Quaternion::AngleAxis(180.0f, {0, 1, 0})), 180.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), q), 40.0f, 1e-3f);

    struct Wrap
    {
        float in, out;
    };
    // At most one turn is added or taken away: -400 becomes -40, not 320. Values slightly outside
    // the range are tolerated at the lower end, where -0.005 stays and -0.01 wraps. At the upper
    // end 359.995 already wraps to about -0.005.
    const Wrap wraps[] = {{-0.01f, -0.01f + 360.0f}, {-0.005f, -0.005f}, {359.995f, 359.995f - 360.0f},
                          {360.5f, 0.5f},            {-400.0f, -40.0f},  {10.0f, 10.0f}};
    for (const Wrap& w : wraps)
    {
        const Vector3 wrapped = Quaternion::WrapDegrees({w.in, w.in, w.in});
        EXPECT_EQ(Bits(wrapped), Bits(Vector3{w.out, w.out, w.out})) << w.in;
    }

    const Vector3 euler = Quaternion::FromEulerDegrees(10.0f, 20.0f, 30.0f).get_eulerDegrees();
    EXPECT_NEAR(euler.x, 10.0f, 1e-3f);
    EXPECT_NEAR(euler.y, 20.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 30.0f, 1e-3f);
    // Angles come back wrapped, so -90 is read as 270.
    const Vector3 negative = Quaternion::FromEulerDegrees({0, -90.0f, 0}).get_eulerDegrees();
    EXPECT_NEAR(negative.y, 270.0f, 1e-3f);
    EXPECT_TRUE(Quaternion::Internal_ToEulerRad(Quaternion{0, 0, 0, 0}).Equals(Vector3{0, 0, 0})) << "as the identity";
}

TEST_F(ValueTypeTest, EngineRotationsInverseAxisAngleAndLookRotation)
{
    // The inverse only negates x, y and z. It does not divide by the squared length, so w stays 2
    // and the zeros become -0, which Bits can tell apart.
    EXPECT_EQ(Bits(Quaternion::Inverse({0, 0, 0, 2})), (std::array<uint32_t, 4>{0x80000000u, 0x80000000u, 0x80000000u, Bits(2.0f)}));
    EXPECT_EQ(Bits(Quaternion::Inverse({1, -2, 3, 4})), Bits(Quaternion{-1, 2, -3, 4}));
    // An axis of zero length has no direction, so the angle is ignored and the result is exactly
    // the identity.
    for (float angle : {0.0f, 90.0f, -725.0f})
        EXPECT_EQ(Bits(Quaternion::AngleAxis(angle, {0, 0, 0})), Bits(Quaternion::get_identity())) << angle;
    // The axis has length 2, and z still comes out as 1, the sine of the 90 degree half angle: the
    // axis is normalised first.
    const Quaternion half = Quaternion::AngleAxis(180.0f, {0, 0, 2});
    EXPECT_NEAR(half.z, 1.0f, 1e-6f);
    EXPECT_NEAR(half.w, 0.0f, 1e-6f);

    {
        // The capture lives only in this block, so the expected message is not among those counted
        // by the quiet capture below.
        LogCapture log;
        EXPECT_EQ(Bits(Quaternion::LookRotation({0, 0, 0})), Bits(Quaternion::get_identity()));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Look rotation viewing vector is zero");
        EXPECT_EQ(log.Entries()[0].mode & 4, 4);
    }
    LogCapture quiet;
    const Quaternion right = Quaternion::LookRotation({1, 0, 0});
    const Vector3 forward = Quaternion::op_Multiply(right, Vector3::get_forward());
    EXPECT_TRUE(Vector3::op_Equality(forward, {1, 0, 0}));
    // Forward along up: the look rotation fails and the shortest rotation takes over.
    const Vector3 up = Quaternion::op_Multiply(Quaternion::LookRotation({0, 3, 0}), Vector3::get_forward());
    EXPECT_TRUE(Vector3::op_Equality(up, {0, 1, 0}));
    EXPECT_TRUE(quiet.Entries().empty());
}

// ---- random numbers ---------------------------------------------------------------------------

class RandomTest : public ValueTypeTest
{
protected:
    void SetUp() override
    {
        // The override hides the base fixture's SetUp, which therefore has to be called for the
        // internal calls to be registered.
        ValueTypeTest::SetUp();
        // The generator is shared by the whole process. Saving its state before seeding and
        // restoring it in TearDown keeps these tests from changing the draws of others.
        saved = GetScriptingRand();
        GetScriptingRand().SetSeed(1700000000u);
    }
    void TearDown() override { GetScriptingRand() = saved; }
    static std::array<uint32_t, 4> State()
    {
        const Rand& r = GetScriptingRand();
        return {r.x, r.y, r.z, r.w};
    }
    // The next step yields exactly value.
    static void SetNextDraw(uint32_t value)
    {
        Rand& r = GetScriptingRand();
        // A step mixes x with shifted copies of itself, and zero contributes nothing to that. The
        // draw then depends on w alone.
        r.x = 0;
        r.y = r.z = 1;
        // The step computes w ^ (w >> 19). With this w the two terms value >> 19 cancel, and value
        // >> 38 is zero for 32 bits, so value itself remains.
        r.w = value ^ (value >> 19);
    }
    Rand saved;
};

TEST_F(RandomTest, AKnownSequenceFromAFixedStateAndTheEmptyRanges)
{
    // The first four draws after the fixture's seed, each used by one call in turn. Adding,
    // removing or reordering a call shifts the later ones to the wrong draw.
    const uint32_t draws[] = {0x2F11A868u, 0xEA6B0F96u, 0xA7EA3C5Fu, 0xF64AB9FDu};
    EXPECT_EQ(Random::get_value(), static_cast<float>(draws[0] & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u));
    // The draw modulo the width is added to the minimum: 0xEA6B0F96 modulo 1050 is 686, so the
    // result is 636.
    EXPECT_EQ(Random::RandomRangeInt(-50, 1000), -50 + static_cast<int32_t>(draws[1] % 1050u));
    // With the bounds reversed the range runs downwards from the first argument, which can be
    // reached while the second cannot. 0xA7EA3C5F modulo 10 is 1, so the result is 9.
    EXPECT_EQ(Random::Range(10, 0), 10 - static_cast<int32_t>(draws[2] % 10u));
    // The fraction weights the first bound, so a fraction of 0 gives the upper bound 7.5 and a
    // fraction of 1 gives -3.
    const float f = static_cast<float>(draws[3] & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u);
    EXPECT_EQ(Random::Range(-3.0f, 7.5f), f * -3.0f + (1.0f - f) * 7.5f);

    const std::array<uint32_t, 4> before = State();
    EXPECT_EQ(Random::RandomRangeInt(3, 3), 3);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(State(), before) << "an empty integer range draws nothing";
    for (int i = 0; i < 200; ++i)
    {
        // The two weighted halves are rounded separately, so many different fractions are tried to
        // see that they still add up to exactly 5.
        EXPECT_EQ(Random::Range(5.0f, 5.0f), 5.0f);
        const int32_t down = Random::RandomRangeInt(5, 2);
        EXPECT_TRUE(down >= 3 && down <= 5) << down;
    }
}

TEST_F(RandomTest, BothEndsOfTheUnitIntervalAndFullWidthIntegerRanges)
{
    // Only the low 23 bits make the fraction, and they are all zero here although the draw is not.
    SetNextDraw(0x12000000u);
    EXPECT_EQ(Random::get_value(), 0.0f);
    // All 23 low bits are set. The factor is the float just above 2 to the power of -23, so the
    // product rounds up to 1 and the interval includes both ends.
    SetNextDraw(0xFF7FFFFFu);
    EXPECT_EQ(Random::get_value(), 1.0f);
    // The width from INT_MIN to INT_MAX is 0xFFFFFFFF and fits only an unsigned integer. The draw
    // is one less than that, so it survives the modulo and reaches INT_MAX - 1, the largest value
    // possible.
    SetNextDraw(0xFFFFFFFEu);
    EXPECT_EQ(Random::RandomRangeInt(INT_MIN, INT_MAX), INT_MAX - 1);
    SetNextDraw(0xFFFFFFFFu);
    EXPECT_EQ(Random::RandomRangeInt(INT_MIN, INT_MAX), INT_MIN) << "0xFFFFFFFF mod 0xFFFFFFFF is 0";
    SetNextDraw(0u);
    EXPECT_EQ(Random::RandomRangeInt(INT_MAX, INT_MIN), INT_MAX);
}

// ---- rectangles and offsets -------------------------------------------------------------------

TEST_F(ValueTypeTest, RectContainsItsMinimumEdgesButNotItsMaximumEdges)
{
    const Rect r{10, 20, 100, 50};
    struct Case
    {
        Vector2 point;
        bool inside;
    };
    // The right edge is 10 + 100 = 110 and the lower one 20 + 50 = 70, and both are outside. NaN
    // fails the comparisons and counts as outside too.
    const Case cases[] = {{{10, 20}, true},   {{10, 69.99f}, true}, {{109.99f, 20}, true}, {{110, 20}, false},
                          {{10, 70}, false},  {{9.99f, 30}, false}, {{50, 19.99f}, false}, {{kNaN, 30}, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(r.Contains(c.point), c.inside) << c.point.x << " " << c.point.y;
        // The Vector3 form ignores z, however large it is.
        EXPECT_EQ(r.Contains(Vector3{c.point.x, c.point.y, 1e9f}), c.inside);
    }
    EXPECT_EQ(r.get_maxX(), 110.0f);
    EXPECT_EQ(r.get_maxY(), 70.0f);
}

TEST_F(ValueTypeTest, RectOffsetsGrowShrinkAndRefuseAReleasedRecord)
{
    ZelkoEngine::RectOffset* offset = static_cast<ZelkoEngine::RectOffset*>(AllocateManagedObject(&ZelkoEngine::RectOffset::s_ManagedClass));
    offset->Ctor();
    ASSERT_NE(offset->m_Ptr, nullptr);
    EXPECT_EQ(offset->get_left(), 0) << "a new record is zeroed";
    // The four setters share a signature, so one loop puts 1 on each side.
    for (auto set : {&ZelkoEngine::RectOffset::set_left, &ZelkoEngine::RectOffset::set_right, &ZelkoEngine::RectOffset::set_top, &ZelkoEngine::RectOffset::set_bottom})
        (offset->*set)(1);
    // Adding moves the corner out by left and top and widens by both sides together: 10 - 1 = 9
    // and 100 + 1 + 1 = 102. Remove does the reverse.
    EXPECT_TRUE(offset->Add({10, 10, 100, 50}).Equals(Rect{9, 9, 102, 52}));
    const Rect removed = offset->Remove({10, 10, 100, 50});
    EXPECT_TRUE(removed.Equals(Rect{11, 11, 98, 48}));
    EXPECT_EQ(Text(offset->ToString()), "RectOffset (l:1 r:1 t:1 b:1)");

    // Four different values, so that a swapped side would show in the sums or in the rectangle.
    offset->set_left(2);
    offset->set_right(3);
    offset->set_top(4);
    offset->set_bottom(5);
    EXPECT_EQ(offset->get_horizontal(), 5);
    EXPECT_EQ(offset->get_vertical(), 9);
    // These numbers are exact in binary, so adding and then removing the offset gives back the
    // same rectangle without rounding.
    const Rect r{3.25f, -7.5f, 40, 12};
    EXPECT_TRUE(offset->Remove(offset->Add(r)).Equals(r));

    offset->Destroy();
    EXPECT_EQ(offset->m_Ptr, nullptr);
    // Destroying twice is allowed, because the first call leaves m_Ptr null. Reading a side or
    // using Add after that raises an exception.
    offset->Destroy();
    EXPECT_EQ(RaisedBy([&] { offset->get_left(); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");
    EXPECT_EQ(RaisedBy([&] { offset->Add(r); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");

    // A view into a style's record leaves it to the style.
    ::RectOffset owned;
    owned.m_Top = 6;
    ZelkoEngine::RectOffset* view = static_cast<ZelkoEngine::RectOffset*>(AllocateManagedObject(&ZelkoEngine::RectOffset::s_ManagedClass));
    // Constructed with a source object, the wrapper borrows the record instead of owning it.
    // Finalize therefore neither frees it nor clears m_Ptr.
    view->Ctor(view, &owned);
    EXPECT_EQ(view->get_top(), 6);
    view->Finalize();
    EXPECT_EQ(view->m_Ptr, &owned);
    // The record lives on this function's stack, so the heap must not run the finaliser on the
    // view after the test has returned.
    SuppressManagedFinalizer(view);
}

// ---- colours, curves, gradients ---------------------------------------------------------------

TEST_F(ValueTypeTest, ColourConstantsAndConstructors)
{
    struct Case
    {
        Color color;
        std::array<float, 4> channels;
    };
    // Yellow is 235/255 green and 4/255 blue, not the pure mix of red and green. The channels are
    // compared exactly, so a rounded constant would fail.
    const Case cases[] = {
        {Color::get_red(), {1, 0, 0, 1}},   {Color::get_green(), {0, 1, 0, 1}}, {Color::get_blue(), {0, 0, 1, 1}},
        {Color::get_white(), {1, 1, 1, 1}}, {Color::get_black(), {0, 0, 0, 1}}, {Color::get_cyan(), {0, 1, 1, 1}},
        {Color::get_magenta(), {1, 0, 1, 1}}, {Color::get_yellow(), {1, 0.921568632f, 0.0156862754f, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.color.Equals(Color{c.channels[0], c.channels[1], c.channels[2], c.channels[3]}))
            << c.channels[0] << " " << c.channels[1] << " " << c.channels[2];
    EXPECT_FALSE(Color::get_yellow().Equals(Color{1, 1, 0, 1}));
    Color three{};
    three.Ctor(0.25f, 0.5f, 0.75f);
    EXPECT_EQ(three.a, 1.0f);
    EXPECT_EQ(Text(three.ToString()), "RGBA(0.25, 0.5, 0.75, 1)");
}

TEST_F(ValueTypeTest, CurvesCopyAndSortTheirKeysAndGradientsStartWhite)
{
    ManagedArray* keys = NewManagedArray(&ZelkoEngine::Keyframe::s_ManagedClass, 3);
    // Given out of order, and each value is ten times its time, so sorting must move whole keys
    // for the check below to hold.
    const float times[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i)
        keys->At<ZelkoEngine::Keyframe>(i) = ZelkoEngine::Keyframe{times[i], 10.0f * times[i], 0, 0, 0, 1.0f / 3, 1.0f / 3};
    ZelkoEngine::AnimationCurve* curve = static_cast<ZelkoEngine::AnimationCurve*>(AllocateManagedObject(&ZelkoEngine::AnimationCurve::s_ManagedClass));
    curve->Ctor(static_cast<ManagedArrayOf<ZelkoEngine::Keyframe>*>(keys));
    keys->At<ZelkoEngine::Keyframe>(0).m_Time = 99.0f;  // the curve holds a copy
    const ::AnimationCurve& native = *static_cast<::AnimationCurve*>(curve->m_Ptr);
    ASSERT_EQ(native.GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(native.GetKey(i).time, static_cast<float>(i));
        EXPECT_EQ(native.GetKey(i).value, 10.0f * i);
    }
    curve->Finalize();
    EXPECT_EQ(curve->m_Ptr, nullptr);
    // Finalize was called by hand and has released the record, so the heap is told not to do it
    // again.
    SuppressManagedFinalizer(curve);

    ZelkoEngine::AnimationCurve* empty = static_cast<ZelkoEngine::AnimationCurve*>(AllocateManagedObject(&ZelkoEngine::AnimationCurve::s_ManagedClass));
    empty->Ctor();
    EXPECT_EQ(static_cast<::AnimationCurve*>(empty->m_Ptr)->GetKeyCount(), 0);
    empty->Finalize();
    // The earlier record was released just before, so the same wrapper can be constructed again.
    // An array of length 0 gives the same empty curve as no array.
    empty->Ctor(static_cast<ManagedArrayOf<ZelkoEngine::Keyframe>*>(NewManagedArray(&ZelkoEngine::Keyframe::s_ManagedClass, 0)));
    EXPECT_EQ(static_cast<::AnimationCurve*>(empty->m_Ptr)->GetKeyCount(), 0);
    empty->Finalize();
    SuppressManagedFinalizer(empty);

    ZelkoEngine::Gradient* gradient = static_cast<ZelkoEngine::Gradient*>(AllocateManagedObject(&ZelkoEngine::Gradient::s_ManagedClass));
    gradient->Ctor();
    // Colour and alpha keys share the keys array: r, g and b belong to the times in ctime, a to
    // those in atime. Times are 16-bit, so 65535 is the end of the range.
    const ::Gradient& keysOf = *static_cast<::Gradient*>(gradient->m_Ptr);
    EXPECT_EQ(keysOf.m_NumColorKeys, 2);
    EXPECT_EQ(keysOf.m_NumAlphaKeys, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(keysOf.keys[i].r, 1.0f);
        EXPECT_EQ(keysOf.keys[i].g, 1.0f);
        EXPECT_EQ(keysOf.keys[i].b, 1.0f);
        EXPECT_EQ(keysOf.keys[i].a, 1.0f);
        EXPECT_EQ(keysOf.ctime[i], i == 0 ? 0 : 65535);
        EXPECT_EQ(keysOf.atime[i], i == 0 ? 0 : 65535);
    }
    gradient->Finalize();
    EXPECT_EQ(gradient->m_Ptr, nullptr);
    // Unlike Destroy on a RectOffset, a second Finalize raises an exception here.
    EXPECT_EQ(RaisedBy([&] { gradient->Finalize(); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");
    // Without this the heap could finalise the gradient once more and run into that same
    // exception.
    SuppressManagedFinalizer(gradient);
}
}
