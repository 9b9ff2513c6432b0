/*
 * Tests the application controller's reactions to life-cycle, display and notification calls, and
 * the play observer's frame hash and animation trace. The controller tests share a fixture over
 * the running script engine: each builds a controller, calls it as the shell would, and compares
 * the frame count and the messages taken from the listener before and after. The render delegate
 * test records its calls as strings, so their order is checked too. The observer tests use no
 * fixture; they compare against a hash taken at their start or capture the standard output, and
 * destroy the objects they create.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Classes/PlayObserver.h"
#include "Classes/ZelkoAppController.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Platform/Shell/MainThreadQueue.h"
#include "Platform/Shell/NotificationCenter.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/Notifications.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/Tests/PauseListenerTest.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
// The delegate over the running script engine, with nothing left queued for the main thread.
class AppControllerTest : public PauseListenerTest
{
protected:
    void SetUp() override
    {
        PauseListenerTest::SetUp();
        // Comes after the base's set-up, so that anything queued by it is not counted by a test.
        ClearMainThreadQueue();
    }
    void TearDown() override
    {
        // Empties the queue while the base's set-up still stands, so no entry of this test is left
        // for the next one.
        ClearMainThreadQueue();
        PauseListenerTest::TearDown();
    }
    // The count runs on from test to test, so the tests compare it with an earlier reading instead
    // of a fixed number.
    int Frames() const { return GetTimeManager().GetFrameCount(); }
};
}

TEST_F(AppControllerTest, BecomingActiveBeforeTheStartSchedulesItOnceForTheNextTurn)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    EXPECT_EQ(GetAppController(), &controller);
    controller.ApplicationDidBecomeActive();
    controller.ApplicationDidBecomeActive();
    EXPECT_FALSE(controller.IsEngineReady()) << "the start waits for the run loop";
    // The result is the number of entries that were queued: 1 after two activations shows that the
    // second did not schedule another start.
    EXPECT_EQ(ClearMainThreadQueue(), 1);
}

TEST_F(AppControllerTest, ResigningSendsThePauseMessageInOneMoreFrameThenPausesAndBecomingActiveResumes)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    controller.ShowGameUI();
    EXPECT_TRUE(controller.IsEngineReady());
    // Take returns the messages heard so far and empties the list; this call drops those of the
    // start, so that later ones stand alone.
    Take();

    int frames = Frames();
    // The order matters inside this call: the pause message travels with a frame, so that frame
    // has to run before the pause stops them.
    controller.ApplicationWillResignActive();
    EXPECT_EQ(Take(), Events{"Receiver.OnApplicationPause(true)"});
    EXPECT_EQ(Frames(), frames + 1) << "one frame carried the message";
    EXPECT_TRUE(controller.IsPaused());
    EXPECT_TRUE(controller.IsInactive());
    // Read again because resigning drew a frame; both ways to repaint must now leave the count
    // alone.
    frames = Frames();
    controller.RepaintDisplayLink();
    controller.Repaint();
    EXPECT_EQ(Frames(), frames) << "no frames while paused";

    // Activation only lifts the pause. The scripts hear of it in the next frame, which the display
    // link's repaint below brings.
    controller.ApplicationDidBecomeActive();
    EXPECT_FALSE(controller.IsPaused());
    EXPECT_TRUE(Take().empty()) << "the resume message waits for the frame";
    controller.RepaintDisplayLink();
    EXPECT_EQ(Take(), Events{"Receiver.OnApplicationPause(false)"});
    EXPECT_EQ(Frames(), frames + 1);
}

TEST_F(AppControllerTest, WithBackgroundBehaviourTwoOnlyTheFocusChanges)
{
    // With this value resigning does none of what the test above expects: no pause, no message and
    // no extra frame.
    m_Settings->iosAppInBackgroundBehavior = 2;
    ZelkoAppController controller{ZelkoShellOptions()};
    controller.ShowGameUI();
    Take();
    const int frames = Frames();
    controller.ApplicationWillResignActive();
    EXPECT_FALSE(controller.IsPaused());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Frames(), frames);
    controller.ApplicationDidBecomeActive();
    controller.RepaintDisplayLink();
    EXPECT_TRUE(Take().empty());
    // The player was never paused, so a single display-link repaint is a single frame, and no
    // resume message comes with it.
    EXPECT_EQ(Frames(), frames + 1);
}

TEST_F(AppControllerTest, ResigningWhileAlreadyPausedNeitherSendsNorDrawsAndActivationLeavesThePlayerPaused)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    controller.ShowGameUI();
    // This pause is set directly and not by resigning, so the later activation must not lift it.
    controller.SetPaused(true);
    Take();
    const int frames = Frames();
    controller.ApplicationWillResignActive();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Frames(), frames);
    controller.ApplicationDidBecomeActive();
    controller.RepaintDisplayLink();
    EXPECT_TRUE(controller.IsPaused());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Frames(), frames);
}

TEST_F(AppControllerTest, TheFrameRateFollowsTheTargetAndTheTouchPumpRunsAtTheFullRate)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    controller.CreateDisplayLink();
    DisplayLink& link = *controller.GetDisplayLink();
    EXPECT_EQ(link.GetPreferredFramesPerSecond(), 30) << "30 while no target is set";
    EXPECT_FALSE(controller.IsTouchPumpEnabled());
    // Each row holds the target rate, the rate expected of the link and whether the touch pump
    // should run. The last row shows the cap: a target of 120 still gives 60.
    const int cases[][3] = {{30, 30, 0}, {60, 60, 1}, {120, 60, 1}};
    for (const auto& c : cases)
    {
        controller.CallbackFramerateChange(c[0]);
        EXPECT_EQ(link.GetPreferredFramesPerSecond(), c[1]) << c[0];
        // The pump also needs more than one CPU, so on a single-core machine every row expects it
        // to be off.
        EXPECT_EQ(controller.IsTouchPumpEnabled(), c[2] == 1 && ZelkoGetCPUCount() > 1) << c[0];
    }
    controller.DestroyDisplayLink();
}

TEST_F(AppControllerTest, AnOpenedURLIsPostedWithTheKeysItHas)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    std::vector<ShellNotification> posted;
    // The lambda captures nothing and reaches the vector through the data pointer, the address of
    // a local.
    const int id = NotificationCenter::Default().AddObserver(
        "kZelkoOnOpenURL", [](void* data, const ShellNotification& n) { static_cast<std::vector<ShellNotification>*>(data)->push_back(n); },
        &posted);
    EXPECT_TRUE(controller.ApplicationOpenURL("zelko://world/2", nullptr, nullptr));
    EXPECT_TRUE(controller.ApplicationOpenURL("zelko://world/3", "launcher", "note"));
    // Removed before the ASSERT below, because a failing ASSERT returns from the test at once and
    // would leave the observer with a pointer to a dead vector.
    NotificationCenter::Default().RemoveObserver(id);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].object, &controller);
    // The null arguments must leave their keys out altogether, not add them with empty values;
    // with all three given, the second post has three keys.
    EXPECT_EQ(posted[0].userInfo, (std::map<std::string, std::string>{{"url", "zelko://world/2"}}));
    EXPECT_EQ(posted[1].userInfo.size(), 3u);
    EXPECT_EQ(posted[1].userInfo.at("sourceApplication"), "launcher");
}

namespace
{
// Records the render calls and the life-cycle notifications it implements (background, foreground).
class RecordingRenderDelegate : public RenderPluginDelegate
{
public:
    bool RespondsTo(RenderPluginSelector) const override { return true; }
    // The array and the base class ask before delivering, so the two notifications named here are
    // the ones this delegate expects to record.
    bool RespondsTo(LifeCycleSelector s) const override { return s == kDidEnterBackground || s == kWillEnterForeground; }
    void MainDisplayInited(ZelkoDisplaySurfaceBase* surface) override
    {
        // The base keeps the surface and registers the delegate for the life cycle; without this
        // call GetMainDisplaySurface would stay null.
        RenderPluginDelegate::MainDisplayInited(surface);
        heard.push_back("inited");
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        heard.push_back("before " + std::to_string(params->renderW) + "x" + std::to_string(params->renderH));
        // Alters the request so that the test can tell whether the change reaches the rebuilt
        // surface: the width asked for is 200, and 320 is expected in the end.
        params->renderW = 320;
    }
    void OnAfterMainDisplaySurfaceRecreate() override { heard.push_back("after"); }
    void OnFrameResolved() override { heard.push_back("resolved"); }
    void DidEnterBackground(const ShellNotification&) override { heard.push_back("background"); }
    void WillEnterForeground(const ShellNotification&) override { heard.push_back("foreground"); }
    std::vector<std::string> heard;
};
}

TEST_F(AppControllerTest, TheRenderDelegateHearsTheDisplayItsSurfaceRebuildsTheResolvedFramesAndTheLifeCycle)
{
    ScreenManager::Instance().SetRenderingSize(200, 100);
    ZelkoAppController controller{ZelkoShellOptions()};
    RecordingRenderDelegate delegate;
    controller.SetRenderDelegate(&delegate);
    // Called too early on purpose: before CallbackGfxInited the delegate must hear neither of the
    // two rebuild calls.
    controller.RecreateRenderingSurface();
    EXPECT_TRUE(delegate.heard.empty()) << "nothing is rebuilt before graphics exist";
    // The surface keeps a running count, so the test looks for a rise of one and not for a total.
    const int recreations = ZelkoGetMainDisplaySurface()->recreations;
    controller.CallbackGfxInited();
    // The delegate has to hear of the surface before its first rebuild, and the "before" call
    // still shows the unaltered size.
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"inited", "before 200x100", "after"}));
    EXPECT_EQ(delegate.GetMainDisplaySurface(), ZelkoGetMainDisplaySurface());
    EXPECT_EQ(ZelkoGetMainDisplaySurface()->recreations, recreations + 1);
    EXPECT_EQ(ZelkoGetMainDisplaySurface()->targetW, 320u) << "the delegate's change to the request is applied";
    EXPECT_EQ(ZelkoGetMainDisplaySurface()->engineReady, 1);
    delegate.heard.clear();

    ZelkoPresentRecord record;
    record.frameTiming.frameIndex = 42;
    record.drawCalls = 7;
    controller.CallbackPresent(&record);
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"resolved"}));
    EXPECT_EQ(controller.GetLastPresentRecord().frameTiming.frameIndex, 42u) << "the present keeps the frame's record";
    EXPECT_EQ(controller.GetLastPresentRecord().drawCalls, 7);
    controller.SetInactive();
    // A new index tells a skipped present from a repeated one: were the record taken, the last
    // index would read 43 and not 42.
    record.frameTiming.frameIndex = 43;
    controller.CallbackPresent(&record);
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"resolved"})) << "an inactive application presents nothing";
    EXPECT_EQ(controller.GetLastPresentRecord().frameTiming.frameIndex, 42u);
    // Being inactive stops the presents but not the life-cycle notifications, which must still
    // reach the delegate.
    controller.ApplicationDidEnterBackground();
    controller.ApplicationWillEnterForeground();
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"resolved", "background", "foreground"}));
}

TEST_F(AppControllerTest, ReceivedLocalNotificationsArePostedAndKeptOnceForEachDelivery)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    std::vector<ShellNotification> posted;
    const int id = NotificationCenter::Default().AddObserver(
        "kZelkoDidReceiveLocalNotification",
        [](void* data, const ShellNotification& n) { static_cast<std::vector<ShellNotification>*>(data)->push_back(n); }, &posted);
    // Notifications received earlier may still be listed, so the new ones are looked up from this
    // count on.
    const size_t before = ZelkoGetReceivedLocalNotificationCount();
    const ShellNotification reminder = MakeLocalNotification(core::string("Come back"));
    controller.ApplicationDidReceiveLocalNotification(reminder);
    // The same object is delivered again, to show that equal notifications are not merged into
    // one.
    controller.ApplicationDidReceiveLocalNotification(reminder);
    NotificationCenter::Default().RemoveObserver(id);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].userInfo.at("alertBody"), "Come back");
    ASSERT_EQ(ZelkoGetReceivedLocalNotificationCount(), before + 2);
    const ShellNotification* first = ZelkoGetReceivedLocalNotification(before);
    const ShellNotification* second = ZelkoGetReceivedLocalNotification(before + 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second) << "each delivery keeps a copy of its own";
    EXPECT_EQ(second->userInfo.at("alertBody"), "Come back");
    // One past the last index gives null instead of an entry.
    EXPECT_EQ(ZelkoGetReceivedLocalNotification(before + 2), nullptr);
}

// The state hash covers the particles: one particle moved, or one more alive, changes it.
TEST(PlayObserverHash, OneParticleMovedOrAddedChangesTheFrameHash)
{
    GameObject* object = CreateGameObject("Sparks", true, "Transform", "ParticleSystem", nullptr);
    ParticleSystem& system = *object->QueryComponent<ParticleSystem>();
    // Stopped before the emission below, so that the particle under test is not joined by the
    // system's own.
    system.Stop(false);
    ParticleSystemParticle particle = {};
    particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
    // Both lifetimes are set because a zeroed particle would have no time left to live.
    particle.startLifetime = particle.remainingLifetime = 1.0f;
    system.EmitParticle(particle);
    const uint64_t before = PlayObserver::HashFrame(nullptr);
    EXPECT_EQ(PlayObserver::HashFrame(nullptr), before) << "the same state hashes alike";
    // The constness is cast away to move a live particle in place, without a simulation step that
    // would change its other values too.
    ParticleSystemParticles& particles = const_cast<ParticleSystemParticles&>(system.GetParticles());
    // The first index is the axis and the second the particle; with one particle alive, 0 is the
    // only valid second index.
    particles.position[1][0] = 0.5f;
    EXPECT_NE(PlayObserver::HashFrame(nullptr), before);
    // Putting the old value back must bring the old hash back, which shows that the hash depends
    // on the state alone and not on how often it was taken.
    particles.position[1][0] = 0.0f;
    EXPECT_EQ(PlayObserver::HashFrame(nullptr), before);
    // An identical particle at the same place still has to change the hash, so the number alive
    // counts and not just the values.
    system.EmitParticle(particle);
    EXPECT_NE(PlayObserver::HashFrame(nullptr), before);
    DestroyObjectImmediately(object);
}

// The hash is of the play: an object of the scene changes it when it moves or appears, while the
// engine's hidden helpers (made by the way a scene is drawn, such as a reflection probe's capture
// camera) leave it as it was wherever they stand.
TEST(PlayObserverHash, TheScenesObjectsCountAndTheEnginesHiddenHelpersDoNot)
{
    // Taken before the objects are made, so whatever else exists is part of the baseline and
    // doesn't disturb the comparison.
    const uint64_t before = PlayObserver::HashFrame(nullptr);
    GameObject* helper = CreateGameObject("Reflection Probes Camera", true, "Transform", nullptr);
    helper->SetHideFlags(61);
    // Moved away from the origin, so that the test covers the helper's place as well as its
    // presence.
    helper->GetTransformPtr()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(PlayObserver::HashFrame(nullptr), before) << "a hidden helper";
    GameObject* partlyHidden = CreateGameObject("Shown", true, "Transform", nullptr);
    partlyHidden->SetHideFlags(1);
    EXPECT_NE(PlayObserver::HashFrame(nullptr), before) << "an object hidden from the hierarchy only is the scene's";
    DestroyObjectImmediately(partlyHidden);
    // The helper still exists here, so the return to the old hash is due to the shown object
    // alone.
    EXPECT_EQ(PlayObserver::HashFrame(nullptr), before);
    DestroyObjectImmediately(helper);
}

// "-animation-trace": one line a frame for each transform an Animation wrote, however many of its
// curves wrote it, with the values it holds at the frame's end and its path last; a frame that
// writes nothing prints nothing.
TEST(PlayObserverAnimationTrace, PrintsEachWrittenTransformOnceAFrame)
{
    GameObject* root = CreateGameObject("Traced Actor", true, "Transform", "Animation", nullptr);
    GameObject* body = CreateGameObject("Body", true, "Transform", nullptr);
    // No curve is bound to this child, so a line for it would mean that the trace prints
    // transforms nobody wrote.
    GameObject* still = CreateGameObject("Still", true, "Transform", nullptr);
    body->GetTransformPtr()->SetParent(root->GetTransformPtr());
    still->GetTransformPtr()->SetParent(root->GetTransformPtr());
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName("Bob");
    clip->SetLegacy(true);
    AnimationCurveVec3 position;
    // Both keys hold the same value, so the sampled position is (1, 2, 3) whatever time the clip
    // is at. The rotation is done likewise.
    position.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    position.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 2, 3)));
    clip->AddPositionCurve(position, core::string("Body"));
    AnimationCurveQuat rotation;
    // Of unit length (0.36 + 0.64 = 1), so normalizing it leaves the numbers that the trace is
    // expected to print.
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0.6f, 0, 0.8f)));
    rotation.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0.6f, 0, 0.8f)));
    clip->AddRotationCurve(rotation, core::string("Body"));
    Animation& animation = *root->QueryComponent<Animation>();
    animation.SetClips(nullptr, {clip});
    ASSERT_TRUE(animation.Play(core::string("Bob"), Animation::kStopSameLayer));

    PlayObserver& observer = CreatePlayObserver();
    observer.SetAnimationTracing(true);
    testing::internal::CaptureStdout();
    animation.UpdateAnimation(AnimationState::GetGlobalTime());
    // A second update in the same frame: with two curves each, the body is written four times in
    // all and must still give one line.
    animation.UpdateAnimation(AnimationState::GetGlobalTime());
    // Set after the animation has written (1, 2, 3), so that the printed line shows whether the
    // values are read at the frame's end.
    body->GetTransformPtr()->SetLocalPosition(Vector3f(4, 5, 6));
    observer.Observe();
    // Nothing was written since the first Observe, so this one must print nothing; the newline
    // count at the end checks it.
    observer.Observe();
    const std::string out = testing::internal::GetCapturedStdout();
    // Tracing is turned off and the objects are destroyed before the checks, as a failing ASSERT
    // would return and skip any clean-up after it.
    observer.SetAnimationTracing(false);
    DestroyObjectImmediately(root);
    DestroyObjectImmediately(clip);

    // With a start position of 0 rfind can match only at the beginning, so this asks whether the
    // output starts with "animation ".
    ASSERT_EQ(out.rfind("animation ", 0), 0u) << out;
    // Position, then rotation as x, y, z, w, then the path. What stands between the leading word
    // and this tail is left unchecked.
    const std::string tail = " 4.000000 5.000000 6.000000 0.000000 0.600000 0.000000 0.800000 Traced Actor/Body\n";
    // Guards the subtraction below: the sizes are unsigned, and a shorter output would wrap around
    // to a huge position.
    ASSERT_GE(out.size(), tail.size()) << out;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}
