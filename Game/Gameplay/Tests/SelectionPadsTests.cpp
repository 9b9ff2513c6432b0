// The selection pads over the real level and item cards: a played level's pad shows its rating,
// an unplayed one the level's material; a ball arriving tells the card and lights the pad, unless
// a menu is open; leaving always tells the card 0 and sends the spotlight home. The item pads show
// their found count. A pad whose name has no number stays inert. And the progress props of
// the same scenes: the all-levels hint, the low-counter hint and the focus zone.
#include <string>
#include <vector>
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/ProgressProps/AllLevelsHint.h"
#include "Game/Gameplay/ProgressProps/FocusZone.h"
#include "Game/Gameplay/ProgressProps/LowCounterHint.h"
#include "Game/Gameplay/SelectionPads/ItemsDisplay.h"
#include "Game/Gameplay/SelectionPads/LevelIdTable.h"
#include "Game/Gameplay/SelectionPads/LevelItemsPad.h"
#include "Game/Gameplay/SelectionPads/LevelPad.h"
#include "Game/Gameplay/SelectionPads/RatingDisplay.h"
#include "Game/Gameplay/SelectionPads/WorldPad.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Gameplay/VisualEffects/MaterialList.h"
#include "Game/Gameplay/VisualEffects/VisualEffects.h"
#include "Game/Menus/EntryCards/LevelItemCard.h"
#include "Game/Menus/EntryCards/WorldEntryCard.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScreenTestSupport;
using ZGameObject = ZelkoEngine::GameObject;
using ZelkoEngine::Vector3;

