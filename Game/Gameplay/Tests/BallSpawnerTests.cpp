// The ball spawner over a small level on the virtual clock (0.25 s a frame): the first ball after
// the camera's intro, the sequence as balls score, extra balls, the random and special types, a
// ball replaced in its place, and the outcome from the score keeper (side A the player's) decided
// once, 7 s after the last ball left. Then the match over the same level: scores, goals and their
// lights, pause and resume, the first ending deciding, the ball's roll and its respawn request.
#include "Game/Gameplay/Tests/MatchTestSupport.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Explosives/ExplosiveBallSupport.h"
#include "Game/Gameplay/Explosives/ExplosiveFuseZone.h"
#include "Game/Gameplay/Explosives/ExplosiveBreaker.h"
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"

using namespace MatchTestSupport;

namespace
{
// One level played to its end. The test walks goals and reads kinds at the same index, so the two
// need the same length, and sequence needs one entry for each goal or the level would wait for a
// ball that does not come.
struct SequenceCase
{
    const char* what;
    std::vector<int32_t> sequence;
    std::string goals;      // the side each ball scores for, in turn
    std::vector<int> kinds; // of each ball as it spawns
    int state;              // of the match 7 s after the last ball left
    // Only the start of the stored text. It ends with the comma after goalsScored, so a count of 1
    // cannot match 10, and the fields after it do not matter here.
    const char* counters;
};

// The base fixture already derives from the test class of GoogleTest, so the parameter comes in
// through WithParamInterface; TestWithParam would bring in a second test base.
class BallSpawnerSequenceTest : public BallSpawnerTest, public ::testing::WithParamInterface<SequenceCase>
{
};

// Plays the sequence ball by ball: each one is checked as it appears, scored, and followed by the
// pause before the next. Both delays are bracketed by a wait that ends just short of them and a
// second that goes just past.
TEST_P(BallSpawnerSequenceTest, BallsSpawnOneAfterAnotherAndTheLeadingSideDecides)
{
    const SequenceCase& c = GetParam();
    m_Spawner->ballSequence = Values(c.sequence);
    // The sequence was put in place on the line before, so the level is started with its length
    // alone.
    StartLevel(c.sequence.size());
    for (size_t i = 0; i < c.goals.size(); ++i)
    {
        // An assertion rather than an expectation, because the next lines read the first ball
        // through its pointer. The comparison also proves that no second ball is in play.
        ASSERT_EQ(Kinds(), std::vector<int>{c.kinds[i]}) << "ball " << i;
        EXPECT_EQ(m_Rig->target, m_Spawner->GetFirstBall()->get_transform()) << "the camera follows it";
        EXPECT_EQ(m_Spawner->GetFirstBall()->get_transform()->get_position().z, -9.0f) << "at the start point";
        Score(c.goals[i]);
        Frame();
        EXPECT_EQ(m_Spawner->GetBallCount(), 0);
        // The last ball has no successor, so the time after it is left whole for the outcome delay
        // measured below the loop.
        if (i + 1 < c.goals.size())
        {
            // With the frame after the score, 0.25 + 2.5 = 2.75 s have passed here, short of the 3
            // s. The next wait brings it to 3.25 s, and the top of the loop then expects the new
            // ball.
            Wait(2.5f);
            EXPECT_EQ(m_Spawner->GetBallCount(), 0) << "the next ball waits 3 s";
            Wait(0.5f);
        }
    }
    // Counted from the last score: 0.25 + 6.5 = 6.75 s leave the match undecided, and another 0.5
    // s make 7.25 s, past the 7 s.
    Wait(6.5f);
    EXPECT_EQ(m_Match->state, 0) << "decided 7 s after the last ball left";
    Wait(0.5f);
    EXPECT_EQ(m_Match->state, c.state);
    EXPECT_EQ(m_Hud->ballCount, 0);
    // A reverse search from position 0 can match only at the very start, so a result of 0 means
    // that the stored text begins with the expected counters.
    EXPECT_EQ(Stored("counters").rfind(c.counters, 0), 0u) << Stored("counters");
}

// The goalsScored values count side A's goals alone: "ABA" gives 2 and "BB" gives 0. The test
// names are built from the index because GoogleTest accepts only letters, digits and underscores
// there, which rules out the sentences in what.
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

// Each ball that leaves can start a check for the end of the level. Two of them reaching it
// together must still finish one level, while both goals are counted.
TEST_F(BallSpawnerTest, TwoChecksReachingTheEndDecideTheLevelOnce)
{
    StartLevel({0});
    // The arguments are the number of balls, their kind and a point. One ball of kind 2 joins the
    // one from the sequence, which gives the two balls asserted next.
    m_Spawner->SpawnMany(1, 2, 0, 0, 0);
    ASSERT_EQ(m_Spawner->GetBallCount(), 2);
    // Both balls score within the same frame: two checks find no ball left.
    Score('A');
    // No frame runs between the two scores; a Frame() here would separate the two checks and the
    // test would no longer cover their meeting.
    Score('A');
    Wait(8.0f);
    EXPECT_EQ(m_Match->state, MatchController::kStateWon);
    const std::string counters = Stored("counters");
    EXPECT_NE(counters.find(R"("levelsFinished":1,"levelsWon":1,"levelsLost":0,"levelsLeft":0,"goalsScored":2,)"), std::string::npos)
        << counters;
    // Asks for the decision directly after the level is over, then waits longer than the 7 s
    // delay, so that a second, delayed count would also show up in the counters.
    m_Spawner->DecideOutcome();
    Wait(8.0f);
    EXPECT_EQ(Stored("counters"), counters) << "a later call does nothing";
}

// One goal for each side makes 1-1. The 3.25 s between the goals lets the second ball come in,
// since it waits 3 s.
TEST_F(BallSpawnerTest, ATieShowsTheNoticeAndPulsesTheMarkerInsteadOfEndingTheLevel)
{
    StartLevel({0, 1});
    Score('A');
    Wait(3.25f);
    Score('B');
    Wait(2.75f);
    EXPECT_FALSE(m_Notice->shown) << "3 s after the check";
    // 2.75 + 0.5 = 3.25 s after the second goal, just past the 3 s at which the notice is due.
    Wait(0.5f);
    EXPECT_TRUE(m_Notice->shown);
    EXPECT_FLOAT_EQ(m_Light->get_color().r, 1.0f) << "the marker's light turns to the alarm colours";
    // A bound rather than an exact value, so the check holds for any green up to 0.41 that the
    // pulse has reached in this frame.
    EXPECT_LE(m_Light->get_color().g, 0.41f);
    EXPECT_EQ(m_Match->state, 0) << "neither won nor lost";
}

TEST_F(BallSpawnerTest, ExtraBallsJoinAtTheFirstBallAndTheSequenceWaitsForAllToLeave)
{
    StartLevel({0, 1});
    ZGameObject* first = m_Spawner->GetFirstBall();
    // Moved away from the start point, and different from the 9, 9, 9 passed below, so that x = 2
    // can only come from the reference ball.
    first->get_transform()->set_position({2, 1, 4});
    m_Spawner->SpawnMany(2, 3, 9, 9, 9);
    EXPECT_EQ(Kinds(), (std::vector<int>{0, 3, 3}));
    // The HUD counts the balls in play and those still to come: three in play plus the one entry
    // left in the sequence.
    EXPECT_EQ(m_Hud->ballCount, 4);
    for (ZGameObject* ball : Balls())
        EXPECT_EQ(ball->get_transform()->get_position().x, 2.0f) << "at the reference ball";
    EXPECT_EQ(m_Rig->target, first->get_transform()) << "entry 0 stays followed";
    Score('A');
    Score('A');
    // Longer than the 3 s pause, so the next ball would be here by now if the two balls that left
    // had been enough to bring it on.
    Wait(4.0f);
    EXPECT_EQ(Kinds(), (std::vector<int>{3})) << "no new ball while one is in play";
    Score('A');
    Wait(3.25f);
    EXPECT_EQ(Kinds(), (std::vector<int>{1}));

    // Without a reference ball the extra balls stand at the given point, unturned.
    Score('A');
    // The score above removed the last ball, so there is no reference and the given point is used.
    // Only y differs from 9, and that is the coordinate checked.
    m_Spawner->SpawnMany(1, 4, 9, 2, 9);
    ASSERT_EQ(Kinds(), (std::vector<int>{4}));
    EXPECT_EQ(m_Spawner->GetFirstBall()->get_transform()->get_position().y, 2.0f);
    const ZelkoEngine::Quaternion turn = m_Spawner->GetFirstBall()->get_transform()->get_rotation();
    // In a unit quaternion w = 1 leaves x, y and z at zero, so this one value proves that the ball
    // is not turned.
    EXPECT_EQ(turn.w, 1.0f);
}

// The replacement takes over the entry of the ball it stands in for. Had it been added at the end,
// the kinds would read 4, 1 instead of 1, 4.
TEST_F(BallSpawnerTest, AReplacedBallKeepsItsPlaceAndTypeAndTheSequenceDoesNotAdvance)
{
    StartLevel({1, 2});
    m_Spawner->SpawnMany(1, 4, 0, 0, 0);
    ZGameObject* stuck = m_Spawner->GetFirstBall();
    stuck->get_transform()->set_position({5, 0, 5});
    m_Spawner->Respawn(stuck);
    // Lets the destruction take effect before the old ball is looked at.
    Frame();
    // The local pointer keeps its value after the destruction, so a comparison with nullptr would
    // tell nothing; op_Implicit asks whether the object still exists.
    EXPECT_FALSE(ZelkoEngine::Object::op_Implicit(stuck)) << "the stuck ball is gone";
    EXPECT_EQ(Kinds(), (std::vector<int>{1, 4}));
    EXPECT_EQ(m_Spawner->GetFirstBall()->get_transform()->get_position().z, -9.0f) << "back at the start point";
    EXPECT_EQ(m_Spawner->sequenceIndex, 0);

    // The only ball: the rig fades out first (state 2), then follows the replacement.
    Score('A');
    ASSERT_EQ(Kinds(), (std::vector<int>{4}));
    m_Spawner->Respawn(m_Spawner->GetFirstBall());
    // No frame has run since the call, so the replacement has to be in the list, and followed by
    // the rig, by the time Respawn returns.
    EXPECT_EQ(Kinds(), (std::vector<int>{4}));
    EXPECT_EQ(m_Rig->state, 0);
    EXPECT_EQ(m_Rig->target, m_Spawner->GetFirstBall()->get_transform());
}

// Entry 6 is the special one: the level starts with an empty field, and the HUD shows 0 although
// the sequence has one entry.
TEST_F(BallSpawnerTest, ASpecialTypeSpawnsNoBallAndCountsOneBallLess)
{
    StartLevel({6});
    EXPECT_EQ(m_Spawner->GetBallCount(), 0);
    EXPECT_EQ(m_Hud->ballCount, 0);
}

// The same level with its piece breaker: one piece prefab, kept inactive like the ball prefabs (a
// root whose first child carries the explosive ball with its rigid body and audio source, beside
// its fuse zone), made at the breaker's spawn point for a special entry and for the tie-break.
class BallSpawnerPieceTest : public BallSpawnerTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the breaker's object is looked up by name further down and used
        // without a null check, so it must exist by then.
        BallSpawnerTest::SetUp();
        Make(GameNames::BreakerScreenObjectName)->AddComponent<ExplosiveBallHud>();
        PrefabPicker* picker = Make(GameNames::PieceSourceObjectName)->AddComponent<PrefabPicker>();
        ZGameObject* prefab = Make("PiecePrefab");
        // Switched off before anything is attached. Both children are hung under this root before
        // they get their scripts, so the scripts of the prefab do not start.
        prefab->SetActive(false);
        ZGameObject* core = Make("Core");
        AddComponentsByName(*static_cast<::GameObject*>(core->GetNativePointer()), "Rigidbody", "AudioSource", nullptr);
        // The core is parented before the fuse zone because the ball is expected in the root's
        // first child; swapping the two would put the zone there.
        core->get_transform()->SetParent(prefab->get_transform());
        ZGameObject* zone = Make("FuseZone");
        zone->get_transform()->SetParent(prefab->get_transform());
        ExplosiveBall* ball = core->AddComponent<ExplosiveBall>();
        ball->fuseZone = zone->AddComponent<ExplosiveFuseZone>();
        picker->special = prefab;
        // The special prefab and the single entry of the list are the same object, so the picker
        // hands out this piece from either of them.
        picker->prefabs = static_cast<ManagedArrayOf<ZGameObject*>*>(NewManagedArray(&ZGameObject::s_ManagedClass, 1));
        picker->prefabs->At<ZGameObject*>(0) = prefab;
        m_Breaker = ZelkoEngine::GameObject::Find(Text(GameNames::BreakerObjectName))->AddComponent<PieceBreaker>();
        m_Breaker->spawnPoint = Make("PieceSpawnPoint");
        m_Breaker->spawnPoint->get_transform()->set_position({0, 1.5f, 3});
    }

    // The pieces go first, while the breaker that lists them still exists. The loop runs over a
    // copy, so it does not matter if a destroyed piece leaves the breaker's list meanwhile.
    void TearDown() override
    {
        for (ZGameObject* piece : Pieces())
            Destroy(piece);
        BallSpawnerTest::TearDown();
    }

    // Returns a snapshot, and an empty one when there is nothing to read: no breaker yet because
    // SetUp stopped early, a breaker already destroyed, or no list of pieces.
    std::vector<ZGameObject*> Pieces()
    {
        std::vector<ZGameObject*> out;
        if (m_Breaker != nullptr && ZelkoEngine::Object::op_Implicit(m_Breaker) && m_Breaker->pieces != nullptr)
            for (int32_t i = 0; i < m_Breaker->pieces->Count(); ++i)
                out.push_back(m_Breaker->pieces->Get(i));
        return out;
    }

    // The one piece the breaker has made, given what its start would find (its clone never
    // starts, being inactive) before its fuse ignites it.
    void PieceCameIn()
    {
        // A failed assertion leaves this helper only, not the test that called it. It keeps the
        // index 0 below within range.
        ASSERT_EQ(Pieces().size(), 1u);
        ExplosiveBall* ball = BallOfPiece(Pieces()[0]);
        ball->spawner = m_Spawner;
        ball->prefabSet = m_Prefabs;
        ball->sounds = ZelkoEngine::GameObject::Find(Text(GameNames::SoundObjectName))->GetComponent<SoundEffects>();
    }

    // The one piece the breaker holds, used up as the case says: detonated with a count, or
    // fallen off the field (below the box-less field's floor at 50 below the origin).
    void UsePiece(int detonationCount)
    {
        // Keeps Pieces()[0] valid; the callers have asserted or used the single piece before they
        // come here.
        ASSERT_EQ(Pieces().size(), 1u);
        ExplosiveBall* ball = BallOfPiece(Pieces()[0]);
        if (detonationCount < 0)
        {
            // 60 below the origin is past the floor at 50. The step is then called by hand because
            // the piece is an inactive clone, which the frames do not update.
            ball->get_transform()->set_position({0, -60, 3});
            ball->FrameStep();
        }
        else
            ball->SetSpawnCountAndDetonate(detonationCount);
        // In all three ways the piece must be out of the breaker's list at once, without a frame
        // in between, since the sequence waits for that.
        EXPECT_TRUE(Pieces().empty()) << "the breaker let the piece go";
    }

    PieceBreaker* m_Breaker = nullptr;
};

