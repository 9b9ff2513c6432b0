// The props gated by saved progress: the flag switch by its once-flag (or none), on for its
// seconds and then off and gone; the reward spawner never spawning a claimed reward; the flag
// reveal showing its objects at once and activating the first 9 s later while its flag is unset.
#include <string>
#include <vector>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/ProgressProps/FlagReveal.h"
#include "Game/Gameplay/ProgressProps/FlagSwitch.h"
#include "Game/Gameplay/ProgressProps/RewardSpawner.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace PropsTestSupport;
using ServicesTestSupport::Text;
using ZelkoEngine::Vector3;

namespace ProgressPropsTests
{
// Records the switch messages it receives.
struct Switched : ZelkoEngine::MonoBehaviour
{
    // Static, so the list can be read without the component and outlives the scene's objects.
    // SetUp has to empty it, or a test would see the messages of the one before.
    static std::vector<std::string> s_Heard;
    void OnSwitch(bool on) { s_Heard.push_back(on ? "on" : "off"); }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::string> Switched::s_Heard;

// Counts the activation messages it receives.
struct Activated : ZelkoEngine::MonoBehaviour
{
    // Kept per component, unlike the list above, so each case reads only the messages of the
    // object it made.
    int32_t count;
    void OnActivate() { count += 1; }
    ZELKO_MANAGED_CLASS();
};
}

using ProgressPropsTests::Activated;
using ProgressPropsTests::Switched;

// The member names are bound here for the managed runtime, so a field or method renamed in the
// struct has to be renamed here too.
ZELKO_BEGIN_MANAGED_CLASS(Activated, "Assembly-CSharp.dll", "ProgressPropsTests", "Activated", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_METHOD(OnActivate, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Switched, "Assembly-CSharp.dll", "ProgressPropsTests", "Switched", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnSwitch, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// Adds the saved progress and the once-flags to the prop scene. Several tests call TearDown and
// SetUp between their cases: that gives a new scene, while what was saved stays in the store.
class ProgressPropsTest : public PropsTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since it prepares the scene in which the objects below are made.
        PropsTest::SetUp();
        Switched::s_Heard.clear();
        m_Progress = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        m_Flags = Make(GameNames::OnceFlagsObjectName)->AddComponent<OnceFlags>();
    }

    // Makes a switch with one listening target. The fields are filled before the caller's next
    // frame, in which the switch starts and reads them. A null flag becomes a null string, which
    // means no condition, and not an empty name.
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
    // The object of the switch made last. It stays when the switch component removes itself, so a
    // test can still ask it for the component.
    ZGameObject* m_Holder = nullptr;
};

TEST_F(ProgressPropsTest, AFlagSwitchWithoutAFlagIsOnForItsSecondsPlusAFrameThenOffAndGone)
{
    Switch(nullptr, false);
    Frame();
    EXPECT_EQ(Switched::s_Heard, (std::vector<std::string>{"on"}));
    // 12 updates of 0.25 s make exactly 3 s, and the switch is still on then. The off message
    // comes with the 13th.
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
    // The switch acts when flagSet and whenNotSet differ. A new scene per case also empties the
    // list of messages.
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
        // The first frame covers 0.25 s of the 0.5 s delay, and three more reach 1 s. That is past
        // the delay but well before the off message, so an acting switch has sent exactly one.
        Frame(3);
        EXPECT_EQ(Switched::s_Heard.size(), c.acts ? 1u : 0u);
    }
    // A name that is no once-flag member ends the start with the argument error.
    Switched::s_Heard.clear();
    // The capture begins after the cases, so only this start's error is counted. The last case's
    // switch is still on in the scene, but one more frame is too short for its off message, and
    // the cleared list stays empty.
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
        // The changed record is handed back through SetNamedFlags before the spawner exists, so
        // its start finds this case's claim.
        NamedFlagsRecord* named = m_Progress->GetNamedFlags();
        named->Flags->At<bool>(RewardSpawner::kFlagA) = c.claimed;
        m_Progress->SetNamedFlags(named);
        if (c.unlocked)
            m_Progress->Unlock(RewardSpawner::kUnlockA);
        RewardSpawner* spawner = Make("Rewards")->AddComponent<RewardSpawner>();
        // The prefab is itself an object in the scene, named "RewardA". Only a spawned copy
        // carries the "(Clone)" ending, so the count below leaves the prefab out.
        spawner->prefabA = Make("RewardA");
        spawner->pointA = Make("PointA")->get_transform();
        spawner->pointA->set_position(Vector3{4, 0, 2});
        ZGameObject* placeholder = Make("PlaceholderA");
        spawner->placeholderA = placeholder;
        // Pair B is filled in completely as well, so that its missing reward comes from its flags
        // and not from an empty field.
        spawner->prefabB = Make("RewardB");
        spawner->pointB = Make("PointB")->get_transform();
        spawner->placeholderB = Make("PlaceholderB");
        Frame(2);
        EXPECT_EQ(CountNamed("RewardA(Clone)"), c.spawned ? 1 : 0);
        // The local pointer stays non-null after the placeholder is destroyed, so the check asks
        // whether the object still exists.
        EXPECT_EQ(ZelkoEngine::Object::op_Implicit(placeholder), c.placeholderKept);
        EXPECT_EQ(CountNamed("RewardB(Clone)"), 0) << "pair B: neither claimed nor unlocked";
    }
}
}

