// The ball under the real physics on the small match level: the tilt's force, the five timed
// states with their light, materials, state mark and HUD icon and meter, the state kept across a
// replacement, the shake detector's windows, the bounds check and the impact sound's volume.
#include "Game/Gameplay/Tests/CollisionMessage.h"
#include "Game/Gameplay/Tests/MatchTestSupport.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "Runtime/Camera/Light.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"

using namespace MatchTestSupport;

namespace
{
// Drives a live ball through its script calls, sometimes by whole frames and sometimes by calling
// its fixed update directly, and reads the outcome from the engine objects behind the script
// wrappers. The tests share the queued device tilt, so the fixture levels it on both sides of each
// test. A replacement gives the spawner a different first ball, so tests detect it by comparing
// pointers and must fetch the ball again before going on.
class BallBodyTest : public LiveBallTest
{
protected:
    void SetUp() override
    {
        LiveBallTest::SetUp();
        Tilt(0.0f, 0.0f);
    }

    void TearDown() override
    {
        // The shake test ends with the device still tilted, so it is levelled here before the base
        // fixture goes down.
        Tilt(0.0f, 0.0f);
        LiveBallTest::TearDown();
    }

    static void Tilt(float x, float y, float z = -0.8f) { ZelkoQueueAccelerationEvent(x, y, z, VirtualClockTimeManager::Now()); }

    // The fixed steps the body takes until the spawner has replaced it, at most the limit (the
    // limit itself when it never was); an update after each hands the position over, as the
    // frames between the steps do.
    int FixedStepsUntilReplaced(int limit, float moveEachStep = 0.0f)
    {
        // The ball is looked up once, so a change of the spawner's first ball marks the
        // replacement. A result equal to the limit is ambiguous: the ball may have been replaced
        // on the very last step or not at all.
        ZGameObject* ball = m_Spawner->GetFirstBall();
        BallBody* body = ball->GetComponent<BallBody>();
        for (int step = 1; step <= limit; ++step)
        {
            // No physics step runs in this loop, so a ball that should count as rolling has to be
            // moved by hand.
            if (moveEachStep != 0.0f)
            {
                ZelkoEngine::Vector3 at = ball->get_transform()->get_position();
                at.x += moveEachStep;
                ball->get_transform()->set_position(at);
            }
            body->FixedUpdate();
            // Checked before the update, so a body that has just been handed back gets no further
            // call from here.
            if (m_Spawner->GetFirstBall() != ball)
                return step;
            body->Update();
        }
        return limit;
    }

    static std::vector<float> Colour(ZelkoEngine::Color c) { return {c.r, c.g, c.b, c.a}; }

    // The material in that slot of the ball's renderer, null past its last slot.
    static const void* MaterialAt(BallBody* body, int32_t index)
    {
        auto* renderer = static_cast<::Renderer*>(body->GetComponent<ZelkoEngine::MeshRenderer>()->GetNativePointer());
        // The range check lets a test ask for the state's slot 1 while the renderer holds the skin
        // alone, and get null instead of reading past the end.
        return index < renderer->GetMaterialCount() ? renderer->GetMaterial(index) : nullptr;
    }

    static ::Light& LightOf(BallBody* body) { return *static_cast<::Light*>(body->stateLight->GetNativePointer()); }