struct UsedPieceCase
{
    const char* what;
    int detonationCount; // -1: the piece leaves the field instead
};

class BallSpawnerUsedPieceTest : public BallSpawnerPieceTest, public ::testing::WithParamInterface<UsedPieceCase>
{
};

// The order is ball 0, the piece of entry 6, then ball 1. The sequence index stays at 1 while the
// piece, or a ball that came out of it, is in play, and moves to 2 about 3 s after the last of
// them is gone.
TEST_P(BallSpawnerUsedPieceTest, ASpecialEntrysPieceStandsForItsBallAndTheSequenceGoesOnOnceItIsUsedUp)
{
    const UsedPieceCase& c = GetParam();
    StartLevel({0, 6, 1});
    Score('A');
    Wait(3.0f);
    EXPECT_EQ(m_Spawner->sequenceIndex, 1);
    EXPECT_EQ(m_Spawner->GetBallCount(), 0) << "the special entry makes no ball";
    Wait(3.25f);
    ASSERT_EQ(Pieces().size(), 1u) << "its piece comes after the follow delay";
    PieceCameIn();
    // A piece that is not used up holds the sequence, as a ball in play does.
    Wait(10.0f);
    EXPECT_EQ(m_Spawner->sequenceIndex, 1);
    EXPECT_EQ(m_Spawner->GetBallCount(), 0);
    UsePiece(c.detonationCount);
    // For a count of 2 the rounds see two balls and then one. For 0 and -1 the loop does not run,
    // and the 3 s are measured from the moment the piece was used up.
    for (int i = 0; i < c.detonationCount; ++i)
    {
        Wait(4.0f);
        EXPECT_EQ(Kinds().size(), size_t(c.detonationCount - i)) << "no next ball while the piece's balls play";
        Score('A');
    }
    Wait(2.75f);
    EXPECT_TRUE(Kinds().empty()) << "the next ball waits 3 s";
    Wait(0.5f);
    EXPECT_EQ(Kinds(), std::vector<int>{1}) << "the entry after the special one";
    EXPECT_EQ(m_Spawner->sequenceIndex, 2);
    Score('A');
    // Past the 7 s after the last ball. Side A leads without a goal against it, for example 4-0
    // when the piece gave two balls: the first ball, those two and the last one.
    Wait(7.5f);
    EXPECT_EQ(m_Match->state, MatchController::kStateWon);
}

