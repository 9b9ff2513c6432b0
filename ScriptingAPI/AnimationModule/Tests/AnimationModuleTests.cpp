// The legacy animation component's forwarders and defaults, the state enumerator, the event
// record's layout and the typed playables' kind rules. The engine's animation component does
// not exist yet: its internal calls are doubles registered under their names, over a fake
// component with a list of named states.
#include "Runtime/Export/Tests/RaisedException.h"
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
template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }
ManagedString* Text(const char* text) { return NewManagedString(text, std::strlen(text)); }
std::string Utf8(ManagedString* text) { return text != nullptr ? std::string(ScriptingStringToUtf8(text).c_str()) : "<null>"; }

struct FakeComponent
{
    std::vector<Z::AnimationState*> states;
    std::vector<std::string> calls;
};
FakeComponent s_Component;

bool PlayDouble(ManagedObject*, ManagedString* name, int32_t mode)
{
    s_Component.calls.push_back("play " + Utf8(name) + " " + std::to_string(mode));
    return true;
}
ManagedObject* PlayQueuedDouble(ManagedObject*, ManagedString* name, int32_t queue, int32_t mode)
{
    s_Component.calls.push_back("queue " + Utf8(name) + " " + std::to_string(queue) + " " + std::to_string(mode));
    return nullptr;
}
int32_t CountDouble(ManagedObject*)
{
    s_Component.calls.push_back("count");
    return int32_t(s_Component.states.size());
}
ManagedObject* AtIndexDouble(ManagedObject*, int32_t index)
{
    if (index < 0 || index >= int32_t(s_Component.states.size()))
        RaiseManagedExceptionByName("ZelkoEngine", "ZelkoException", "Animation State out of bounds!");
    return s_Component.states[size_t(index)];
}
ManagedObject* GetStateDouble(ManagedObject*, ManagedString*) { return nullptr; }

Z::Animation* ComponentWithStates(int count)
{
    RegisterAllInternalCalls();
    AddManagedInternalCall("ZelkoEngine.Animation::Play", reinterpret_cast<const void*>(&PlayDouble), 0);
    AddManagedInternalCall("ZelkoEngine.Animation::PlayQueued", reinterpret_cast<const void*>(&PlayQueuedDouble), 0);
    AddManagedInternalCall("ZelkoEngine.Animation::GetStateCount", reinterpret_cast<const void*>(&CountDouble), 0);
    AddManagedInternalCall("ZelkoEngine.Animation::GetStateAtIndex", reinterpret_cast<const void*>(&AtIndexDouble), 0);
    AddManagedInternalCall("ZelkoEngine.Animation::GetState", reinterpret_cast<const void*>(&GetStateDouble), 0);
    s_Component = FakeComponent();
    for (int i = 0; i < count; ++i)
        s_Component.states.push_back(New<Z::AnimationState>());
    return New<Z::Animation>();
}

TEST(AnimationApi, ShortFormsPassModeZeroAndAMissingStateIsNull)
{
    Z::Animation* animation = ComponentWithStates(0);
    EXPECT_TRUE(animation->Play(Text("Jump")));
    EXPECT_EQ(animation->PlayQueued(Text("Roll")), nullptr);
    animation->Play(Text("Fall"), Z::PlayMode::StopAll);
    EXPECT_EQ(s_Component.calls, (std::vector<std::string>{"play Jump 0", "queue Roll 0 0", "play Fall 4"}));
    EXPECT_EQ(animation->get_Item(Text("Nope")), nullptr);
}

TEST(AnimationApi, TheEnumeratorVisitsEveryStateInOrderAndStartsAgainAfterReset)
{
    Z::Animation* animation = ComponentWithStates(3);
    auto* enumerator = static_cast<Z::Animation::StateEnumerator*>(animation->GetEnumerator());
    EXPECT_NE(RaisedBy([&] { enumerator->get_Current(); }).find("Animation State out of bounds!"), std::string::npos)
        << "before the first step the index is -1";
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<ManagedObject*> seen;
        while (enumerator->MoveNext())
            seen.push_back(enumerator->get_Current());
        EXPECT_EQ(seen, (std::vector<ManagedObject*>(s_Component.states.begin(), s_Component.states.end()))) << "pass " << pass;
        enumerator->Reset();
    }
    s_Component.calls.clear();
    enumerator->MoveNext();
    s_Component.states.pop_back();
    enumerator->MoveNext();
    EXPECT_FALSE(enumerator->MoveNext()) << "the count is read anew at each step";
    EXPECT_EQ(s_Component.calls, (std::vector<std::string>{"count", "count", "count"}));

    enumerator->m_Animation = nullptr;
    EXPECT_EQ(RaisedBy([&] { enumerator->MoveNext(); }).find("NullReferenceException"), 0u);
}