namespace
{
// Builds a small selection scene and drives the pads and progress props in it. Pads read their
// number from their object's name in Start, so a test sets up records, cards and pads first and
// then runs Frame. Arrivals and departures are made by calling the trigger handlers directly with
// the ball's collider, with no physics step in between. Results are read from the card's fields,
// the spotlight's intensity, the mover's position and the renderers' first materials. The menu
// mode is the shared state that decides whether an arrival is shown, and the hints' waits are
// counted in frames.
class SelectionPadsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_PhysicsScene.Begin();
        // The tests fill the records of world 1, the world this scene name carries.
        SetSceneName("World-1");
        ZGameObject* spotlight = Make(GameNames::SpotlightObjectName);
        m_Light = static_cast<::Light*>(spotlight->AddComponent<ZelkoEngine::Light>()->GetNativePointer());
        m_Mover = Make(GameNames::SpotlightMoverObjectName);
        // The height of 2 differs from the pads' height of 0, so the later checks on y can tell a
        // kept height from a copied one.
        m_Mover->get_transform()->set_position(Vector3{0, 2, 0});
        m_Ids = Make(GameNames::LevelIdTableObjectName)->AddComponent<LevelIdTable>();
        m_Ids->levelIds = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), 2));
        // The table is indexed by pad number less one: Pad-1 gets id 4 and Pad-2 gets id 7.
        m_Ids->levelIds->At<int32_t>(0) = 4;
        m_Ids->levelIds->At<int32_t>(1) = 7;
        MaterialList* list = Make(GameNames::LevelMaterialsObjectName)->AddComponent<MaterialList>();
        // Eight materials make index 7, the highest level id in the table, the last valid one.
        list->materials = Materials(8);
        m_LevelMaterials = list->materials;

        ZGameObject* ball = Make(GameNames::BallName, GameNames::BallTag);
        // The collider is added to the native object by class name, then fetched through the
        // scripting object, because the trigger handlers take the scripting type.
        AddComponentsByName(*static_cast<::GameObject*>(ball->GetNativePointer()), "SphereCollider", nullptr);
        m_Ball = ball->GetComponent<ZelkoEngine::Collider>();
    }

    // Undoes SetUp in reverse: the materials the test made go first, then the screen fixture, and
    // the physics scene, begun after the base set-up, ends last.
    void TearDown() override
    {
        for (::Object* object : m_Natives)
            DestroyObjectImmediately(object);
        ScreenTest::TearDown();
        m_PhysicsScene.End();
    }

    // Makes a managed array of distinct materials without a shader. Being distinct is what
    // matters, since tests identify the chosen index by comparing pointers. Each native material
    // is also kept in m_Natives for TearDown to destroy.
    ManagedArrayOf<ZelkoEngine::Material*>* Materials(int32_t count)
    {
        auto* list = static_cast<ManagedArrayOf<ZelkoEngine::Material*>*>(NewManagedArray(&ZelkoEngine::Material::s_ManagedClass, count));
        for (int32_t i = 0; i < count; ++i)
        {
            ::Material* material = ::Material::CreateFromShader(nullptr, 0);
            m_Natives.push_back(material);
            list->At<ZelkoEngine::Material*>(i) = static_cast<ZelkoEngine::Material*>(GetOrCreateScriptingWrapper(material));
        }
        return list;
    }

    // A child of the parent with a renderer.
    ZGameObject* Shown(ZGameObject* parent, const char* name)
    {
        ZGameObject* child = Make(name);
        AddComponentsByName(*static_cast<::GameObject*>(child->GetNativePointer()), "MeshRenderer", nullptr);
        child->get_transform()->SetParent(parent->get_transform());
        return child;
    }

    // Gives the native material in the renderer's first slot; expected values go through Native so
    // that both sides of a comparison are native pointers.
    static ::Material* FirstMaterial(ZGameObject* object)
    {
        return static_cast<::GameObject*>(object->GetNativePointer())->QueryComponent<::Renderer>()->GetMaterial(0);
    }

    static ::Material* Native(ZelkoEngine::Material* material) { return static_cast<::Material*>(material->GetNativePointer()); }

    // Makes a pad with a rating child and a top child, each with a renderer. The fields are filled
    // after AddComponent, which works because Start waits for the test's next Frame.
    LevelPad* MakeLevelPad(const char* name, Vector3 at)
    {
        ZGameObject* pad = Make(name);
        pad->get_transform()->set_position(at);
        RatingDisplay* rating = Shown(pad, "Rating")->AddComponent<RatingDisplay>();
        // One material for each rating of 1 to 3 stars, held at index stars - 1.
        rating->ratingMaterials = Materials(3);
        rating->defaultMaterial = m_LevelMaterials->At<ZelkoEngine::Material*>(0);
        Shown(pad, GameNames::PadTopChildName);
        LevelPad* component = pad->AddComponent<LevelPad>();
        component->ratingDisplay = rating;
        component->highlightIntensity = 2.5f;
        return component;
    }

    Vector3 MoverAt() { return m_Mover->get_transform()->get_position(); }

    ::Light* m_Light = nullptr;
    ZGameObject* m_Mover = nullptr;
    LevelIdTable* m_Ids = nullptr;
    ManagedArrayOf<ZelkoEngine::Material*>* m_LevelMaterials = nullptr;
    ZelkoEngine::Collider* m_Ball = nullptr;
    // Native objects the test itself must destroy; Materials adds to it and TearDown empties the
    // scene of them.
    std::vector<::Object*> m_Natives;
    PropsTestSupport::PhysicsSceneForTest m_PhysicsScene;
};
}

