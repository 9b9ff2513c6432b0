// Teleporters lock their partner for the cooldown when they send a ball over, so it does not
// come straight back; blast triggers throw balls and props away from their centre (props harder)
// and suspend their force field after a ball; other objects are left alone.
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/ContactZones/ForceField.h"
#include "Game/Gameplay/Teleporters/BlastTrigger.h"
#include "Game/Gameplay/Teleporters/Teleporter.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace PropsTestSupport;
using ZelkoEngine::Vector3;

namespace
{
class TeleportersTest : public PropsTest
{
};

TEST_F(TeleportersTest, ABallSentOverLocksThePartnerForItsCooldownSoItDoesNotComeBack)
{
    ZGameObject* a = Solid("TeleporterA");
    ZGameObject* b = Solid("TeleporterB");
    Teleporter* from = a->AddComponent<Teleporter>();
    Teleporter* to = b->AddComponent<Teleporter>();
    from->partner = b;
    to->partner = a;
    ZGameObject* ball = Body(GameNames::BallName, GameNames::BallTag);
    ball->AddComponent<BallBody>();
    Frame();

    Enter(a, ball);
    EXPECT_TRUE(from->ready) << "the sending teleporter stays ready";
    EXPECT_FALSE(to->ready);
    EXPECT_FLOAT_EQ(to->timer, 2.0f);
    // Arriving at the partner while it is locked sends nothing back: its partner stays ready.
    Enter(b, ball);
    EXPECT_FALSE(to->ready);
    EXPECT_TRUE(from->ready);
    // Ready again after the cooldown plus the frame in which the timer runs out.
    Frame(8);
    EXPECT_FALSE(to->ready);
    Frame();
    EXPECT_TRUE(to->ready);

    // Without a partner, or for anything but a ball, nothing happens.
    from->partner = nullptr;
    Enter(a, ball);
    EXPECT_TRUE(to->ready);
    to->partner = a;
    ZGameObject* crate = Body("Crate");
    Enter(b, crate);
    EXPECT_TRUE(from->ready);
}

TEST_F(TeleportersTest, BlastsThrowBallsAndPropsAwayFromTheCentreAndSuspendTheFieldAfterABall)
{
    ZGameObject* trigger = Trigger("Blast");
    BlastTrigger* blast = trigger->AddComponent<BlastTrigger>();
    ForceField* field = Make("Field")->AddComponent<ForceField>();
    blast->forceField = field;
    Frame();
    // Apart from each other, each 2 from the centre.
    auto place = [&](const char* name, const char* tag, Vector3 at) {
        ZGameObject* body = Body(name, tag);
        body->get_transform()->set_position(at);
        static_cast<::Rigidbody*>(Rigid(body)->GetNativePointer())->TeleportToTransform();
        return body;
    };
    ZGameObject* ball = place(GameNames::BallName, GameNames::BallTag, Vector3{2, 0, 0});
    ZGameObject* barrel = place(GameNames::BlastPropName, nullptr, Vector3{0, 0, 2});
    ZGameObject* tagged = place("Tagged", GameNames::BlastPropTag, Vector3{-2, 0, 0});
    ZGameObject* other = place("Other", nullptr, Vector3{0, 0, -2});
    Enter(trigger, ball);
    EXPECT_FALSE(field->active) << "suspended after a ball";
    EXPECT_FLOAT_EQ(field->rearmDelay, 1.0f);
    Enter(trigger, barrel);
    Enter(trigger, tagged);
    Enter(trigger, other);
    StepPhysics();
    const float ballSpeed = Rigid(ball)->get_velocity().x;
    EXPECT_GT(ballSpeed, 0.0f) << "away from the centre";
    EXPECT_NEAR(Rigid(barrel)->get_velocity().z / ballSpeed, 1600.0f / 1500.0f, 1e-3f);
    EXPECT_NEAR(-Rigid(tagged)->get_velocity().x / ballSpeed, 1600.0f / 1500.0f, 1e-3f);
    EXPECT_EQ(Rigid(other)->get_velocity().get_magnitude(), 0.0f);

    // A ball without a rigid body ends the step with the null-reference error.
    LogCapture log;
    ZGameObject* bare = Solid(GameNames::BallName, GameNames::BallTag);
    Enter(trigger, bare);
    EXPECT_EQ(log.CountLines("NullReferenceException"), 1);
}
}
