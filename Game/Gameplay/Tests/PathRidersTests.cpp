// The path riders: the node order from the children's names and its errors, the rail camera's
// steps along its two paths, the slider's step lengths and the mover's one path move.
#include <cmath>
#include "Game/Gameplay/PathRiders/PathMover.h"
#include "Game/Gameplay/PathRiders/PathNodeList.h"
#include "Game/Gameplay/PathRiders/PathSlider.h"
#include "Game/Gameplay/PathRiders/RailCamera.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;
using ZTransform = ZelkoEngine::Transform;
using ZelkoEngine::Vector3;

class PathRidersTest : public ServicesTest
{
protected:
    // The running tweens stop first, then the tween driver's object goes, and only then the base
    // fixture clears its own objects. The driver hangs on a static pointer, so a test that left it
    // standing would hand it on to the next one. op_Implicit asks whether the object still exists,
    // which the bare pointer does not tell.
    void TearDown() override
    {
        Tween::Stop();
        if (ZelkoEngine::Object::op_Implicit(Tween::s_Driver))
            Destroy(Tween::s_Driver->get_gameObject());
        ServicesTest::TearDown();
    }

    // A path object whose children carry the names given, child i at (x0 + i, 0, z).
    ZGameObject* PathOf(const char* name, std::vector<std::string> children, float z = 0.0f)
    {
        ZGameObject* path = Make(name);
        for (size_t i = 0; i < children.size(); ++i)
        {
            // The children are made in the order of the list, so x gives a child's place in the
            // list and not its node number. That is how the tests tell sorting by name from plain
            // child order.
            ZGameObject* child = Make(children[i].c_str());
            child->get_transform()->SetParent(path->get_transform());
            child->get_transform()->set_position(Vector3{float(i), 0.0f, z});
        }
        return path;
    }

    // A path of that many nodes in order along x, node k at x = k - 1.
    ZGameObject* StraightPath(const char* name, int nodes, float z = 0.0f)
    {
        // The names count from 1, as in "Cam-1" to "Cam-5". The number is read after the first
        // dash, so the path's own name must hold none.
        std::vector<std::string> children;
        for (int k = 1; k <= nodes; ++k)
            children.push_back(std::string(name) + "-" + std::to_string(k));
        return PathOf(name, children, z);
    }

    // Turns seconds into frames of 0.125 s, so 2.25 s are 18 frames. Times that are multiples of
    // 0.125 come out exact, others are rounded to the nearest frame.
    void Run(double seconds) { m_Time.RunScriptFrames(int(std::lround(seconds / 0.125)), 0.125); }
};

TEST_F(PathRidersTest, NodesTakeTheSlotOfTheNumberAfterTheFirstDashAndBadNamesFailTheBuild)
{
    ZGameObject* path = PathOf("Rail", {"b-3", "a-1", "c-2-x"});
    EXPECT_EQ(RaisedBy([&] { PathNodeList::Build(path); }).rfind("FormatException", 0), 0u) << "\"2-x\" is no number";
    // Child 2 is the one with the bad name. With it renamed, the same path builds, so the name
    // alone was the reason for the error.
    path->get_transform()->GetChild(2)->get_gameObject()->set_name(Text("c-2"));
    ManagedArrayOf<ZTransform*>* nodes = PathNodeList::Build(path);
    ASSERT_EQ(nodes->length, 3);
    EXPECT_EQ(nodes->At<ZTransform*>(0)->get_position().x, 1.0f) << "a-1";
    EXPECT_EQ(nodes->At<ZTransform*>(1)->get_position().x, 2.0f) << "c-2";
    EXPECT_EQ(nodes->At<ZTransform*>(2)->get_position().x, 0.0f) << "b-3";

    struct Case
    {
        const char* name;
        const char* raised;
    };
    // The path has three children, so the numbers 1 to 3 fit: "n-4" asks for slot 3 and "n-0" for
    // slot -1. The other two names leave no number to read.
    for (const Case& c : {Case{"nodash", "FormatException"}, Case{"n-", "FormatException"}, Case{"n-4", "IndexOutOfRangeException"},
                          Case{"n-0", "IndexOutOfRangeException"}})
    {
        SCOPED_TRACE(c.name);
        ZGameObject* bad = PathOf("Bad", {"x-1", c.name, "y-2"});
        // rfind from position 0 can match only at the very start, so this compares the exception's
        // type and ignores the message behind it.
        EXPECT_EQ(RaisedBy([&] { PathNodeList::Build(bad); }).rfind(c.raised, 0), 0u);
    }
    // The fraction is one step's share of the path, 1 / (count - 1): 5 nodes give 0.25. With no
    // node or one there is no step, and the result is 0 instead of a division by 0 or -1.
    for (const auto& [count, fraction] : {std::pair{0, 0.0f}, {1, 0.0f}, {2, 1.0f}, {5, 0.25f}})
        EXPECT_EQ(PathNodeList::NodeFraction(count), fraction) << count << " nodes";
}

