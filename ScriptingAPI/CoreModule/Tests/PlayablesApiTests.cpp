// Playable handle equality and validity, the null values, and the asset hooks the engine calls
// by name, over the node doubles of PlayableNodeDouble.h.
#include "Runtime/Export/Tests/RaisedException.h"
#include "ScriptingAPI/CoreModule/Tests/PlayableNodeDouble.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/PlayablesApi.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace P = ZelkoEngine::Playables;

namespace PlayablesTests
{
    // A script asset whose playable is a fixed handle.
    struct FixedAsset : P::PlayableAsset
    {
        // The address 0x40 is a marker for the hook test to compare. No node lies behind it, so
        // the handle must not reach the validity double, which would read a version through it.
        P::Playable CreatePlayable(P::PlayableGraph, ZelkoEngine::GameObject*)
        {
            P::Playable playable;
            playable.Ctor(P::PlayableHandle{reinterpret_cast<void*>(0x40), 6});
            return playable;
        }
        // A finite value, to tell this override from the base class's infinite duration.
        double get_duration() { return 2.5; }
        ZELKO_MANAGED_CLASS();
    };
    // Holds one plain value and one reference, the two kinds of field that a shallow copy has to
    // carry over.
    struct Copied : P::PlayableBehaviour
    {
        int32_t m_Value;
        ManagedObject* m_Reference;
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(PlayablesTests::FixedAsset, "Assembly-CSharp.dll", "PlayablesTests", "FixedAsset", P::PlayableAsset)
    ZELKO_VIRTUAL_METHOD(CreatePlayable, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_duration, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PlayablesTests::Copied, "Assembly-CSharp.dll", "PlayablesTests", "Copied", P::PlayableBehaviour)
    ZELKO_FIELD(m_Value, kManagedFieldPublic)
    ZELKO_FIELD(m_Reference, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
void UseValidityDouble() { UsePlayableNodeDoubles(); }

TEST(PlayableHandles, EqualityComparesFullVersionsWhileValidityIgnoresTheLowestBit)
{
    // Must come before the first IsValid in the test, since the wrapper looks its call up in the
    // registered table.
    UseValidityDouble();
    PlayableNodeDouble node{4, nullptr};
    P::PlayableHandle null = P::PlayableHandle::get_Null();
    // Differs from the null handle in the version alone: 0 here, -1 there.
    const P::PlayableHandle zero{};
    P::PlayableHandle even{&node, 4};
    // Same node, version one higher: 5 & ~1 is 4, which matches the node, so the handle is valid
    // yet unequal to the even one.
    P::PlayableHandle odd{&node, 5};

    EXPECT_TRUE(P::PlayableHandle::op_Equality(null, null));
    EXPECT_FALSE(null.IsValid());
    EXPECT_EQ(null.m_Handle, nullptr);
    EXPECT_EQ(null.m_Version, -1);
    EXPECT_FALSE(P::PlayableHandle::op_Equality(zero, null)) << "a zero-filled handle has version 0";
    EXPECT_FALSE(P::PlayableHandle::op_Equality(even, odd));
    EXPECT_TRUE(even.IsValid());
    EXPECT_TRUE(odd.IsValid());
    // Reusing a node is imitated by raising its version. The old handle still says 4 and no longer
    // matches 6.
    node.version = 6;
    EXPECT_FALSE(even.IsValid()) << "a recycled node leaves the old handle invalid";

    // Both boxes are filled from the same handle, so the class is what makes the second one
    // unequal.
    ManagedObject* boxed = BoxManagedValue(&P::PlayableHandle::s_ManagedClass, &even);
    ManagedObject* boxedOutput = BoxManagedValue(&P::PlayableOutputHandle::s_ManagedClass, &even);
    EXPECT_TRUE(even.Equals(boxed));
    EXPECT_FALSE(odd.Equals(boxed));
    EXPECT_FALSE(even.Equals(boxedOutput)) << "a handle of the other kind is never equal";
    EXPECT_FALSE(even.Equals(nullptr));
    // The pointers are the same and 4 ^ 1 is 5, so the hash has to carry the version's lowest bit
    // through by exclusive or.
    EXPECT_EQ(even.GetHashCode(), odd.GetHashCode() ^ 1);

    EXPECT_TRUE(P::Playable::get_Null().Equals(P::Playable{null}));
    EXPECT_FALSE(P::Playable::get_Null().Equals(P::Playable{zero}));
    EXPECT_TRUE(P::PlayableOutputHandle::op_Equality(P::PlayableOutput::get_Null().GetHandle(), P::PlayableOutputHandle::get_Null()));
}

TEST(PlayableAssets, TheEngineHooksWriteThePlayableAndTheDuration)
{
    UseValidityDouble();
    // Matches what the hook writes at the raw address: a pointer followed by a 32-bit version. The
    // starting values of 1 are no valid outcome, so a hook that stores nothing fails the test.
    struct Written
    {
        void* pointer;
        int32_t version;
    } written{reinterpret_cast<void*>(1), 1};

    // A destroyed asset (no engine object) gives the null playable, as does a null one.
    auto* destroyed = static_cast<PlayablesTests::FixedAsset*>(AllocateManagedObject(&PlayablesTests::FixedAsset::s_ManagedClass));
    P::PlayableAsset::Internal_CreatePlayable(destroyed, P::PlayableGraph{}, nullptr, &written);
    EXPECT_EQ(written.pointer, nullptr);
    EXPECT_EQ(written.version, -1);
    // Reset, or the second call could pass on what the first one stored.
    written = {reinterpret_cast<void*>(1), 1};
    P::PlayableAsset::Internal_CreatePlayable(nullptr, P::PlayableGraph{}, nullptr, &written);
    EXPECT_EQ(written.version, -1);

    int engineObject = 0;
    // A non-null engine pointer is enough for the asset to count as alive, and CreatePlayable is
    // then reached. The hook doesn't need a real engine object here.
    destroyed->m_CachedPtr = &engineObject;
    P::PlayableAsset::Internal_CreatePlayable(destroyed, P::PlayableGraph{}, nullptr, &written);
    EXPECT_EQ(written.pointer, reinterpret_cast<void*>(0x40));
    EXPECT_EQ(written.version, 6);

    double duration = 0.0;
    P::PlayableAsset::Internal_GetPlayableAssetDuration(destroyed, &duration);
    EXPECT_EQ(duration, 2.5) << "the script's override";
    // The object is of the script class, so the qualified call below is needed to get past the
    // override to the base duration.
    auto* plain = static_cast<P::PlayableAsset*>(AllocateManagedObject(&PlayablesTests::FixedAsset::s_ManagedClass));
    EXPECT_TRUE(std::isinf(plain->P::PlayableAsset::get_duration()));
    EXPECT_EQ(plain->get_outputBindings()->length, 0);
    EXPECT_EQ(RaisedBy([&] { P::PlayableAsset::Internal_GetPlayableAssetDuration(nullptr, &duration); }).find("NullReferenceException"), 0u);
    // The pointer refers to a local variable, so it is cleared before that variable goes out of
    // scope.
    destroyed->m_CachedPtr = nullptr;
}

TEST(PlayableBehaviours, AShallowCopyKeepsValuesAndSharesReferences)
{
    auto* original = static_cast<PlayablesTests::Copied*>(AllocateManagedObject(&PlayablesTests::Copied::s_ManagedClass));
    original->m_Value = 17;
    // Pointing the original at itself shows whether references are followed: a deep copy would
    // refer to the copy instead.
    original->m_Reference = original;
    auto* copy = static_cast<PlayablesTests::Copied*>(original->ShallowCopy());
    // Stops the test on failure, because the comparisons below would hold trivially if both
    // pointers named one object.
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->klass, original->klass);
    EXPECT_EQ(copy->m_Value, 17);
    EXPECT_EQ(copy->m_Reference, original);
}
}
