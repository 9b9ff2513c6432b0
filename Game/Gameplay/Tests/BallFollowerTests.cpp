// The ball follower over a real watch-zone trigger and balls with colliders: the dead zone, the
// nearest ball (the earlier entry on equal distances), the step that never passes the point a dead
// zone short of the ball, the range overshoot of at most one step, the follow factors of side 1 on
// the last level and elsewhere, the walk back home, and the axis choice.
#include <cmath>
#include <string>
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/FollowZone.h"
#include "Game/Gameplay/Actors/MovingFollower.h"
#include "Game/Gameplay/Collectibles/ActorTypeTable.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"

using namespace PropsTestSupport;
using ServicesTestSupport::Text;
using ZelkoEngine::Vector3;

namespace
{
constexpr float kFrame = 0.25f;
constexpr int32_t kWalkType = 2;

class BallFollowerTest : public PropsTest
{
protected:
    // A follower at the origin with its actor of the side and its watch zone, started.
    MovingFollower* Follower(int32_t side, const char* axis = "z", float range = 5.0f)
    {
        ZGameObject* holder = Make("Follower");
        // The follower only reads the actor's state, side and walk type: the actor itself stays
        // disabled, so that its own start (which wants a whole level) does not run.
        m_Actor = Make("FollowerActor", GameNames::ActorTag)->AddComponent<ActorController>();
        m_Actor->set_enabled(false);
        m_Actor->side = side;
        m_Actor->walkType = kWalkType;
        MovingFollower* follower = holder->AddComponent<MovingFollower>();
        follower->actor = m_Actor;
        follower->axis = Text(axis);
        follower->range = range;
        m_Zone = Trigger("FollowZone");
        m_Zone->get_transform()->SetParent(holder->get_transform());
        m_Zone->AddComponent<FollowZone>();
        Frame();
        return follower;
    }

    ZGameObject* Ball(Vector3 at)
    {
        ZGameObject* ball = Solid(GameNames::BallName, GameNames::BallTag);
        ball->get_transform()->set_position(at);
        return ball;
    }

    static Vector3 At(MovingFollower* follower) { return follower->get_transform()->get_position(); }
    static float Speed() { return ActorTypeTable::GetWalkSpeed(kWalkType); }

