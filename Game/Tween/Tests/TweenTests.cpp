// The tweening kit as the game's scripts call it: tweens on live game objects advanced by the
// kit's own driver behaviour, frame by frame on a virtual clock of 0.25 s steps.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/Renderer.h"

using ZelkoEngine::Space;
using ZelkoEngine::Time;
using ZelkoEngine::Vector3;
using ZGameObject = ZelkoEngine::GameObject;
using ZObject = ZelkoEngine::Object;
using ZTransform = ZelkoEngine::Transform;
using ZBehaviour = ZelkoEngine::MonoBehaviour;

namespace TweenTests
{
    // Records every callback it gets as "object.Method" or "object.Method(value)".
    struct Probe : ZBehaviour
    {
        // The log is shared by the probes of all objects, so the order in which different objects
        // were called can be compared too. It is static and outlives a test, which is why SetUp
        // empties it.
        static std::vector<std::string> s_Calls;
        void Record(const std::string& what);
        void Done() { Record("Done"); }
        void OnValue(float value) { Record("OnValue(" + std::to_string(value) + ")"); }
        // Takes an integer on purpose, so that a float tween calling it shows how the kit converts
        // its value for the parameter.
        void OnWhole(int32_t value) { Record("OnWhole(" + std::to_string(value) + ")"); }
        // A completion that chains the next tween, as the actors' launch sequence does.
        void Chain() { Record("Chain"); Tween::MoveTo(get_gameObject(), Tween::Hash({{"y", 0.0f}, {"time", 0.5f}, {"oncomplete", "Done"}})); }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> Probe::s_Calls;
}

using TweenTests::Probe;

// The tests name these methods as strings in "oncomplete" and "onupdate", so a new callback on the
// probe needs an entry here as well. A forgotten entry would be quiet, since a name that no
// receiver has raises no error.
ZELKO_BEGIN_MANAGED_CLASS(Probe, "Assembly-CSharp.dll", "TweenTests", "Probe", ZBehaviour)
    ZELKO_METHOD(Done, kManagedMethodPublic)
    ZELKO_METHOD(OnValue, kManagedMethodPublic)
    ZELKO_METHOD(OnWhole, kManagedMethodPublic)
    ZELKO_METHOD(Chain, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// Declared ahead because Probe::Record uses it before the definition further down.
std::string NameOf(ZObject* object);
}

void Probe::Record(const std::string& what)
{
    s_Calls.push_back(NameOf(get_gameObject()) + "." + what);
}

namespace
{
// The length handed over is in bytes up to the terminating zero, so a text cannot contain a zero
// character itself.
ManagedString* TweenText(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

// Each character is narrowed to one char, which keeps ASCII names intact but would garble others.
// Object names in these tests therefore stay ASCII.
std::string NameOf(ZObject* object)
{
    ManagedString* name = object->get_name();
    std::string out;
    for (int32_t i = 0; i < name->length; ++i)
        out += char(name->chars[i]);
    return out;
}

// Builds the array with Vector3 elements stored in place, the form that the path calls take
// without conversion. An empty list gives an array of length 0, not null, and the path tests use
// both cases.
ManagedArray* Points(std::initializer_list<Vector3> points)
{
    ManagedArray* array = NewManagedArray(ManagedClassOf<Vector3>::Get(), int32_t(points.size()));
    int32_t i = 0;
    for (const Vector3& p : points)
        array->At<Vector3>(i++) = p;
    return array;
}

// Gives each test a kit without running tweens, an empty call log and a virtual clock that moves
// when Frame is called. Objects from Make are remembered and destroyed at the end, while anything
// a test creates in another way must be destroyed by that test.
class TweenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        // Stops what an earlier test may have left before the first frames run, so that no stray
        // tween calls a probe during the warm-up.
        Tween::Stop();
        Probe::s_Calls.clear();
        // After the clocks restart, one frame is held and the next is a nominal step.
        Frame(3);
    }

    // The tweens are stopped before their targets go. The driver is not in m_Objects, since the
    // kit makes it, so it is destroyed separately and the next test's first tween has to create
    // its own.
    void TearDown() override
    {
        Tween::Stop();
        for (ZGameObject* object : m_Objects)
            DestroyNative(object);
        if (ZObject::op_Implicit(Tween::s_Driver))
            DestroyNative(Tween::s_Driver->get_gameObject());
    }

    // An object of the name at the position, with a probe unless told otherwise.
    ZGameObject* Make(const char* name, Vector3 position = {0, 0, 0}, bool probe = true)
    {
        // The wrapper pointer stays in m_Objects even when a test destroys the object early.
        // TearDown copes with that because DestroyNative passes over objects whose engine side is
        // gone.
        ZGameObject* object = ZGameObject::New(TweenText(name));
        object->get_transform()->set_position(position);
        if (probe)
            object->AddComponent<Probe>();
        m_Objects.push_back(object);
        return object;
    }

    // A frame is 0.25 s, so a tween of one second passes 0.25, 0.5, 0.75 and 1 of its way in four
    // frames. The expected numbers in the tests below rest on this step.
    void Frame(int count = 1) { m_Time.RunScriptFrames(count, 0.25); }

    // Destroys the engine object at once, not at the end of a frame. The check comes first because
    // a wrapper outlives its engine object and would have no native pointer worth using.
    static void DestroyNative(ZGameObject* object)
    {
        if (ZObject::op_Implicit(object))
            DestroyObjectImmediately(static_cast<::Object*>(object->GetNativePointer()));
    }

