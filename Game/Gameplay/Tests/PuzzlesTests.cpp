// Pad puzzles (toggled pads, the final pad solving or failing the group, the reset after a
// failure, the solved group inert) and the swinging spinner's turns, over pads with real
// renderers and colliders and the tween kit.
#include <cmath>
#include <string>
#include <vector>
#include "Game/Gameplay/Puzzles/Pad.h"
#include "Game/Gameplay/Puzzles/PadGroup.h"
#include "Game/Gameplay/Movers/SwingSpinner.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Tween/TweenSupport.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"

using namespace PropsTestSupport;
using ServicesTestSupport::Text;
using ZelkoEngine::Vector3;

namespace PuzzlesTests
{
// Counts the activation messages it receives.
struct Door : ZelkoEngine::MonoBehaviour
{
    int32_t opened;
    void OnActivate() { opened += 1; }
    ZELKO_MANAGED_CLASS();
};
}

using PuzzlesTests::Door;

ZELKO_BEGIN_MANAGED_CLASS(Door, "Assembly-CSharp.dll", "PuzzlesTests", "Door", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(opened, kManagedFieldPublic)
    ZELKO_METHOD(OnActivate, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
class PadPuzzleTest : public PropsTest
{
protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        m_Lit = NewMaterial();
        m_Unlit = NewMaterial();
        m_Door = Make("Door")->AddComponent<Door>();
        m_Ball = Body(GameNames::BallName, GameNames::BallTag);
    }

    void TearDown() override
    {
        PropsTest::TearDown();
        for (::Material* material : m_Materials)
            DestroyObjectImmediately(material);
    }

    ZelkoEngine::Material* NewMaterial()
    {
        ::Material* material = ::Material::CreateFromShader(nullptr, 0);
        m_Materials.push_back(material);
        return static_cast<ZelkoEngine::Material*>(GetOrCreateScriptingWrapper(material));
    }

    // A group with a pad of each name, in order.
    PadGroup* Group(std::initializer_list<const char*> names)
    {
        ZGameObject* parent = Make("Pads");
        PadGroup* group = parent->AddComponent<PadGroup>();
        group->target = m_Door->get_gameObject();
        for (const char* name : names)
        {
            ZGameObject* pad = Trigger(name);
            AddComponentsByName(*static_cast<::GameObject*>(pad->GetNativePointer()), "MeshRenderer", nullptr);
            pad->get_transform()->SetParent(parent->get_transform());
            Pad* component = pad->AddComponent<Pad>();
            component->litMaterial = m_Lit;
            component->unlitMaterial = m_Unlit;
        }
        Frame();
        return group;
    }

    static Pad* PadAt(PadGroup* group, int32_t index) { return group->get_transform()->GetChild(index)->GetComponent<Pad>(); }

    // "L" for a lit pad showing the lit material, "o" for an unlit one showing the unlit one.
    std::string Lights(PadGroup* group)
    {
        std::string out;
        for (int32_t i = 0; i < group->get_transform()->get_childCount(); ++i)
        {
            Pad* pad = PadAt(group, i);
            auto* renderer = static_cast<::GameObject*>(pad->get_gameObject()->GetNativePointer())->QueryComponent<::Renderer>();
            const bool showsLit = renderer->GetMaterialCount() == 1 &&
                                  renderer->GetMaterial(0) == static_cast<::Material*>(m_Lit->GetNativePointer());
            out += pad->IsLit() ? (showsLit ? "L" : "?") : (showsLit ? "!" : "o");
        }
        return out;
    }

    void Roll(PadGroup* group, int32_t index) { Enter(PadAt(group, index)->get_gameObject(), m_Ball); }

    std::vector<::Material*> m_Materials;
    ZelkoEngine::Material* m_Lit = nullptr;
    ZelkoEngine::Material* m_Unlit = nullptr;
    Door* m_Door = nullptr;
    ZGameObject* m_Ball = nullptr;
};

TEST_F(PadPuzzleTest, PadsToggleAndTheFinalPadSolvesTheGroupOnlyWhenEveryOtherPadIsLit)
{
    PadGroup* group = Group({"Pad", "Pad", GameNames::FinalPadName});
    EXPECT_EQ(Lights(group), "ooo");
    Roll(group, 0);
    EXPECT_EQ(Lights(group), "Loo");
    Roll(group, 0);
    EXPECT_EQ(Lights(group), "ooo") << "rolling over a lit pad turns it off";
    Roll(group, 0);
    Roll(group, 1);
    Roll(group, 2);
    EXPECT_EQ(Lights(group), "LLL");
    EXPECT_TRUE(group->IsCompleted());
    EXPECT_EQ(m_Door->opened, 1);
    // Solved: pads ignore balls.
    Roll(group, 0);
    EXPECT_EQ(Lights(group), "LLL");
    EXPECT_EQ(m_Door->opened, 1);

    // A group of only the final pad is solved by the first ball.
    PadGroup* single = Group({GameNames::FinalPadName});
    Roll(single, 0);
    EXPECT_TRUE(single->IsCompleted());
    EXPECT_EQ(m_Door->opened, 2);
}

TEST_F(PadPuzzleTest, TheFinalPadTooEarlyFailsTheGroupLightingItsHighlightPadsUntilTheReset)
{
    PadGroup* group = Group({"Pad", GameNames::HighlightPadName, GameNames::FinalPadName});
    Roll(group, 0);
    Roll(group, 2);
    EXPECT_EQ(Lights(group), "LLo") << "the final pad stays off, the highlight pad lights";
    EXPECT_FALSE(group->IsCompleted());
    // Balls go on toggling while the reset is pending; a second failure restarts nothing.
    Frame(2);
    Roll(group, 0);
    Roll(group, 2);
    EXPECT_EQ(Lights(group), "oLo");
    Frame(2); // 1 s of countdown has passed since the first failure
    EXPECT_EQ(Lights(group), "oLo");
    Frame();  // the frame in which the timer runs out
    EXPECT_EQ(Lights(group), "ooo");
    EXPECT_EQ(m_Door->opened, 0);
}

class SpinnersTest : public PropsTest
{
};

TEST_F(SpinnersTest, ASwingSpinnerTurnsDelayAfterEachTurnEndsAlternatingWithInvert)
{
    struct Case
    {
        bool invert;
        std::vector<float> turns; // the turns of each swing, in order
    };
    const Case cases[] = {{true, {-1, 1, -1}}, {false, {1, 1, 1}}};
    for (const Case& c : cases)
    {
        ZGameObject* object = Make(c.invert ? "Inverted" : "Plain");
        SwingSpinner* spinner = object->AddComponent<SwingSpinner>();
        spinner->invert = c.invert;
        spinner->time = 0.5f;
        spinner->delay = 1.0f;
        std::vector<float> turns;
        std::vector<int> starts;
        bool wasBusy = false;
        for (int frame = 1; frame <= 40 && turns.size() < c.turns.size(); ++frame)
        {
            Frame();
            if (spinner->busy && !wasBusy)
            {
                turns.push_back(spinner->current);
                starts.push_back(frame);
            }
            wasBusy = spinner->busy;
        }
        EXPECT_EQ(turns, c.turns) << (c.invert ? "inverted" : "plain");
        ASSERT_EQ(starts.size(), 3u);
        // A swing of 0.5 s (2 frames, then the completion) and 1 s of delay (4 frames): each
        // next swing 6 to 8 frames after the last, the frame the timer runs out depending on how
        // the frames' times add up.
        for (size_t i = 1; i < starts.size(); ++i)
        {
            EXPECT_GE(starts[i] - starts[i - 1], 6) << i;
            EXPECT_LE(starts[i] - starts[i - 1], 8) << i;
        }
    }
}
}