    ActorController* m_Actor = nullptr;
    ZGameObject* m_Zone = nullptr;
};

TEST_F(BallFollowerTest, TheFollowerStaysOutsideTheDeadZoneAndNeverPassesThePointADeadZoneShortOfTheBall)
{
    const float step = kFrame * Speed();
    ASSERT_GT(step, 0.2f) << "the cases below want a step longer than their gaps";
    struct Case
    {
        float ballZ;
        float movedTo; // after one frame
    };
    const Case cases[] = {
        {0.5f, 0.0f},            // exactly a dead zone away: stays
        {-0.5f, 0.0f},
        {0.2f, 0.0f},            // inside the dead zone
        {0.6f, 0.1f},            // the step ends a dead zone short of the ball
        {-0.7f, -0.2f},
        {20.0f, step},           // far: one whole step
        {-20.0f, -step},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("ball at z " + std::to_string(c.ballZ));
        MovingFollower* follower = Follower(0);
        ZGameObject* ball = Ball(Vector3{3, 0, c.ballZ});
        Enter(m_Zone, ball);
        Frame();
        EXPECT_NEAR(At(follower).z, c.movedTo, 1e-5f);
        EXPECT_EQ(At(follower).x, 0.0f) << "only the axis coordinate moves";
        Destroy(follower->get_gameObject());
        Destroy(ball);
    }
}

TEST_F(BallFollowerTest, OfTwoBallsAtTheSameDistanceTheOneThatEnteredFirstIsFollowed)
{
    for (bool aheadFirst : {true, false})
    {
        SCOPED_TRACE(aheadFirst ? "the ball ahead entered first" : "the ball behind entered first");
        MovingFollower* follower = Follower(0);
        ZGameObject* ahead = Ball(Vector3{0, 0, 4});
        ZGameObject* behind = Ball(Vector3{0, 0, -4});
        Enter(m_Zone, aheadFirst ? ahead : behind);
        Enter(m_Zone, aheadFirst ? behind : ahead);
        Frame();
        EXPECT_EQ(At(follower).z > 0.0f, aheadFirst);
        EXPECT_NE(At(follower).z, 0.0f);
        // A nearer ball wins over the earlier one.
        ZGameObject* near = Ball(Vector3{0, 0, aheadFirst ? -1.5f : 1.5f});
        Enter(m_Zone, near);
        const float before = At(follower).z;
        Frame();
        EXPECT_EQ(At(follower).z < before, aheadFirst);
        for (ZGameObject* ball : {ahead, behind, near})
            Destroy(ball);
        Destroy(follower->get_gameObject());
    }
}

TEST_F(BallFollowerTest, TheRangeIsPassedByAtMostOneStepAndThenHeld)
{
    const float step = kFrame * Speed();
    MovingFollower* follower = Follower(0, "z", 1.0f);
    ZGameObject* ball = Ball(Vector3{0, 0, 100});
    Enter(m_Zone, ball);
    Frame(40);
    const float reached = At(follower).z;
    EXPECT_GE(reached, 1.0f);
    EXPECT_LE(reached, 1.0f + step + 1e-5f);
    Frame(4);
    EXPECT_EQ(At(follower).z, reached) << "held beyond the range";

    // The ball gone from the zone: back home at 1.4 times the walk speed, into the dead zone.
    Exit(m_Zone, ball);
    Frame();
    EXPECT_NEAR(At(follower).z, reached - kFrame * 1.4f * Speed(), 1e-5f);
    Frame(40);
    EXPECT_LE(std::fabs(At(follower).z), 0.5f);
    const float home = At(follower).z;
    Frame(2);
    EXPECT_EQ(At(follower).z, home) << "inside the dead zone of the start it rests";
}

TEST_F(BallFollowerTest, SideOneFollowsFasterOnTheLastLevelOfAWorldAndOtherSidesAtTheWalkSpeed)
{
    struct Case
    {
        int32_t side;
        const char* scene;
        float factor;
    };
    const Case cases[] = {
        {1, "Level-2-10", 1.35f},
        {1, "Level-2-3", 1.2f},
        {0, "Level-2-10", 1.0f},
        {0, "Level-2-3", 1.0f},
        {2, "Level-2-10", 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.scene) + " side " + std::to_string(c.side));
        TearDown();
        SetUp(); // the registry keeps the level number it read first
        SetSceneName(c.scene);
        MovingFollower* follower = Follower(c.side);
        EXPECT_FLOAT_EQ(follower->followFactor, c.factor);
        ZGameObject* ball = Ball(Vector3{0, 0, 30});
        Enter(m_Zone, ball);
        Frame();
        EXPECT_NEAR(At(follower).z, kFrame * Speed() * c.factor, 1e-5f);
    }
}

TEST_F(BallFollowerTest, TheFollowerMovesOnItsAxisOnlyWhileItsActorIsIdleAndDropsDestroyedBalls)
{
    struct Case
    {
        const char* axis;
        int32_t state;
        bool movesX, movesZ;
    };
    const Case cases[] = {
        {"x", ActorController::kIdle, true, false},
        {"z", ActorController::kIdle, false, true},
        {"y", ActorController::kIdle, false, false},
        {"Z", ActorController::kIdle, false, false}, // the axis names are compared exactly
        {"z", ActorController::kSlowed, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.axis) + " state " + std::to_string(c.state));
        MovingFollower* follower = Follower(0, c.axis);
        m_Actor->state = c.state;
        ZGameObject* ball = Ball(Vector3{6, 2, 6});
        Enter(m_Zone, ball);
        Frame();
        EXPECT_EQ(At(follower).x != 0.0f, c.movesX);
        EXPECT_EQ(At(follower).z != 0.0f, c.movesZ);
        EXPECT_EQ(At(follower).y, 0.0f);
        Destroy(ball);
        Destroy(follower->get_gameObject());
    }

    // A ball destroyed inside the zone is dropped: the follower walks home.
    MovingFollower* follower = Follower(0);
    ZGameObject* ball = Ball(Vector3{0, 0, 10});
    Enter(m_Zone, ball);
    Frame(8);
    const float out = At(follower).z;
    ASSERT_GT(out, 1.0f);
    Destroy(ball);
    Frame();
    EXPECT_NEAR(At(follower).z, out - kFrame * 1.4f * Speed(), 1e-5f);
}
}
