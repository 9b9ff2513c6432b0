// The legacy animation component's forwarders and defaults over the engine's component, the
// state enumerator, the event record's layout and the typed playables' kind rules.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Tests/Support/LegacyClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "ScriptingAPI/CoreModule/Tests/PlayableNodeDouble.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Z = ZelkoEngine;
namespace P = ZelkoEngine::Playables;

namespace
{
// Only allocates: Ctor does not run. Tests that need the defaults call it themselves, and the
// wrapper made this way has no engine component behind it.
template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }
ManagedString* Text(const char* text) { return NewManagedString(text, std::strlen(text)); }

// An actor with the engine's legacy animation component over three legacy clips.
class AnimationApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The forwarders reach the engine through calls found by name, so registration has to come
        // before the first use of the wrapper.
        RegisterAllInternalCalls();
        // The component names form a variable argument list, which the null pointer ends.
        m_Holder = CreateGameObject("Actor", true, "Transform", "Animation", nullptr);
        // The leading :: selects the engine's component; the managed class of the same name is
        // Z::Animation.
        m_Native = m_Holder->QueryComponent<::Animation>();
        std::vector<AnimationClip*> clips;
        for (const char* name : {"Jump", "Roll", "Fall"})
        {
            AnimationClip* clip = CreateObject<AnimationClip>();
            clip->SetName(name);
            LegacyClip::GiveRange(*clip, 1.0f);
            // Kept apart from the list given to the component, because the fixture destroys the
            // clips itself in TearDown.
            m_Clips.push_back(clip);
            clips.push_back(clip);
        }
        // The order of the clips becomes the order of the states: Jump is 0, Roll is 1 and Fall is
        // 2. The enumerator test depends on it.
        m_Native->SetClips(nullptr, clips);
        m_Animation = static_cast<Z::Animation*>(GetOrCreateScriptingWrapper(m_Native));
    }
    void TearDown() override
    {
        // The holder goes first, so no live component still refers to a clip when that clip is
        // destroyed.
        DestroyObjectImmediately(m_Holder);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectImmediately(clip);
    }
    // Reads the names straight from the engine's component, independently of the wrapper under
    // test.
    std::vector<std::string> StateNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < m_Native->GetStateCount(); ++i)
            names.push_back(m_Native->GetStateAtIndex(i)->GetName().c_str());
        return names;
    }
    GameObject* m_Holder = nullptr;
    ::Animation* m_Native = nullptr;
    std::vector<AnimationClip*> m_Clips;
    Z::Animation* m_Animation = nullptr;
};

TEST_F(AnimationApi, ShortFormsPassModeZeroAndAMissingStateIsNull)
{
    Z::Animation* animation = m_Animation;
    EXPECT_TRUE(animation->Play(Text("Jump")));
    EXPECT_TRUE(m_Native->IsPlaying("Jump"));
    EXPECT_NE(animation->PlayQueued(Text("Roll")), nullptr) << "queued after the others, as a clone";
    // Jump is still playing, since nothing in the test advances time, so the queued Roll has not
    // started.
    EXPECT_FALSE(m_Native->IsPlaying("Roll"));
    // Uses the long form with a mode other than zero, which shows that the argument gets through:
    // afterwards Fall plays and Jump does not.
    animation->Play(Text("Fall"), Z::PlayMode::StopAll);
    EXPECT_TRUE(m_Native->IsPlaying("Fall"));
    EXPECT_FALSE(m_Native->IsPlaying("Jump"));
    // An unknown name gives null and raises nothing.
    EXPECT_EQ(animation->get_Item(Text("Nope")), nullptr);
}

TEST_F(AnimationApi, TheEnumeratorVisitsEveryStateInOrderAndStartsAgainAfterReset)
{
    auto* enumerator = static_cast<Z::Animation::StateEnumerator*>(m_Animation->GetEnumerator());
    // The raised text begins with the exception's type. Checks for a type therefore expect
    // position 0, while this one looks for the message anywhere in the text.
    EXPECT_NE(RaisedBy([&] { enumerator->get_Current(); }).find("Animation State out of bounds!"), std::string::npos)
        << "before the first step the index is -1";
    // The second pass succeeds only if Reset really puts the index back to -1.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<ManagedObject*> seen;
        while (enumerator->MoveNext())
            seen.push_back(enumerator->get_Current());
        // The expected objects are looked up by name and compared as pointers, so lookup by name
        // and lookup by index must give the same managed object for one state.
        const std::vector<ManagedObject*> states{m_Animation->GetState(Text("Jump")), m_Animation->GetState(Text("Roll")),
                                                 m_Animation->GetState(Text("Fall"))};
        EXPECT_EQ(seen, states) << "pass " << pass;
        enumerator->Reset();
    }
    EXPECT_EQ(StateNames(), (std::vector<std::string>{"Jump", "Roll", "Fall"}));
    // One step puts the enumerator on state 0 of three. The two queued clones then raise the count
    // to five, which leaves positions 1, 2, 3 and 4. With a count fixed at the start, only two
    // steps would remain.
    enumerator->MoveNext();
    m_Animation->PlayQueued(Text("Roll"));
    m_Animation->PlayQueued(Text("Roll"));
    int32_t rest = 0;
    while (enumerator->MoveNext())
        ++rest;
    EXPECT_EQ(rest, 4) << "the count is read anew at each step";

    // Clears the field directly to reach the null check in MoveNext, which a component's own
    // GetEnumerator would not lead to.
    enumerator->m_Animation = nullptr;
    EXPECT_EQ(RaisedBy([&] { enumerator->MoveNext(); }).find("NullReferenceException"), 0u);
}