TEST_F(PathRidersTest, TheRailCameraStepsOneNodeAtATimeClampedAtBothEndsAndLooksAtTheMarkerOnTheSecondPath)
{
    ZGameObject* camera = Make("Camera");
    RailCamera* rail = camera->AddComponent<RailCamera>();
    rail->cameraPath = StraightPath("Cam", 5);
    // The look path runs beside the camera path, 10 further along z, so at equal fractions the
    // camera faces straight along z.
    rail->lookPath = StraightPath("Look", 5, 10.0f);
    rail->lookMarker = Make("Marker");
    Frame(2);
    EXPECT_EQ(rail->nodeFraction, 0.25f);

    rail->Previous();
    Run(2.25);
    EXPECT_EQ(rail->nodeIndex, 0) << "node 0 stays";
    EXPECT_EQ(rail->fraction, 0.0f);

    // Half of the 2 s step has passed. The in-out cubic is at 0.5 there, and half of the 0.25 to
    // node 1 is 0.125.
    rail->Next();
    Run(1.0);
    EXPECT_NEAR(rail->fraction, 0.125f, 1e-4f) << "half way through the 2 s in-out cubic step";
    // Both calls come while the step to node 1 still runs. Each moves the index at once, 1 to 2 to
    // 3, so the last step ends at 3 * 0.25 = 0.75.
    rail->Next();
    rail->Next(); // each step starts again from where the last one stood
    Run(2.25);
    EXPECT_EQ(rail->nodeIndex, 3);
    EXPECT_FLOAT_EQ(rail->fraction, 0.75f);
    const Vector3 at = camera->get_transform()->get_position();
    EXPECT_NEAR(at.x, 3.0f, 1e-4f);
    EXPECT_NEAR(rail->lookMarker->get_transform()->get_position().z, 10.0f, 1e-4f);
    EXPECT_NEAR(rail->lookMarker->get_transform()->get_position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(camera->get_transform()->get_forward().z, 1.0f, 1e-4f) << "facing the look path's point";

    // From node 3 the first call reaches the last node, 4, and the second has to stay there.
    rail->Next();
    rail->Next();
    Run(2.25);
    EXPECT_EQ(rail->nodeIndex, 4);
    EXPECT_FLOAT_EQ(rail->fraction, 1.0f);
}

TEST_F(PathRidersTest, ARailOfOneNodeStaysAtTheStartInsteadOfAFractionThatIsNoNumber)
{
    RailCamera* rail = Make("Camera")->AddComponent<RailCamera>();
    rail->cameraPath = StraightPath("Cam", 1);
    rail->lookPath = StraightPath("Look", 1);
    rail->lookMarker = Make("Marker");
    Frame(2);
    rail->Next();
    Run(2.25);
    EXPECT_EQ(rail->nodeIndex, 0);
    EXPECT_EQ(rail->fraction, 0.0f);
    // An infinite step fraction times index 0 would be NaN and would spread into the position, so
    // the position is checked as well.
    EXPECT_TRUE(std::isfinite(rail->get_transform()->get_position().x));
}

TEST_F(PathRidersTest, TheSliderTakesTheStepTimeOfTheNodeOr2SecondsAndAnotherStepStopsTheRunningOne)
{
    struct Case
    {
        int32_t node;
        std::vector<float> stepTimes;
        double seconds;
    };
    // Node n takes entry n - 1: node 2 takes 1.5 s and node 1 takes 1 s. Node 3 lies past the two
    // entries and falls back to 2 s, as does the empty list.
    const Case cases[] = {{3, {1.0f, 1.5f}, 2.0}, {2, {1.0f, 1.5f}, 1.5}, {1, {1.0f, 1.5f}, 1.0}, {2, {}, 2.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node);
        ZGameObject* holder = Make("Slider");
        PathSlider* slider = holder->AddComponent<PathSlider>();
        slider->path = StraightPath("Slide", 5);
        slider->tweenName = Text("slide");
        slider->easing = 21; // linear
        slider->loopMode = 0;
        slider->stepTimes = static_cast<ManagedArrayOf<float>*>(NewManagedArray(ManagedClassOf<float>::Get(), int32_t(c.stepTimes.size())));
        for (size_t i = 0; i < c.stepTimes.size(); ++i)
            slider->stepTimes->At<float>(int32_t(i)) = c.stepTimes[i];
        Frame(2);
        slider->MoveToNode(c.node);
        const float target = 0.25f * float(c.node);
        Run(c.seconds / 2);
        // The tolerance is less than one frame's movement in each of the cases, so a step that
        // begins a frame late fails here.
        EXPECT_NEAR(slider->fraction, target / 2, 0.02f) << "half the way at half the time";
        Run(c.seconds / 2 + 0.125);
        EXPECT_FLOAT_EQ(slider->fraction, target);
        EXPECT_NEAR(holder->get_transform()->get_position().x, float(c.node), 1e-4f) << "on the path at the fraction";
        Destroy(holder);
    }

    PathSlider* slider = Make("Slider")->AddComponent<PathSlider>();
    slider->path = StraightPath("Slide", 5);
    slider->tweenName = Text("slide");
    slider->easing = 21;
    slider->loopMode = 0;
    slider->stepTimes = static_cast<ManagedArrayOf<float>*>(NewManagedArray(ManagedClassOf<float>::Get(), 0));
    Frame(2);
    slider->MoveToNode(4);
    Run(0.5);
    // The step to node 4 is a quarter done. The fraction is read right after the new call, before
    // a frame runs, and must still be above 0: the way back starts from where the slider stands.
    slider->MoveToNode(0);
    const float from = slider->fraction;
    Run(2.25);
    EXPECT_GT(from, 0.0f);
    EXPECT_EQ(slider->fraction, 0.0f) << "the first step no longer pulls it on";
    // An empty list means the default time, but a missing one raises.
    slider->stepTimes = nullptr;
    EXPECT_EQ(RaisedBy([&] { slider->MoveToNode(1); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(PathRidersTest, TheMoverTakesThePathsTurnAndRidesItsNodesInOrderAndBack)
{
    ZGameObject* path = PathOf("Way", {"w-3", "w-1", "w-2"});
    // The turn comes after the children are placed, so it carries them along. The expected points
    // are therefore read from the nodes and not written as numbers.
    path->get_transform()->set_eulerDegrees(Vector3{0.0f, 90.0f, 0.0f});
    ZGameObject* holder = Make("Mover");
    PathMover* mover = holder->AddComponent<PathMover>();
    mover->path = path;
    mover->easing = 21;
    Frame(1);
    EXPECT_NEAR(holder->get_transform()->get_eulerDegrees().y, 90.0f, 1e-3f);
    // 17 frames: one until the move begins and 16 for the 2 s to the last node.
    Run(2.125); // the move begins with the frame after Start
    // Children in node order: w-1 at x 1, w-2 at x 2, w-3 at x 0 (the world positions moved with the turn).
    const Vector3 last = mover->nodes->At<ZTransform*>(2)->get_position();
    const Vector3 first = mover->nodes->At<ZTransform*>(0)->get_position();
    EXPECT_NEAR(holder->get_transform()->get_position().x, last.x, 0.05f);
    EXPECT_NEAR(holder->get_transform()->get_position().z, last.z, 0.05f);
    Run(2.0);
    EXPECT_NEAR(holder->get_transform()->get_position().x, first.x, 0.05f) << "loop mode 2 comes back";
    EXPECT_NEAR(holder->get_transform()->get_position().z, first.z, 0.05f);
}
