// The screens' side of the screen operations: each entry calls the screen's member.
#include "Game/Menus/Achievements/AchievementViewer.h"
#include "Game/Menus/CameraSliders/CameraHeightSlider.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"
#include "Game/Menus/InLevelHud/FillBarHud.h"
#include "Game/Menus/CameraSliders/FollowCameraHeightSlider.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/NoticeWidgets/ItemConfirmScreen.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Menus/EntryCards/LevelItemCard.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/LevelHud/PointsDisplay.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Menus/LevelHud/ScoreboardScreen.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/NoticeWidgets/TimedNoticeScreen.h"
#include "Game/Menus/EntryCards/WorldEntryCard.h"
#include "Game/Services/ScreenOperations.h"

namespace
{
    // Maps each operation to a call on a concrete screen class, so code holding this table needs
    // no screen header. The lambdas capture nothing: the object to act on comes in as the first
    // argument, and must exist, except for screenClassScale, which takes none. Most entries
    // forward to a method, but setHintReplacements, wasHintShown and setProfileLines touch a field
    // directly, and the two setters assign the list pointer they are given. Designated
    // initializers must follow the declaration order of ScreenOperations, and a member left out
    // gets its default, which for a plain function pointer is null.
    const ScreenOperations kScreenOperations = {
        .showHint = [](HintPopup* popup, bool flag) { popup->Show(flag); },
        .setHintStyle = [](HintPopup* popup, int32_t themeId) { popup->SetStyle(themeId); },
        .setHintReplacements = [](HintPopup* popup, StringList* replacements) { popup->replacementList = replacements; },
        .wasHintShown = [](HintPopup* popup) { return popup->wasShown; },
        .isHintShowing = [](HintPopup* popup)
        {
            // Init runs before the question is asked, so the answer doesn't depend on the popup
            // having been set up earlier. It also runs on every query, so Init has to tolerate
            // being called repeatedly, and this operation isn't a pure read.
            popup->Init();
            return popup->IsShowing();
        },
        .openItemConfirm = [](ItemConfirmScreen* screen, int32_t armed, ProfileRecord* entry) { screen->Open(armed, entry); },

        .showLoadingOverlay = [](LoadingOverlay* overlay, bool shown) { overlay->Show(shown); },
        .showWorldEntry = [](WorldEntryCard* card, bool show, int32_t world) { card->ShowWorld(show, world); },
        .showLevelItems = [](LevelItemCard* card, int32_t shown, int32_t number) { card->ShowLevelItems(shown, number); },
        .levelRecordOf = [](LevelSelectScreen* screen, int32_t level) { return screen->GetLevelRecord(level); },
        .showLevelInfo = [](LevelSelectScreen* screen, int32_t shown, int32_t level, int32_t price)
        { screen->ShowLevelInfo(shown, level, price); },
        .setExitZoneFocus = [](ExitZonePopup* popup, bool focus) { popup->SetFocus(focus); },

        .cameraHeight = [](CameraHeightSlider* slider) { return slider->GetValue(); },
        .showCameraHeightSlider = [](CameraHeightSlider* slider, bool show) { slider->SetShown(show); },
        .followCameraHeight = [](FollowCameraHeightSlider* slider) { return slider->GetValue(); },

        .setBallCount = [](LevelHud* hud, int32_t count) { hud->SetBallCount(count); },
        .addToBallCount = [](LevelHud* hud, int32_t count) { hud->AddToBallCount(count); },
        .subtractFromBallCount = [](LevelHud* hud, int32_t count) { hud->SubtractFromBallCount(count); },
        .selectBallIcon = [](LevelHud* hud, int32_t index) { hud->SelectIcon(index); },
        .setBallIconVisible = [](LevelHud* hud, bool visible) { hud->SetIconVisible(visible); },
        .isBallIconVisible = [](LevelHud* hud) { return hud->IsIconVisible(); },
        .setBallMeter = [](LevelHud* hud, float fraction) { hud->SetMeter(fraction); },

        .setCollectTotal = [](CollectCounterScreen* screen, int32_t total) { screen->SetTotal(total); },
        .setCollectFound = [](CollectCounterScreen* screen, int32_t found) { screen->SetFound(found); },
        .setScores = [](ScoreboardScreen* screen, int32_t first, int32_t second) { screen->SetScores(first, second); },
        .showTimedNotice = [](TimedNoticeScreen* screen) { screen->Show(); },
        .setNoticeSlot = [](NoticePanelScreen* panel, int32_t index, int32_t kind) { panel->SetSlot(index, kind); },
        .registerExplosiveBall = [](ExplosiveBallHud* hud, ExplosiveBall* ball) { hud->Register(ball); },
        .setFill = [](FillBarHud* bar, float fraction) { bar->SetFill(fraction); },
        .setFillVisible = [](FillBarHud* bar, bool shown) { bar->SetVisible(shown); },
        .setPoints = [](PointsDisplay* display, int32_t points) { display->SetPoints(points); },
        .setGoalPoints = [](LevelResultScreen* screen, int32_t points) { screen->SetGoalPoints(points); },
        .setTargetPoints = [](LevelResultScreen* screen, int32_t points) { screen->SetTargetPoints(points); },
        .setRecordPoints = [](LevelResultScreen* screen, int32_t points) { screen->SetRecordPoints(points); },
        .setProfileLines = [](ProfileDisplay* display, StringList* lines) { display->lines = lines; },
        .setAchievementEntry = [](AchievementViewer* viewer, ManagedString* title, ManagedString* description, int32_t id)
        { viewer->SetEntry(title, description, id); },

        .screenClassScale = [] { return ScreenSizeHelper::GetClassScale(); },
    };

    // The comma expression calls RegisterScreenOperations for its effect and then yields true,
    // which gives the call a place among the static initializers. The table above is in the same
    // translation unit and so is initialized first, and it has static storage, so it outlives the
    // call. Order between translation units isn't fixed: a static initializer elsewhere must not
    // count on the operations being registered yet. Nothing reads the flag, hence maybe_unused; in
    // a static library the linker has to be made to keep this object.
    [[maybe_unused]] const bool s_ScreenOperationsRegistered = (RegisterScreenOperations(kScreenOperations), true);
}