TEST(AnimationWrapper, TheEngineCallsOfAWrapperWithoutItsComponentRaiseNullReference)
{
    // There is no fixture here, so the test has to register the calls itself.
    RegisterAllInternalCalls();
    // Finds the engine function under the same signature string as the forwarder and calls it
    // directly, so the exception must come from the engine side. The step through uintptr_t turns
    // the resolved address into a function pointer.
    auto play = reinterpret_cast<bool (*)(ManagedObject*, ManagedString*, int32_t)>(reinterpret_cast<uintptr_t>(
        ResolveManagedInternalCall("ZelkoEngine.Animation::Play(System.String,ZelkoEngine.PlayMode)", 0)));
    ASSERT_NE(play, nullptr);
    // The new wrapper was never joined to a component, which is the state the engine call has to
    // detect.
    const std::string raised = RaisedBy([&] { play(New<Z::Animation>(), Text("Jump"), 0); });
    EXPECT_EQ(raised.find("NullReferenceException"), 0u) << raised;
}

TEST(AnimationEventRecord, TheEngineCopiesOneHundredBytesFromTheFireTime)
{
    // The first field follows 16 bytes of object header. The float ends at 20 and padding brings
    // the first pointer to 24. Three pointers fill 24 to 48, four 4-byte values fill 48 to 64, and
    // the legacy state pointer takes the eight bytes up to 72.
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_FireTime), 16);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_TargetMethod), 24);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_ObjectRef), 40);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_Origin), 60);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_LegacyState), 64);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_ControllerStateInfo), 72);
    // The clip record starts at 72 + 36 = 108 and ends at 108 + 8 = 116. Taking off the start at
    // 16 gives the 100 bytes.
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_ControllerClipInfo) + int(sizeof(Z::AnimatorClipInfo)) -
                  ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_FireTime),
              100);

    auto* event = New<Z::AnimationEvent>();
    // Set to something other than zero first, so that the zero seen later can only come from Ctor.
    event->m_IntArg = 9;
    event->Ctor();
    EXPECT_EQ(event->m_IntArg, 0);
    ASSERT_NE(event->m_TargetMethod, nullptr);
    // Compares the pointers and not the texts: both fields must refer to the same string object.
    EXPECT_EQ(event->m_TargetMethod, event->m_TextValue) << "one default text for both";
}

// ---- typed playables ------------------------------------------------------------------------

class TypedPlayables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UsePlayableNodeDoubles();
    }
    // The first number is the node's current version, and a handle is valid only while its version
    // matches. Version 2 is valid for this node, as is version 0 for the controller node.
    PlayableNodeDouble m_Clip{2, &Z::Animations::AnimationClipPlayable::s_ManagedClass};
    PlayableNodeDouble m_Controller{0, &Z::Animations::AnimatorControllerPlayable::s_ManagedClass};
    PlayableNodeDouble m_Other{2, &Z::Animations::AnimationMixerPlayable::s_ManagedClass};
};

TEST_F(TypedPlayables, AHandleOfAnotherKindIsRefusedAndNullOrInvalidHandlesPass)
{
    struct Case
    {
        const char* name;
        P::PlayableHandle handle;
        bool refused;
    };
    // The third case names a node of the wrong kind, but with version 4 where the node has 2. The
    // handle is therefore invalid, and it passes where the valid one in the second case is
    // refused.
    const Case cases[] = {
        {"same kind", {&m_Clip, 2}, false},
        {"other kind", {&m_Other, 2}, true},
        {"invalid other kind", {&m_Other, 4}, false},
        {"null", P::PlayableHandle::get_Null(), false},
    };
    for (const Case& c : cases)
    {
        // A fresh playable for each case, so that no result depends on the handle stored before.
        Z::Animations::AnimationClipPlayable clip{};
        const std::string raised = RaisedBy([&] { clip.Ctor(c.handle); });
        // Both sides are booleans, so the line covers the refused and the accepted cases alike,
        // and an exception of another type would also fail a refused case.
        EXPECT_EQ(raised.find("InvalidCastException") == 0, c.refused) << c.name << ": " << raised;
        if (!c.refused)
        {
            EXPECT_TRUE(P::PlayableHandle::CompareVersion(clip.GetHandle(), c.handle)) << c.name;
        }
    }
    Z::Animations::AnimationClipPlayable fromNull{};
    fromNull.Ctor(P::PlayableHandle::get_Null());
    EXPECT_TRUE(fromNull.Equals(Z::Animations::AnimationClipPlayable::get_Null()));
    // Version -1 marks the null handle, which keeps it distinct from the controller node's valid
    // version 0.
    EXPECT_TRUE(Z::Experimental::Animations::AnimationScriptPlayable::get_Null().GetHandle().m_Version == -1);
}

