// The level props: the weighted draw of the collectible spawner, the services handed down the
// collectible groups, the revealed children, the theme list's panel, and the zones that remove
// pickups and debris and put balls back at the centre.
#include <string>
#include <vector>
#include "Game/Gameplay/Collectibles/Collectible.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/LevelProps/ChildRevealer.h"
#include "Game/Gameplay/LevelProps/CollectibleGroup.h"
#include "Game/Gameplay/LevelProps/LevelProps.h"
#include "Game/Gameplay/LevelProps/ProfileBadge.h"
#include "Game/Gameplay/LevelProps/SpawnEntry.h"
#include "Game/Menus/HintPopup/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Services/StringList.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

namespace
{
// Builds the managed array that PickSpawnEntry reads, one entry for each weight in the order
// given. Only the weight is filled in, which is all these draws compare, and an empty list gives
// an array of length 0.
ManagedArrayOf<SpawnEntry*>* Entries(std::initializer_list<float> weights)
{
    auto* entries = static_cast<ManagedArrayOf<SpawnEntry*>*>(NewManagedArray(&SpawnEntry::s_ManagedClass, int32_t(weights.size())));
    int32_t i = 0;
    for (float weight : weights)
    {
        auto* entry = static_cast<SpawnEntry*>(AllocateManagedObject(&SpawnEntry::s_ManagedClass));
        entry->weight = weight;
        entries->At<SpawnEntry*>(i++) = entry;
    }
    return entries;
}

TEST(CollectibleSpawnerDraw, TheFirstEntryWhoseRunningWeightPassesTheDrawIsSpawned)
{
    // The running weights of 0.5 and 0.3 are 0.5 and 0.8, and a draw must lie strictly below one
    // to pick it. So 0.49 picks entry 0, 0.5 already picks entry 1, and 0.8 or more picks nothing
    // (-1): weights that sum to less than 1 leave the rest as the chance of no spawn.
    const struct
    {
        float r;
        int32_t picked;
    } cases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {0.6f, 1}, {0.79f, 1}, {0.8f, -1}, {0.9f, -1}};
    ManagedArrayOf<SpawnEntry*>* entries = Entries({0.5f, 0.3f});
    for (const auto& c : cases)
        EXPECT_EQ(PickSpawnEntry(entries, c.r), c.picked) << c.r;
    EXPECT_EQ(PickSpawnEntry(Entries({}), 0.0f), -1) << "no entries, no spawn";
}

class LevelPropsTest : public ServicesTest
{
};

TEST_F(LevelPropsTest, GroupsHandTheServicesToTheirPickupsAndSubgroupsDownTheTree)
{
    EffectSpawner* effects = Make("Effects")->AddComponent<EffectSpawner>();
    GoalCounter* counter = Make("Counter")->AddComponent<GoalCounter>();
    ZGameObject* top = Make("Top", GameNames::PickupGroupTag);
    CollectibleGroup* group = top->AddComponent<CollectibleGroup>();
    // The tag decides whether a group takes a child as a pickup or a subgroup, so each child gets
    // its tag here along with its parent.
    auto child = [&](ZGameObject* parent, const char* name, const char* tag) {
        ZGameObject* object = Make(name, tag);
        object->get_transform()->SetParent(parent->get_transform());
        return object;
    };
    Collectible* near = child(top, "Near", GameNames::PropATag)->AddComponent<Collectible>();
    ZGameObject* inner = child(top, "Inner", GameNames::PickupGroupTag);
    // The inner group is given no services by the test, so "Deep" can get them only if the top
    // group passes them on through it.
    inner->AddComponent<CollectibleGroup>();
    Collectible* deep = child(inner, "Deep", GameNames::PropATag)->AddComponent<Collectible>();
    // Has the component but no tag, the reverse of "Bare" below, so the two together show that
    // both are needed.
    Collectible* untagged = child(top, "Untagged", nullptr)->AddComponent<Collectible>();
    child(top, "Bare", GameNames::PropATag); // a tagged child without the component is skipped

    // Distribute hands on what the group holds at the time of the call, so both services are set
    // first. No frame runs in between, so the result comes from this call alone.
    group->SetEffects(effects);
    group->SetCounter(counter);
    group->Distribute();
    for (Collectible* pickup : {near, deep})
    {
        EXPECT_EQ(pickup->effects, effects);
        EXPECT_EQ(pickup->points, counter);
    }
    EXPECT_EQ(untagged->effects, nullptr) << "only the collectible tag counts";
}