TEST_F(ProgressPropsTest, AFlagRevealShowsItsObjectsAtOnceAndActivatesTheFirstNineSecondsLaterWhileItsFlagIsUnset)
{
    const int32_t flag = int32_t(OnceFlagId::ProfileHintShown);
    // The unset case has to run first: once set, the flag stays in the store for the rest of the
    // test.
    for (bool flagSet : {false, true})
    {
        SCOPED_TRACE(flagSet ? "set" : "unset");
        TearDown();
        SetUp();
        if (flagSet)
            m_Flags->Set(flag);
        else if (m_Flags->IsSet(flag))
            GTEST_SKIP() << "the store kept the flag of an earlier run";
        ZGameObject* first = Make("RevealFirst");
        Activated* activated = first->AddComponent<Activated>();
        // Hidden before the reveal exists, so that being active after the first frame can only be
        // the reveal's doing.
        first->SetActive(false);
        ZGameObject* also = Make("RevealAlso");
        also->SetActive(false);
        FlagReveal* reveal = Make("Reveal")->AddComponent<FlagReveal>();
        reveal->flagName = Text("ProfileHintShown");
        reveal->shownFirst = first;
        reveal->shownAlso = also;
        Frame();
        EXPECT_EQ(first->get_activeInHierarchy(), !flagSet);
        EXPECT_EQ(also->get_activeInHierarchy(), !flagSet);
        // Counted from the start frame, 35 frames are 8.75 s and 37 are 9.25 s. The checks stand
        // on either side of the 9 s and do not depend on what happens in the frame that hits it
        // exactly.
        Frame(35);
        EXPECT_EQ(activated->count, 0) << "8.75 s";
        Frame(2);
        EXPECT_EQ(activated->count, flagSet ? 0 : 1) << "9.25 s";
    }
}

TEST_F(ProgressPropsTest, TheRewardSpawnersSecondPairReadsItsOwnNamedFlagAndUnlock)
{
    // The named flags reach the second pair's flag: its start no longer ends in an index error.
    ASSERT_GT(m_Progress->GetNamedFlags()->Flags->length, RewardSpawner::kFlagB);
    struct Case
    {
        bool claimed;
        bool spawned;
        bool placeholderKept;
    };
    // The unlock is saved for the whole test; the claim is set per case.
    m_Progress->Unlock(RewardSpawner::kUnlockB);
    // Here the cases share one scene, without TearDown and SetUp between them. The claim is
    // therefore written in both, as false and then as true.
    for (const Case& c : {Case{false, true, true}, Case{true, false, false}})
    {
        SCOPED_TRACE(c.claimed ? "claimed" : "not claimed");
        NamedFlagsRecord* named = m_Progress->GetNamedFlags();
        named->Flags->At<bool>(RewardSpawner::kFlagB) = c.claimed;
        m_Progress->SetNamedFlags(named);
        LogCapture log;
        RewardSpawner* spawner = Make("Rewards")->AddComponent<RewardSpawner>();
        // Pair A gets its objects too, so that an exception in the log cannot come from a field
        // left empty.
        spawner->prefabA = Make("RewardA");
        spawner->pointA = Make("PointA")->get_transform();
        spawner->placeholderA = Make("PlaceholderA");
        spawner->prefabB = Make("RewardB");
        spawner->pointB = Make("PointB")->get_transform();
        ZGameObject* placeholder = Make("PlaceholderB");
        spawner->placeholderB = placeholder;
        Frame(2);
        // The bare word matches the line of any exception type, not just the index error.
        EXPECT_EQ(log.CountLines("Exception"), 0);
        EXPECT_EQ(CountNamed("RewardB(Clone)"), c.spawned ? 1 : 0);
        EXPECT_EQ(ZelkoEngine::Object::op_Implicit(placeholder), c.placeholderKept);
        // The first case leaves a "RewardB(Clone)" behind. Without this the second case, which
        // expects none, would count it.
        DestroyClones();
    }
}
