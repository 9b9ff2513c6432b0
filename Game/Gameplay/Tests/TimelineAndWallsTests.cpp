// The message timeline sends its entries by name with their arguments, one a frame in list order
// once their times (plus the start delay) have passed, and goes on past an argument that does not
// parse; the wall builder places one stretched, turned segment per line of its XML list.
#include <cmath>
#include <string>
#include <vector>
#include "Game/Gameplay/Timeline/MessageTimeline.h"
#include "Game/Gameplay/Timeline/MessageTimelineSupport.h"
#include "Game/Gameplay/Timeline/TimelineEntry.h"
#include "Game/Gameplay/Walls/WallBuilder.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/Tests/TextsTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;
using ZelkoEngine::Vector3;

namespace TimelineTests
{
// Records every message it receives with its argument, and the frame it came in.
struct Listener : ZelkoEngine::MonoBehaviour
{
    // Static, so every Listener shares one log, which outlives the test that filled it. The
    // fixture empties it in SetUp, and the expected lists hold only if that happens before the
    // first counted frame.
    static std::vector<std::string> s_Heard;
    static int s_Frame;
    void Plain() { s_Heard.push_back(std::to_string(s_Frame) + " Plain"); }
    void Said(ManagedString* text) { s_Heard.push_back(std::to_string(s_Frame) + " Said " + Utf8(text)); }
    void Counted(int32_t value) { s_Heard.push_back(std::to_string(s_Frame) + " Counted " + std::to_string(value)); }
    void Scaled(float value) { s_Heard.push_back(std::to_string(s_Frame) + " Scaled " + std::to_string(value)); }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::string> Listener::s_Heard;
int Listener::s_Frame = 0;
}

using TimelineTests::Listener;

// The timeline finds its target by the message text, so the names registered here must match the
// strings in the tests' entry tables.
ZELKO_BEGIN_MANAGED_CLASS(Listener, "Assembly-CSharp.dll", "TimelineTests", "Listener", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Plain, kManagedMethodPublic)
    ZELKO_METHOD(Said, kManagedMethodPublic)
    ZELKO_METHOD(Counted, kManagedMethodPublic)
    ZELKO_METHOD(Scaled, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// One row of a test's timeline, in plain C++ values that Timeline() turns into a managed
// TimelineEntry. In these tests kind 0 goes with no argument, 1 with text, 2 with an integer and 3
// with a float.
struct Entry
{
    float time;
    const char* message;
    const char* argument;
    int32_t kind;
};

class MessageTimelineTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // After the clocks restart, one frame is held and the next is a nominal step.
        Frame(3);
        // Cleared after the warm-up frames, so the next frame run through Frames() is number 1.
        Listener::s_Heard.clear();
        Listener::s_Frame = 0;
    }

    // The Listener goes on the same object as the timeline, which is where the messages arrive. No
    // frame runs in here, so the delay and the entries are in place before the first update.
    MessageTimeline* Timeline(std::initializer_list<Entry> entries, float startDelay = 0.0f)
    {
        ZGameObject* object = Make("Timeline");
        object->AddComponent<Listener>();
        MessageTimeline* timeline = object->AddComponent<MessageTimeline>();
        timeline->startDelay = startDelay;
        // An empty initializer list gives an array of length zero, not a null one.
        auto* list = static_cast<ManagedArrayOf<TimelineEntry*>*>(NewManagedArray(&TimelineEntry::s_ManagedClass, int32_t(entries.size())));
        int32_t i = 0;
        for (const Entry& e : entries)
        {
            auto* entry = static_cast<TimelineEntry*>(AllocateManagedObject(&TimelineEntry::s_ManagedClass));
            entry->time = e.time;
            entry->message = Text(e.message);
            entry->argument = e.argument != nullptr ? Text(e.argument) : nullptr;
            entry->argumentKind = e.kind;
            list->At<TimelineEntry*>(i++) = entry;
        }
        timeline->entries = list;
        return timeline;
    }

    // Frames of 0.25 s, numbered as they run.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Counted up before the frame runs, so a message sent during the first frame is
            // recorded as 1.
            ++Listener::s_Frame;
            Frame();
        }
    }
};