    // Comparing engine objects avoids depending on which wrapper refers to them. A null wrapper
    // gives null, so a missing icon can be compared in the same way.
    static const void* Native(ZelkoEngine::Object* object) { return object != nullptr ? object->GetNativePointer() : nullptr; }
};

TEST_F(BallBodyTest, TheTiltPushesTheBallAlongWorldXAndZByTheFactorAndTheFrameTime)
{
    ZGameObject* ball = Make("Roller", GameNames::BallTag);
    AddComponentsByName(*static_cast<::GameObject*>(ball->GetNativePointer()), "Rigidbody", "SphereCollider", nullptr);
    TiltRoller* roller = ball->AddComponent<TiltRoller>();
    ZelkoEngine::Rigidbody* body = ball->GetComponent<ZelkoEngine::Rigidbody>();
    Frame();
    ASSERT_EQ(roller->factor, 1000.0f);
    // The expected force is tilt times factor times frame time: 0.5 * 1000 * 0.02 = 10 along x and
    // -0.25 * 1000 * 0.02 = -5 along z. The last row goes back to 1000 to show that a factor
    // replaces the one before and does not build on it.
    const struct
    {
        float factor;
        float forceX, forceZ;
    } cases[] = {{1000.0f, 10.0f, -5.0f}, {2000.0f, 20.0f, -10.0f}, {1000.0f, 10.0f, -5.0f}};
    for (const auto& c : cases)
    {
        roller->SetFactor(c.factor);
        // Starting from rest makes the velocity read below the result of this one step.
        body->set_velocity({0, 0, 0});
        Tilt(0.5f, -0.25f, -0.8f);
        m_Time.RunScriptFrames(1, 0.02);
        ASSERT_NEAR(ZelkoEngine::Time::get_deltaTime(), 0.02f, 1e-6f);
        // The script frame has already applied its force, so levelling now does not change the
        // step that follows.
        Tilt(0.0f, 0.0f);
        // A force of 10 on a mass of 1 gives 10 * 0.02 = 0.2 of speed, which the checks divide by
        // 0.02 to get the force back.
        GetPhysicsManager()->Simulate(0.02f);
        // A continuous force over one step of 0.02 s on a mass of 1.
        const ZelkoEngine::Vector3 v = body->get_velocity();
        EXPECT_NEAR(v.x / 0.02f, c.forceX, 0.05f) << c.factor;
        EXPECT_NEAR(v.y, 0.0f, 1e-5f) << "the acceleration's z is not used";
        EXPECT_NEAR(v.z / 0.02f, c.forceZ, 0.05f) << c.factor;
        EXPECT_EQ(roller->baseFactor, 1000.0f) << "a zone's factor leaves the base alone";
    }
}

TEST_F(BallBodyTest, EachTimedStateShowsItsLightMaterialMarkAndHudIconAndTheNormalStateTakesThemBack)
{
    StartLive({2});
    BallBody* body = FirstBody();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->registry, nullptr) << "registry";
    ASSERT_NE(body->sounds, nullptr) << "the ball started whole";
    const struct
    {
        void (BallBody::*set)();
        int32_t state;
        std::vector<float> light;
        bool markShown;
    } cases[] = {
        {&BallBody::SetState1, 1, {1, 0, 0, 1}, false}, {&BallBody::SetState2, 2, {0, 0, 1, 1}, false},
        {&BallBody::SetState3, 3, {1, 1, 0.8f, 1}, true}, {&BallBody::SetState4, 4, {0, 1, 0, 1}, false},
        {&BallBody::SetState5, 5, {0.22f, 0, 1, 1}, false},
    };
    for (const auto& c : cases)
    {
        (body->*c.set)();
        EXPECT_EQ(body->GetState(), c.state);
        // Exact equality holds because no frame has run since the state was set.
        EXPECT_EQ(body->GetStateTimeLeft(), 10.0f);
        EXPECT_EQ(Colour(body->stateLight->get_color()), c.light) << c.state;
        EXPECT_EQ(LightOf(body).GetIntensity(), 4.0f);
        EXPECT_EQ(LightOf(body).GetRange(), 3.0f);
        // States count from 1 but the material and icon lists from 0, so state 3 uses entry 2.
        // Slot 0 keeps the skin and slot 1 takes the state's material.
        EXPECT_EQ(MaterialAt(body, 1), Native(m_StateMaterials[c.state - 1])) << c.state;
        EXPECT_EQ(body->stateObject->get_activeInHierarchy(), c.markShown) << c.state;
        EXPECT_TRUE(m_Hud->IsIconVisible());
        EXPECT_EQ(Native(m_Hud->currentIcon), Native(m_Hud->icons->At<ZelkoEngine::Texture*>(c.state - 1))) << c.state;

        // Going back to normal inside the loop also means that each state is entered from the
        // normal one, with nothing left over from the previous row.
        body->SetNormalState();
        EXPECT_EQ(body->GetState(), 0);
        EXPECT_EQ(Colour(body->stateLight->get_color()), (std::vector<float>{0.03f, 1.0f, 0.07f, 1.0f})) << "kind 2's colour";
        EXPECT_EQ(LightOf(body).GetIntensity(), 2.0f);
        EXPECT_EQ(LightOf(body).GetRange(), 2.0f);
        EXPECT_EQ(MaterialAt(body, 1), nullptr) << "the skin alone";
        EXPECT_FALSE(body->stateObject->get_activeInHierarchy());
        EXPECT_FALSE(m_Hud->IsIconVisible());
    }
}

