#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
class BehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEventLog().clear();
        m_Owner = &MakeGameObject("owner");
    }
    void TearDown() override { DestroyGameObject(*m_Owner); }

    TestBehaviour& Add(const char* label, int queueIndex = 0)
    {
        TestBehaviour* b = CreateObject<TestBehaviour>();
        b->label = label;
        b->queueIndex = queueIndex;
        m_Owner->AddComponent(*b);
        return *b;
    }
    std::vector<std::string> Pass()
    {
        TestEventLog().clear();
        GetBehaviourManager().Update();
        return TestEventLog();
    }

    GameObject* m_Owner = nullptr;
};

void DisableTarget(TestBehaviour& self)
{
    static_cast<TestBehaviour*>(self.context)->SetEnabled(false);
}
void EnableTarget(TestBehaviour& self)
{
    static_cast<TestBehaviour*>(self.context)->SetEnabled(true);
}
void DisableSelf(TestBehaviour& self)
{
    self.SetEnabled(false);
}
void DestroyTarget(TestBehaviour& self)
{
    DestroyObjectImmediately(static_cast<TestBehaviour*>(self.context));
    self.onUpdate = nullptr;
}
}

TEST_F(BehaviourTest, QueuesRunInIndexOrderAndBehavioursInEnableOrder)
{
    Add("b100", 100);
    Add("a0");
    Add("m100", -100);
    Add("c0");
    EXPECT_EQ(Pass(), (std::vector<std::string>{"m100.update", "a0.update", "c0.update", "b100.update"}));
    EXPECT_EQ(Pass(), (std::vector<std::string>{"m100.update", "a0.update", "c0.update", "b100.update"}));
}

TEST_F(BehaviourTest, ChangesDuringAPassFollowTheSafeIterationRules)
{
    TestBehaviour& b = Add("b");
    TestBehaviour& a = Add("a");
    TestBehaviour& late = Add("late");
    TestBehaviour& self = Add("self");
    Add("next");
    TestBehaviour& dormant = Add("dormant");
    dormant.SetEnabled(false);
    b.context = &late;
    b.onUpdate = &DisableTarget;
    a.context = &dormant;
    a.onUpdate = &EnableTarget;
    self.onUpdate = &DisableSelf;
    EXPECT_EQ(Pass(), (std::vector<std::string>{"b.update", "a.update", "self.update", "next.update"}));
    EXPECT_FALSE(late.IsAddedToManager());
    EXPECT_FALSE(self.IsAddedToManager());
    b.onUpdate = nullptr;
    a.onUpdate = nullptr;
    EXPECT_EQ(Pass(), (std::vector<std::string>{"b.update", "a.update", "next.update", "dormant.update"}));

    // Disabled and re-enabled in one frame: to the end of its queue.
    b.SetEnabled(false);
    b.SetEnabled(true);
    EXPECT_EQ(Pass(), (std::vector<std::string>{"a.update", "next.update", "dormant.update", "b.update"}));
}

TEST_F(BehaviourTest, ActivityOfTheOwnerDecidesManagerMembership)
{
    TestBehaviour& b = Add("b");
    EXPECT_TRUE(b.IsAddedToManager());
    b.SetEnabled(true);
    m_Owner->Deactivate(0);
    EXPECT_FALSE(b.IsAddedToManager());
    EXPECT_TRUE(b.GetEnabled());
    EXPECT_TRUE(Pass().empty());
    m_Owner->Activate();
    EXPECT_TRUE(b.IsAddedToManager());
    EXPECT_EQ(Pass(), std::vector<std::string>{"b.update"});
}

TEST_F(BehaviourTest, DestroyedBehaviourLeavesItsManagers)
{
    TestBehaviour& killer = Add("killer");
    TestBehaviour& victim = Add("victim");
    Add("after");
    killer.context = &victim;
    killer.onUpdate = &DestroyTarget;
    EXPECT_EQ(Pass(), (std::vector<std::string>{"killer.update", "after.update"}));

    // Freed without leaving its managers first: the destructor unlinks it.
    TestBehaviour& careless = Add("careless");
    m_Owner->RemoveComponentAtIndex(m_Owner->GetComponentIndex(&careless));
    DeleteObject(&careless);
    EXPECT_EQ(Pass(), (std::vector<std::string>{"killer.update", "after.update"}));
}

TEST_F(BehaviourTest, SetEnabledIsRefusedOnComponentsWithoutEnabledState)
{
    TestComponent& component = AddTestComponent<TestComponent>(*m_Owner, "plain");
    LogCapture log;
    component.SetEnabled(false);
    EXPECT_NE(log.Text().find("Component of class 'TestComponent' does not support SetEnabled calls. Do not call SetEnabled on this class."), std::string::npos);
    EXPECT_TRUE(component.GetEnabled());
}

TEST_F(BehaviourTest, BinaryFormIsOwnerThenEnabledByteAligned)
{
    TestBehaviour& b = Add("stored");
    b.SetEnabled(false);
    ByteImage expected;
    expected.AddReference(m_Owner->GetInstanceID()).Add(uint8_t(0)).Add(uint8_t(0)).Add(uint16_t(0));
    EXPECT_EQ(WriteObjectBytes(b), expected.bytes);

    ByteImage stored;
    stored.AddReference(m_Owner->GetInstanceID()).Add(uint32_t(1));
    ReadObjectBytes(b, stored.bytes);
    EXPECT_TRUE(b.GetEnabled());
}