TEST_F(MessageTimelineTest, EntriesPlayOneAFrameInListOrderOnceTheirTimePlusTheDelayHasPassed)
{
    // With the 0.5 s delay the first entry is due at 0.5 s, frame 2; the second is due then too
    // but takes frame 3. The third is due at 1.5 s, frame 6. The fourth would be due at 0.75 s,
    // yet list order holds it back to frame 7.
    MessageTimeline* timeline = Timeline({{0.0f, "Plain", nullptr, 0},
                                          {0.0f, "Said", "hello", 1},
                                          {1.0f, "Counted", "12", 2},
                                          {0.25f, "Scaled", "2.5", 3}, // behind a later one: waits for it
                                          {0.0f, "Plain", "ignored", 7}}, // a kind it does not know: nothing sent
                                         0.5f);
    Frames(12);
    // The first update counts one 0.25 s frame, so 0.5 s is reached in frame 2.
    EXPECT_EQ(Listener::s_Heard, (std::vector<std::string>{"2 Plain", "3 Said hello", "6 Counted 12", "7 Scaled 2.500000"}));
    EXPECT_FALSE(timeline->running);
    // The entry of unknown kind is passed over as well, so the index ends at the list's length
    // although only four messages were heard.
    EXPECT_EQ(timeline->nextEntry, 5);
    const float elapsed = timeline->elapsed;
    Frames(2);
    EXPECT_EQ(timeline->elapsed, elapsed) << "a finished timeline counts no more time";
}

TEST_F(MessageTimelineTest, AnArgumentThatDoesNotParseIsReportedOnceAndTheTimelineGoesOn)
{
    // Opened before any frame runs, since the errors are logged while the timeline plays.
    LogCapture log;
    // With no delay all three are due in frame 1. Each failed entry still uses up its frame, so
    // the good one is heard in frame 3. 1e99 is a well-formed number but beyond a float's range,
    // hence the overflow error where "twelve" gives a format error.
    MessageTimeline* timeline = Timeline({{0.0f, "Counted", "twelve", 2}, {0.0f, "Scaled", "1e99", 3}, {0.0f, "Counted", "3", 2}});
    Frames(6);
    EXPECT_EQ(Listener::s_Heard, (std::vector<std::string>{"3 Counted 3"}));
    EXPECT_EQ(log.CountLines("FormatException"), 1);
    EXPECT_EQ(log.CountLines("OverflowException"), 1);
    EXPECT_FALSE(timeline->running);

    // An empty list does nothing and counts no time.
    MessageTimeline* empty = Timeline({});
    Frames(2);
    EXPECT_EQ(empty->elapsed, 0.0f);
}

TEST_F(MessageTimelineTest, TheSceneBehavioursThatDoNothingLoadAsComponents)
{
    ZGameObject* holder = Make("Holder");
    EXPECT_NE(holder->AddComponent<IdleBehaviour1>(), nullptr);
    EXPECT_NE(holder->AddComponent<IdleBehaviour16>(), nullptr);
    Frame(2);
}

class WallBuilderTest : public ServicesTest
{
protected:
    // The holder stands at x = 10 so that local and world positions differ; the tests read local
    // ones, which must not include that 10. The build happens in the next frame, after all fields
    // are set.
    WallBuilder* Builder(const std::string& xml, float scale = 1.0f)
    {
        ZGameObject* holder = Make("Walls");
        holder->get_transform()->set_position(Vector3{10, 0, 0});
        WallBuilder* builder = holder->AddComponent<WallBuilder>();
        builder->lineData = m_Assets.Make(xml);
        builder->segmentPrefab = Make("Segment");
        builder->scale = scale;
        return builder;
    }

    static std::string Line(float x1, float y1, float x2, float y2)
    {
        return "<line x1=\"" + std::to_string(x1) + "\" y1=\"" + std::to_string(y1) + "\" x2=\"" + std::to_string(x2) + "\" y2=\"" +
               std::to_string(y2) + "\"/>";
    }

    TextsTestSupport::TextAssets m_Assets;
};

