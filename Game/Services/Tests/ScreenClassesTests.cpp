// The screens that the layers below them name by class: each name finds the screen's own record,
// and fields, method results and component lookups typed by a named screen carry that class.
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/Pickups/FlagPickup.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/Achievements/AchievementViewer.h"
#include "Game/Menus/CameraSliders/CameraHeightSlider.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"
#include "Game/Menus/InLevelHud/FillBarHud.h"
#include "Game/Menus/CameraSliders/FollowCameraHeightSlider.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Menus/EntryCards/LevelItemCard.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/LevelHud/PointsDisplay.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Menus/LevelHud/ScoreboardScreen.h"
#include "Game/Menus/NoticeWidgets/TimedNoticeScreen.h"
#include "Game/Menus/EntryCards/WorldEntryCard.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <gtest/gtest.h>

namespace
{
// Takes the address of a screen's static s_ManagedClass as the reference value and checks that
// lookup by type, reflected fields and a method's return type all lead to that same record. Those
// checks need no scene object and run as plain tests. The later tests use a fixture that can make
// objects: they add screens as components, look them up by class and call their members, reading
// the results back from the fields.
template<class T> ManagedClass* OwnRecord()
{
    return &T::s_ManagedClass;
}

TEST(ScreenClassesTest, EachNamedScreenFindsItsOwnRecord)
{
    struct Case
    {
        ManagedClass* found;
        ManagedClass* own;
    };
// One type argument fills both sides of a row, so a row cannot pair the lookup of one screen with
// the record of another. A further named screen needs one more row in the table.
#define ZELKO_SCREEN_CASE(T) Case{ManagedClassOf<T>::Get(), OwnRecord<T>()}
    const Case cases[] = {
        ZELKO_SCREEN_CASE(AchievementViewer),   ZELKO_SCREEN_CASE(CameraHeightSlider),
        ZELKO_SCREEN_CASE(CollectCounterScreen), ZELKO_SCREEN_CASE(ExitZonePopup),
        ZELKO_SCREEN_CASE(ExplosiveBallHud),    ZELKO_SCREEN_CASE(FillBarHud),
        ZELKO_SCREEN_CASE(FollowCameraHeightSlider), ZELKO_SCREEN_CASE(HintPopup),
        ZELKO_SCREEN_CASE(LevelHud),            ZELKO_SCREEN_CASE(LevelItemCard),
        ZELKO_SCREEN_CASE(LevelResultScreen),   ZELKO_SCREEN_CASE(LevelSelectScreen),
        ZELKO_SCREEN_CASE(LoadingOverlay),      ZELKO_SCREEN_CASE(NoticePanelScreen),
        ZELKO_SCREEN_CASE(PointsDisplay),       ZELKO_SCREEN_CASE(ProfileDisplay),
        ZELKO_SCREEN_CASE(ScoreboardScreen),    ZELKO_SCREEN_CASE(TimedNoticeScreen),
        ZELKO_SCREEN_CASE(WorldEntryCard),
    };
#undef ZELKO_SCREEN_CASE
    for (const Case& c : cases)
    {
        // The name goes into the failure message below, so it is checked first; a record without a
        // name stops the test even if the pointers agree.
        ASSERT_NE(c.own->name, nullptr);
        EXPECT_EQ(c.found, c.own) << c.own->name;
    }
}

TEST(ScreenClassesTest, FieldsAndResultsTypedByANamedScreenCarryItsClass)
{
    // The field is found by its name as text, so renaming it in the class record has to be matched
    // here.
    const ManagedField* hint = FindManagedFieldInHierarchy(&FlagPickup::s_ManagedClass, "hintPopup");
    // The lookup result is dereferenced next, so a missing field must end the test here.
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->type->klass, &HintPopup::s_ManagedClass);
    const ManagedField* hud = FindManagedFieldInHierarchy(&BallSpawner::s_ManagedClass, "hud");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->type->klass, &LevelHud::s_ManagedClass);
    const ManagedMethod* getHud = FindManagedMethod(&BallSpawner::s_ManagedClass, "GetHud", 0);
    ASSERT_NE(getHud, nullptr);
    // Comparing record addresses, not names, means a second record with the same name would not
    // pass.
    EXPECT_EQ(getHud->returnType->klass, &LevelHud::s_ManagedClass);
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ScreenLookupTest : public ScreenTestSupport::ScreenTest
{
};

TEST_F(ScreenLookupTest, ComponentLookupByANamedScreenFindsTheScreenAndOnlyIt)
{
    ZelkoEngine::GameObject* holder = Make("Popup holder");
    // Asked before the component is added, the lookup gives null for an object that exists but
    // lacks the screen.
    EXPECT_EQ(ComponentOfClass<HintPopup>(holder), nullptr);
    HintPopup* popup = holder->AddComponent<HintPopup>();
    EXPECT_EQ(ComponentOfClass<HintPopup>(holder), popup);
    // The gameplay layer's own lookup must return the same component pointer as the lookup by
    // class.
    EXPECT_EQ(Gameplay::ComponentOf<HintPopup>(holder), popup);
    EXPECT_EQ(ComponentOfClass<LevelHud>(holder), nullptr) << "another screen's class finds nothing";
    EXPECT_TRUE(ObjectExists(popup));
    // The cast gives the null a screen type, so the check is made as for the popup above; a null
    // pointer counts as not existing.
    EXPECT_FALSE(ObjectExists(static_cast<HintPopup*>(nullptr)));
}

TEST_F(ScreenLookupTest, CallsFromTheGameReachTheScreensOwnMembers)
{
    LevelHud* hud = Make("Hud")->AddComponent<LevelHud>();
    // Setting the count first makes the result independent of its starting value: 3 plus 2 minus 1
    // gives 4.
    hud->SetBallCount(3);
    hud->AddToBallCount(2);
    hud->SubtractFromBallCount(1);
    EXPECT_EQ(hud->ballCount, 4);
    hud->SetIconVisible(true);
    EXPECT_TRUE(hud->IsIconVisible());
    LevelResultScreen* result = Make("Result")->AddComponent<LevelResultScreen>();
    // The three values differ, so a setter that wrote to another's field would show up in the
    // checks below.
    result->SetGoalPoints(7);
    result->SetTargetPoints(8);
    result->SetRecordPoints(9);
    EXPECT_EQ(result->goalPoints, 7);
    EXPECT_EQ(result->targetPoints, 8);
    EXPECT_EQ(result->recordPoints, 9);
}
}