TEST_F(SelectionPadsTest, LevelPadsShowTheRatingOrTheLevelsMaterialAndLightTheBallsPadUnlessAMenuIsOpen)
{
    // Level 1 won 3-1; level 2 not played.
    LevelRecord* won = m_Progress->GetWorld(1)->Levels->At<LevelRecord*>(0);
    won->PlayerGoals = 3;
    won->OpponentGoals = 1;
    won->Points = 250;
    won->IsDefault = false;
    LevelSelectScreen* card = Make(GameNames::LevelSelectObjectName)->AddComponent<LevelSelectScreen>();
    LevelPad* first = MakeLevelPad("Pad-1", Vector3{1, 0, 5});
    LevelPad* second = MakeLevelPad("Pad-2", Vector3{4, 0, 5});
    Frame();

    EXPECT_EQ(first->GetPadNumber(), 1);
    EXPECT_EQ(first->GetLevelId(), 4) << "from the level-id table";
    EXPECT_EQ(second->GetLevelId(), 7);
    // Taken from the game's own rule, so the test doesn't fix a star count. It must be at least 1,
    // because the material is looked up at stars - 1 and 0 would give index -1.
    const int32_t stars = SaveManager::Stars(250, 3, 1);
    ASSERT_GE(stars, 1);
    EXPECT_TRUE(first->ratingDisplay->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(FirstMaterial(first->ratingDisplay->get_gameObject()), Native(first->ratingDisplay->ratingMaterials->At<ZelkoEngine::Material*>(stars - 1)));
    EXPECT_FALSE(second->ratingDisplay->get_gameObject()->get_activeInHierarchy()) << "no rating for a level not played";
    // With no rating to show, the pad's top child carries the level's look, picked by level id and
    // not by pad number: pad 2 has id 7, so material 7.
    ZGameObject* top = second->get_transform()->Find(ServicesTestSupport::Text(GameNames::PadTopChildName))->get_gameObject();
    EXPECT_EQ(FirstMaterial(top), Native(m_LevelMaterials->At<ZelkoEngine::Material*>(7))) << "the material of level id 7";

    // The card gets the level number 1, not the level id 4. The mover takes x and z from the pad
    // at (1, 0, 5).
    first->OnTriggerEnter(m_Ball);
    EXPECT_TRUE(card->visible);
    ASSERT_NE(card->shownLevel, nullptr);
    EXPECT_EQ(card->shownLevel->Level, 1);
    EXPECT_FLOAT_EQ(m_Light->GetIntensity(), 2.5f);
    EXPECT_FLOAT_EQ(MoverAt().x, 1.0f);
    EXPECT_FLOAT_EQ(MoverAt().y, 2.0f) << "the mover keeps its height";
    EXPECT_FLOAT_EQ(MoverAt().z, 5.0f);

    // Rolling on while a menu is open: the arrival changes nothing, the leaving still resets.
    m_MenuState->SetMode(1);
    // Had this arrival counted, the card would show level 2 and the mover would stand at x = 4.
    second->OnTriggerEnter(m_Ball);
    EXPECT_EQ(card->shownLevel->Level, 1);
    EXPECT_FLOAT_EQ(MoverAt().x, 1.0f);
    second->OnTriggerExit(m_Ball);
    EXPECT_FALSE(card->visible);
    EXPECT_FLOAT_EQ(m_Light->GetIntensity(), 1.0f);
    // The home place for level and item pads is x -3.5 and z -8.5, with the mover's own height
    // kept; the light goes back to 1.
    EXPECT_FLOAT_EQ(MoverAt().x, -3.5f);
    EXPECT_FLOAT_EQ(MoverAt().y, 2.0f);
    EXPECT_FLOAT_EQ(MoverAt().z, -8.5f);

    // Only balls count.
    m_MenuState->SetMode(0);
    // The mode is 0 again and the card was hidden by the exit above, so only the crate not being a
    // ball can keep the card down.
    ZGameObject* other = Make("Crate");
    AddComponentsByName(*static_cast<::GameObject*>(other->GetNativePointer()), "BoxCollider", nullptr);
    first->OnTriggerEnter(other->GetComponent<ZelkoEngine::Collider>());
    EXPECT_FALSE(card->visible);
}

TEST_F(SelectionPadsTest, ItemPadsShowTheirFoundCountAndTellTheItemCard)
{
    // Three found items at scattered places, so the display must count them; using the position of
    // the last one would give 9 instead of 3.
    ManagedArrayOf<bool>* collected = m_Progress->GetWorld(1)->Stages->At<LevelItemsRecord*>(0)->Collected;
    for (int32_t i : {0, 3, 9})
        collected->At<bool>(i) = true;
    LevelItemCard* card = Make(GameNames::ItemCardObjectName)->AddComponent<LevelItemCard>();
    std::vector<LevelItemsPad*> pads;
    for (const char* name : {"Items-1", "Items-2"})
    {
        ZGameObject* pad = Make(name);
        ItemsDisplay* display = Shown(pad, "Count")->AddComponent<ItemsDisplay>();
        // Eleven materials, one for each count from 0 to 10, so the count is the index itself,
        // unlike the star rating's stars - 1.
        display->countMaterials = Materials(11);
        LevelItemsPad* component = pad->AddComponent<LevelItemsPad>();
        component->itemsDisplay = display;
        component->highlightIntensity = 3.0f;
        pads.push_back(component);
    }
    Frame();

    ItemsDisplay* shown = pads[0]->itemsDisplay;
    EXPECT_TRUE(shown->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(FirstMaterial(shown->get_gameObject()), Native(shown->countMaterials->At<ZelkoEngine::Material*>(3)));
    EXPECT_FALSE(pads[1]->itemsDisplay->get_gameObject()->get_activeInHierarchy()) << "nothing found: hidden";

    // The second pad's display is hidden, yet its arrival must still reach the card and the light.
    pads[1]->OnTriggerEnter(m_Ball);
    EXPECT_TRUE(card->visible);
    EXPECT_FLOAT_EQ(m_Light->GetIntensity(), 3.0f);
    pads[1]->OnTriggerExit(m_Ball);
    EXPECT_FALSE(card->visible);
    EXPECT_FLOAT_EQ(MoverAt().z, -8.5f);

    LevelItemsPad* unnamed = Make("Items")->AddComponent<LevelItemsPad>();
    // Start is called by hand so that RaisedBy can catch the exception and return it as text;
    // rfind from position 0 checks that the text begins with the exception's name.
    EXPECT_EQ(RaisedBy([&] { unnamed->Start(); }).rfind("IndexOutOfRangeException", 0), 0u) << "no number in the name";
}

TEST_F(SelectionPadsTest, WorldPadsShowTheirWorldDeferAnArrivalWhileAMenuIsOpenAndLeaveWhenFlagged)
{
    AddThemesAndHintScreen();
    ManagedArrayOf<EntryRecord*>* entries = m_Progress->GetEntries()->Entries;
    // Sets the flag on each entry, so only index 2, the entry of world 3, is flagged whatever the
    // fixture's records held before.
    for (int32_t i = 0; i < entries->length; ++i)
        entries->At<EntryRecord*>(i)->Locked = i == 2;
    WorldEntryCard* card = Make(GameNames::EntryCardObjectName)->AddComponent<WorldEntryCard>();
    ZGameObject* first = Make("World-1");
    first->get_transform()->set_position(Vector3{6, 0, 2});
    WorldPad* pad = first->AddComponent<WorldPad>();
    pad->highlightIntensity = 4.0f;
    ZGameObject* third = Make("World-3");
    ZGameObject* companion = Make("Bridge");
    // The companion is a separate object, not a child, so it is hidden only if the pad hides it
    // along with itself.
    third->AddComponent<WorldPad>()->companion = companion;
    // Number 0 has no entry of its own, since number less one would be -1; the pad must start
    // without looking one up.
    ZGameObject* none = Make("World-0");
    none->AddComponent<WorldPad>();
    Frame();

    EXPECT_EQ(pad->padNumber, 1);
    EXPECT_FALSE(third->get_activeInHierarchy()) << "world 3's entry is flagged";
    EXPECT_FALSE(companion->get_activeInHierarchy());
    EXPECT_TRUE(none->get_activeInHierarchy()) << "pad 0 never hides";

    // Arriving while a menu is open: shown once the menu closes.
    m_MenuState->SetMode(2);
    // Unlike a level pad, which drops an arrival behind an open menu, a world pad keeps it
    // pending. The Frame here must not show it, and the first Frame after the mode returns to 0
    // must.
    pad->OnTriggerEnter(m_Ball);
    Frame();
    EXPECT_FALSE(card->visible);
    m_MenuState->SetMode(0);
    Frame();
    EXPECT_TRUE(card->visible);
    // The card receives the pad number, counted from 1, although the entry array counts from 0.
    EXPECT_EQ(card->entryIndex, 1);
    EXPECT_FLOAT_EQ(m_Light->GetIntensity(), 4.0f);
    EXPECT_FLOAT_EQ(MoverAt().x, 6.0f);
    EXPECT_FLOAT_EQ(MoverAt().z, 2.0f);

    pad->OnTriggerExit(m_Ball);
    EXPECT_FALSE(card->visible);
    // World pads have a resting state of their own: intensity 0.5 and a home at x -16.5, z 0,
    // where level pads use 1 and -3.5, -8.5.
    EXPECT_FLOAT_EQ(m_Light->GetIntensity(), 0.5f);
    EXPECT_FLOAT_EQ(MoverAt().x, -16.5f);
    EXPECT_FLOAT_EQ(MoverAt().y, 2.0f);
    EXPECT_FLOAT_EQ(MoverAt().z, 0.0f);

    // Leaving while the arrival is pending: nothing is shown when the menu closes.
    m_MenuState->SetMode(1);
    pad->OnTriggerEnter(m_Ball);
    // The exit has to clear the pending arrival; otherwise the Frame after the menu closes would
    // show a card for a pad the ball has left.
    pad->OnTriggerExit(m_Ball);
    m_MenuState->SetMode(0);
    Frame();
    EXPECT_FALSE(card->visible);

    WorldPad* beyond = Make("World-9")->AddComponent<WorldPad>();
    EXPECT_EQ(RaisedBy([&] { beyond->Start(); }).rfind("IndexOutOfRangeException", 0), 0u) << "no entry for world 9";
}

TEST_F(SelectionPadsTest, TheAllLevelsHintComesASecondAfterStartOnlyWhenLevelsOneToNineAreWonAndTenIsNot)
{
    ManagedArrayOf<LevelRecord*>* levels = m_Progress->GetWorld(1)->Levels;
    // Indexes 0 to 8 are levels 1 to 9, each won 2-1; level 10 at index 9 is left unwon.
    for (int32_t i = 0; i < 9; ++i)
    {
        levels->At<LevelRecord*>(i)->PlayerGoals = 2;
        levels->At<LevelRecord*>(i)->OpponentGoals = 1;
    }
    AddThemesAndHintScreen();
    Make(GameNames::LevelSelectObjectName)->AddComponent<LevelSelectScreen>();
    HintPopup* popup = Make("AllLevelsPopup")->AddComponent<HintPopup>();
    // Keeps the popup from arming itself, so armed turns true only when the hint asks for it.
    popup->armedAtStart = false;
    ZGameObject* holder = Make("AllLevels");
    holder->AddComponent<AllLevelsHint>()->hintPopup = popup;
    m_MenuState->SetMode(1); // the popup is asked, but stays down behind the open menu
    // The first of these frames runs Start, so four frames leave 3 x 0.25 = 0.75 s of waiting; two
    // more make 1.25 s, past the one-second mark.
    Frame(4);
    EXPECT_FALSE(popup->armed) << "0.75 s after start";
    Frame(2);
    EXPECT_TRUE(popup->armed) << "asked 1 s after start";

    // Level 10 won as well, or level 5 lost: no hint.
    for (int32_t changed : {9, 4})
    {
        // Index 9 becomes a win with 3 goals, and index 4 becomes a 0-1 loss. A new popup in each
        // round means no armed flag carries over from the round before.
        levels->At<LevelRecord*>(changed)->PlayerGoals = changed == 9 ? 3 : 0;
        HintPopup* other = Make("OtherPopup")->AddComponent<HintPopup>();
        other->armedAtStart = false;
        Make("AllLevelsAgain")->AddComponent<AllLevelsHint>()->hintPopup = other;
        // Eight frames are 1.75 s after Start, well past the second at which a hint would have
        // come.
        Frame(8);
        EXPECT_FALSE(other->armed) << changed;
        // Puts the goals back, so the next round differs from the working case in one level only.
        levels->At<LevelRecord*>(changed)->PlayerGoals = changed == 9 ? 0 : 2;
    }
}

TEST_F(SelectionPadsTest, TheFocusZoneBringsUpTheFocusScreenForTheFollowedBallWhileTheCameraIsIdle)
{
    AddThemesAndHintScreen();
    Make(GameNames::ResultsObjectName)->AddComponent<LevelResults>();
    ExitZonePopup* focus = Make(GameNames::ExitPopupObjectName)->AddComponent<ExitZonePopup>();
    HintPopup* hint = Make("FocusHint", GameNames::TaggedPopupTag)->AddComponent<HintPopup>();
    CameraRig* rig = Make(GameNames::CameraRigObjectName)->AddComponent<CameraRig>();
    FocusZone* zone = Make("FocusZone")->AddComponent<FocusZone>();
    // Set up by hand: the rig's own start wants the whole level around it.
    ASSERT_EQ(RaisedBy([&] { focus->Start(); }), "returned");
    ASSERT_EQ(RaisedBy([&] { zone->Start(); }), "returned");
    rig->target = m_Ball->get_transform();
    rig->state = 0;

    // From here each arrival breaks one condition while the others hold: first the hint not yet
    // shown, then the camera's state, then the ball. A refusal therefore points to that one
    // condition.
    hint->wasShown = false;
    zone->OnTriggerEnter(m_Ball);
    EXPECT_FALSE(focus->visible) << "the hint has not been shown yet";
    hint->wasShown = true;
    rig->state = 2;
    zone->OnTriggerEnter(m_Ball);
    EXPECT_FALSE(focus->visible) << "the camera is busy";
    rig->state = 0;
    // It has the ball's tag and the same kind of collider, so the zone can refuse it only by
    // comparing it with the rig's target.
    ZGameObject* another = Make("OtherBall", GameNames::BallTag);
    AddComponentsByName(*static_cast<::GameObject*>(another->GetNativePointer()), "SphereCollider", nullptr);
    zone->OnTriggerEnter(another->GetComponent<ZelkoEngine::Collider>());
    EXPECT_FALSE(focus->visible) << "not the followed ball";

    zone->OnTriggerEnter(m_Ball);
    EXPECT_TRUE(focus->visible);
    // The focus screen counts as an open menu: it sets the mode to 1 when shown and gives it back
    // as 0 on leaving.
    EXPECT_EQ(m_MenuState->GetMode(), 1);
    zone->OnTriggerExit(m_Ball);
    EXPECT_FALSE(focus->visible);
    EXPECT_EQ(m_MenuState->GetMode(), 0);
}

TEST_F(SelectionPadsTest, TheLowCounterHintComesOneAndAHalfSecondsAfterStartOnlyWhileTheUnlockCounterIsAtMostItsThreshold)
{
    AddThemesAndHintScreen();
    m_MenuState->SetMode(1); // the popup is asked, but stays down behind the open menu
    struct Case
    {
        int32_t counter;
        int32_t threshold; // 0: the default
        bool shown;
    };
    // The two cases at equality, 2 with the default of 2 and 3 with a threshold of 3, prove the
    // limit itself still shows the hint; 3 against 2 and 4 against 3 are one above it.
    const Case cases[] = {{2, 0, true}, {3, 0, false}, {0, 0, true}, {3, 3, true}, {4, 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("counter " + std::to_string(c.counter) + " threshold " + std::to_string(c.threshold));
        m_Progress->GetCounters()->Credits = c.counter;
        HintPopup* popup = Make("LowCounterPopup")->AddComponent<HintPopup>();
        popup->armedAtStart = false;
        LowCounterHint* hint = Make("LowCounter")->AddComponent<LowCounterHint>();
        EXPECT_EQ(hint->threshold, 2);
        // A 0 in the table leaves the component's own value, checked just above, in force.
        if (c.threshold != 0)
            hint->threshold = c.threshold;
        hint->hintPopup = popup;
        // Six frames are 5 x 0.25 = 1.25 s after Start and eight are 1.75 s, one on each side of
        // the 1.5 s wait.
        Frame(6);
        EXPECT_FALSE(popup->armed) << "1.25 s after start";
        Frame(2);
        EXPECT_EQ(popup->armed, c.shown) << "1.75 s after start";
        // Both objects go before the next case, which makes new ones under the same names.
        Destroy(hint->get_gameObject());
        Destroy(popup->get_gameObject());
    }
}