TEST_F(TypedPlayables, TheControllerPlayableKeepsItsFirstValidHandle)
{
    Z::Animations::AnimatorControllerPlayable controller{};
    // Version 0 is a valid handle here, so the playable counts as bound from this line on.
    controller.Ctor(P::PlayableHandle{&m_Controller, 0});
    // Version 2 does not match the node, yet the refusal is about the handle already stored: it is
    // valid, so nothing may replace it.
    EXPECT_EQ(RaisedBy([&] { controller.AssignHandle(P::PlayableHandle{&m_Controller, 2}); }).find("InvalidOperationException"), 0u);
    // The refused call must have left the first handle in place.
    EXPECT_EQ(controller.GetHandle().m_Version, 0);
    // Ctor resets the stored handle before assigning, so the complaint is about the kind of the
    // new handle and not about one already held.
    EXPECT_EQ(RaisedBy([&] { controller.Ctor(P::PlayableHandle{&m_Clip, 2}); }).find("InvalidCastException"), 0u);
    EXPECT_TRUE(Z::Animations::AnimatorControllerPlayable::get_Null().GetHandle().m_Version == -1);
}

// ---- override controllers -------------------------------------------------------------------

struct InvalidationLog : ManagedObject
{
    // The delegate is made without a target object, so the callback is static and has to count in
    // static storage. The test sets it back to zero before use.
    static int s_Calls;
    static void OnInvalidated() { ++s_Calls; }
    ZELKO_MANAGED_CLASS();
};
int InvalidationLog::s_Calls = 0;

TEST(AnimatorOverrideControllerApi, InvalidationCallsTheCallbackOnlyWhenSet)
{
    auto* controller = New<Z::AnimatorOverrideController>();
    InvalidationLog::s_Calls = 0;
    // The first call is made with no callback set and must neither raise nor count, so the final 1
    // comes from the second call alone.
    Z::AnimatorOverrideController::OnInvalidateOverrideController(controller);
    // The method is found by its name in the managed class, which works only because the table
    // below registers OnInvalidated.
    controller->m_OnInvalidated = static_cast<Z::AnimatorOverrideController::OnOverrideControllerDirtyCallback*>(
        System::CreateManagedDelegateByName(&Z::AnimatorOverrideController::OnOverrideControllerDirtyCallback::s_ManagedClass, nullptr,
                                            &InvalidationLog::s_ManagedClass, "OnInvalidated"));
    Z::AnimatorOverrideController::OnInvalidateOverrideController(controller);
    EXPECT_EQ(InvalidationLog::s_Calls, 1);
    EXPECT_EQ(RaisedBy([] { Z::AnimatorOverrideController::OnInvalidateOverrideController(nullptr); }).find("NullReferenceException"), 0u);
}
}

// Makes the method visible to the lookup by name above; the quoted method name in the test has to
// match this entry.
ZELKO_BEGIN_MANAGED_CLASS(InvalidationLog, "Assembly-CSharp.dll", "AnimationTests", "InvalidationLog", ManagedObject)
    ZELKO_METHOD(OnInvalidated, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

// The avatar and the six constraints reach scripts as the module's classes of their names, in
// the namespaces the engine resolves them in.
TEST(AnimationModuleClasses, AvatarsAndConstraintsWrapInTheirOwnManagedClasses)
{
    // The class name serves twice: to find the engine type and as the expected name of the managed
    // class.
    struct Case
    {
        const char* engineClass;
        const char* managedNamespace;
    };
    const Case cases[] = {{"Avatar", "ZelkoEngine"},
                          {"AimConstraint", "ZelkoEngine.Animations"},
                          {"LookAtConstraint", "ZelkoEngine.Animations"},
                          {"ParentConstraint", "ZelkoEngine.Animations"},
                          {"PositionConstraint", "ZelkoEngine.Animations"},
                          {"RotationConstraint", "ZelkoEngine.Animations"},
                          {"ScaleConstraint", "ZelkoEngine.Animations"}};
    for (const Case& c : cases)
    {
        // Adds the class name to the message of a failed check, since the same lines run for all
        // the cases.
        SCOPED_TRACE(c.engineClass);
        const RTTI* type = FindTypeByName(c.engineClass);
        ASSERT_NE(type, nullptr);
        Object* object = CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr) << "the engine class has its code";
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
        ASSERT_NE(wrapper, nullptr);
        ScriptingClassPtr klass = GetScriptingObjectClass(wrapper);
        EXPECT_STREQ(GetScriptingClassName(klass), c.engineClass);
        EXPECT_STREQ(GetScriptingClassNamespace(klass), c.managedNamespace);
        // Checks the way back: the wrapper must point to the very object it was made for, not
        // merely have the right class.
        EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), object);
        // Removes the object at the end of each round, so the cases do not pile up live objects.
        DeleteObject(object);
    }
}
