/*
 * Draws two side panels, each with a backdrop, name, picture and score, from one loop over a small
 * table. Start gathers the services, pictures and settings once, and SetScores stores the numbers
 * that the next OnGUI prints. Each OnGUI first refreshes the skin and inUse through ApplyLayout,
 * then checks the match's state before it draws a panel. The loop finds a panel's parts by their
 * distance from its first slot, so the order of the Slot values is part of the drawing logic.
 */
#include "Game/Menus/LevelHud/ScoreboardScreen.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

#include <string>

using namespace ScriptSupport;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
ManagedString* Digits(int32_t value)
{
    // The temporary string lives until the end of this statement, so its characters can be passed
    // straight to NameText.
    return NameText(std::to_string(value).c_str());
}
}

void ScoreboardScreen::Ctor()
{
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

void ScoreboardScreen::Start()
{
    registry = FindRegistry();
    texts = TextTableOf(registry);
    // Stored without a check here; OnGUI checks the match when it reads the run state.
    match = ServiceOf<MatchController>(registry, &SceneRegistry::GetMatchObject);
    progress = Needed(ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject));
    themeEntries = Needed(ServiceOf<ThemeCatalog>(registry, &SceneRegistry::GetThemeListObject))->entries;
    theme = Needed(ServiceOf<ThemeAssets>(registry, &SceneRegistry::GetThemeObject));
    // The pictures are fetched once, so a theme chosen after Start does not change them on this
    // screen.
    pictureA = theme->GetTexture1();
    pictureB = theme->GetWorldTexture1();
    settings = progress->GetSettings();
    // Scores set before Start are lost, since both are put back to 0 here.
    scoreB = 0;
    scoreA = 0;
}

void ScoreboardScreen::SetScores(int32_t first, int32_t second)
{
    // The first argument is side B's: SetScores(2, 1) shows 1 on panel A and 2 on panel B.
    scoreB = first;
    scoreA = second;
}

void ScoreboardScreen::ApplyLayout()
{
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    ZelkoEngine::GUISkin* const skins[4] = {skin0, skin1, skin2, skin3};
    Layout* const layouts[4] = {layout0, layout1, layout2, layout3};
    GUI::set_skin(skins[deviceClass]);
    // Copies one pointer for each of the eleven slots, on every call, so inUse follows the current
    // device class.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        Needed(inUse)->At<GuiRectSpec*>(slot) = LayoutSlotOf(layouts[deviceClass], slot);
}

void ScoreboardScreen::CopyLayoutToClasses()
{
    // layout3 is not a target. The source is inUse, so ApplyLayout must have filled it before this
    // is called.
    for (Layout* layout : {layout0, layout1, layout2})
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            LayoutSlotOf(layout, slot);
            layout->At<GuiRectSpec*>(slot) = LayoutSlotOf(inUse, slot);
        }
}

void ScoreboardScreen::OnGUI()
{
    ApplyLayout();
    RequestStyleGlyphs(CustomStyleOf(SkinStyle::Score), kNumberGlyphs);
    const Rect screen = GuiLayoutHelper::ScreenRect(LayoutSlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    const int32_t runState = Needed(match)->runState;
    // Panels are drawn only for run states 0 and 2, and for neither of them once the match is in
    // the leaving state.
    if ((runState != 0 && runState != 2) || match->state == kLeavingState)
    {
        // The screen group is already open at this point, so this early return has to close it.
        GUI::PopGroup();
        return;
    }
    struct Panel
    {
        // For panel B, first is 6, which puts the picture at 7, the score at 8, the button at 9
        // and the name at 10.
        int32_t first; // the panel's slot; picture, score, button and name follow it
        ManagedString* name;
        int32_t nameStyle;
        Texture* picture;
        int32_t score;
    };
    // Built anew in each call, so the scores and the settings' text are those of this moment.
    const Panel panels[2] = {
        {kPanelA, Needed(settings)->PopupText, 2, pictureA, scoreA},
        {kPanelB, Needed(texts)->GetField(kSideBNameText), 4, pictureB, scoreB},
    };
    for (const Panel& panel : panels)
    {
        const Rect area = GuiLayoutHelper::ScreenRect(LayoutSlotOf(inUse, panel.first));
        GUI::PushGroup(area);
        // The result is ignored; the button is only a backdrop and comes first so that the name,
        // picture and score lie over it.
        GUI::Button(GuiLayoutHelper::LayoutRect(LayoutSlotOf(inUse, panel.first + 3), area), NameText(""), CustomStyleOf(SkinStyle::Backdrop));
        GUI::Label(GuiLayoutHelper::LayoutRect(LayoutSlotOf(inUse, panel.first + 4), area), panel.name, CustomStyleOf(panel.nameStyle));
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(LayoutSlotOf(inUse, panel.first + 1), area), panel.picture, 0);
        GUI::Label(GuiLayoutHelper::LayoutRect(LayoutSlotOf(inUse, panel.first + 2), area), Digits(panel.score), CustomStyleOf(SkinStyle::Score));
        // Closes this panel's group, so that the next panel is again placed inside the screen
        // group only.
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(ScoreboardScreen, GAME_ASSEMBLY, "", "ScoreboardScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(themeEntries, kManagedFieldPrivate)
    ZELKO_FIELD(pictureA, kManagedFieldPrivate)
    ZELKO_FIELD(pictureB, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_FIELD(scoreB, kManagedFieldPrivate)
    ZELKO_FIELD(scoreA, kManagedFieldPrivate)
    ZELKO_FIELD(settings, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(theme, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetScores, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