TEST_F(BallBodyTest, ATimedStateLastsTenSecondsWhileTheMeterFallsAndOnlyStatesOneToFourShowTheirIconAgain)
{
    StartLive({0});
    BallBody* body = FirstBody();
    ASSERT_NE(body, nullptr);
    // A known full size makes the meter predictable: with 5 of 10 s left, the height is 64 * 5 /
    // 10 = 32.
    m_Hud->baseIconWidth = 64.0f;
    m_Hud->baseIconHeight = 64.0f;
    GuiRectSpec* icon = m_Hud->inUse->At<GuiRectSpec*>(LevelHud::kIcon);
    body->SetState2();
    RunFor(5.0f);
    EXPECT_NEAR(icon->height, 32.0f, 0.5f) << "half the time left";
    // This brings the total to 9.9 s, just short of the end, and the next 0.2 s carries it to 10.1
    // s.
    RunFor(4.9f);
    EXPECT_EQ(body->GetState(), 2);
    RunFor(0.2f);
    EXPECT_EQ(body->GetState(), 0) << "10 s";
    EXPECT_FALSE(m_Hud->IsIconVisible());

    // The icon hidden by another ball's change: the update shows it again, but not in state 5.
    const struct
    {
        void (BallBody::*set)();
        bool reshown;
        int32_t icon;
    } cases[] = {{&BallBody::SetState1, true, 0}, {&BallBody::SetState3, true, 2}, {&BallBody::SetState4, true, 3},
                 {&BallBody::SetState5, false, 4}};
    for (const auto& c : cases)
    {
        (body->*c.set)();
        // Both the visibility and the icon are cleared, so a reshown icon must have been set again
        // by the ball's own update.
        m_Hud->SetIconVisible(false);
        m_Hud->currentIcon = nullptr;
        RunFor(0.05f);
        EXPECT_EQ(m_Hud->IsIconVisible(), c.reshown) << c.icon;
        EXPECT_EQ(Native(m_Hud->currentIcon), c.reshown ? Native(m_Hud->icons->At<ZelkoEngine::Texture*>(c.icon)) : nullptr) << c.icon;
    }
}

TEST_F(BallBodyTest, AReplacedBallKeepsItsStateAndTimeLeftOnlyForStatesOneToThree)
{
    // A kept value of 0 means that the replacement starts in the normal state.
    const struct
    {
        void (BallBody::*set)();
        int32_t kept;
    } cases[] = {{&BallBody::SetState2, 2}, {&BallBody::SetState3, 3}, {&BallBody::SetState4, 0}, {&BallBody::SetState5, 0}};
    StartLive({1});
    for (const auto& c : cases)
    {
        BallBody* old = FirstBody();
        (old->*c.set)();
        // A value other than the full 10 s tells a carried-over time apart from a state that was
        // started afresh.
        old->stateTimeLeft = 3.5f;
        old->Replace(true, {1, 1, 1}, ZelkoEngine::Quaternion{0, 0, 0, 1});
        BallBody* fresh = FirstBody();
        ASSERT_NE(fresh, old);
        Frame();
        EXPECT_EQ(fresh->GetState(), c.kept);
        // The first update gives the kept state its time, then counts that frame off it.
        EXPECT_NEAR(fresh->GetStateTimeLeft(), c.kept != 0 ? 3.25f : 3.5f, 1e-4f) << c.kept;
        EXPECT_EQ(fresh->GetKind(), 1);
        EXPECT_EQ(fresh->get_transform()->get_position().x, 1.0f) << "at the given place";
    }
    BallBody* old = FirstBody();
    old->SetState1();
    old->Replace(false, {0, 1, 0}, ZelkoEngine::Quaternion{0, 0, 0, 1});
    Frame();
    EXPECT_EQ(FirstBody()->GetState(), 0) << "a replacement that does not keep the state";
}

