// The props gated by saved progress: the flag switch by its once-flag (or none), on for its
// seconds and then off and gone; the reward spawner never spawning a claimed reward.
#include <string>
#include <vector>
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/ProgressProps.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveRecords.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace PropsTestSupport;
using ServicesTestSupport::Text;
using ZelkoEngine::Vector3;

namespace ProgressPropsTests
{
// Records the switch messages it receives.
struct Switched : ZelkoEngine::MonoBehaviour
{
    static std::vector<std::string> s_Heard;
    void OnSwitch(bool on) { s_Heard.push_back(on ? "on" : "off"); }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::string> Switched::s_Heard;
}

using ProgressPropsTests::Switched;

ZELKO_BEGIN_MANAGED_CLASS(Switched, "Assembly-CSharp.dll", "ProgressPropsTests", "Switched", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnSwitch, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
class ProgressPropsTest : public PropsTest
{
protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        Switched::s_Heard.clear();
        m_Progress = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        m_Flags = Make(GameNames::OnceFlagsObjectName)->AddComponent<OnceFlags>();
    }

    FlagSwitch* Switch(const char* flag, bool whenNotSet, float startDelay = 0.0f)
    {
        ZGameObject* holder = Make("Switch");
        FlagSwitch* flagSwitch = holder->AddComponent<FlagSwitch>();
        flagSwitch->flagName = flag != nullptr ? Text(flag) : nullptr;
        flagSwitch->whenNotSet = whenNotSet;
        flagSwitch->startDelay = startDelay;
        ZGameObject* target = Make("Target");
        target->AddComponent<Switched>();
        flagSwitch->targets = static_cast<ManagedArrayOf<ZGameObject*>*>(NewManagedArray(&ZGameObject::s_ManagedClass, 1));
        flagSwitch->targets->At<ZGameObject*>(0) = target;
        m_Holder = holder;
        return flagSwitch;
    }

    ProgressFacade* m_Progress = nullptr;
    OnceFlags* m_Flags = nullptr;
    ZGameObject* m_Holder = nullptr;
};

TEST_F(ProgressPropsTest, AFlagSwitchWithoutAFlagIsOnForItsSecondsPlusAFrameThenOffAndGone)
{
    Switch(nullptr, false);
    Frame();
    EXPECT_EQ(Switched::s_Heard, (std::vector<std::string>{"on"}));
    Frame(11); // the update of the start frame and 11 more count the 3 s down
    EXPECT_EQ(Switched::s_Heard.size(), 1u);
    Frame();
    EXPECT_EQ(Switched::s_Heard, (std::vector<std::string>{"on", "off"}));
    Frame();
    EXPECT_EQ(m_Holder->GetComponent<FlagSwitch>(), nullptr) << "the behaviour removed itself";
}

TEST_F(ProgressPropsTest, AFlagSwitchActsOnlyWhenItsOnceFlagIsAsAskedAfterItsDelay)
{
    struct Case
    {
        bool flagSet;
        bool whenNotSet;
        bool acts;
    };
    // The flag, once set, stays set in the test's store: the unset cases first.
    const Case cases[] = {{false, true, true}, {false, false, false}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("set ") + (c.flagSet ? "yes" : "no") + " whenNotSet " + (c.whenNotSet ? "yes" : "no"));
        TearDown();
        SetUp();
        if (c.flagSet)
            m_Flags->Set(int32_t(OnceFlagId::MapHintShown));
        Switch("MapHintShown", c.whenNotSet, 0.5f);
        Frame();
        EXPECT_TRUE(Switched::s_Heard.empty()) << "waits its start delay";
        Frame(3);
        EXPECT_EQ(Switched::s_Heard.size(), c.acts ? 1u : 0u);
    }
    // A name that is no once-flag member ends the start with the argument error.
    Switched::s_Heard.clear();
    LogCapture log;
    Switch("NoSuchFlag", false);
    Frame();
    EXPECT_EQ(log.CountLines("ArgumentException"), 1);
    EXPECT_TRUE(Switched::s_Heard.empty());
}

TEST_F(ProgressPropsTest, TheRewardSpawnerNeverSpawnsAClaimedRewardEvenWhenItsUnlockHolds)
{
    struct Case
    {
        bool claimed;
        bool unlocked;
        bool spawned;
        bool placeholderKept;
    };
    // What a case saves stays in the test's store: the unlock, then the claim, are added.
    const Case cases[] = {{false, false, false, true}, {false, true, true, true}, {true, true, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("claimed ") + (c.claimed ? "yes" : "no") + " unlocked " + (c.unlocked ? "yes" : "no"));
        TearDown();
        SetUp();
        NamedFlagsRecord* named = m_Progress->GetNamedFlags();
        named->Flags->At<bool>(RewardSpawner::kFlagA) = c.claimed;
        m_Progress->SetNamedFlags(named);
        if (c.unlocked)
            m_Progress->Unlock(RewardSpawner::kUnlockA);
        RewardSpawner* spawner = Make("Rewards")->AddComponent<RewardSpawner>();
        spawner->prefabA = Make("RewardA");
        spawner->pointA = Make("PointA")->get_transform();
        spawner->pointA->set_position(Vector3{4, 0, 2});
        ZGameObject* placeholder = Make("PlaceholderA");
        spawner->placeholderA = placeholder;
        spawner->prefabB = Make("RewardB");
        spawner->pointB = Make("PointB")->get_transform();
        spawner->placeholderB = Make("PlaceholderB");
        Frame(2);
        EXPECT_EQ(CountNamed("RewardA(Clone)"), c.spawned ? 1 : 0);
        EXPECT_EQ(ZelkoEngine::Object::op_Implicit(placeholder), c.placeholderKept);
        EXPECT_EQ(CountNamed("RewardB(Clone)"), 0) << "pair B: neither claimed nor unlocked";
    }
}
}
