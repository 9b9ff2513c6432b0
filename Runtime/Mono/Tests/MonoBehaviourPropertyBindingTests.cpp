/*
 * Checks how script behaviours are exposed to animation: which bindings are registered under which
 * kind, and how the enabled curve turns a behaviour on and off. A test first creates its recording
 * double and then runs the binding set-up, which registers with that double. The order matters
 * because set-up registers only when no binding exists yet, so the fixture drops the existing ones
 * beforehand.
 */
#include <gtest/gtest.h>
#include "Runtime/Animation/Tests/RecordingAnimation.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"

namespace
{
// The bindings are made again over each test's recording double, and again for the animation
// module that start-up loaded (if any) once the test is done, so that it never keeps a freed one.
class BehaviourBindingTest : public ScriptHostTest
{
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        CleanupMonoBehaviourAnimationBinding();
        UI::RectTransform::CleanupPropertyBinding();
    }
    void TearDown() override
    {
        // The test's recording double is already destroyed here. The bindings made over it have to
        // be dropped before set-up runs again, since set-up over an existing binding would just
        // return it.
        CleanupMonoBehaviourAnimationBinding();
        UI::RectTransform::CleanupPropertyBinding();
        InitializeMonoBehaviourAnimationBinding();
        UI::RectTransform::SetupPropertyBinding();
        ScriptHostTest::TearDown();
    }
};
}

TEST_F(BehaviourBindingTest, TheAnimationInterfaceReceivesTheEngineBindingsByKind)
{
    RecordingAnimation animation;
    MonoBehaviourPropertyBinding* behaviours = InitializeMonoBehaviourAnimationBinding();
    IAnimationBinding* rects = UI::RectTransform::SetupPropertyBinding();
    ASSERT_NE(behaviours, nullptr);
    ASSERT_NE(rects, nullptr);
    const RTTI* type = nullptr;
    EXPECT_EQ(animation.Find(24, &type), behaviours);
    EXPECT_EQ(type, MonoBehaviour::GetTypeStatic());
    EXPECT_EQ(animation.Find(28, &type), rects);
    EXPECT_EQ(type, UI::RectTransform::GetTypeStatic());
    // Set-up again registers nothing more.
    EXPECT_EQ(InitializeMonoBehaviourAnimationBinding(), behaviours);
    // Three set-up calls leave two registrations, one for each kind.
    EXPECT_EQ(animation.registrations.size(), 2u);
}

TEST_F(BehaviourBindingTest, TheEnabledCurveSwitchesTheBehaviour)
{
    StartHost(&BehaviourTests::LifeCycle::s_ManagedClass);
    RecordingAnimation animation;
    MonoBehaviourPropertyBinding* binding = InitializeMonoBehaviourAnimationBinding();
    ASSERT_NE(binding, nullptr);

    GenericBinding generic;
    EXPECT_TRUE(binding->GenerateBinding(core::string("m_Enabled"), false, generic));
    // With the flag true, even the exact name is refused. With it false, the name has to match
    // whole and in case, so "m_enabled" and "m_Enabled.x" fail below.
    EXPECT_FALSE(binding->GenerateBinding(core::string("m_Enabled"), true, generic));
    for (const char* other : {"m_enabled", "speed", "m_Enabled.x", ""})
        EXPECT_FALSE(binding->GenerateBinding(core::string(other), false, generic)) << other;
    int32_t index = 0;
    EXPECT_EQ(binding->BindValue(*m_Behaviour, generic, index), &GetSimpleTypeRecord(kSimpleTypeBool));
    // The binding handles the float curve itself and offers nothing for object references.
    EXPECT_EQ(binding->GetFloatBinding(), binding);
    EXPECT_EQ(binding->GetReferenceBinding(), nullptr);

    BoundCurve bound;
    bound.targetObject = m_Behaviour;
    ASSERT_TRUE(m_Behaviour->GetEnabled());
    EXPECT_EQ(binding->GetFloatValue(bound), 1.0f);
    struct Case { float value; bool enabled; };
    // The size of the value decides, not its sign: 0.0005 and -0.0005 switch off, 0.0011 and -0.5
    // switch on. Reading back gives exactly 1 or 0, never the value that was written.
    for (const Case& c : {Case{0.0005f, false}, Case{0.5f, true}, Case{-0.0005f, false}, Case{-0.5f, true},
                          Case{0.0f, false}, Case{0.0011f, true}})
    {
        binding->SetFloatValue(bound, c.value);
        EXPECT_EQ(m_Behaviour->GetEnabled(), c.enabled) << c.value;
        EXPECT_EQ(binding->GetFloatValue(bound), c.enabled ? 1.0f : 0.0f) << c.value;
    }
    // Switching went through the behaviour's own enable and disable.
    ScriptEvents().clear();
    // The last case left the behaviour enabled, so 0 and then 1 are two real changes and give one
    // event each.
    binding->SetFloatValue(bound, 0.0f);
    binding->SetFloatValue(bound, 1.0f);
    EXPECT_EQ(ScriptEvents(), (std::vector<std::string>{"LifeCycle.OnDisable", "LifeCycle.OnEnable"}));
}
