// The props balls strike: rebounders boost the striking ball by their scale (the flat kind
// halving its vertical speed) and jolt their own rotation; breakable blocks wear down under the
// impacts of boosted balls and go below zero health with effect, sound and points.
#include <string>
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/ImpactProps/BreakableBlock.h"
#include "Game/Gameplay/ImpactProps/FlatRebounder.h"
#include "Game/Gameplay/ImpactProps/Rebounder.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"

using namespace PropsTestSupport;
using ServicesTestSupport::Text;
using ZelkoEngine::Vector3;

namespace
{
// Strikes are sent as collision messages, without a physics step, so a test can read the ball's
// velocity or the block's health directly after the call.
class ImpactPropsTest : public PropsTest
{
protected:
    // The struck object hit by the body at the relative velocity, contact normal up.
    static void Strike(ZGameObject* struck, ZGameObject* body, Vector3f relative, Vector3f normal = Vector3f(0, 1, 0))
    {
        GameplayTestSupport::SendCollisionEnter(struck, body, relative, normal);
    }
};

// The expected factor is 2 plus half the length of the scale. At scale (1, 1, 1) that length is
// sqrt(3), about 1.732, so a hard impact multiplies by about 2.866 and a soft one by half of it,
// about 1.433.
TEST_F(ImpactPropsTest, ReboundersBoostByTheirScaleHardAboveFiveSoftUpToItTheFlatKindHalvingTheRise)
{
    struct Case
    {
        bool flat;
        float speed;       // relative speed of the impact
        float factor;      // of the ball's velocity
        float joltTime;    // of the rotation jolt
    };
    const Case cases[] = {
        {false, 6.0f, 2.0f + 0.5f * std::sqrt(3.0f), 2.0f},
        {false, 5.0f, (2.0f + 0.5f * std::sqrt(3.0f)) / 2.0f, 1.0f}, // exactly 5 is soft
        {true, 8.0f, 2.0f + 0.5f * std::sqrt(3.0f), 2.0f},
        {true, 1.0f, (2.0f + 0.5f * std::sqrt(3.0f)) / 2.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.flat ? "flat" : "plain") + " at " + std::to_string(c.speed));
        // Each case gets a fresh scene. The order keeps the calls paired: the framework has
        // already run SetUp before the body and runs TearDown after it, so the loop has to tear
        // down first and end set up.
        TearDown();
        SetUp();
        ZGameObject* prop = Solid("Rebounder");
        if (c.flat)
            prop->AddComponent<FlatRebounder>();
        else
            prop->AddComponent<Rebounder>();
        // The rebounder gets its first frame before the strike, while the ball is made after it,
        // so its velocity is exactly the one set below.
        Frame();
        ZGameObject* ball = Body(GameNames::BallName, GameNames::BallTag);
        Rigid(ball)->set_velocity(Vector3{2, 4, -1});
        Strike(prop, ball, Vector3f(0, -c.speed, 0));
        const Vector3 v = Rigid(ball)->get_velocity();
        EXPECT_NEAR(v.x, 2 * c.factor, 1e-3f);
        // For the start speed of 4, a hard hit gives about 11.46 on the plain kind and 5.73 on the
        // flat one. Only y is halved; x and z take the full factor on both kinds.
        EXPECT_NEAR(v.y, 4 * c.factor * (c.flat ? 0.5f : 1.0f), 1e-3f);
        EXPECT_NEAR(v.z, -c.factor, 1e-3f);
        EXPECT_EQ(Tween::Count(prop), 1) << "the jolt";
        // The jolt turns the prop and ends after its time, leaving no tween behind.
        Frame(int(c.joltTime / 0.25f) + 1);
        // A frame is 0.25 s, so a 2 s jolt is given 9 frames and a 1 s jolt 5: one more than the
        // exact length, so that the tween has passed its end when it is counted.
        EXPECT_EQ(Tween::Count(prop), 0);
    }
}

// One prop is used throughout, so the order matters: the tween counts of zero hold only because no
// earlier strike in this test starts a jolt.
TEST_F(ImpactPropsTest, ReboundersLeaveOtherBodiesAloneAndADisabledOneDoesNothingAJoltOfZeroStillBoosts)
{
    ZGameObject* prop = Solid("Rebounder");
    Rebounder* rebounder = prop->AddComponent<Rebounder>();
    Frame();
    ZGameObject* crate = Body("Crate");
    Rigid(crate)->set_velocity(Vector3{1, 0, 0});
    Strike(prop, crate, Vector3f(0, -9, 0));
    EXPECT_FLOAT_EQ(Rigid(crate)->get_velocity().x, 1.0f) << "neither the ball name nor the movable tag";

    // The tag alone qualifies this body, since its name is not the ball's. The last strike below
    // proves it, so the unchanged speed while disabled comes from the flag and not from the body
    // being ignored.
    ZGameObject* movable = Body("Barrel", GameNames::MovableTag);
    Rigid(movable)->set_velocity(Vector3{1, 0, 0});
    rebounder->disabled = true;
    Strike(prop, movable, Vector3f(0, -9, 0));
    EXPECT_FLOAT_EQ(Rigid(movable)->get_velocity().x, 1.0f) << "disabled";
    EXPECT_EQ(Tween::Count(prop), 0);

    rebounder->disabled = false;
    rebounder->jolt = Vector3{0, 0, 0};
    Strike(prop, movable, Vector3f(0, -9, 0));
    // The start speed is 1, so the new speed equals the factor itself. The impact of 9 is above 5,
    // so the factor is not halved.
    EXPECT_NEAR(Rigid(movable)->get_velocity().x, rebounder->speedFactor, 1e-4f);
    EXPECT_EQ(Tween::Count(prop), 0) << "no jolt of zero";
}