TEST_F(BallBodyTest, AWedgedBallOnAShakenDeviceIsHandedBackAfterFourWindowsInARow)
{
    StartLive({0});
    // A window is 1 s of fixed steps, counted down in single precision as the ball counts it, and
    // one step that closes it.
    int window = 1;
    for (float left = 1.0f; left > 0.0f; left -= ZelkoEngine::Time::get_fixedDeltaTime())
        ++window;
    struct Case
    {
        const char* what;
        float tiltX, tiltY;
        float move; // each fixed step
        int limit;
        bool replaced;
    };
    // The flat row tilts 0.3 on both axes, which adds up to the 0.6 of the first row, yet it must
    // not count as shaking: the axes are not summed. The last row shakes by a negative y but
    // moves, so it is not wedged. Six windows leave room to see that no replacement comes after
    // the fourth.
    const Case cases[] = {
        {"wedged and shaken", 0.6f, 0.0f, 0.0f, 6 * window, true},
        {"wedged, the device held flat", 0.3f, 0.3f, 0.0f, 6 * window, false},
        {"rolling freely while shaken", 0.0f, -0.6f, 0.05f, 6 * window, false},
    };
    for (const Case& c : cases)
    {
        Tilt(c.tiltX, c.tiltY);
        const int steps = FixedStepsUntilReplaced(c.limit, c.move);
        if (c.replaced)
        {
            // The four steps of slack either way allow for a ball whose current window did not
            // begin exactly with this loop.
            EXPECT_GE(steps, 4 * window - 4) << c.what;
            EXPECT_LE(steps, 4 * window + 4) << c.what;
        }
        else
            EXPECT_EQ(steps, c.limit) << c.what;
        Frame();
    }

    // Three stuck windows, then one in which the ball got free: the count starts again.
    Tilt(0.6f, 0.0f);
    EXPECT_EQ(FixedStepsUntilReplaced(3 * window), 3 * window);
    EXPECT_EQ(FixedStepsUntilReplaced(window, 0.05f), window);
    const int again = FixedStepsUntilReplaced(6 * window);
    // Had the three earlier windows still counted, the replacement would come after about one
    // window, far below this bound.
    EXPECT_GE(again, 4 * window - 4);
    EXPECT_LE(again, 4 * window + 4);
}

TEST_F(BallBodyTest, WithoutABoundsBoxABallIsHandedBackFromYMinusFiftyOnceForSeveralSteps)
{
    StartLive({0});
    // The lower limit is inclusive, as -50 itself counts as outside, and there is no upper limit,
    // as 200 shows.
    const struct
    {
        float y;
        bool replaced;
    } cases[] = {{-49.9f, false}, {-50.0f, true}, {-80.0f, true}, {200.0f, false}};
    for (const auto& c : cases)
    {
        ZGameObject* ball = m_Spawner->GetFirstBall();
        ball->get_transform()->set_position({0, c.y, 0});
        BallBody* body = ball->GetComponent<BallBody>();
        body->FixedUpdate();
        // The second call runs on a ball that has already been handed back, so that ball must
        // outlive its replacement until the frame below and must not ask for another one.
        body->FixedUpdate();
        EXPECT_EQ(m_Spawner->GetFirstBall() != ball, c.replaced) << c.y;
        EXPECT_EQ(m_Spawner->GetBallCount(), 1) << "one replacement for two steps outside";
        Frame();
    }
}

