// The scene-object registry: cached lookups by name and tag over live, destroyed and missing
// objects, the tag groups, the uncached getters and the numbers read from the scene's name.
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

namespace
{
// Each test starts with a registry component on an object that carries the registry's object name,
// inside the active scene of the base fixture. The tests make and destroy objects around the
// getter calls and compare the returned pointers by identity, so a kept result, a fresh search and
// a replacement can be told apart. Results kept by the registry carry over from one call to the
// next, which makes the order of steps inside a test matter. The scene-name test gives each case
// its own registry for the same reason.
class SceneRegistryTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        // The base set-up registers the internal calls and user tags and sees to an active scene,
        // so it has to run before the registry's object is made.
        ServicesTest::SetUp();
        m_Registry = Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        // A fatal failure here keeps the test body from running, so the tests use m_Registry
        // without a null check.
        ASSERT_NE(m_Registry, nullptr);
    }
    SceneRegistry* m_Registry = nullptr;
};

using Getter = ZGameObject* (*)(SceneRegistry*);

TEST_F(SceneRegistryTest, FindsTheRegistryOfTheSceneByItsObjectName)
{
    EXPECT_EQ(SceneRegistry::Find(), m_Registry);
    EXPECT_EQ(m_Registry->m_WorldNumber, -1) << "numbers are unread at construction";
    EXPECT_EQ(m_Registry->m_LevelNumber, -1);
}

TEST_F(SceneRegistryTest, CachedGettersKeepTheLiveObjectFindAReplacementAndSearchAgainWhileThereIsNone)
{
    struct Case
    {
        const char* what;
        Getter getter;
        const char* name; // object name, or null when found by tag
        const char* tag;
    };
    // The lambdas capture nothing, which is what lets them convert to the plain Getter pointer.
    const Case cases[] = {
        {"by name", [](SceneRegistry* r) { return r->GetSoundObject(); }, GameNames::SoundObjectName, nullptr},
        {"by name", [](SceneRegistry* r) { return r->GetProgressObject(); }, GameNames::ProgressObjectName, nullptr},
        {"by name", [](SceneRegistry* r) { return r->GetMarkerObjectB(); }, GameNames::MarkerObjectNameB, nullptr},
        {"by tag", [](SceneRegistry* r) { return r->GetPrefabSetObject(); }, "Any Name", GameNames::PrefabSetTag},
        {"by tag", [](SceneRegistry* r) { return r->GetBallBoundsObject(); }, "Bounds", GameNames::BallBoundsTag},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what + std::string(" ") + c.name);
        EXPECT_EQ(c.getter(m_Registry), nullptr) << "missing: null";
        ZGameObject* first = Make(c.name, c.tag);
        EXPECT_EQ(c.getter(m_Registry), first) << "a search after a miss finds the new object";
        // The twin matches the same search as first but is gone before the next call, so first is
        // again the only live match.
        ZGameObject* twin = Make(c.name, c.tag);
        Destroy(twin);
        EXPECT_EQ(c.getter(m_Registry), first) << "the live object stays cached";
        // Destruction is immediate, so the registry is left with a result whose object no longer
        // exists and has to notice that on the next call.
        Destroy(first);
        ZGameObject* second = Make(c.name, c.tag);
        EXPECT_EQ(c.getter(m_Registry), second) << "a destroyed object is replaced";
        Destroy(second);
        EXPECT_EQ(c.getter(m_Registry), nullptr) << "and none is found when none is left";
    }
}

TEST_F(SceneRegistryTest, TheHitTargetFallsBackToItsSecondName)
{
    ZGameObject* fallback = Make(GameNames::HitTargetFallbackObjectName);
    // No object has the first name yet, so the result can only come from the second one.
    EXPECT_EQ(m_Registry->GetHitTargetObject(), fallback);
    ZGameObject* first = Make(GameNames::HitTargetObjectName);
    EXPECT_EQ(m_Registry->GetHitTargetObject(), fallback) << "cached while it lives";
    // This ends the kept result; the next call searches again, with only the object of the first
    // name left.
    Destroy(fallback);
    EXPECT_EQ(m_Registry->GetHitTargetObject(), first) << "the first name wins a new search";
}