    static Vector3 Position(ZGameObject* object) { return object->get_transform()->get_position(); }

    VirtualClockTimeManager m_Time;
    std::vector<ZGameObject*> m_Objects;
};

::testing::AssertionResult Near(Vector3 v, float x, float y, float z)
{
    // The tolerance holds for each axis on its own. A NaN coordinate fails too, because its
    // comparison is false.
    if (std::fabs(v.x - x) <= 1e-3f && std::fabs(v.y - y) <= 1e-3f && std::fabs(v.z - z) <= 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", " << y << ", " << z << ")";
}
}

// Follows one move frame by frame. Just x is given, so y and z must keep their 2 and 3 throughout.
TEST_F(TweenTest, AMoverReachesItsTargetAtItsTimeWithItsEasingAndCompletesOnce)
{
    ZGameObject* mover = Make("Mover", {1, 2, 3});
    Tween::MoveTo(mover, Tween::Hash({{"x", 11.0f}, {"time", 1.0f}, {"easing", 2}, {"oncomplete", "Done"}}));
    EXPECT_EQ(Tween::Count(mover), 1);
    ASSERT_NEAR(Time::get_deltaTime(), 0.25f, 1e-6f);
    // The easing gives 0.125, 0.5, 0.875 and 1 at the four quarters, so x runs 2.25, 6, 9.75 and
    // 11. A linear move would show 3.5 after the first frame, so a wrong curve is noticed at once.
    const float expected[] = {1.0f + 10.0f * 0.125f, 6.0f, 1.0f + 10.0f * 0.875f, 11.0f};
    for (float x : expected)
    {
        // Checked before each frame, including the last one, so the completion cannot have come
        // earlier than the frame that reaches the target.
        EXPECT_TRUE(Probe::s_Calls.empty());
        Frame();
        EXPECT_TRUE(Near(Position(mover), x, 2.0f, 3.0f));
    }
    EXPECT_EQ(Probe::s_Calls, (std::vector<std::string>{"Mover.Done"}));
    EXPECT_EQ(Tween::Count(mover), 0);
    Frame(3);
    EXPECT_EQ(Probe::s_Calls.size(), 1u) << "completion is sent once";
    EXPECT_TRUE(Near(Position(mover), 11.0f, 2.0f, 3.0f));
}

// Covers a start delay, movement in the parent's space, a target point given as a vector, and a
// completion callback that starts another tween.
TEST_F(TweenTest, DelaysLocalMovesPointsAndChainedCompletions)
{
    ZGameObject* parent = Make("Parent", {5, 0, 0}, false);
    ZGameObject* child = Make("Child", {5, 0, 0});
    // Keeping the world position leaves the child at local 0, since parent and child both stand at
    // x = 5. A local target of x = 1 is therefore world x = 6 at the end.
    child->get_transform()->SetParent(parent->get_transform(), true);
    Tween::MoveTo(child, Tween::Hash({{"x", 1.0f}, {"local", true}, {"delay", 0.5f}, {"time", 0.5f}}));
    Frame(2);
    EXPECT_TRUE(Near(Position(child), 5.0f, 0.0f, 0.0f)) << "nothing moves during the delay";
    Frame();
    // The delay of 0.5 s used up two frames, so this third frame is the first 0.25 s of a 0.5 s
    // move: half of the way from 0 to 1.
    EXPECT_TRUE(Near(child->get_transform()->get_localPosition(), 0.5f, 0.0f, 0.0f));
    Frame();
    EXPECT_TRUE(Near(Position(child), 6.0f, 0.0f, 0.0f));

    // To a point given as a Vector3, then a completion that starts the next tween of the object.
    ZGameObject* actor = Make("Actor");
    Tween::MoveTo(actor, Tween::Hash({{"position", Vector3{0, 4, 0}}, {"time", 0.5f}, {"oncomplete", "Chain"}}));
    Frame(2);
    EXPECT_TRUE(Near(Position(actor), 0.0f, 4.0f, 0.0f));
    // Chain ran inside the frame that finished the first tween. The new tween takes no step in
    // that same frame, so y is still 4 here and needs two full frames to return to 0.
    EXPECT_EQ(Tween::Count(actor), 1) << "the chained tween runs";
    Frame(2);
    EXPECT_TRUE(Near(Position(actor), 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Probe::s_Calls, (std::vector<std::string>{"Actor.Chain", "Actor.Done"}));
}

// Compares ping-pong, repeat and an unknown loop value side by side, with the loop given both as a
// number and as a name.
TEST_F(TweenTest, LoopKindsOverSeveralPeriods)
{
    ZGameObject* pingPong = Make("PingPong");
    ZGameObject* repeat = Make("Repeat");
    ZGameObject* none = Make("None");
    Tween::MoveTo(pingPong, Tween::Hash({{"y", 4.0f}, {"time", 1.0f}, {"loop", 2}}));
    Tween::MoveTo(repeat, Tween::Hash({{"y", 4.0f}, {"time", 1.0f}, {"loop", "Loop"}}));
    Tween::MoveTo(none, Tween::Hash({{"y", 4.0f}, {"time", 1.0f}, {"loop", 99}}));
    struct Step
    {
        int frames;
        float pingPong, repeat;
    };
    // Each row adds its frames to those before it, so the checks fall at 0.5, 1, 1.25, 2, 2.5, 3
    // and 4 s. At 1.25 s the ping-pong is on its way back at 3 while the repeat has started over
    // and stands at 1. On a whole period the repeat shows its end value 4, not its start value 0.
    const Step steps[] = {{2, 2, 2}, {2, 4, 4}, {1, 3, 1}, {3, 0, 4}, {2, 2, 2}, {2, 4, 4}, {4, 0, 4}};
    for (const Step& step : steps)
    {
        Frame(step.frames);
        EXPECT_NEAR(Position(pingPong).y, step.pingPong, 1e-3f);
        EXPECT_NEAR(Position(repeat).y, step.repeat, 1e-3f);
    }
    EXPECT_NEAR(Position(none).y, 4.0f, 1e-3f);
    EXPECT_EQ(Tween::Count(none), 0) << "a loop value outside the table is no loop";
    EXPECT_EQ(Tween::Count(pingPong), 1);
    EXPECT_EQ(Tween::Count(repeat), 1);
}

// Runs six kinds of tween at once on separate objects. Rotations are checked through the forward
// vector, which avoids comparing angles that differ by full turns.
TEST_F(TweenTest, TurnsLooksScalesAndPunches)
{
    ZGameObject* turner = Make("Turner");
    Tween::RotateTo(turner, Tween::Hash({{"x", -90.0f}, {"time", 0.5f}}));
    ZGameObject* spinner = Make("Spinner");
    // The amount is in full turns, so 1 means 360 degrees in one second, or 90 degrees a frame.
    // Forward goes from +z to +x, then -z, and is back at +z after four frames.
    Tween::RotateBy(spinner, Tween::Hash({{"y", 1}, {"time", 1.0f}, {"loop", "loop"}}));
    ZGameObject* looker = Make("Looker");
    Tween::LookTo(looker, Tween::Hash({{"looktarget", Vector3{10, 0, 0}}, {"time", 1.0f}}));
    ZGameObject* grower = Make("Grower");
    Tween::ScaleTo(grower, Tween::Hash({{"scale", Vector3{3, 3, 3}}, {"time", 1.0f}, {"easing", 24}}));
    ZGameObject* pulser = Make("Pulser");
    // A single number counts for all three axes and is added to the present scale: 1 + 0.5 = 1.5
    // after two frames, then back to 1 after two more.
    Tween::ScaleAdd(pulser, Tween::Hash({{"amount", 0.5f}, {"time", 0.5f}, {"loop", "pingpong"}}));
    ZGameObject* rebounder = Make("Rebounder");
    Tween::PunchRotation(rebounder, Tween::Hash({{"amount", Vector3{0, 40, 0}}, {"time", 1.0f}}));

    Frame();
    EXPECT_TRUE(Near(spinner->get_transform()->get_forward(), 1.0f, 0.0f, 0.0f));
    EXPECT_NE(rebounder->get_transform()->get_forward().x, 0.0f) << "the punch turns the object";
    Frame();
    // Turning by -90 degrees about x tips the forward vector from +z up to +y.
    EXPECT_TRUE(Near(turner->get_transform()->get_forward(), 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(Near(spinner->get_transform()->get_forward(), 0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(Near(pulser->get_transform()->get_localScale(), 1.5f, 1.5f, 1.5f));
    Frame(2);
    EXPECT_TRUE(Near(spinner->get_transform()->get_forward(), 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Near(looker->get_transform()->get_forward(), 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Near(grower->get_transform()->get_localScale(), 3.0f, 3.0f, 3.0f));
    EXPECT_TRUE(Near(pulser->get_transform()->get_localScale(), 1.0f, 1.0f, 1.0f));
    // A punch has no lasting goal: it swings away during its time and must end at the starting
    // rotation, with its record gone.
    EXPECT_TRUE(Near(rebounder->get_transform()->get_forward(), 0.0f, 0.0f, 1.0f)) << "the punch dies out";
    EXPECT_EQ(Tween::Count(rebounder), 0);
    EXPECT_EQ(Tween::Count(spinner), 1);
}

// Three value tweens belong to one object but report to different receivers: the object itself by
// default, an object passed directly, and an object found by its name.
TEST_F(TweenTest, ValueTweensCallTheirUpdateMethodEveryStep)
{
    ZGameObject* slider = Make("Slider");
    ZGameObject* receiver = Make("Receiver");
    Tween::ValueTo(slider, Tween::Hash({{"from", 5.0f}, {"to", 15}, {"time", 1.0f}, {"onupdate", "OnValue"}}));
    Tween::ValueTo(slider, Tween::Hash({{"from", 0.0f}, {"to", 10.0f}, {"time", 1.0f}, {"onupdate", "OnWhole"},
                                        {"onupdatetarget", receiver}}));
    // This tween lasts half as long as the others, so it reports twice and then drops out of the
    // sequence. Its completion names a method that the receiver does not have.
    Tween::ValueTo(slider, Tween::Hash({{"from", 0.0f}, {"to", 1.0f}, {"time", 0.5f}, {"onupdate", "OnValue"},
                                        {"onupdatetarget", "Receiver"}, {"oncomplete", "Missing"}}));
    LogCapture log;
    Frame(5);
    // Within a frame the calls come in the order in which the tweens were started. The
    // whole-number receiver gets 2, 5, 7 and 10 for 2.5, 5, 7.5 and 10, so the fraction is dropped
    // and not rounded. The fifth frame adds nothing, because all three have ended by then.
    const std::vector<std::string> expected = {
        "Slider.OnValue(7.500000)",  "Receiver.OnWhole(2)", "Receiver.OnValue(0.500000)",
        "Slider.OnValue(10.000000)", "Receiver.OnWhole(5)", "Receiver.OnValue(1.000000)",
        "Slider.OnValue(12.500000)", "Receiver.OnWhole(7)",
        "Slider.OnValue(15.000000)", "Receiver.OnWhole(10)",
    };
    EXPECT_EQ(Probe::s_Calls, expected);
    EXPECT_TRUE(log.Entries().empty()) << "a missing receiver is no error";
    EXPECT_EQ(Tween::Count(slider), 0);
}

// Mixes a double, an int, an enumeration, a 64-bit integer and strings, under keys in mixed case,
// the way script code may pass them.
TEST_F(TweenTest, KeysIgnoreCaseAndNumbersOfEveryKindBecomeFloats)
{
    ZGameObject* mover = Make("Mover");
    const int64_t two = 2;
    const Space repeat = Space::Self; // an enumeration value of 1: the repeating loop
    TweenArgs* args = Tween::Hash({{"X", 4.0}, {"TiMe", 1}, {"EASING", "OUTCUBIC"}, {"Loop", repeat}});
    args->set_Item(TweenText("y"), BoxManagedValue(ManagedClassOf<int64_t>::Get(), &two));
    // A text that is no number does not count as a given axis, so z must stay at 0 while x and y
    // move.
    args->set_Item(TweenText("z"), TweenText("not a number"));
    Tween::MoveTo(mover, args);
    Frame(2);
    // The curve is 1 - (1 - t)^3. Half of the way gives 1 - 0.125 = 0.875. Three frames later the
    // time is 1.25 s, which the loop turns into 0.25, and 1 - 0.421875 = 0.578125.
    EXPECT_TRUE(Near(Position(mover), 4.0f * 0.875f, 2.0f * 0.875f, 0.0f));
    Frame(3);
    EXPECT_TRUE(Near(Position(mover), 4.0f * 0.578125f, 2.0f * 0.578125f, 0.0f)) << "looping";
}

// Checks that a time of zero reaches the end value without a division by it, and that a negative
// time acts the same way.
TEST_F(TweenTest, AZeroTimeCompletesOnItsFirstUpdate)
{
    ZGameObject* shrinker = Make("Shrinker");
    Tween::ScaleTo(shrinker, Tween::Hash({{"x", 0.1f}, {"y", 0.1f}, {"z", 0.1f}, {"time", 0}, {"oncomplete", "Done"}}));
    ZGameObject* slider = Make("Slider");
    Tween::ValueTo(slider, Tween::Hash({{"from", 1.0f}, {"to", 3.0f}, {"time", -2.0f}, {"onupdate", "OnValue"}}));
    Frame();
    EXPECT_TRUE(Near(shrinker->get_transform()->get_localScale(), 0.1f, 0.1f, 0.1f));
    Frame(2);
    // The slider reports 3 once and never its start value 1. The two additional frames show that
    // neither tween repeats its last call.
    EXPECT_EQ(Probe::s_Calls, (std::vector<std::string>{"Shrinker.Done", "Slider.OnValue(3.000000)"}));
}

// Plays three objects against each other, so that each call can be seen to touch the tweens it
// names and leave the rest alone.
TEST_F(TweenTest, StopPauseResumeAndCount)
{
    ZGameObject* a = Make("A");
    ZGameObject* b = Make("B");
    ZGameObject* c = Make("C");
    Tween::MoveTo(a, Tween::Hash({{"x", 4.0f}, {"time", 1.0f}}));
    Tween::ValueTo(a, Tween::Hash({{"to", 1.0f}, {"name", "slide"}, {"onupdate", "OnValue"}}));
    Tween::ValueTo(b, Tween::Hash({{"to", 1.0f}, {"name", "slide"}, {"onupdate", "OnValue"}}));
    // Differs from the stopped name in its capital letter alone. It has no update method, so the
    // call log stays empty although this tween goes on.
    Tween::ValueTo(b, Tween::Hash({{"to", 1.0f}, {"name", "Slide"}}));
    Tween::MoveTo(c, Tween::Hash({{"x", 4.0f}, {"time", 1.0f}}));
    EXPECT_EQ(Tween::Count(a), 2);
    EXPECT_EQ(Tween::Count(b), 2);
    EXPECT_EQ(Tween::Count(nullptr), 0);

    Tween::StopByName(TweenText("slide"));
    EXPECT_EQ(Tween::Count(a), 1);
    EXPECT_EQ(Tween::Count(b), 1) << "names compare exactly";
    Tween::Pause(c);
    EXPECT_EQ(Tween::Count(c), 1) << "a paused tween still counts";
    Frame(2);
    EXPECT_TRUE(Probe::s_Calls.empty());
    EXPECT_NEAR(Position(a).x, 2.0f, 1e-4f);
    EXPECT_NEAR(Position(c).x, 0.0f, 1e-4f) << "paused";
    Tween::Resume(c);
    Frame();
    // Two frames passed during the pause and this is the first one after it, so c is a quarter of
    // the way along at 1. Had the paused time counted, it would be at 3.
    EXPECT_NEAR(Position(c).x, 1.0f, 1e-4f) << "resumes where it was";

    Tween::Stop(a);
    EXPECT_EQ(Tween::Count(a), 0);
    Frame();
    // Stopping leaves the object where its last step put it. It had made three steps, so it stays
    // at 3 and neither finishes nor goes back.
    EXPECT_NEAR(Position(a).x, 3.0f, 1e-4f);
    EXPECT_NEAR(Position(c).x, 2.0f, 1e-4f) << "stopping one object leaves the others";
    Tween::Stop();
    Frame();
    EXPECT_NEAR(Position(c).x, 2.0f, 1e-4f);
    EXPECT_EQ(Tween::Count(b) + Tween::Count(c), 0);
}

// The watcher stays alive and could receive both callbacks, so silence here means that the death
// of the target alone ends a tween.
TEST_F(TweenTest, TweensOfADestroyedTargetVanishWithoutAMessage)
{
    ZGameObject* doomed = Make("Doomed");
    ZGameObject* watcher = Make("Watcher");
    Tween::MoveTo(doomed, Tween::Hash({{"x", 4.0f}, {"time", 0.5f}, {"oncomplete", "Done"}, {"oncompletetarget", watcher}}));
    Tween::ValueTo(doomed, Tween::Hash({{"to", 1.0f}, {"onupdate", "OnValue"}, {"onupdatetarget", watcher}}));
    Frame();
    // The first frame legitimately reported a value to the watcher. Clearing the log after it
    // makes any later entry a call made for the dead object.
    Probe::s_Calls.clear();
    DestroyNative(doomed);
    LogCapture log;
    Frame(4);
    EXPECT_TRUE(Probe::s_Calls.empty());
    EXPECT_TRUE(log.Entries().empty());
    // The raw record count is read instead of Count, because Count already leaves out dead targets
    // and would be 0 even if the records were still stored.
    EXPECT_EQ(Tween::s_RecordCount, 0);
    Tween::MoveTo(doomed, Tween::Hash({{"x", 1.0f}}));
    EXPECT_EQ(Tween::s_RecordCount, 0) << "a dead target starts nothing";
}

// With a time scale of zero frames still run but bring no time, so neither the delay nor the move
// may advance over the twenty frames.
TEST_F(TweenTest, TimeScaleZeroFreezesEveryTween)
{
    ZGameObject* mover = Make("Mover");
    Tween::MoveTo(mover, Tween::Hash({{"x", 4.0f}, {"time", 1.0f}, {"delay", 0.25f}, {"oncomplete", "Done"}}));
    m_Time->SetTimeScale(0.0f);
    Frame(20);
    EXPECT_NEAR(Position(mover).x, 0.0f, 1e-5f);
    m_Time->SetTimeScale(1.0f);
    Frame(3);
    // Three frames bring 0.75 s. The first 0.25 s go to the delay and the other 0.5 s take x
    // halfway from 0 to 4.
    EXPECT_NEAR(Position(mover).x, 2.0f, 1e-4f) << "the delay and the tween go on from where they froze";
    Frame(2);
    EXPECT_EQ(Probe::s_Calls, (std::vector<std::string>{"Mover.Done"}));
}

// Covers a path of vectors, a path of transforms and the single step of MoveUpdate, which keeps no
// tween.
TEST_F(TweenTest, MovesAlongPathsAndThePerFrameMove)
{
    ZGameObject* follower = Make("Follower", {7, 7, 7});
    Tween::MoveTo(follower, Tween::Hash({{"path", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}})}, {"time", 1.0f}}));
    // Without "fromcurrent" the object leaves its own place during the MoveTo call itself, before
    // any frame has run.
    EXPECT_TRUE(Near(Position(follower), 0.0f, 0.0f, 0.0f)) << "put on the first point at once";
    Frame(2);
    EXPECT_TRUE(Near(Position(follower), 10.0f, 0.0f, 0.0f));
    Frame(2);
    EXPECT_TRUE(Near(Position(follower), 10.0f, 10.0f, 0.0f));

    // Transforms as nodes, joined from where the object stands, facing along the path.
    ZGameObject* n1 = Make("Node1", {0, 0, 10}, false);
    ZGameObject* n2 = Make("Node2", {0, 0, 20}, false);
    ManagedArray* nodes = NewManagedArray(&ZTransform::s_ManagedClass, 2);
    nodes->At<ZTransform*>(0) = n1->get_transform();
    nodes->At<ZTransform*>(1) = n2->get_transform();
    ZGameObject* joiner = Make("Joiner");
    // The start position (0, 0, 0) becomes the first of three nodes, so the halfway point is the
    // first transform at z = 10. Without joining, the path would run from 10 to 20 and be at 15 by
    // then.
    Tween::MoveTo(joiner, Tween::Hash({{"path", nodes}, {"fromcurrent", true}, {"orienttopath", true}, {"time", 1.0f}}));
    Frame(2);
    EXPECT_TRUE(Near(Position(joiner), 0.0f, 0.0f, 10.0f));
    EXPECT_TRUE(Near(joiner->get_transform()->get_forward(), 0.0f, 0.0f, 1.0f));
    Frame(2);
    EXPECT_TRUE(Near(Position(joiner), 0.0f, 0.0f, 20.0f));

    ZGameObject* sinker = Make("Sinker", {0, 8, 0});
    Tween::MoveUpdate(sinker, Tween::Hash({{"y", 0.0f}, {"time", 8.0f}}));
    // The share is 0.25 / 8 = 1/32 of the remaining distance 8, so this one call moves the object
    // by 0.25 and no record is left behind.
    EXPECT_TRUE(Near(Position(sinker), 0.0f, 7.75f, 0.0f)) << "a frame's share of the way";
    EXPECT_EQ(Tween::Count(sinker), 0);
}

// Follows a named path from unregistered to registered and back, and checks the calls that place
// an object on it.
TEST_F(TweenTest, NamedPathsRegisterByTheirLowerCasedName)
{
    ZGameObject* holder = Make("Holder", {0, 0, 0}, false);
    // Deactivated before the component is added, so that the path is not enabled on creation and
    // the lookup below must fail.
    holder->SetActive(false);
    TweenPath* path = holder->AddComponent<TweenPath>();
    path->pathName = TweenText("Camera_Rail");
    path->nodes = static_cast<ManagedArrayOf<Vector3>*>(Points({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}}));
    {
        // The inner scope ends this capture before the lookups that succeed, and a second capture
        // near the end of the test starts with no entries.
        LogCapture log;
        EXPECT_EQ(Tween::GetPath(TweenText("camera_rail")), nullptr) << "not registered while inactive";
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Tween path not found: camera_rail");
    }
    holder->SetActive(true);
    ManagedArray* found = Tween::GetPath(TweenText("CAMERA_RAIL"));
    // The lookup hands out the component's own array and not a copy, so a change to its elements
    // would be seen by both sides.
    ASSERT_EQ(found, path->nodes);

    ZGameObject* camera = Make("Camera");
    struct Case
    {
        float fraction;
        Vector3 point;
    };
    // The two legs have the same length, so the fraction 0.5 falls exactly on the middle node.
    // Fractions below 0 and above 1 are held at the first and last node.
    const Case cases[] = {{0.0f, {0, 0, 0}}, {0.5f, {0, 4, 0}}, {1.0f, {4, 4, 0}}, {-1.0f, {0, 0, 0}}, {3.0f, {4, 4, 0}}};
    for (const Case& c : cases)
    {
        Tween::PutOnPath(camera, found, c.fraction);
        EXPECT_TRUE(Near(Position(camera), c.point.x, c.point.y, c.point.z));
        EXPECT_TRUE(Near(Tween::PointOnPath(found, c.fraction), c.point.x, c.point.y, c.point.z));
    }
    // One node is that node everywhere; an empty path leaves the object where it is.
    Tween::PutOnPath(camera, Points({{1, 2, 3}}), 0.7f);
    EXPECT_TRUE(Near(Position(camera), 1.0f, 2.0f, 3.0f));
    Tween::PutOnPath(camera, Points({}), 0.5f);
    Tween::PutOnPath(camera, nullptr, 0.5f);
    EXPECT_TRUE(Near(Position(camera), 1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(Near(Tween::PointOnPath(Points({}), 0.5f), 0.0f, 0.0f, 0.0f));

    path->set_enabled(false);
    LogCapture log;
    EXPECT_EQ(Tween::GetPath(TweenText("Camera_Rail")), nullptr) << "a disabled path is gone";
    EXPECT_EQ(log.Entries().size(), 1u);
}

// Checks that tweens share one driver, and that the tweens already running survive the loss of
// that driver.
TEST_F(TweenTest, TheDriverIsOneHiddenObject)
{
    ZGameObject* a = Make("A");
    Tween::MoveTo(a, Tween::Hash({{"x", 1.0f}}));
    ZBehaviour* driver = Tween::s_Driver;
    ASSERT_TRUE(ZObject::op_Implicit(driver));
    Tween::MoveTo(a, Tween::Hash({{"y", 1.0f}}));
    EXPECT_EQ(Tween::s_Driver, driver);
    EXPECT_EQ(NameOf(driver->get_gameObject()), "TweenDriver");
    // A driver destroyed with its scene is made again by the next tween.
    DestroyNative(driver->get_gameObject());
    // The static pointer is still set here, but the engine object behind it is gone. A plain null
    // test would miss that, hence the conversion.
    ASSERT_FALSE(ZObject::op_Implicit(Tween::s_Driver));
    Tween::MoveTo(a, Tween::Hash({{"z", 1.0f}}));
    ASSERT_TRUE(ZObject::op_Implicit(Tween::s_Driver));
    Frame(4);
    // The x and y moves were started before the driver was destroyed, and they finish as well,
    // because the records are kept in Tween and not in the driver. Each move writes its own axis,
    // so the three do not undo one another.
    EXPECT_TRUE(Near(Position(a), 1.0f, 1.0f, 1.0f));
}

// Fades a volume down in even steps of 0.2 from 0.8, then removes what the tween works on.
TEST_F(TweenTest, TheVolumeOfTheAudioSource)
{
    ZGameObject* music = Make("Music");
    ZelkoEngine::AudioSource* source = music->AddComponent<ZelkoEngine::AudioSource>();
    ASSERT_TRUE(ZObject::op_Implicit(source));
    source->set_volume(0.8f);
    Tween::AudioTo(music, Tween::Hash({{"volume", 0}, {"time", 1.0f}, {"oncomplete", "Done"}}));
    for (float expected : {0.6f, 0.4f, 0.2f, 0.0f})
    {
        Frame();
        EXPECT_NEAR(source->get_volume(), expected, 1e-5f);
    }
    EXPECT_EQ(Probe::s_Calls, (std::vector<std::string>{"Music.Done"}));

    // Without an audio source, or with one destroyed on the way, nothing is left running.
    ZGameObject* silent = Make("Silent");
    Tween::AudioTo(silent, Tween::Hash({{"volume", 1.0f}}));
    EXPECT_EQ(Tween::Count(silent), 0);
    Tween::AudioTo(music, Tween::Hash({{"volume", 1.0f}, {"oncomplete", "Done"}}));
    Frame();
    // Destroys the audio source alone; its game object lives on. The tween must still end, and it
    // must do so without sending "Done", so the call count remains 1.
    DestroyObjectImmediately(static_cast<::Object*>(source->GetNativePointer()));
    Frame(4);
    EXPECT_EQ(Tween::Count(music), 0);
    EXPECT_EQ(Probe::s_Calls.size(), 1u);
}

// Shows the two ways of having nothing to tint: an object without a coloured component is passed
// over silently, while a fade without its overlay logs an error.
TEST_F(TweenTest, ColoursAndTheFadeNeedTheirComponents)
{
    LogCapture log;
    ZGameObject* plain = Make("Plain");
    Tween::ColorTo(plain, Tween::Hash({{"color", ZelkoEngine::Color{1, 0, 0, 1}}, {"time", 0.5f}}));
    EXPECT_EQ(Tween::Count(plain), 0) << "nothing of the object has a colour";
    EXPECT_TRUE(log.Entries().empty());

    Tween::CameraFadeTo(Tween::Hash({{"amount", 1.0f}, {"time", 1.0f}}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Tween fade overlay not found: CameraFadeAdd makes it");
    EXPECT_EQ(Tween::s_RecordCount, 0);
}

namespace
{
// Compares the four channels including alpha, since the fade and the tints can differ in alpha
// alone.
bool SameColour(ZelkoEngine::Color a, ZelkoEngine::Color b)
{
    return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f && std::fabs(a.a - b.a) < 1e-3f;
}
}

// Tints a GUI texture back and forth while a text's material is tinted once, with the material
// shared between texts left untouched.
TEST_F(TweenTest, ColourTweensTintGUITexturesAndTheMaterialOfAGUIText)
{
    using ZelkoEngine::Color;
    ZGameObject* panel = Make("Panel");
    auto* texture = panel->AddComponent<ZelkoEngine::GUITexture>();
    texture->set_color(Color{1, 1, 1, 1});
    Tween::ColorTo(panel, Tween::Hash({{"color", Color{1, 0, 0, 1}}, {"time", 0.5f}, {"loop", "pingpong"}}));

    // The text's own copy of the material it is drawn with is the one tinted.
    ZGameObject* caption = Make("Caption");
    auto* text = caption->AddComponent<ZelkoEngine::GUIText>();
    ::Material* font = ::Material::CreateFromShader(nullptr, 0);
    font->SetColor(FastPropertyName(ZelkoEngine::Shader::PropertyToID(TweenText("_Color"))), ColorRGBAf(0, 0, 0, 1));
    TextRendering::Font* face = CreateObject<TextRendering::Font>(kMemFont);
    auto* native = static_cast<TextRenderingPrivate::GUIText*>(text->GetNativePointer());
    native->m_Font = PPtr<TextRendering::Font>(face->GetInstanceID());
    native->m_Material = PPtr<::Material>(font->GetInstanceID());
    Tween::ColorTo(caption, Tween::Hash({{"color", Color{0, 0, 1, 1}}, {"time", 1.0f}}));
    // Asked for after the tween has started, and expected to be the same copy that the tween
    // holds. If each request made a new one, the colours below would not change.
    ZelkoEngine::Material* tinted = text->get_material();
    ASSERT_TRUE(ZObject::op_Implicit(tinted));

    struct Step
    {
        int frames;
        Color panel, caption;
    };
    // The panel goes from white to red in two frames and back in two, so it is white at frame 4
    // and red again at frame 6. The caption gains 0.25 of blue a frame and stays blue once its
    // tween has ended at frame 4.
    const Step steps[] = {{1, {1, 0.5f, 0.5f, 1}, {0, 0, 0.25f, 1}},
                          {1, {1, 0, 0, 1}, {0, 0, 0.5f, 1}},
                          {1, {1, 0.5f, 0.5f, 1}, {0, 0, 0.75f, 1}},
                          {1, {1, 1, 1, 1}, {0, 0, 1, 1}},
                          {2, {1, 0, 0, 1}, {0, 0, 1, 1}}};
    for (const Step& step : steps)
    {
        Frame(step.frames);
        EXPECT_TRUE(SameColour(texture->get_color(), step.panel));
        EXPECT_TRUE(SameColour(tinted->get_color(), step.caption)) << tinted->get_color().b;
    }
    EXPECT_EQ(Tween::Count(caption), 0);
    EXPECT_EQ(Tween::Count(panel), 1) << "a ping-pong never ends";
    const ColorRGBAf shared = font->GetColor(FastPropertyName(ZelkoEngine::Shader::PropertyToID(TweenText("_Color"))));
    EXPECT_TRUE(SameColour(Color{shared.r, shared.g, shared.b, shared.a}, Color{0, 0, 0, 1})) << "the shared material keeps its colour";
    // The copied material, the shared one and the font are not in m_Objects, so TearDown would not
    // destroy them.
    DestroyObjectImmediately(static_cast<::Object*>(tinted->GetNativePointer()));
    DestroyObjectImmediately(font);
    DestroyObjectImmediately(face);
}

// Checks the two remaining kinds of coloured component, a light and a renderer with several
// material slots.
TEST_F(TweenTest, ColourTweensDriveALightOrEveryMaterialOfARenderersOwnCopies)
{
    using ZelkoEngine::Color;
    ZGameObject* lamp = Make("Lamp");
    auto* light = lamp->AddComponent<ZelkoEngine::Light>();
    light->set_color(Color{0, 0, 0, 1});
    Tween::ColorTo(lamp, Tween::Hash({{"color", Color{1, 0.5f, 0, 1}}, {"time", 1.0f}, {"easing", "linear"}}));

    // Two slots sharing one material: the renderer's own copies are tinted, not the shared one.
    ZGameObject* crate = Make("Crate");
    AddComponentsByName(*static_cast<::GameObject*>(crate->GetNativePointer()), "MeshRenderer", nullptr);
    ::Renderer* native = static_cast<::GameObject*>(crate->GetNativePointer())->QueryComponent<::Renderer>();
    ::Material* shared = ::Material::CreateFromShader(nullptr, 0);
    const FastPropertyName colour(ZelkoEngine::Shader::PropertyToID(TweenText("_Color")));
    shared->SetColor(colour, ColorRGBAf(1, 1, 1, 1));
    native->SetMaterialCount(2);
    native->SetMaterial(shared, 0);
    native->SetMaterial(shared, 1);
    Tween::ColorTo(crate, Tween::Hash({{"color", Color{0, 0, 1, 1}}, {"time", 0.5f}, {"easing", "linear"}}));
    auto* renderer = crate->GetComponent<ZelkoEngine::Renderer>();
    // These are the renderer's own copies, the same ones that ColorTo was given when the tween
    // started, so their colours can be read through this array frame after frame.
    ManagedArrayOf<ZelkoEngine::Material*>* own = renderer->get_materials();
    ASSERT_EQ(own->length, 2);

    Frame();
    // A quarter of the way from black to (1, 0.5, 0) is (0.25, 0.125, 0). The crate has half the
    // time and is halfway from white to blue, at (0.5, 0.5, 1), in both slots.
    EXPECT_TRUE(SameColour(light->get_color(), Color{0.25f, 0.125f, 0, 1})) << light->get_color().r;
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(SameColour(own->At<ZelkoEngine::Material*>(i)->get_color(), Color{0.5f, 0.5f, 1, 1})) << i;
    Frame(3);
    EXPECT_TRUE(SameColour(light->get_color(), Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(SameColour(own->At<ZelkoEngine::Material*>(1)->get_color(), Color{0, 0, 1, 1}));
    const ColorRGBAf kept = shared->GetColor(colour);
    EXPECT_TRUE(SameColour(Color{kept.r, kept.g, kept.b, kept.a}, Color{1, 1, 1, 1})) << "the shared material keeps its colour";
    EXPECT_EQ(Tween::Count(lamp), 0);
    EXPECT_EQ(Tween::Count(crate), 0);

    // The copies are destroyed first and the shared material once at the end. The comparison keeps
    // it from being destroyed here too if a slot still holds it.
    for (int32_t i = 0; i < 2; ++i)
        if (::Material* copy = native->GetMaterial(i); copy != nullptr && copy != shared)
            DestroyObjectImmediately(copy);
    DestroyObjectImmediately(shared);
}

// Checks the overlay's place, size and colour right after it is made, before any fade has started.
TEST_F(TweenTest, TheFadeOverlayIsOneClearScreenSizedGUITextureInFrontOfEverything)
{
    LogCapture log;
    ZGameObject* overlay = Tween::CameraFadeAdd();
    ASSERT_TRUE(ZObject::op_Implicit(overlay));
    EXPECT_EQ(Tween::CameraFadeAdd(), overlay) << "made once";
    auto* texture = overlay->GetComponent<ZelkoEngine::GUITexture>();
    ASSERT_TRUE(ZObject::op_Implicit(texture));
    const ZelkoEngine::Rect inset = texture->get_pixelInset();
    EXPECT_EQ(inset.m_XMin, 0.0f);
    EXPECT_EQ(inset.m_YMin, 0.0f);
    EXPECT_EQ(inset.m_Width, float(ZelkoEngine::Screen::get_width()));
    EXPECT_EQ(inset.m_Height, float(ZelkoEngine::Screen::get_height()));
    EXPECT_EQ(texture->get_color().a, 0.0f) << "clear until a fade";
    const Vector3 position = overlay->get_transform()->get_position();
    EXPECT_EQ(position.x, 0.5f);
    EXPECT_EQ(position.y, 0.5f);
    EXPECT_GT(position.z, 1000.0f) << "in front of every other GUI element";
    EXPECT_TRUE(log.Entries().empty());
    // The overlay is made by the kit and not through Make, so the test removes it. The static
    // pointer remains set but must count as dead, so that the next CameraFadeAdd builds a new one.
    DestroyNative(overlay);
    EXPECT_FALSE(ZObject::op_Implicit(Tween::s_FadeOverlay));
}
