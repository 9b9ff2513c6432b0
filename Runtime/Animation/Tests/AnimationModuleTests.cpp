// The animation module as the engine's start-up leaves it: the interface, the skin routine, the
// clip hook and the state provider installed, the components' custom bindings registered; the
// states linked to their clip's user list; and the provider's 12-byte state records.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/MorvaneAnimation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
AnimationClip* MakeLegacyPositionClip(const char* name, float length)
{
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(0, 1, 0)));
    clip->AddPositionCurve(curve, core::string("Body"));
    return clip;
}
}

TEST(AnimationModule, StartUpInstallsTheInterfaceTheHooksAndTheBindings)
{
    EXPECT_NE(dynamic_cast<MorvaneAnimation*>(GetIAnimation()), nullptr);
    EXPECT_EQ(GetSkinMatricesRoutine(), &ComputeSkinMatrices);
    EXPECT_EQ(AnimationClip::GetClipChangedCallback(), &AnimationState::ClipUsersChanged);
    EXPECT_NE(GetAnimationStateNetworkProvider(), nullptr);
    const dynamic_array<const ModuleDescriptor*>& lists = GetModuleRegistry().moduleTypeLists;
    int animationLists = 0;
    for (const ModuleDescriptor* list : lists)
        animationLists += list == &GetAnimationModuleRuntimeTypes() ? 1 : 0;
    EXPECT_EQ(animationLists, 1);
    // Each component class that binds curves of its own registered under its index.
    GenericBindingCache* cache = GetGenericBindingCache();
    ASSERT_NE(cache, nullptr);
    for (int32_t index : {21, 22, 24, 25, 26, 28, 37})
        EXPECT_NE(cache->GetCustomBinding(index), nullptr) << "custom binding " << index;
}

TEST(AnimationModule, StatesFollowTheirClipThroughItsUserList)
{
    AnimationClip* clip = MakeLegacyPositionClip("Walk", 2.0f);
    AnimationState first, second;
    first.Init(core::string("Walk"), clip, 0, false, 0.0);
    second.Init(core::string("Walk"), clip, 0, true, 0.0);
    EXPECT_FLOAT_EQ(first.GetClipStop(), 2.0f);
    {
        // A state that goes first leaves the list.
        AnimationState third;
        third.Init(core::string("Walk"), clip, 0, true, 0.0);
    }
    // The clip's curves go: both states take its new range, a clip without curves spanning 0 to 1.
    clip->ClearCurves();
    EXPECT_FLOAT_EQ(first.GetClipStop(), 1.0f);
    EXPECT_FLOAT_EQ(second.GetClipStop(), 1.0f);
    // Initialising on another clip moves the state to that clip's list.
    AnimationClip* other = MakeLegacyPositionClip("Run", 3.0f);
    second.Init(core::string("Run"), other, 0, true, 0.0);
    EXPECT_FLOAT_EQ(second.GetClipStop(), 3.0f);
    DestroyObjectImmediately(clip);
    EXPECT_EQ(first.GetClip(), nullptr) << "the clip's destruction reaches its states";
    EXPECT_EQ(second.GetClip(), other);
    DestroyObjectImmediately(other);
    EXPECT_EQ(second.GetClip(), nullptr);
}

TEST(AnimationModule, TheProviderWritesAndReadsTwelveByteRecordsClampedToTheStates)
{
    GameObject* root = CreateGameObject("Actor", true, "Transform", "Animation", nullptr);
    Animation& animation = *root->QueryComponent<Animation>();
    std::vector<AnimationClip*> clips = {MakeLegacyPositionClip("A", 1.0f), MakeLegacyPositionClip("B", 1.0f)};
    animation.SetClips(nullptr, clips);
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    ASSERT_EQ(provider->GetStateCount(animation), 2);
    AnimationState& b = *animation.GetStateAtIndex(1);
    b.SetEnabled(true);
    b.SetWeightImmediate(0.75f, false);
    b.SetTime(0.25f);

    // Three records asked for, two states: the third record stays as it was.
    std::vector<uint8_t> buffer(3 * IAnimationStateNetworkProvider::kStateRecordSize, 0xAB);
    provider->WriteStates(animation, buffer.data(), 3);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0xAB) << "bytes 1 to 3 are not written";
    EXPECT_EQ(buffer[12], 1);
    float weight = 0.0f, time = 0.0f;
    memcpy(&weight, &buffer[16], 4);
    memcpy(&time, &buffer[20], 4);
    EXPECT_FLOAT_EQ(weight, 0.75f);
    EXPECT_FLOAT_EQ(time, 0.25f);
    for (size_t i = 24; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], 0xAB) << "byte " << i;

    // Read back into the other state; a negative count reads nothing, a huge one only the states.
    std::vector<uint8_t> swapped(3 * IAnimationStateNetworkProvider::kStateRecordSize, 0);
    memcpy(swapped.data(), &buffer[12], 12);
    swapped[12] = 0;
    provider->ReadStates(animation, swapped.data(), -5);
    EXPECT_FALSE(animation.GetStateAtIndex(0)->IsEnabled());
    provider->ReadStates(animation, swapped.data(), 1 << 30);
    AnimationState& a = *animation.GetStateAtIndex(0);
    EXPECT_TRUE(a.IsEnabled());
    EXPECT_FLOAT_EQ(a.GetWeight(), 0.75f);
    EXPECT_DOUBLE_EQ(a.GetTime(), 0.25);
    EXPECT_FALSE(b.IsEnabled());

    DestroyObjectImmediately(root);
    for (AnimationClip* clip : clips)
        DestroyObjectImmediately(clip);
}

TEST(AnimationModule, TheLoadClassifiesScriptClassesAsTheirCacheRecordsAreMade)
{
    ASSERT_TRUE(GetScriptClassCallbacks().IsRegistered(&ClassifyAnimationScriptClass));
    ASSERT_NE(GetAnimationScriptingClasses().stateMachineBehaviour, nullptr);
    struct Case
    {
        const char* name;
        ScriptingClassPtr klass;
        bool stateMachineBehaviour;
    };
    const Case cases[] = {
        {"the state-machine behaviour class", GetAnimationScriptingClasses().stateMachineBehaviour, true},
        {"a behaviour", GetCoreScriptingClasses().monoBehaviour, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoScriptCache* cache = CreateMonoScriptCache(c.klass, nullptr, 0);
        EXPECT_EQ(cache->isStateMachineBehaviour, c.stateMachineBehaviour);
        EXPECT_FALSE(cache->isSharedBetweenAnimators);
        cache->Release();
    }
    // Unloading takes the callback out; loading puts it back once.
    DestroyMorvaneAnimationInterface();
    EXPECT_FALSE(GetScriptClassCallbacks().IsRegistered(&ClassifyAnimationScriptClass));
    const uint32_t count = GetScriptClassCallbacks().GetCount();
    CreateMorvaneAnimationInterface();
    CreateMorvaneAnimationInterface();
    EXPECT_EQ(GetScriptClassCallbacks().GetCount(), count + 1);
}