TEST_F(SceneRegistryTest, TagGroupsAreSearchedOnceAndKeptEvenWhenEmpty)
{
    // A search without a match gives an array of length 0 rather than null, so a caller can read
    // its length directly.
    ManagedArrayOf<ZGameObject*>* empty = m_Registry->FindTargetsForSide0();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0);
    Make("Target", GameNames::TargetsSide0Tag);
    EXPECT_EQ(m_Registry->FindTargetsForSide0(), empty) << "the empty group stays for the scene";

    Make("A", GameNames::TargetsSide1Tag);
    Make("B", GameNames::TargetsSide1Tag);
    // Both objects exist before this first call, so the group has two entries; C comes later and
    // stays out of the same array.
    ManagedArrayOf<ZGameObject*>* group = m_Registry->FindTargetsForSide1();
    EXPECT_EQ(group->length, 2);
    Make("C", GameNames::TargetsSide1Tag);
    EXPECT_EQ(m_Registry->FindTargetsForSide1(), group);
    EXPECT_EQ(group->length, 2) << "not refreshed";
}

TEST_F(SceneRegistryTest, UncachedGettersSearchOnEveryCall)
{
    EXPECT_EQ(SceneRegistry::FindHudObject(), nullptr);
    ZGameObject* hud = Make(GameNames::HudObjectName);
    EXPECT_EQ(SceneRegistry::FindHudObject(), hud);
    Destroy(hud);
    // The name is used again, so the next call must return the new object and not the destroyed
    // one.
    ZGameObject* again = Make(GameNames::HudObjectName);
    EXPECT_EQ(SceneRegistry::FindHudObject(), again);
    ZGameObject* popup = Make("Popup", GameNames::TaggedPopupTag);
    EXPECT_EQ(SceneRegistry::FindTaggedPopupObject(), popup);
}

TEST_F(SceneRegistryTest, WorldAndLevelNumbersComeFromTheSceneName)
{
    struct Case
    {
        const char* scene;
        int32_t world;
        const char* level; // the number, or what raises
    };
    // A world part that is absent, not a number or too large for 32 bits gives 1, as for "Level",
    // "Level-x-2" and "Level-99999999999-1". A bad level part raises instead: "Level-4" has no
    // third part to index, and "Level-5-y" has one that does not parse.
    const Case cases[] = {
        {"Level-2-7", 2, "7"},
        {"Level-03-10", 3, "10"},
        {"Level", 1, "IndexOutOfRangeException: Index was outside the bounds of the array."},
        {"Level-4", 4, "IndexOutOfRangeException: Index was outside the bounds of the array."},
        {"Level-x-2", 1, "2"},
        {"Level-5-y", 5, "FormatException: Input string was not in a correct format."},
        {"Level-99999999999-1", 1, "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        SetSceneName(c.scene);
        // Numbers already read stay in their registry, so each case needs a new one.
        SceneRegistry* registry = Make(c.scene)->AddComponent<SceneRegistry>();
        EXPECT_EQ(registry->GetWorldNumber(), c.world);
        int32_t level = -1;
        const std::string raised = RaisedBy([&] { level = registry->GetLevelNumber(); });
        // RaisedBy gives "returned" when nothing was raised. "Level-2-7" thus compares "7" with
        // the number as text, while "Level-5-y" compares the exception's text.
        EXPECT_EQ(raised == "returned" ? std::to_string(level) : raised, c.level);
        // The new name shows which values were kept: after "Level-4" the world stays 4, but the
        // level, which raised before, now reads 6.
        SetSceneName("Level-6-6");
        EXPECT_EQ(registry->GetWorldNumber(), c.world) << "the world number is read once";
        const int32_t expected = raised == "returned" ? level : 6; // a failed read caches nothing
        EXPECT_EQ(registry->GetLevelNumber(), expected);
    }
}
}
