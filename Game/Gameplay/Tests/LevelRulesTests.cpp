// The level's rules that are numbers: the follow camera's step, the directional booster's push
// and clamp, the impact strength that ignites explosive pieces, the drop chances by scene kind
// and the rail mover's stops.
#include <cmath>
#include "Game/Gameplay/Camera/CameraRigSupport.h"
#include "Game/Gameplay/Camera/FollowStepResult.h"
#include "Game/Gameplay/ContactZones/BoosterStep.h"
#include "Game/Gameplay/ContactZones/ContactZones.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Gameplay/Movers/RailMover.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ServicesTestSupport;
using ZelkoEngine::Vector3;

namespace
{
// Compares by component with a tolerance, since the expected values are worked out in float
// arithmetic and may differ in the last digits.
void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(CameraFollowStep, MovesByTheFrameShareOfEachRateAndSnapsWhenTheShareReachesOne)
{
    // Follow 4.5, height 3, pitch 3 per second; the camera keeps 20 above and 3 behind.
    const Vector3 camera{0, 10, -10};
    // With 20 above and 3 behind, the camera's goal is {4, 20, -1}, which is 4, 10 and 9 away from
    // where it stands.
    const Vector3 target{4, 0, 2};
    // In 0.1 s the follow share is 0.45 for x and z, and the height and pitch share is 0.3. The
    // camera therefore moves to {1.8, 13, -5.95}.
    const FollowStepResult small = ComputeFollowStep(camera, target, 30.0f, 0.1f, 4.5f, 3.0f, 3.0f, 20.0f, 3.0f);
    ExpectNear(small.position, {0 + 0.45f * 4, 10 + 0.3f * 10, -10 + 0.45f * 9});
    // The offsets are taken from the new position and in opposite senses: dy is camera minus
    // target (13 - 0), dz is target minus camera (2 + 5.95 = 7.95). Both are positive for a camera
    // above and behind.
    EXPECT_NEAR(small.dy, 13.0f, 1e-4f);
    EXPECT_NEAR(small.dz, 2 - small.position.z, 1e-4f);
    // The factor turns radians into degrees. Here the goal is about 58.5 degrees, and the pitch
    // goes 0.3 of the way there from 30, to about 38.6.
    EXPECT_NEAR(small.pitchGoal, std::atan2(small.dy, small.dz) * 57.29578f, 1e-3f);
    EXPECT_NEAR(small.pitch, 30.0f + 0.3f * (small.pitchGoal - 30.0f), 1e-3f);

    // Half a second at 4.5 per second is past the whole way: Lerp clamps, the camera snaps.
    const FollowStepResult snap = ComputeFollowStep(camera, target, 30.0f, 0.5f, 4.5f, 3.0f, 3.0f, 20.0f, 3.0f);
    // The height and pitch share is 0.5 * 3 = 1.5 and is clamped to 1 as well, so all three axes
    // and the pitch arrive in the same step.
    ExpectNear(snap.position, {4, 20, -1});
    EXPECT_NEAR(snap.pitch, snap.pitchGoal, 1e-4f);
}

TEST(CameraFollowStep, ATargetStraightBelowIsLookedAtFromNinetyDegrees)
{
    // With 0 behind and the same x and z, dz is 0 and dy is 20. The angle must come from atan2,
    // which gives 90 degrees here, where a quotient dy / dz would divide by zero. A full second
    // clamps the pitch share to 1, so the pitch goes from 45 straight to 90.
    const FollowStepResult step = ComputeFollowStep({1, 30, 5}, {1, 0, 5}, 45.0f, 1.0f, 4.5f, 3.0f, 3.0f, 20.0f, 0.0f);
    ExpectNear(step.position, {1, 20, 5});
    EXPECT_FLOAT_EQ(step.pitchGoal, 90.0f);
    EXPECT_FLOAT_EQ(step.pitch, 90.0f);
}

TEST(DirectionalBoosterStep, PushesAndClampsAlongAndAgainstTheDirection)
{
    struct Case
    {
        const char* what;
        Vector3 direction;
        Vector3 velocity;
        float mass;
        // Push and clamp are independent: a step may have either, both or neither.
        bool push;
        Vector3 force;
        // Whether the velocity was clamped; when false, velocityAfter repeats the input.
        bool changed;
        Vector3 velocityAfter;
    };
    const Vector3 z{0, 0, 1};
    // Along the direction the force is 10 less the mass (10 - 1 = 9, 10 - 12 = -2), and against it
    // the speed less the mass (5 - 1 = 4), each times the direction as given, not normalized. The
    // against clamp works on components: {4, 0, -4} becomes {3, 0, -3}, which is still longer than
    // 3.
    const Case cases[] = {
        {"slow along: pushed to 10", z, {1, 2, 4}, 1, true, {0, 0, 9}, false, {1, 2, 4}},
        {"fast along: clamped to 12", z, {1, 2, 15}, 1, false, {}, true, {1, 2, 12}},
        {"against: pushed by the speed, clamped to 3", z, {0, 0, -5}, 1, true, {0, 0, 4}, true, {0, 0, -3}},
        {"heavier than 10 along: pushed backwards", z, {0, 0, 4}, 12, true, {0, 0, -2}, false, {0, 0, 4}},
        {"at rest along the axes: never along, no push", z, {3, 0, 0}, 1, false, {}, false, {3, 0, 0}},
        {"a direction summing to 0: always against", {1, 0, -1}, {2, 0, -2}, 1, true, {std::sqrt(8.0f) - 1, 0, 1 - std::sqrt(8.0f)}, false,
         {2, 0, -2}},
        {"a direction summing to 0, fast: the against clamp", {1, 0, -1}, {4, 0, -4}, 1, true, {std::sqrt(32.0f) - 1, 0, 1 - std::sqrt(32.0f)},
         true, {3, 0, -3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 12 is the speed limit along the direction and 3 the limit against it, the same for all
        // cases.
        const BoosterStep step = ComputeBoosterStep(c.direction, 12.0f, 3.0f, c.velocity, c.mass);
        EXPECT_EQ(step.push, c.push);
        // Without a push the force is not compared, so the empty force in those cases claims
        // nothing.
        if (c.push)
            ExpectNear(step.force, c.force);
        EXPECT_EQ(step.changed, c.changed);
        ExpectNear(step.velocity, c.velocityAfter);
    }
}

class LevelRulesTest : public ServicesTest
{
};

TEST_F(LevelRulesTest, TheImpactStrengthIsTheMassWeightedSpeedAlongTheContactNormal)
{
    ZelkoEngine::GameObject* ball = Make("Ball");
    ZelkoEngine::Rigidbody* body = ball->AddComponent<ZelkoEngine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // The collision is put together by hand from a body, one contact and a relative velocity, so
    // no physics step has to run and each number is exact.
    auto* collision = static_cast<ZelkoEngine::Collision*>(NewScriptingObject(&ZelkoEngine::Collision::s_ManagedClass));
    collision->m_Rigidbody = body;
    collision->m_Contacts = NewManagedArray(&ZelkoEngine::ContactPoint::s_ManagedClass, 1);
    struct Case
    {
        float mass;
        Vector3 normal;
        Vector3 relative;
        float strength;
    };
    // The strength is the mass times the size of the velocity's projection on the normal. In the
    // third case 2 * 7.5 = 15, the 9s being at right angles to the normal; in the last 0.6 * -10 +
    // 0.8 * -10 = -14, which counts as 14.
    const Case cases[] = {
        {1, {0, 1, 0}, {0, -15, 0}, 15.0f},  // the ignition threshold, reached
        {1, {0, 1, 0}, {0, -14.9f, 0}, 14.9f}, // just short of it
        {2, {0, 1, 0}, {9, -7.5f, 9}, 15.0f},  // speed across the normal does not count
        {1, {0.6f, 0.8f, 0}, {-10, -10, 0}, 14.0f},
    };
    for (const Case& c : cases)
    {
        // The mass is set on the engine's own body behind the scripting object. The one collision
        // serves all cases, so each case must write the mass, normal and velocity anew.
        static_cast<::Rigidbody*>(body->GetNativePointer())->SetMass(c.mass);
        collision->m_Contacts->At<ZelkoEngine::ContactPoint>(0).m_Normal = c.normal;
        collision->m_RelativeVelocity = c.relative;
        EXPECT_NEAR(ImpactStrength(collision), c.strength, 1e-4f) << c.mass << " " << c.relative.y;
    }
    // Ties the table above to the default of a new piece; changing that default means changing the
    // threshold cases too.
    ExplosiveBall* piece = Make("Piece")->AddComponent<ExplosiveBall>();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->breakImpact, 15) << "a hit of 15 ignites, 14.9 does not";
}

TEST_F(LevelRulesTest, DropChancesFollowTheSceneKindWithWorldOnesRules)
{
    Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
    SceneDecorations* decorations = Make("Decorations")->AddComponent<SceneDecorations>();
    ASSERT_NE(decorations, nullptr);
    struct Case
    {
        const char* scene;
        float a;
        float b;
    };
    // Level 10 and scenes outside the levels share 0.05 and 0.04, and other levels have 0.08 and
    // 0.57. World 1 then overrides: B is 0 even on its last level, and A is 0 up to level 3.
    const Case cases[] = {
        {"Level-1-3", 0.0f, 0.0f},    // world 1: no B drops, no A drops before level 4
        {"Level-1-4", 0.08f, 0.0f},
        {"Level-1-10", 0.05f, 0.0f},
        {"Level-2-3", 0.08f, 0.57f},
        {"Level-2-10", 0.05f, 0.04f}, // the last level of a world
        {"Stage-1-1", 0.05f, 0.04f},  // outside the regular levels
    };
    for (const Case& c : cases)
    {
        // The same component answers for each scene in turn, so the chances must follow the
        // current scene name and cannot be kept from an earlier call.
        SetSceneName(c.scene);
        EXPECT_FLOAT_EQ(decorations->GetChanceA(), c.a) << c.scene;
        EXPECT_FLOAT_EQ(decorations->GetChanceB(), c.b) << c.scene;
    }
}

TEST_F(LevelRulesTest, TheRailStopsAreSpreadOverThePointsAndNoneWithFewerThanTwo)
{
    struct Case
    {
        int points;
        float step;
    };
    // The step is 1 / (points - 1): 3 points give 0.5 and 5 give 0.25. One point would divide by
    // zero and none would give -1, so both must yield 0.
    const Case cases[] = {{3, 0.5f}, {5, 0.25f}, {1, 0.0f}, {0, 0.0f}};
    for (const Case& c : cases)
    {
        ZelkoEngine::GameObject* root = Make("Rail");
        // Named out of order: each point goes to the place its number gives.
        for (int i = c.points; i >= 1; --i)
        {
            ZelkoEngine::GameObject* point = Make(("Point-" + std::to_string(i)).c_str());
            point->get_transform()->SetParent(root->get_transform());
        }
        RailMover* mover = Make("Mover")->AddComponent<RailMover>();
        mover->pathRoot = root;
        // Called directly, after pathRoot is set, because Start collects the points from that
        // root.
        mover->Start();
        EXPECT_FLOAT_EQ(mover->step, c.step) << c.points;
        // Fatal on failure, since the loop below indexes the array up to this count.
        ASSERT_EQ(mover->railPoints->length, c.points);
        for (int i = 0; i < c.points; ++i)
            EXPECT_EQ(Utf8(mover->railPoints->At<ZelkoEngine::Transform*>(i)->get_name()), "Point-" + std::to_string(i + 1));
    }
}
}