TEST_F(WallBuilderTest, EachLinePlacesOneStretchedSegmentTurnedAQuarterAlongPlanY)
{
    struct Case
    {
        float x1, y1, x2, y2, scale;
        Vector3 position, size;
        float turn; // degrees about y
    };
    // Size x is the scaled length plus 0.5: 4 gives 4.5, 3 at scale 2 gives 6.5, and -3 gives
    // -2.5. Plan y becomes negative z, so a start of (1, 2) lands at z = -2. The diagonal adds the
    // half only to x: 2 gives 2.5, while its z stays 3.
    const Case cases[] = {
        {0, 0, 4, 0, 1, {0, 0, 0}, {4.5f, 2, 1}, 0},    // along plan x
        {1, 2, 1, 5, 1, {1, 0, -2}, {3.5f, 2, 1}, 90},  // along plan y: turned
        {3, 3, 3, 3, 1, {3, 0, -3}, {0.5f, 2, 1}, 0},   // a point
        {4, 0, 1, 0, 1, {4, 0, 0}, {-2.5f, 2, 1}, 0},   // backwards: mirrored
        {1, 1, 4, 1, 2, {2, 0, -2}, {6.5f, 2, 1}, 0},   // scaled
        {0, 0, 2, 3, 1, {0, 0, 0}, {2.5f, 2, 3}, 0},    // a diagonal spans both, unturned
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Line(c.x1, c.y1, c.x2, c.y2) + " scale " + std::to_string(c.scale));
        WallBuilder* builder = Builder("<walls>" + Line(c.x1, c.y1, c.x2, c.y2) + "</walls>", c.scale);
        Frame();
        ZelkoEngine::Transform* holder = builder->get_transform();
        // An assertion that ends the test, because GetChild(0) below needs the child to exist.
        ASSERT_EQ(holder->get_childCount(), 1);
        ZelkoEngine::Transform* piece = holder->GetChild(0);
        const Vector3 at = piece->get_localPosition();
        const Vector3 size = piece->get_localScale();
        EXPECT_NEAR(at.x, c.position.x, 1e-4f);
        EXPECT_NEAR(at.y, c.position.y, 1e-4f);
        EXPECT_NEAR(at.z, c.position.z, 1e-4f);
        EXPECT_NEAR(size.x, c.size.x, 1e-4f);
        EXPECT_NEAR(size.y, c.size.y, 1e-4f);
        EXPECT_NEAR(size.z, c.size.z, 1e-4f);
        EXPECT_NEAR(piece->get_localEulerDegrees().y, c.turn, 1e-3f);
        Destroy(builder->get_gameObject());
    }
}

TEST_F(WallBuilderTest, OnlySegmentElementsAtAnyDepthCountAndABadValueStopsTheBuildThere)
{
    // The note carries an x1 attribute but is not a line element, so it places nothing; the two
    // lines sit at different depths.
    WallBuilder* builder = Builder("<plan><note x1=\"9\"/>text<group>" + Line(0, 0, 1, 0) + "<g2>" + Line(0, 0, 0, 2) + "</g2></group></plan>");
    Frame();
    EXPECT_EQ(builder->get_transform()->get_childCount(), 2);

    struct Case
    {
        const char* badLine;
        const char* error;
    };
    const Case cases[] = {
        {"<line x1=\"1\" y1=\"0\" x2=\"2\"/>", "ArgumentNullException"}, // a missing attribute
        {"<line x1=\"one\" y1=\"0\" x2=\"2\" y2=\"0\"/>", "FormatException"},
        {"<line x1=\"1e39\" y1=\"0\" x2=\"2\" y2=\"0\"/>", "OverflowException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.badLine);
        // A new capture for each case, so the count covers this builder's error alone.
        LogCapture log;
        // The bad line stands between two good ones. One child therefore means that the build
        // stopped there: skipping the bad line would leave two, and checking the whole list first
        // would leave none.
        WallBuilder* failing = Builder("<walls>" + Line(0, 0, 1, 0) + c.badLine + Line(0, 0, 2, 0) + "</walls>");
        Frame();
        EXPECT_EQ(failing->get_transform()->get_childCount(), 1) << "the piece placed before stays";
        EXPECT_EQ(log.CountLines(c.error), 1);
    }
}
}