TEST(AnimationApi, ThePendingEngineCallsRaiseNotImplementedNamingTheCall)
{
    RegisterAllInternalCalls();
    // Resolved without binding a wrapper's slot, so the doubles of the other tests stay usable.
    auto play = reinterpret_cast<bool (*)(ManagedObject*, ManagedString*, int32_t)>(reinterpret_cast<uintptr_t>(
        ResolveManagedInternalCall("ZelkoEngine.Animation::Play(System.String,ZelkoEngine.PlayMode)", 0)));
    ASSERT_NE(play, nullptr);
    const std::string raised = RaisedBy([&] { play(New<Z::Animation>(), Text("Jump"), 0); });
    EXPECT_EQ(raised.find("NotImplementedException"), 0u) << raised;
    EXPECT_NE(raised.find("ZelkoEngine.Animation::Play"), std::string::npos) << raised;
}

TEST(AnimationEventRecord, TheEngineCopiesOneHundredBytesFromTheFireTime)
{
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_FireTime), 16);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_TargetMethod), 24);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_ObjectRef), 40);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_Origin), 60);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_LegacyState), 64);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_ControllerStateInfo), 72);
    EXPECT_EQ(ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_ControllerClipInfo) + int(sizeof(Z::AnimatorClipInfo)) -
                  ZELKO_MANAGED_OFFSET_OF(Z::AnimationEvent, m_FireTime),
              100);

    auto* event = New<Z::AnimationEvent>();
    event->m_IntArg = 9;
    event->Ctor();
    EXPECT_EQ(event->m_IntArg, 0);
    ASSERT_NE(event->m_TargetMethod, nullptr);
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
    const Case cases[] = {
        {"same kind", {&m_Clip, 2}, false},
        {"other kind", {&m_Other, 2}, true},
        {"invalid other kind", {&m_Other, 4}, false},
        {"null", P::PlayableHandle::get_Null(), false},
    };
    for (const Case& c : cases)
    {
        Z::Animations::AnimationClipPlayable clip{};
        const std::string raised = RaisedBy([&] { clip.Ctor(c.handle); });
        EXPECT_EQ(raised.find("InvalidCastException") == 0, c.refused) << c.name << ": " << raised;
        if (!c.refused)
        {
            EXPECT_TRUE(P::PlayableHandle::CompareVersion(clip.GetHandle(), c.handle)) << c.name;
        }
    }
    Z::Animations::AnimationClipPlayable fromNull{};
    fromNull.Ctor(P::PlayableHandle::get_Null());
    EXPECT_TRUE(fromNull.Equals(Z::Animations::AnimationClipPlayable::get_Null()));
    EXPECT_TRUE(Z::Experimental::Animations::AnimationScriptPlayable::get_Null().GetHandle().m_Version == -1);
}

TEST_F(TypedPlayables, TheControllerPlayableKeepsItsFirstValidHandle)
{
    Z::Animations::AnimatorControllerPlayable controller{};
    controller.Ctor(P::PlayableHandle{&m_Controller, 0});
    EXPECT_EQ(RaisedBy([&] { controller.AssignHandle(P::PlayableHandle{&m_Controller, 2}); }).find("InvalidOperationException"), 0u);
    EXPECT_EQ(controller.GetHandle().m_Version, 0);
    EXPECT_EQ(RaisedBy([&] { controller.Ctor(P::PlayableHandle{&m_Clip, 2}); }).find("InvalidCastException"), 0u);
    EXPECT_TRUE(Z::Animations::AnimatorControllerPlayable::get_Null().GetHandle().m_Version == -1);
}

// ---- override controllers -------------------------------------------------------------------

struct InvalidationLog : ManagedObject
{
    static int s_Calls;
    static void OnInvalidated() { ++s_Calls; }
    ZELKO_MANAGED_CLASS();
};
int InvalidationLog::s_Calls = 0;

TEST(AnimatorOverrideControllerApi, InvalidationCallsTheCallbackOnlyWhenSet)
{
    auto* controller = New<Z::AnimatorOverrideController>();
    InvalidationLog::s_Calls = 0;
    Z::AnimatorOverrideController::OnInvalidateOverrideController(controller);
    controller->m_OnInvalidated = static_cast<Z::AnimatorOverrideController::OnOverrideControllerDirtyCallback*>(
        System::CreateManagedDelegateByName(&Z::AnimatorOverrideController::OnOverrideControllerDirtyCallback::s_ManagedClass, nullptr,
                                            &InvalidationLog::s_ManagedClass, "OnInvalidated"));
    Z::AnimatorOverrideController::OnInvalidateOverrideController(controller);
    EXPECT_EQ(InvalidationLog::s_Calls, 1);
    EXPECT_EQ(RaisedBy([] { Z::AnimatorOverrideController::OnInvalidateOverrideController(nullptr); }).find("NullReferenceException"), 0u);
}
}

ZELKO_BEGIN_MANAGED_CLASS(InvalidationLog, "Assembly-CSharp.dll", "AnimationTests", "InvalidationLog", ManagedObject)
    ZELKO_METHOD(OnInvalidated, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
