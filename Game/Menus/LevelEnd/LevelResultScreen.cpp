/*
 * Draws the panel shown after a won match: points and stars, the record or the new-record note,
 * and the buttons that leave the level or buy the next one. Start reads the world record and the
 * counters once, while the points arrive through the setters, and OnGUI rates and draws them anew
 * on each pass. DrawButtons can change the stored progress: it unlocks a level, writes world and
 * counters back, and only then starts the coroutine that loads the scene.
 */
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/LevelEnd/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelEnd/LevelEndHelpers.h"
#include "Game/Menus/LevelEnd/LevelLostScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;
using namespace LevelEndHelpers;

namespace
{
// Three stars at the slots from the first inside the group: full while the rating reaches them.
void DrawStars(Layout* inUse, int32_t group, int32_t firstStar, const Rect& parent, int32_t rating, ZelkoEngine::Texture* full,
               ZelkoEngine::Texture* empty)
{
    const Rect at = RectIn(inUse, group, parent);
    GUI::PushGroup(at);
    // The star slots must follow one another in the enum. With a rating of 2 and firstStar 8,
    // slots 8 and 9 get the full texture and slot 10 the empty one.
    for (int32_t star = 1; star <= 3; ++star)
        GUI::DrawTexture(RectIn(inUse, firstStar + star - 1, at), rating >= star ? full : empty, 0);
    GUI::PopGroup();
}

// Finds a level's record by its number, which counts from 1 while the array counts from 0: level 3
// is read at index 2.
LevelRecord* LevelEntry(WorldRecord* record, int32_t level)
{
    ManagedArrayOf<LevelRecord*>* levels = Needed(Needed(record)->Levels);
    // Checked before the subtraction, so level 0 or a number above the length raises the managed
    // exception instead of reading outside the array.
    if (level < 1 || level > levels->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return levels->At<LevelRecord*>(level - 1);
}
}

void LevelResultScreen::Ctor()
{
    // Sized by kSlotCount, which comes to 30 because the two star rows take three slots each.
    inUse = NewLayout(kSlotCount);
}

void LevelResultScreen::Start()
{
    FindLeavingServices(this);
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    ZelkoEngine::GameObject* session = registry->GetSessionStateObject();
    // The session state is optional: without its object the pointer stays null, and the unlock
    // step tests for that.
    sessionState = ZelkoEngine::Object::op_Implicit(session) ? session->GetComponent<SessionState>() : nullptr;
    match = ServiceOf<MatchController>(registry, &SceneRegistry::GetMatchObject);
    // The score keeper is a component of the same object as the match controller.
    scores = ServiceOf<ScoreKeeper>(registry, &SceneRegistry::GetMatchObject);
    world = registry->GetWorldNumber();
    level = registry->GetLevelNumber();
    // Kept for all later passes; an unlock replaces it with a newly loaded record.
    worldRecord = Needed(progress)->GetWorld(world);
    counters = progress->GetCounters();
    theme = ServiceOf<ThemeAssets>(registry, &SceneRegistry::GetThemeObject);
    themeDecoration = Needed(theme)->GetTexture3();
}

void LevelResultScreen::ApplyLayout()
{
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

void LevelResultScreen::CopyLayoutToClasses()
{
    for (int32_t slot = 0; slot <= kPriceIcon; ++slot)
        CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {slot});
}

void LevelResultScreen::OnGUI()
{
    DrawLeavingPanel(this, MatchController::kStateWon, kTitle, kTitleText, [this](const Rect& panel) {
        const Rect result = RectIn(inUse, kResultBox, panel);
        GUI::PushGroup(result);
        // Coordinates inside a group start at its corner, so the box that fills the group begins
        // at 0, 0 rather than at the position of result.
        GUI::Box(Rect{0.0f, 0.0f, result.m_Width, result.m_Height}, EmptyText());
        const Rect points = RectIn(inUse, kPointsGroup, result);
        GUI::PushGroup(points);
        GUI::Label(RectIn(inUse, kPointsCaption, points), texts->GetField(kPointsText));
        GUI::Label(RectIn(inUse, kPointsNumber, points), NumberText(goalPoints), CustomStyleOf(SkinStyle::CardTitle));
        GUI::PopGroup();
        // This play is rated with the two live scores, the record further down with the goals kept
        // in the level's entry; the target is the same for both.
        stars = SaveManager::RateLevel(goalPoints, targetPoints, Needed(scores)->GetScoreA(), scores->GetScoreB());
        DrawStars(inUse, kStarsGroup, kStar1, result, stars, fullStar, emptyStar);
        GUI::PopGroup();

        const Rect record = RectIn(inUse, kRecordGroup, panel);
        GUI::PushGroup(record);
        LevelRecord* const kept = Needed(LevelEntry(worldRecord, level));
        // Computed on each pass, but drawn only in the branch where the record still stands.
        recordStars = SaveManager::RateLevel(recordPoints, targetPoints, kept->PlayerGoals, kept->OpponentGoals);
        // The comparison is strict, so equalling the record also shows the new-record note: with a
        // record of 120, 119 points show the record and 120 show the note.
        if (goalPoints < recordPoints)
        {
            GUI::Label(RectIn(inUse, kRecordCaption, record), texts->GetField(kRecordText), CustomStyleOf(SkinStyle::Value));
            GUI::Label(RectIn(inUse, kRecordNumber, record), NumberText(recordPoints), CustomStyleOf(SkinStyle::Value));
            DrawStars(inUse, kRecordStarsGroup, kRecordStar1, record, recordStars, fullStar, emptyStar);
        }
        else
            GUI::Label(RectIn(inUse, kNewRecordNote, record), texts->GetField(kNewRecordText), CustomStyleOf(SkinStyle::NewRecord));
        GUI::PopGroup();

        // Called with the panel's group still open and the record's group closed, since the
        // buttons are laid out against the panel.
        DrawButtons(panel);
    });
}

void LevelResultScreen::DrawButtons(const Rect& panel)
{
    const Rect buttons = RectIn(inUse, kButtons, panel);
    GUI::PushGroup(buttons);
    const int32_t next = level + 1;
    ManagedString* const loadMethod = NameText(GameNames::LoadSceneMethodName);
    // The menu button leads to the hub only when no further level exists in this world, that is,
    // when next lies above LevelsPerWorld; otherwise it opens the world's own menu.
    if (IconButton(inUse, kMenuButton, kMenuIcon, buttons, menuIcon))
        StartCoroutine(loadMethod, next > SaveManager::LevelsPerWorld ? SceneNameTable::Get(SceneNameTable::kHub) : WorldMenuSceneName(world));
    if (IconButton(inUse, kReplayButton, kReplayIcon, buttons, replayIcon))
        StartCoroutine(loadMethod, LevelSceneName(world, level));
    // Stricter than the test for the hub. With ten levels in a world, level 8 offers level 9,
    // level 9 offers no next level although its menu button still opens the world menu, and level
    // 10 leads to the hub.
    if (next < SaveManager::LevelsPerWorld)
    {
        // A level record's sixth value is the level's price, its last the flag that it is locked.
        nextEntry = Needed(LevelEntry(worldRecord, next));
        const bool locked = nextEntry->IsDefault;
        const int32_t price = nextEntry->Spare;
        // The text is needed only for a locked level; an open one gets the empty text, which is
        // not drawn.
        ManagedString* const priceText =
            locked ? System::StringOperations::Concat3(NameText(GameNames::UnlockPricePrefix), NumberText(price), NameText(GameNames::UnlockPriceSuffix))
                   : EmptyText();
        const Rect nextButton = RectIn(inUse, kNextButton, buttons);
        // Credits equal to the price are enough: at a price of 50, 49 credits give the disabled
        // button and 50 the one that buys. The disabled button's result is ignored, so a click on
        // it does nothing.
        if (locked && Needed(counters)->Credits < price)
            GUI::Button(nextButton, EmptyText(), CustomStyleOf(SkinStyle::DisabledButton)); // out of reach: it only shows so
        else if (GUI::Button(nextButton, EmptyText()))
        {
            // An open level skips this block and goes straight to the load, so it costs nothing.
            if (locked)
            {
                // The world is loaded again before it is changed, while nextEntry still points
                // into the record held until now. That is why the flag is cleared twice: in the
                // old entry, and in the loaded record, where the entry is found by its level
                // number.
                worldRecord = SaveManager::LoadWorld(world);
                nextEntry->IsDefault = false;
                Needed(LevelEntry(worldRecord, nextEntry->Level))->IsDefault = false;
                Needed(progress)->SetWorld(worldRecord);
                // The session gets the same record as the progress, so that both know of the
                // unlocked level.
                if (sessionState != nullptr)
                    sessionState->OnWorld(worldRecord);
                // The price was copied into a local before the entry was touched. The counters are
                // changed in place and then have to be handed to SetCounters.
                counters->Credits -= price;
                progress->SetCounters(counters);
            }
            // Shared by both cases and placed after the unlock, so the new state has been handed
            // over before leaving begins.
            StartCoroutine(loadMethod, LevelSceneName(world, next));
        }
        // Drawn after the button so that the icon lies on top of it, in the disabled state too.
        GUI::PushGroup(nextButton);
        GUI::DrawTexture(RectIn(inUse, kNextIcon, nextButton), nextIcon, 2);
        GUI::PopGroup();
        // locked was read before the click, so the pass that unlocks the level still draws the
        // price. Icon and label are laid out against the button group, not the next button, hence
        // after the PopGroup.
        if (locked)
        {
            GUI::DrawTexture(RectIn(inUse, kPriceIcon, buttons), priceIcon, 0);
            GUI::Label(RectIn(inUse, kPriceLabel, buttons), priceText, CustomStyleOf(SkinStyle::Value));
        }
    }
    GUI::PopGroup();
}

System::Collections::IEnumerator* LevelResultScreen::LoadSceneAfterClick(ManagedString* target)
{
    // Uses outcome 0 where the lost screen uses 1, which makes this a separate coroutine type with
    // its own registration.
    return LeaveLevelCoroutine<LevelResultScreen, kPrizeOutcome>::New(this, target);
}

// Public textures have to be supplied from outside. The three point values are private and come in
// through the registered setters, which must have been called before the panel can show meaningful
// numbers.
ZELKO_BEGIN_MANAGED_CLASS(LevelResultScreen, GAME_ASSEMBLY, "", "LevelResultScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(fullStar, kManagedFieldPublic)
    ZELKO_FIELD(emptyStar, kManagedFieldPublic)
    ZELKO_FIELD(priceIcon, kManagedFieldPublic)
    ZELKO_FIELD(decorationTexture, kManagedFieldPublic)
    ZELKO_FIELD(themeDecoration, kManagedFieldPrivate)
    ZELKO_FIELD(menuIcon, kManagedFieldPublic)
    ZELKO_FIELD(replayIcon, kManagedFieldPublic)
    ZELKO_FIELD(nextIcon, kManagedFieldPublic)
    ZELKO_FIELD(world, kManagedFieldPrivate)
    ZELKO_FIELD(level, kManagedFieldPrivate)
    ZELKO_FIELD(goalPoints, kManagedFieldPrivate)
    ZELKO_FIELD(targetPoints, kManagedFieldPrivate)
    ZELKO_FIELD(stars, kManagedFieldPrivate)
    ZELKO_FIELD(recordPoints, kManagedFieldPrivate)
    ZELKO_FIELD(recordStars, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_FIELD(worldRecord, kManagedFieldPrivate)
    ZELKO_FIELD(nextEntry, kManagedFieldPrivate)
    ZELKO_FIELD(counters, kManagedFieldPrivate)
    ZELKO_FIELD(theme, kManagedFieldPrivate)
    ZELKO_FIELD(scores, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(SetGoalPoints, kManagedMethodPublic)
    ZELKO_METHOD(SetTargetPoints, kManagedMethodPublic)
    ZELKO_METHOD(SetRecordPoints, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
