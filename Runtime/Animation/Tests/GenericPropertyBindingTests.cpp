/*
 * Registers named float properties on a binding table and checks that a name leads to the right
 * getter and setter. A name is first turned into a generic binding holding its hash and kind, that
 * binding is then resolved against a target to a type and an entry index, and the index finally
 * selects the accessors for reads and writes. The accessors are templates that store into one
 * shared record, which the fixture resets for each test. Reference curves, unknown names and a
 * full table are the refused cases.
 */
#include <gtest/gtest.h>
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// Each property stores into its own slot of the target's record; the getters add the index so
// that a read through the wrong entry shows.
struct Recorded
{
    Object* target = nullptr;
    // One slot more than the table can hold, so the accessors instantiated for the refused
    // seventeenth property stay inside the array.
    float values[GenericPropertyBinding::kMaxProperties + 1] = {};
};
Recorded s_Recorded;

// Adds 1000 per slot to the stored value: slot 2 holding 5 reads as 2005, while the same value
// read through slot 1 would give at most 1005.
template<int Slot>
float Get(Object& target, const BoundCurve&)
{
    s_Recorded.target = &target;
    return s_Recorded.values[Slot] + float(Slot) * 1000.0f;
}

template<int Slot>
void Set(Object& target, const BoundCurve&, float value)
{
    s_Recorded.target = &target;
    s_Recorded.values[Slot] = value;
}

class GenericPropertyBindingTest : public ::testing::Test
{
protected:
    // The record is shared by the tests of this file, so it is cleared before each one.
    GenericPropertyBindingTest() : target(CreateObject<TestAsset>()) { s_Recorded = Recorded(); }
    ~GenericPropertyBindingTest() override { DeleteObject(target); }
    TestAsset* target;
    GenericPropertyBinding binding;
};
}

TEST_F(GenericPropertyBindingTest, AttributesAreRecognisedByNameAndBoundToTheirEntry)
{
    const RTTI& floatType = GetSimpleTypeRecord(kSimpleTypeFloat);
    const RTTI& intType = GetSimpleTypeRecord(kSimpleTypeInt);
    ASSERT_TRUE(binding.Register("m_Intensity", floatType, &Get<0>, &Set<0>, 0));
    ASSERT_TRUE(binding.Register("m_SortingOrder", intType, &Get<1>, &Set<1>, 1));
    // "plumless" and "buckeroo" have the same CRC-32: the first registered answers for both.
    ASSERT_EQ(ComputePropertyNameHash("plumless"), ComputePropertyNameHash("buckeroo"));
    ASSERT_TRUE(binding.Register("plumless", floatType, &Get<2>, &Set<2>, 0));
    ASSERT_TRUE(binding.Register("buckeroo", intType, &Get<3>, &Set<3>, 1));

    // What a name should lead to: the kind given at registration, the entry's index and its type
    // record. The last three are not looked at when no binding is generated.
    struct Case
    {
        const char* attribute;
        bool generated;
        uint8_t kind;
        int32_t index;
        const RTTI* type;
    };
    // The second colliding name expects index 2, kind 0 and the float type, which belong to the
    // first, since the lookup sees the hash alone. A name differing just in case is not found.
    const Case cases[] = {
        {"m_Intensity", true, 0, 0, &floatType}, {"m_SortingOrder", true, 1, 1, &intType},
        {"plumless", true, 0, 2, &floatType},    {"buckeroo", true, 0, 2, &floatType},
        {"m_intensity", false, 0, 0, nullptr},   {"m_Range", false, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        GenericBinding generic;
        // A start value that no registered property uses as its kind, so the check below shows
        // that generating a binding overwrites it.
        generic.customType = 77;
        ASSERT_EQ(binding.GenerateBinding(core::string(c.attribute), false, generic), c.generated);
        if (!c.generated)
            continue;
        EXPECT_EQ(generic.attribute, ComputePropertyNameHash(c.attribute));
        EXPECT_EQ(generic.customType, c.kind);
        int32_t index = -1;
        // The type is compared by address, so the very record passed to Register has to come back.
        EXPECT_EQ(binding.BindValue(*target, generic, index), c.type);
        EXPECT_EQ(index, c.index);

        BoundCurve bound;
        bound.targetObject = target;
        bound.index = index;
        binding.SetFloatValue(bound, 3.0f + float(index));
        EXPECT_EQ(s_Recorded.target, target);
        EXPECT_EQ(binding.GetFloatValue(bound), 3.0f + float(index) + float(index) * 1000.0f);
    }
    EXPECT_EQ(binding.GetFloatBinding(), &binding);
    EXPECT_EQ(binding.GetReferenceBinding(), nullptr);
}

TEST_F(GenericPropertyBindingTest, ReferenceCurvesAreNeverBound)
{
    ASSERT_TRUE(binding.Register("m_Material", GetSimpleTypeRecord(kSimpleTypeFloat), &Get<0>, &Set<0>, 0));
    GenericBinding generic;
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_Material"), true, generic));
    EXPECT_EQ(generic.attribute, 0u);
    // Filled in by hand, because GenerateBinding refused. The hash now matches a registered
    // property, so the reference flag alone is left to make BindValue return null.
    generic.attribute = ComputePropertyNameHash("m_Material");
    generic.isPPtrCurve = true;
    int32_t index = -1;
    EXPECT_EQ(binding.BindValue(*target, generic, index), nullptr);
    EXPECT_EQ(index, -1);
    // The other way round: the flag is cleared, and the name is one that was never registered.
    generic.isPPtrCurve = false;
    generic.attribute = ComputePropertyNameHash("m_Other");
    EXPECT_EQ(binding.BindValue(*target, generic, index), nullptr);
}

TEST_F(GenericPropertyBindingTest, ASeventeenthPropertyIsRefusedAndTheFirstSixteenStay)
{
    static const char* const names[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8",
                                        "p9", "p10", "p11", "p12", "p13", "p14", "p15", "p16"};
    const RTTI& floatType = GetSimpleTypeRecord(kSimpleTypeFloat);
    // The entries share one pair of accessors, as nothing is read or written here; the kind i
    // tells them apart.
    for (int i = 0; i < GenericPropertyBinding::kMaxProperties; ++i)
        ASSERT_TRUE(binding.Register(names[i], floatType, &Get<0>, &Set<0>, uint8_t(i)));
    // Capturing starts after the sixteen successful calls, so the single entry expected is the
    // refusal's.
    LogCapture log;
    EXPECT_FALSE(binding.Register(names[16], floatType, &Get<16>, &Set<16>, 16));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("'p16'"), std::string::npos);
    EXPECT_EQ(binding.GetPropertyCount(), 16);
    GenericBinding generic;
    EXPECT_FALSE(binding.GenerateBinding(core::string("p16"), false, generic));
    ASSERT_TRUE(binding.GenerateBinding(core::string("p15"), false, generic));
    EXPECT_EQ(generic.customType, 15);
}
