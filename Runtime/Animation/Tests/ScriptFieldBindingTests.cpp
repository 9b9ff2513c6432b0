/*
 * Checks that a dotted field path on a managed object resolves to a kind and a byte offset, and
 * that a float written through such a binding reaches the right field in the right width. The
 * small classes at the top are registered with their fields through the macros, so paths can be
 * looked up by name. Each test allocates managed instances, resolves paths into a
 * ScriptFieldBinding and compares the offset, or the value after a write, with the C++ member
 * itself. Resolving comes first, as the write gets only the binding, the object and the value.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Animation/ScriptFieldBinding.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace FieldBindingTests
{
    // Lies inline in Outer, so a path through it adds up offsets within one object. Its mix of
    // widths puts padding between mute and level where doubles are aligned to 8, which an offset
    // built by summing field sizes would miss.
    struct Gains
    {
        int32_t channel;
        float gain;
        bool mute;
        double level;
        ZELKO_MANAGED_CLASS();
    };
    struct Outer
    {
        int32_t id;
        Gains gains;
        ZELKO_MANAGED_CLASS();
    };
    // A class of its own, reached from Animated through a pointer. Its weight lies in another
    // allocation, so no offset from the script can describe it.
    struct Holder : ManagedObject
    {
        float weight;
        ZELKO_MANAGED_CLASS();
    };
    // Gives Animated an inherited field, so that the lookup has to go on from the class to its
    // base.
    struct BaseScript : ZelkoEngine::MonoBehaviour
    {
        float baseSpeed;
        ZELKO_MANAGED_CLASS();
    };
    // Has one field for each outcome: bool, float and double can be animated, the int cannot, the
    // struct is entered and the reference is not.
    struct Animated : BaseScript
    {
        bool flag;
        float speed;
        double precise;
        int32_t count;
        Outer outer;
        Holder* holder;
        ZELKO_MANAGED_CLASS();
    };
    struct AnimatedAsset : ZelkoEngine::ScriptableObject
    {
        float amount;
        ZELKO_MANAGED_CLASS();
    };
}

#define TEST_ASSEMBLY "Assembly-CSharp.dll"
using namespace FieldBindingTests;

ZELKO_BEGIN_MANAGED_VALUE_TYPE(Gains, TEST_ASSEMBLY, "FieldBindingTests", "Gains")
    ZELKO_FIELD(channel, kManagedFieldPublic)
    ZELKO_FIELD(gain, kManagedFieldPublic)
    ZELKO_FIELD(mute, kManagedFieldPublic)
    ZELKO_FIELD(level, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_VALUE_TYPE(Outer, TEST_ASSEMBLY, "FieldBindingTests", "Outer")
    ZELKO_FIELD(id, kManagedFieldPublic)
    ZELKO_FIELD(gains, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(Holder, TEST_ASSEMBLY, "FieldBindingTests", "Holder", ManagedObject)
    ZELKO_FIELD(weight, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(BaseScript, TEST_ASSEMBLY, "FieldBindingTests", "BaseScript", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(baseSpeed, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(Animated, TEST_ASSEMBLY, "FieldBindingTests", "Animated", BaseScript)
    ZELKO_FIELD(flag, kManagedFieldPublic)
    ZELKO_FIELD(speed, kManagedFieldPublic)
    ZELKO_FIELD(precise, kManagedFieldPublic)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_FIELD(outer, kManagedFieldPublic)
    ZELKO_FIELD(holder, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(AnimatedAsset, TEST_ASSEMBLY, "FieldBindingTests", "AnimatedAsset", ZelkoEngine::ScriptableObject)
    ZELKO_FIELD(amount, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// Distance in bytes from the start of the object to the field, the same measure as a binding's
// offset. Both pointers must belong to the same object.
int32_t OffsetIn(const void* object, const void* field)
{
    return int32_t(static_cast<const char*>(field) - static_cast<const char*>(object));
}
}

TEST(ScriptFieldBinding, PathsResolveToTheFieldsOffsetAndKind)
{
    Animated* script = static_cast<Animated*>(AllocateManagedObject(&Animated::s_ManagedClass));
    ASSERT_NE(script, nullptr);
    struct Case
    {
        const char* path;
        bool resolves;
        // As the rows show, 12 stands for a float, 13 for a double, 2 for a bool and 8 for an int.
        int32_t kind;
        const void* field;
    };
    const Case cases[] = {
        {"speed", true, 12, &script->speed},
        {"flag", true, 2, &script->flag},
        {"precise", true, 13, &script->precise},
        {"baseSpeed", true, 12, &script->baseSpeed},              // declared on a base class
        {"outer.gains.gain", true, 12, &script->outer.gains.gain}, // two inline structs
        {"outer.gains.mute", true, 2, &script->outer.gains.mute},
        {"outer.gains.level", true, 13, &script->outer.gains.level},
        {"count", false, 8, nullptr},                            // an int resolves but is not animatable
        {"Speed", false, 0, nullptr},                            // names are case-sensitive
        {"outer.missing", false, 0, nullptr},
        {"holder.weight", false, 0, nullptr},                    // the holder is another object
        {"speed.x", false, 0, nullptr},                          // a float has no fields
        {"", false, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // A new binding for each path, so a result cannot be left over from the row before.
        ScriptFieldBinding binding;
        EXPECT_EQ(ResolveScriptFieldBinding(core::string(c.path), script, binding), c.resolves);
        // A path that fails has a null field in the table, so there is no offset to compare.
        if (!c.resolves)
            continue;
        EXPECT_EQ(binding.kind, c.kind);
        EXPECT_EQ(binding.offset, OffsetIn(script, c.field));
    }
}

TEST(ScriptFieldBinding, ThePathStopsBeforeTheScriptableObjectClass)
{
    AnimatedAsset* asset = static_cast<AnimatedAsset*>(AllocateManagedObject(&AnimatedAsset::s_ManagedClass));
    Animated* script = static_cast<Animated*>(AllocateManagedObject(&Animated::s_ManagedClass));
    ScriptFieldBinding binding;
    ASSERT_TRUE(ResolveScriptFieldBinding(core::string("amount"), asset, binding));
    EXPECT_EQ(binding.offset, OffsetIn(asset, &asset->amount));
    // The engine object's own field is found through a behaviour's bases (and is not animatable),
    // but is no candidate of a scriptable object at all.
    binding.kind = -1;
    EXPECT_FALSE(ResolveScriptFieldBinding(core::string("m_CachedPtr"), script, binding));
    // The marker -1 tells two failures apart. Here it was overwritten, so the field was found and
    // only then rejected for its kind; for the asset below it survives, so the lookup did not
    // reach a field.
    EXPECT_NE(binding.kind, -1);
    binding.kind = -1;
    EXPECT_FALSE(ResolveScriptFieldBinding(core::string("m_CachedPtr"), asset, binding));
    EXPECT_EQ(binding.kind, -1);
}

TEST(ScriptFieldBinding, WritesStoreTheFieldsOwnWidth)
{
    Animated* script = static_cast<Animated*>(AllocateManagedObject(&Animated::s_ManagedClass));
    // Known values in fields that are not written on purpose: count is declared right after
    // precise, and channel shares a struct with mute and level. A store that is too wide or
    // misplaced could change them.
    script->count = 77;
    script->outer.gains.channel = 5;
    ScriptFieldBinding speed, flag, precise, mute, level;
    ASSERT_TRUE(ResolveScriptFieldBinding(core::string("speed"), script, speed));
    ASSERT_TRUE(ResolveScriptFieldBinding(core::string("flag"), script, flag));
    ASSERT_TRUE(ResolveScriptFieldBinding(core::string("precise"), script, precise));
    ASSERT_TRUE(ResolveScriptFieldBinding(core::string("outer.gains.mute"), script, mute));
    ASSERT_TRUE(ResolveScriptFieldBinding(core::string("outer.gains.level"), script, level));
    EXPECT_TRUE(IsFloatBinding(speed));
    // Doubles count as float bindings too; the difference in width is left to the write.
    EXPECT_TRUE(IsFloatBinding(precise));
    EXPECT_FALSE(IsBoolBinding(precise));
    EXPECT_TRUE(IsBoolBinding(flag));
    EXPECT_FALSE(IsFloatBinding(flag));

    WriteBoundScriptField(speed, script, 2.5f);
    EXPECT_EQ(script->speed, 2.5f);
    // A double receives the value as a double, all eight bytes of it.
    script->precise = 1e300;
    // The old 1e300 fills all eight bytes, so a store of four would leave part of it behind. The
    // expected value is the float widened to double, which is not the same number as the double
    // literal 0.1.
    WriteBoundScriptField(precise, script, 0.1f);
    EXPECT_EQ(script->precise, double(0.1f));
    WriteBoundScriptField(level, script, -3.0f);
    EXPECT_EQ(script->outer.gains.level, -3.0);

    struct BoolCase { float value; bool expected; };
    // The sign does not matter and tiny values count as false: 0.0005 and -0.0005 give false,
    // while 0.002 and -0.5 give true. The cut-off therefore lies between 0.0005 and 0.002, not at
    // exactly zero.
    for (const BoolCase& c : {BoolCase{0.5f, true}, BoolCase{0.0005f, false}, BoolCase{-0.5f, true}, BoolCase{0.0f, false},
                              BoolCase{-0.0005f, false}, BoolCase{0.002f, true}})
    {
        WriteBoundScriptField(flag, script, c.value);
        EXPECT_EQ(script->flag, c.expected) << c.value;
        WriteBoundScriptField(mute, script, c.value);
        EXPECT_EQ(script->outer.gains.mute, c.expected) << c.value;
    }
    // Neighbouring fields are untouched, and a binding of another kind writes nothing.
    EXPECT_EQ(script->count, 77);
    EXPECT_EQ(script->outer.gains.channel, 5);
    ScriptFieldBinding count;
    // Resolving answers false for an int, and the binding is passed on regardless: the write
    // itself must turn down a kind that is neither float nor bool, so count stays 77 and does not
    // become 9.
    EXPECT_FALSE(ResolveScriptFieldBinding(core::string("count"), script, count));
    WriteBoundScriptField(count, script, 9.0f);
    EXPECT_EQ(script->count, 77);
}
