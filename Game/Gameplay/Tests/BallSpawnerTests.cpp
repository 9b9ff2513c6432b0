// The ball spawner over a small level on the virtual clock (0.25 s a frame): the first ball after
// the camera's intro, the sequence as balls score, extra balls, the random and special types, a
// ball replaced in its place, and the outcome from the score keeper (side A the player's) decided
// once, 7 s after the last ball left.
#include <string>
#include <vector>
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/CameraRig.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/LevelEffects.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Gameplay/PrefabSet.h"
#include "Game/Gameplay/VisualEffects.h"
#include "Game/Menus/CameraHeightSlider.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

namespace
{
class BallSpawnerTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        SetSceneName("Level-1-2");
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        ZGameObject* sound = Make(GameNames::SoundObjectName);
        sound->AddComponent<ZelkoEngine::AudioSource>();
        sound->AddComponent<SoundEffects>();
        // Without pieces or effects: the tie-break and special balls stop before their piece.
        Make(GameNames::EffectsObjectName);
        Make(GameNames::BreakerObjectName);
        Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        Make(GameNames::ResultsObjectName)->AddComponent<LevelResults>();
        ZGameObject* match = Make(GameNames::MatchObjectName);
        m_Match = match->AddComponent<MatchController>();
        m_Score = match->AddComponent<ScoreKeeper>();
        Make(GameNames::GoalDisplayObjectNameA)->AddComponent<LevelResultScreen>();
        Make(GameNames::GoalDisplayObjectNameB)->AddComponent<PointsDisplay>();
        Make(GameNames::GoalCounterObjectName)->AddComponent<GoalCounter>();
        Make(GameNames::TagScannerObjectName)->AddComponent<TagScanner>();
        Make(GameNames::CameraHelperObjectName)->AddComponent<CameraHeightSlider>();
        m_Rig = Make(GameNames::CameraRigObjectName)->AddComponent<CameraRig>();
        m_Hud = Make(GameNames::HudObjectName)->AddComponent<LevelHud>();
        m_Notice = Make(GameNames::SpawnerDisplayObjectName)->AddComponent<TieNotice>();
        ZGameObject* marker = Make(GameNames::MarkerObjectNameA);
        m_Light = marker->AddComponent<ZelkoEngine::Light>();
        m_Light->set_color({1, 1, 1, 1});
        m_Pulse = marker->AddComponent<LightPulse>();
        Make(GameNames::StartPointObjectName)->get_transform()->set_position({0, 1, -9});

        // Ball prefabs of types 0 to 4, kept inactive: their clones are counted, not simulated.
        ZGameObject* prefabSet = Make("Prefabs", GameNames::PrefabSetTag);
        m_Prefabs = prefabSet->AddComponent<PrefabSet>();
        m_Prefabs->prefabs = static_cast<ManagedArrayOf<ZGameObject*>*>(NewManagedArray(&ZGameObject::s_ManagedClass, 5));
        for (int type = 0; type < 5; ++type)
        {
            ZGameObject* prefab = Make(("Prefab" + std::to_string(type)).c_str());
            prefab->SetActive(false);
            prefab->AddComponent<BallBody>()->kind = type;
            m_Prefabs->prefabs->At<ZGameObject*>(type) = prefab;
        }
        m_Prefabs->typeValues = Values({3, 0});
        m_Spawner = Make(GameNames::SpawnerObjectName)->AddComponent<BallSpawner>();
        ASSERT_NE(m_Spawner, nullptr);
    }

    void TearDown() override
    {
        // The balls the spawner made go with the test's objects.
        for (ZGameObject* ball : Balls())
            Destroy(ball);
        ServicesTest::TearDown();
    }

    static ManagedArrayOf<int32_t>* Values(const std::vector<int32_t>& values)
    {
        auto* array = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), int32_t(values.size())));
        int32_t i = 0;
        for (int32_t value : values)
            array->At<int32_t>(i++) = value;
        return array;
    }

    // Runs frames of the virtual clock until the seconds have passed.
    void Wait(float seconds) { Frame(int(seconds / 0.25f + 0.5f)); }

    // Starts the level with the sequence and waits for the first ball: the intro's time
    // (the rig's default 3 s, here without a path) and 3.5 s more.
    void StartLevel(std::initializer_list<int32_t> sequence)
    {
        m_Spawner->ballSequence = Values(std::vector<int32_t>(sequence));
        StartLevel(sequence.size());
    }

    void StartLevel(size_t length)
    {
        Frame();
        ASSERT_EQ(m_Spawner->firstSpawnDelay, 6.5f);
        ASSERT_EQ(m_Hud->ballCount, int(length));
        Wait(6.0f);
        ASSERT_EQ(m_Spawner->GetBallCount(), 0) << "not before the delay";
        Wait(0.75f);
    }

    std::vector<ZGameObject*> Balls()
    {
        std::vector<ZGameObject*> out;
        if (m_Spawner != nullptr && ZelkoEngine::Object::op_Implicit(m_Spawner) && m_Spawner->balls != nullptr)
            for (int32_t i = 0; i < m_Spawner->balls->Count(); ++i)
                out.push_back(m_Spawner->balls->Get(i));
        return out;
    }

    std::vector<int> Kinds()
    {
        std::vector<int> kinds;
        for (ZGameObject* ball : Balls())
            kinds.push_back(ball->GetComponent<BallBody>()->GetKind());
        return kinds;
    }

    // The first ball leaves play through a goal of the side, as the goal trigger does it.
    void Score(char side)
    {
        ASSERT_GT(m_Spawner->GetBallCount(), 0);
        (side == 'A' ? m_Score->scoreA : m_Score->scoreB) += 1;
        m_Hud->SubtractFromBallCount(1);
        m_Spawner->Remove(m_Spawner->GetFirstBall());
        m_Spawner->StartCoroutine(Text(GameNames::CheckRemainingMessage));
    }

    MatchController* m_Match = nullptr;
    ScoreKeeper* m_Score = nullptr;
    CameraRig* m_Rig = nullptr;
    LevelHud* m_Hud = nullptr;
    TieNotice* m_Notice = nullptr;
    LightPulse* m_Pulse = nullptr;
    ZelkoEngine::Light* m_Light = nullptr;
    PrefabSet* m_Prefabs = nullptr;
    BallSpawner* m_Spawner = nullptr;
};