INSTANTIATE_TEST_SUITE_P(UsedPieces, BallSpawnerUsedPieceTest,
                         ::testing::Values(UsedPieceCase{"detonated into two balls", 2}, UsedPieceCase{"detonated into no ball", 0},
                                           UsedPieceCase{"fallen off the field", -1}),
                         [](const ::testing::TestParamInfo<UsedPieceCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(BallSpawnerPieceTest, AfterATieBreaksPieceIsUsedUpAndItsBallsHaveLeftTheLevelIsDecidedAgain)
{
    StartLevel({0, 1});
    Score('A');
    Wait(3.25f);
    Score('B');
    Wait(6.25f);
    ASSERT_EQ(Pieces().size(), 1u) << "the tie-break's piece";
    PieceCameIn();
    EXPECT_EQ(m_Match->state, 0);
    UsePiece(1);
    // An assertion, because the score that follows needs the ball that the detonation made.
    ASSERT_EQ(m_Spawner->GetBallCount(), 1);
    Score('A');
    Wait(7.5f);
    EXPECT_EQ(m_Match->state, MatchController::kStateWon) << "2-1 after the tie-break";
}
}

namespace
{
TEST_F(MatchTest, GoalsReachTheScoreboardAndOnlySideAEarnsGoalPointsAlsoWithoutACelebrationEffect)
{
    StartLevel({0, 0, 0, 0, 0});
    ZGameObject* match = m_Match->get_gameObject();
    // The messages go straight to the match's object, so no ball or goal takes part: three for
    // side A and one for side B.
    for (const char* message : {GameNames::PointAMessage, GameNames::PointAMessage, GameNames::PointBMessage, GameNames::PointAMessage})
        match->SendMessage(Text(message));
    EXPECT_EQ(m_Score->GetScoreA(), 3);
    EXPECT_EQ(m_Score->GetScoreB(), 1);
    EXPECT_EQ(m_Board->scoreB, 1) << "the scoreboard's first number is side B's";
    EXPECT_EQ(m_Board->scoreA, 3);
    EXPECT_EQ(ZelkoEngine::GameObject::Find(Text(GameNames::GoalCounterObjectName))->GetComponent<GoalCounter>()->points,
              3 * GoalCounter::PointsPerGoal)
        << "no celebration effect in this level: the goals' points still count";
}

TEST_F(MatchTest, PauseAndResumeSetBothStatesAndTheTimeScale)
{
    StartLevel({0});
    const float before = m_Match->GetPlayTime();
    // The time has to be above zero, or the comparison after the pause would also pass with a
    // clock that never ran.
    EXPECT_GT(before, 0.0f);
    m_Match->Pause();
    EXPECT_EQ(m_Match->state, 1);
    EXPECT_EQ(m_Match->runState, 1);
    EXPECT_EQ(GetTimeManager().GetTimeScale(), 0.0f);
    // Four frames would add a whole second of play if the pause did not hold the count.
    Frame(4);
    EXPECT_EQ(m_Match->GetPlayTime(), before) << "paused play is not counted";
    m_Match->Resume();
    EXPECT_EQ(m_Match->state, 0);
    EXPECT_EQ(m_Match->runState, 0);
    EXPECT_EQ(GetTimeManager().GetTimeScale(), 1.0f);
}

TEST_F(MatchTest, TheFirstEndingDecidesTheLevel)
{
    StartLevel({0});
    m_Match->FailLevel();
    // Comes second and must change nothing: the state stays lost and levelsWon stays 0.
    m_Match->FinishLevel();
    EXPECT_EQ(m_Match->state, MatchController::kStateLost);
    EXPECT_EQ(m_Match->runState, MatchController::kRunStateOver);
    const std::string counters = Stored("counters");
    EXPECT_NE(counters.find(R"("levelsFinished":1,"levelsWon":0,"levelsLost":1,)"), std::string::npos) << counters;
    m_Match->FailLevel();
    EXPECT_NE(Stored("counters").find(R"("levelsFinished":1,)"), std::string::npos) << "counted once";
}

TEST_F(MatchTest, TheBlinkAlternatesEightTimesAndTheChaseRunsEachLightThreeTimes)
{
    StartLevel({0});
    GoalTrigger* goal = MakeGoal(1, 3);
    goal->StartCoroutine(goal->Blink());
    const std::vector<Change> blink = Trace(goal, 6.0f);
    std::vector<std::string> patterns;
    for (const Change& change : blink)
        patterns.push_back(change.lights);
    EXPECT_EQ(patterns, (std::vector<std::string>{"000", "111", "000", "111", "000", "111", "000", "111"}));
    // Stops here on a different number of changes, because the next line indexes the list.
    ASSERT_EQ(blink.size(), 8u);
    // From the second change to the eighth there are six steps, 6 x 0.2 = 1.2 s. The margin allows
    // for the 0.25 s frames: if each step took a whole frame the span would be 1.5 s, which is 0.3
    // s off.
    EXPECT_NEAR(blink.back().at - blink[1].at, 1.2f, 0.35f) << "steps of 0.2 s";

    goal->StartCoroutine(goal->Chase());
    const std::vector<Change> chase = Trace(goal, 6.0f);
    patterns.clear();
    for (const Change& change : chase)
        patterns.push_back(change.lights);
    // Three rounds over three lights, then all lights on. That is nine steps from the first change
    // to the last, 9 x 0.2 = 1.8 s, or 2.25 s at one frame each, still within the 0.5 s margin.
    EXPECT_EQ(patterns, (std::vector<std::string>{"100", "010", "001", "100", "010", "001", "100", "010", "001", "111"}));
    EXPECT_NEAR(chase.back().at - chase.front().at, 1.8f, 0.5f) << "0.6 s a light";

    GoalTrigger* dark = MakeGoal(0, 0);
    dark->StartCoroutine(dark->Chase());
    EXPECT_EQ(Lights(dark), "") << "no lights: the chase ends at once";
}

TEST_F(MatchTest, ABallInAGoalOfAnUnknownSideLeavesPlayWithoutAPoint)
{
    StartLevel({0, 0});
    GoalTrigger* goal = MakeGoal(2, 1);
    ZGameObject* ball = m_Spawner->GetFirstBall();
    ASSERT_NE(ball, nullptr);
    goal->OnTriggerEnter(AddSphere(ball));
    EXPECT_EQ(m_Score->GetScoreA() + m_Score->GetScoreB(), 0);
    EXPECT_EQ(m_Spawner->GetBallCount(), 0) << "the ball left play";
    // The one left is the second entry of the sequence, which has not spawned yet.
    EXPECT_EQ(m_Hud->ballCount, 1);
}

TEST_F(MatchTest, ABallTurnsAFullRoundPerCircumferenceAndAShapelessOneOnlyTakesItsPosition)
{
    ZGameObject* ball = Make("Roller");
    AddSphere(ball);
    TiltRoller* roller = ball->AddComponent<TiltRoller>();
    Frame();
    EXPECT_NEAR(roller->circumference, 3.1415927f, 1e-5f) << "a ball 1 unit wide";
    // The circumference is pi times the width of 1, so a move of pi / 4 along z is a quarter of it
    // and has to turn the ball by 90 degrees.
    ball->get_transform()->set_position({0, 0, 3.1415927f / 4});
    roller->RollVisual();
    const ZelkoEngine::Quaternion quarter = ball->get_transform()->get_rotation();
    // A quaternion holds half the angle, and the sine and cosine of 45 degrees are both 0.7071.
    // The signs are dropped because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(quarter.x), 0.70710677f, 1e-4f) << "a quarter round about x";
    EXPECT_NEAR(std::fabs(quarter.w), 0.70710677f, 1e-4f);

    // A distance divided by a zero circumference would give a rotation that is not finite. The
    // turn must stay as it was, yet lastPosition still moves to 5, so the next step does not
    // measure the whole way again.
    roller->circumference = 0.0f;
    const ZelkoEngine::Quaternion kept = ball->get_transform()->get_rotation();
    ball->get_transform()->set_position({0, 0, 5});
    roller->RollVisual();
    const ZelkoEngine::Quaternion now = ball->get_transform()->get_rotation();
    EXPECT_TRUE(std::isfinite(now.x) && now.x == kept.x && now.w == kept.w);
    EXPECT_EQ(roller->lastPosition.z, 5.0f);
}

TEST_F(MatchTest, AWedgedBallAsksForItsRespawnOnce)
{
    StartLevel({1, 2});
    ZGameObject* stuck = m_Spawner->GetFirstBall();
    BallBody* body = stuck->GetComponent<BallBody>();
    body->RequestRespawn();
    // The second request comes in the same frame, before the old ball is gone. The kind after the
    // frame is still 1, so the sequence did not move on to its entry 2 either.
    body->RequestRespawn();
    EXPECT_EQ(m_Spawner->GetBallCount(), 1) << "one replacement, not two";
    Frame();
    EXPECT_EQ(Kinds(), (std::vector<int>{1}));
}
}

namespace
{
TEST_F(MatchTest, OnAWorldsLastLevelTheWorldEndSequenceEndsTheLevelTwentyFiveSecondsLaterAndAPauseDelaysIt)
{
    // Set before the level starts, so that the start already finds the last level of world 2.
    SetSceneName("Level-2-10");
    OnceFlags* flags = Make(GameNames::OnceFlagsObjectName)->AddComponent<OnceFlags>();
    Make(GameNames::WorldEndViewObjectName);
    StartLevel({0});
    m_Match->FinishLevel();
    EXPECT_EQ(m_Match->state, 0) << "the world-end sequence runs first";
    EXPECT_TRUE(flags->IsSet(SaveManager::WorldBonusFlag(2))) << "the world bonus is given once";
    Wait(10.0f);
    m_Match->Pause();
    Wait(5.0f);
    m_Match->Resume();
    // Game time is 10 + 14 = 24 s, with the 5 s of the pause left out. If they counted, 29 s would
    // have passed and the level would already be over. The next wait makes 25.5 s.
    Wait(14.0f);
    EXPECT_EQ(m_Match->state, 0) << "24 s of game time";
    Wait(1.5f);
    EXPECT_EQ(m_Match->state, MatchController::kStateWon);
    EXPECT_EQ(m_Match->runState, MatchController::kRunStateOver);
}
}

namespace
{
TEST_F(MatchTest, TheHudMeterNarrowsTheIconToSixTenthsAndLowersItToNothingAndTheCountMayGoNegative)
{
    StartLevel({0});
    GuiRectSpec* icon = m_Hud->inUse->At<GuiRectSpec*>(LevelHud::kIcon);
    // The meter scales from these base sizes, not from the current ones. After the 0.5 case the
    // icon is 48 wide, and the 0.2 case still gives 0.6 x 64 = 38.4, not 0.6 x 48.
    m_Hud->baseIconWidth = 64.0f;
    m_Hud->baseIconHeight = 64.0f;
    const struct
    {
        // The height is the fraction of 64. The widths fit 64 x (0.5 + fraction / 2), held at 0.6
        // of the base: 0.5 gives 0.75 x 64 = 48, while 0 would give 32 and stays at 38.4.
        float fraction, width, height;
    } cases[] = {{1.0f, 64.0f, 64.0f}, {0.5f, 48.0f, 32.0f}, {0.2f, 38.4f, 12.8f}, {0.0f, 38.4f, 0.0f}};
    for (const auto& c : cases)
    {
        m_Hud->SetMeter(c.fraction);
        EXPECT_NEAR(icon->width, c.width, 1e-4f) << c.fraction;
        EXPECT_NEAR(icon->height, c.height, 1e-4f) << c.fraction;
    }
    EXPECT_EQ(m_Hud->layout0->At<GuiRectSpec*>(LevelHud::kIcon), icon) << "the descriptor in use is the set's own";
    m_Hud->SetBallCount(2);
    m_Hud->SubtractFromBallCount(3);
    EXPECT_EQ(m_Hud->ballCount, -1);
}
}

namespace
{
TEST_F(MatchActorsTest, SlowedStunnedAndCelebratingActorsReturnToIdleAfterTheirTimesAndTheDecidingGoalCelebratesItsSide)
{
    ActorController* a = MakeActor(0);
    ActorController* b = MakeActor(1);
    StartLevel({0});
    a->OnBallState2();
    b->OnBallState2();
    EXPECT_EQ(a->state, ActorController::kSlowed);
    EXPECT_EQ(b->state, ActorController::kSlowed);
    // Between the two times: side B's 2.5 s are over, side A's 5 s are not. The wait after it
    // brings the total to 5.5 s.
    Wait(3.0f);
    EXPECT_EQ(b->state, ActorController::kIdle) << "side B is slowed for half the time";
    EXPECT_EQ(a->state, ActorController::kSlowed);
    Wait(2.5f);
    EXPECT_EQ(a->state, ActorController::kIdle) << "5 s";

    a->OnBallState3();
    EXPECT_EQ(a->state, ActorController::kStunned);
    Wait(2.5f);
    EXPECT_EQ(a->state, ActorController::kStunned);
    Wait(0.75f);
    EXPECT_EQ(a->state, ActorController::kIdle) << "3 s";

    ASSERT_EQ(m_Spawner->GetBallCount(), 1) << "the scoring ball is still counted: the goal decides";
    m_Match->OnSideAScored();
    EXPECT_EQ(a->state, ActorController::kCelebrating);
    EXPECT_EQ(b->state, ActorController::kIdle) << "only the scoring side";
    Wait(3.75f);
    EXPECT_EQ(a->state, ActorController::kCelebrating);
    Wait(0.5f);
    EXPECT_EQ(a->state, ActorController::kIdle) << "4 s";

    // A second ball in play means that the goal no longer decides the level, so side B does not
    // celebrate.
    m_Spawner->SpawnMany(1, 2, 0, 0, 0);
    m_Match->OnSideBScored();
    EXPECT_EQ(b->state, ActorController::kIdle) << "two balls counted: sound and particles only";
}
}

namespace
{
TEST_F(MatchActorsTest, TheHitForceTableAndTheFacingRule)
{
    ZGameObject* trigger = Make("HitTrigger");
    ActorHitResolver* resolver = trigger->AddComponent<ActorHitResolver>();
    const struct
    {
        const char* name;
        // Filled by position: force, side, bonus drawn, last level of a world, swing running, kind
        // of the ball, mode. The rows below the side cases change one value of the first row, so
        // their distance from 1130 is that value's effect: 300 for the bonus, 400 for the swing,
        // -600 for mode 4.
        HitForceInput input;
        float force;
    } cases[] = {
        {"side 0", {1000, 0, false, false, false, 0, 0}, 1130},
        {"side 1 on a world's last level", {1000, 1, false, true, false, 0, 0}, 1100},
        {"side 1 elsewhere", {1000, 1, false, false, false, 0, 0}, 1070},
        {"bonus drawn on side 0", {1000, 0, true, false, false, 0, 0}, 1430},
        {"mode 2", {1000, 0, false, false, false, 0, 2}, 1930},
        {"mode 4", {1000, 0, false, false, false, 0, 4}, 530},
        {"a ball of kind 1", {1000, 0, false, false, false, 1, 0}, 1770},
        {"a running swing", {1000, 0, false, false, true, 0, 0}, 1530},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(resolver->ComputeForce(c.input), c.force, 1e-3f) << c.name;
    EXPECT_TRUE(ActorHitResolver::IsFacing(20.0f, 10.0f));
    // 350 and 10 are only 20 degrees apart on the circle, but the rule does not wrap around at
    // 360, so the pair does not count as facing.
    EXPECT_FALSE(ActorHitResolver::IsFacing(350.0f, 10.0f)) << "aim 10 and base 350 count as reversed";
}
}

namespace
{
TEST_F(MatchActorsTest, TweenMoversStartOnceAndAnEmptyPathNameMovesNothing)
{
    ZGameObject* base = Make("SwingingBase");
    SwingBase* swing = base->AddComponent<SwingBase>();
    ZGameObject* spinning = Make("Spinner");
    LoopSpinner* spinner = spinning->AddComponent<LoopSpinner>();
    // Keeps the spinner from starting by itself in the frame below, so the tween counted later
    // comes from the calls to Spin.
    spinner->autoStart = false;
    ZGameObject* mover = Make("Mover");
    NamedPathMover* path = mover->AddComponent<NamedPathMover>();
    ZGameObject* sliding = Make("Slider");
    DelayedAxisMove* slide = sliding->AddComponent<DelayedAxisMove>();
    ZGameObject* goal = Make("SlideGoal");
    goal->get_transform()->set_position({4, 0, 0});
    Frame();

    swing->StartSwing(1.0f);
    swing->StartSwing(1.0f);
    EXPECT_TRUE(swing->IsSwinging());
    EXPECT_EQ(Tween::Count(base), 1) << "a second swing while one runs starts nothing";
    spinner->Spin();
    spinner->Spin();
    EXPECT_EQ(Tween::Count(spinning), 1) << "one loop";
    path->MoveAlong(Text(""), 0, 21, false, 1.0f, 0.0f);
    EXPECT_EQ(Tween::Count(mover), 0);

    slide->Arm(true, 1.0f, goal->get_transform(), Text(GameNames::AxisXName), 1.0f);
    // Two frames are 0.5 s, short of the delay of 1 s. Three more make 1.25 s, and the move has
    // begun.
    Frame(2);
    EXPECT_EQ(Tween::Count(sliding), 0) << "waits its delay";
    Frame(3);
    EXPECT_EQ(Tween::Count(sliding), 1);
    // Three more seconds for a move of 1 s. The bound is one tween rather than none, so it rules
    // out a second move without asking whether the first has been removed.
    Frame(12);
    EXPECT_LE(Tween::Count(sliding), 1) << "moves once";
}
}