TEST_F(LevelPropsTest, ARevealerHidesItsChildrenUntilRevealedAndThenRisesToItsHeight)
{
    ZGameObject* holder = Make("Revealer");
    ZGameObject* prize = Make("Prize");
    // Parented before the first frame, because the revealer hides the children it has when it
    // starts.
    prize->get_transform()->SetParent(holder->get_transform());
    ChildRevealer* revealer = holder->AddComponent<ChildRevealer>();
    revealer->targetY = 4.0f;
    revealer->time = 1.0f;
    revealer->easing = 21;
    Frame();
    EXPECT_FALSE(prize->get_activeInHierarchy());
    // The child must be active as soon as Reveal returns, with no frame in between; only the rise
    // takes time.
    revealer->Reveal();
    EXPECT_TRUE(prize->get_activeInHierarchy());
    // Six frames must be enough for the whole rise with time at 1, as the height is compared with
    // the target itself and not with a point on the way.
    Frame(6);
    EXPECT_FLOAT_EQ(holder->get_transform()->get_position().y, 4.0f);
}

TEST_F(LevelPropsTest, TheThemeListHidesItsPanelAtStartAndShowsItOnDemand)
{
    ZGameObject* panel = Make("Panel");
    ThemeList* list = Make("ThemeList")->AddComponent<ThemeList>();
    // Set before the first frame, since the list hides its panel at start and needs the reference
    // by then.
    list->panel = panel;
    Frame();
    EXPECT_FALSE(panel->get_activeInHierarchy());
    // Show and Hide are checked without a frame between them, so both must switch the panel at
    // once.
    list->Show();
    EXPECT_TRUE(panel->get_activeInHierarchy());
    list->Hide();
    EXPECT_FALSE(panel->get_activeInHierarchy());
}

TEST_F(LevelPropsTest, TheProfileBadgeStandsTheChosenFigureAndFillsTheDisplaysThreeLines)
{
    Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
    ProgressFacade* progress = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
    // Settings and counters follow the same pattern: get the record, change it, hand it back
    // through the setter. This happens before the badge exists, so it finds the values when it
    // starts.
    SettingsRecord* settings = progress->GetSettings();
    settings->PopupText = Text("Robin");
    // Variants count from 0, so 1 chooses prefabB.
    settings->PrefabVariant = 1;
    progress->SetSettings(settings);
    CountersRecord* counters = progress->GetCounters();
    counters->LevelsWon = 7;
    progress->SetCounters(counters);
    ProfileDisplay* display = Make("Display")->AddComponent<ProfileDisplay>();
    ZGameObject* holder = Make("Badge");
    // Away from the origin, so the figure's x of 3 below shows that it was placed at the badge.
    holder->get_transform()->set_position({3, 0, 1});
    ProfileBadge* badge = holder->AddComponent<ProfileBadge>();
    // Plain scene objects serve as prefabs. The instance's name, with "(Clone)" appended, then
    // tells which of the two was used.
    badge->prefabA = Make("FigureA");
    badge->prefabB = Make("FigureB");
    badge->display = display;
    Frame();

    // Fatal on failure, because the next line takes child 0.
    ASSERT_EQ(holder->get_transform()->get_childCount(), 1);
    ZGameObject* figure = holder->get_transform()->GetChild(0)->get_gameObject();
    EXPECT_EQ(Utf8(figure->get_name()), "FigureB(Clone)") << "the second variant";
    EXPECT_EQ(figure->get_transform()->get_position().x, 3.0f);
    std::vector<std::string> lines;
    // The null check lets a display that was never filled fail the comparison below with an empty
    // list, not crash the test.
    for (int32_t i = 0; display->lines != nullptr && i < display->lines->m_Size; ++i)
        lines.push_back(Utf8(ManagedListGet<ManagedString*>(display->lines, i)));
    // The unlocked count is asked from the facade, so the test holds whatever a fresh store
    // unlocks; only the total of 36 is fixed.
    EXPECT_EQ(lines, (std::vector<std::string>{"Robin", "7", std::to_string(progress->CountUnlocked()) + " / 36"}));
    // The badge made this figure, not the test's Make, so the test removes it itself.
    Destroy(figure);
}
}