// SetUp runs no frame after adding the block, so a test can still change the scale, base health or
// hidden object before the block works out its health in its first frame.
class BreakableBlockTest : public ImpactPropsTest
{
protected:
    void SetUp() override
    {
        ImpactPropsTest::SetUp();
        m_BlockObject = Solid("Block");
        m_BlockObject->get_transform()->set_position(Vector3{3, 0, 1});
        m_Block = m_BlockObject->AddComponent<BreakableBlock>();
        m_Ball = Body(GameNames::BallName, GameNames::BallTag);
        m_Body = m_Ball->AddComponent<BallBody>();
    }

    // The ball comes straight down against the upward normal, so the impact is the whole relative
    // speed.
    void Hit(float impact) { Strike(m_BlockObject, m_Ball, Vector3f(0, -impact, 0)); }

    ZGameObject* m_BlockObject = nullptr;
    BreakableBlock* m_Block = nullptr;
    ZGameObject* m_Ball = nullptr;
    BallBody* m_Body = nullptr;
};

TEST_F(BreakableBlockTest, HealthFollowsTheScaleAndOnlyBoostedImpactsFromTheThresholdDoDamage)
{
    m_BlockObject->get_transform()->set_localScale(Vector3{2, 2, 2});
    Frame();
    // Health is the base health times the length of the scale: for (2, 2, 2) the length is
    // sqrt(12), about 3.4641, which with a base of 10 gives 34.641.
    EXPECT_NEAR(m_Block->health, 34.641f, 1e-3f);

    struct Case
    {
        bool boosted;
        int32_t state;
        float impact;
        float damage;
    };
    // The rows run on one block and their damage adds up to 20.5, less than its 34.641 health, so
    // it survives them all. In state 1 an impact of 7 counts as 10.5 and reaches 10, while 6
    // counts as 9 and does nothing.
    const Case cases[] = {
        {false, 0, 30.0f, 0.0f}, // not boosted: never
        {true, 0, 9.99f, 0.0f},
        {true, 0, 10.0f, 10.0f},
        {true, 1, 7.0f, 10.5f}, // state 1 deals half again
        {true, 1, 6.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        m_Body->boosted = c.boosted;
        m_Body->state = c.state;
        // Health carries over from row to row, so each row measures its own loss from here.
        const float before = m_Block->health;
        Hit(c.impact);
        EXPECT_NEAR(before - m_Block->health, c.damage, 1e-3f) << c.impact << " state " << c.state;
    }
    EXPECT_EQ(CountNamed("PropEffect(Clone)"), 2) << "one effect per damaging hit";
    EXPECT_EQ(m_Points->GetPoints(), 0);
}

TEST_F(BreakableBlockTest, ABlockGoesBelowZeroWithEffectPointsAndItsRevealTaggedHiddenObject)
{
    ZGameObject* hidden = Make("Prize", GameNames::PropGTag);
    hidden->SetActive(false);
    m_Block->hiddenObject = hidden;
    // Has to be set before the first frame, when health is derived from it: 10 / 1.732 is about
    // 5.774, and times the scale's length of 1.732 it gives 10.
    m_Block->baseHealth = 10.0f / std::sqrt(3.0f); // health 10 at scale 1
    Frame();
    ASSERT_NEAR(m_Block->health, 10.0f, 1e-4f);
    m_Body->boosted = true;
    Hit(10.0f);
    EXPECT_NEAR(m_Block->health, 0.0f, 1e-4f);
    Frame();
    // The first hit takes health from 10 to 0 and the block stays; it takes the second hit, down
    // to -10, to break it. The frame before this check gives a removal time to happen.
    EXPECT_TRUE(ZelkoEngine::Object::op_Implicit(m_BlockObject)) << "health 0 is not below 0";
    EXPECT_FALSE(hidden->get_activeInHierarchy());

    Hit(10.0f);
    Frame();
    EXPECT_FALSE(ZelkoEngine::Object::op_Implicit(m_BlockObject));
    EXPECT_TRUE(hidden->get_activeInHierarchy());
    // The hidden object was not placed at the block by the test, so x 3 and z 1 show that breaking
    // moved it to where the block stood.
    const Vector3 at = hidden->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(at.z, 1.0f);
    EXPECT_EQ(m_Points->GetPoints(), GoalCounter::PointsPerBonus);
    EXPECT_EQ(CountNamed("PropEffect(Clone)"), 3) << "two hits and the break";

    // A hidden object of another tag stays where and as it was.
    ZGameObject* other = Solid("Block2");
    BreakableBlock* second = other->AddComponent<BreakableBlock>();
    ZGameObject* keep = Make("Keep", GameNames::PropATag);
    keep->SetActive(false);
    second->hiddenObject = keep;
    Frame();
    // Breaks the block directly, without a ball or any damage, so the hidden object's tag is what
    // decides the outcome here.
    second->Shatter();
    Frame();
    EXPECT_FALSE(keep->get_activeInHierarchy());
}
}