struct SequenceCase
{
    const char* what;
    std::vector<int32_t> sequence;
    std::string goals;      // the side each ball scores for, in turn
    std::vector<int> kinds; // of each ball as it spawns
    int state;              // of the match 7 s after the last ball left
    const char* counters;
};

class BallSpawnerSequenceTest : public BallSpawnerTest, public ::testing::WithParamInterface<SequenceCase>
{
};

TEST_P(BallSpawnerSequenceTest, BallsSpawnOneAfterAnotherAndTheLeadingSideDecides)
{
    const SequenceCase& c = GetParam();
    m_Spawner->ballSequence = Values(c.sequence);
    StartLevel(c.sequence.size());
    for (size_t i = 0; i < c.goals.size(); ++i)
    {
        ASSERT_EQ(Kinds(), std::vector<int>{c.kinds[i]}) << "ball " << i;
        EXPECT_EQ(m_Rig->target, m_Spawner->GetFirstBall()->get_transform()) << "the camera follows it";
        EXPECT_EQ(m_Spawner->GetFirstBall()->get_transform()->get_position().z, -9.0f) << "at the start point";
        Score(c.goals[i]);
        Frame();
        EXPECT_EQ(m_Spawner->GetBallCount(), 0);
        if (i + 1 < c.goals.size())
        {
            Wait(2.5f);
            EXPECT_EQ(m_Spawner->GetBallCount(), 0) << "the next ball waits 3 s";
            Wait(0.5f);
        }
    }
    Wait(6.5f);
    EXPECT_EQ(m_Match->state, 0) << "decided 7 s after the last ball left";
    Wait(0.5f);
    EXPECT_EQ(m_Match->state, c.state);
    EXPECT_EQ(m_Hud->ballCount, 0);
    EXPECT_EQ(Stored("counters").rfind(c.counters, 0), 0u) << Stored("counters");
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, BallSpawnerSequenceTest,
    ::testing::Values(
        SequenceCase{"one ball for the player", {2}, "A", {2}, MatchController::kStateWon,
                     R"({"levelsFinished":1,"levelsWon":1,"levelsLost":0,"levelsLeft":0,"goalsScored":1,)"},
        SequenceCase{"two balls for side B", {0, 4}, "BB", {0, 4}, MatchController::kStateLost,
                     R"({"levelsFinished":1,"levelsWon":0,"levelsLost":1,"levelsLeft":0,"goalsScored":0,)"},
        SequenceCase{"side A ahead after three", {1, 0, 3}, "ABA", {1, 0, 3}, MatchController::kStateWon,
                     R"({"levelsFinished":1,"levelsWon":1,"levelsLost":0,"levelsLeft":0,"goalsScored":2,)"},
        SequenceCase{"random types from all values but the last", {5, 5}, "AA", {3, 3}, MatchController::kStateWon,
                     R"({"levelsFinished":1,"levelsWon":1,"levelsLost":0,"levelsLeft":0,"goalsScored":2,)"}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(BallSpawnerTest, TwoChecksReachingTheEndDecideTheLevelOnce)
{
    StartLevel({0});
    m_Spawner->SpawnMany(1, 2, 0, 0, 0);
    ASSERT_EQ(m_Spawner->GetBallCount(), 2);
    // Both balls score within the same frame: two checks find no ball left.
    Score('A');
    Score('A');
    Wait(8.0f);
    EXPECT_EQ(m_Match->state, MatchController::kStateWon);
    const std::string counters = Stored("counters");
    EXPECT_NE(counters.find(R"("levelsFinished":1,"levelsWon":1,"levelsLost":0,"levelsLeft":0,"goalsScored":2,)"), std::string::npos)
        << counters;
    m_Spawner->DecideOutcome();
    Wait(8.0f);
    EXPECT_EQ(Stored("counters"), counters) << "a later call does nothing";
}

TEST_F(BallSpawnerTest, ATieShowsTheNoticeAndPulsesTheMarkerInsteadOfEndingTheLevel)
{
    StartLevel({0, 1});
    Score('A');
    Wait(3.25f);
    Score('B');
    Wait(2.75f);
    EXPECT_FALSE(m_Notice->visible) << "3 s after the check";
    Wait(0.5f);
    EXPECT_TRUE(m_Notice->visible);
    EXPECT_FLOAT_EQ(m_Light->get_color().r, 1.0f) << "the marker's light turns to the alarm colours";
    EXPECT_LE(m_Light->get_color().g, 0.41f);
    EXPECT_EQ(m_Match->state, 0) << "neither won nor lost";
}

TEST_F(BallSpawnerTest, ExtraBallsJoinAtTheFirstBallAndTheSequenceWaitsForAllToLeave)
{
    StartLevel({0, 1});
    ZGameObject* first = m_Spawner->GetFirstBall();
    first->get_transform()->set_position({2, 1, 4});
    m_Spawner->SpawnMany(2, 3, 9, 9, 9);
    EXPECT_EQ(Kinds(), (std::vector<int>{0, 3, 3}));
    EXPECT_EQ(m_Hud->ballCount, 4);
    for (ZGameObject* ball : Balls())
        EXPECT_EQ(ball->get_transform()->get_position().x, 2.0f) << "at the reference ball";
    EXPECT_EQ(m_Rig->target, first->get_transform()) << "entry 0 stays followed";
    Score('A');
    Score('A');
    Wait(4.0f);
    EXPECT_EQ(Kinds(), (std::vector<int>{3})) << "no new ball while one is in play";
    Score('A');
    Wait(3.25f);
    EXPECT_EQ(Kinds(), (std::vector<int>{1}));

    // Without a reference ball the extra balls stand at the given point, unturned.
    Score('A');
    m_Spawner->SpawnMany(1, 4, 9, 2, 9);
    ASSERT_EQ(Kinds(), (std::vector<int>{4}));
    EXPECT_EQ(m_Spawner->GetFirstBall()->get_transform()->get_position().y, 2.0f);
    const ZelkoEngine::Quaternion turn = m_Spawner->GetFirstBall()->get_transform()->get_rotation();
    EXPECT_EQ(turn.w, 1.0f);
}

TEST_F(BallSpawnerTest, AReplacedBallKeepsItsPlaceAndTypeAndTheSequenceDoesNotAdvance)
{
    StartLevel({1, 2});
    m_Spawner->SpawnMany(1, 4, 0, 0, 0);
    ZGameObject* stuck = m_Spawner->GetFirstBall();
    stuck->get_transform()->set_position({5, 0, 5});
    m_Spawner->Respawn(stuck);
    Frame();
    EXPECT_FALSE(ZelkoEngine::Object::op_Implicit(stuck)) << "the stuck ball is gone";
    EXPECT_EQ(Kinds(), (std::vector<int>{1, 4}));
    EXPECT_EQ(m_Spawner->GetFirstBall()->get_transform()->get_position().z, -9.0f) << "back at the start point";
    EXPECT_EQ(m_Spawner->sequenceIndex, 0);

    // The only ball: the rig fades out first (state 2), then follows the replacement.
    Score('A');
    ASSERT_EQ(Kinds(), (std::vector<int>{4}));
    m_Spawner->Respawn(m_Spawner->GetFirstBall());
    EXPECT_EQ(Kinds(), (std::vector<int>{4}));
    EXPECT_EQ(m_Rig->state, 0);
    EXPECT_EQ(m_Rig->target, m_Spawner->GetFirstBall()->get_transform());
}

TEST_F(BallSpawnerTest, ASpecialTypeSpawnsNoBallAndCountsOneBallLess)
{
    StartLevel({6});
    EXPECT_EQ(m_Spawner->GetBallCount(), 0);
    EXPECT_EQ(m_Hud->ballCount, 0);
}
}