TEST_F(BallBodyTest, WithABoundsBoxABallOnOrBeyondABoundIsHandedBack)
{
    // The box exists before the level starts, so it is there to be found whenever the ball looks
    // for it.
    ZGameObject* bounds = Make("Bounds", GameNames::BallBoundsTag);
    BallBoundsBox* box = bounds->AddComponent<BallBoundsBox>();
    box->minX = -9;
    box->maxX = 9;
    box->minY = -5;
    box->maxY = 30;
    box->minZ = -14;
    box->maxZ = 16;
    StartLive({0});
    // The second row lies just inside three upper bounds at once. The last one, at y -40, would be
    // inside the limit of -50 used without a box, so here the box decides.
    const struct
    {
        ZelkoEngine::Vector3 at;
        bool replaced;
    } cases[] = {
        {{0, 1, 0}, false}, {{8.9f, 29.9f, 15.9f}, false}, {{9, 1, 0}, true}, {{0, -5, 0}, true},
        {{0, 1, -14.5f}, true}, {{0, 30, 0}, true}, {{0, -40, 0}, true},
    };
    for (const auto& c : cases)
    {
        ZGameObject* ball = m_Spawner->GetFirstBall();
        ball->get_transform()->set_position(c.at);
        ball->GetComponent<BallBody>()->FixedUpdate();
        EXPECT_EQ(m_Spawner->GetFirstBall() != ball, c.replaced) << c.at.x << " " << c.at.y << " " << c.at.z;
        Frame();
    }
}

TEST_F(BallBodyTest, AnImpactSoundsWithItsStrengthOverThirtyFromAFifthUpAndDoesNotRestartAPlayingClip)
{
    StartLive({0});
    ZGameObject* ball = m_Spawner->GetFirstBall();
    ZelkoEngine::AudioSource* source = ball->GetComponent<ZelkoEngine::AudioSource>();
    ZGameObject* wall = Make("Wall");
    AddComponentsByName(*static_cast<::GameObject*>(wall->GetNativePointer()), "Rigidbody", "BoxCollider", nullptr);
    // Strength over 30 gives the volume: 6 / 30 = 0.2 just plays, 5.9 / 30 is about 0.197 and
    // stays silent, and 45 / 30 = 1.5 is capped at 1. The sign of the normal does not matter. In
    // the last row a plain dot product would give 3 - 6 = -3, too weak to sound.
    const struct
    {
        Vector3f relative, normal;
        bool plays;
        float volume;
    } cases[] = {
        {{0, 0, 6}, {0, 0, 1}, true, 0.2f},
        {{0, 0, 5.9f}, {0, 0, 1}, false, 0.0f},
        {{0, 0, 45}, {0, 0, -1}, true, 1.0f},
        // The strength sums each axis: 3 + 6 = 9.
        {{3, -6, 100}, {1, 1, 0}, true, 0.3f},
    };
    for (const auto& c : cases)
    {
        source->Stop();
        // No row expects 0.5, so finding it afterwards proves that a silent impact left the volume
        // alone.
        source->set_volume(0.5f);
        GameplayTestSupport::SendCollisionEnter(ball, wall, c.relative, c.normal);
        EXPECT_EQ(source->get_isPlaying(), c.plays) << c.relative.z;
        EXPECT_NEAR(source->get_volume(), c.plays ? c.volume : 0.5f, 1e-5f) << c.relative.z;
    }
    // The last row left the clip playing at 0.3. This impact alone would set 0.2, so an unchanged
    // volume shows that it was ignored.
    GameplayTestSupport::SendCollisionEnter(ball, wall, {0, 0, 6}, {0, 0, 1});
    EXPECT_NEAR(source->get_volume(), 0.3f, 1e-5f) << "the playing clip goes on";

    // The source is stopped first, so the switch is the one thing left that can silence an impact
    // strong enough for full volume.
    source->Stop();
    m_Sounds->soundOn = false;
    GameplayTestSupport::SendCollisionEnter(ball, wall, {0, 0, 45}, {0, 0, 1});
    EXPECT_FALSE(source->get_isPlaying()) << "sound off";
}
}
