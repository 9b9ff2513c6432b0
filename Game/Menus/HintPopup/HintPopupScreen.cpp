/*
 * Draws a hint popup in immediate mode and claims the shared menu mode while it is up. Start
 * fetches the menu state and the theme entries, and SetPopup or SetShown then change the stored
 * state without drawing anything. At each GUI event OnGUI picks the skin and the four descriptors
 * for the device class through ApplyLayout, then draws from the stored text, icon and frame if the
 * popup is shown. RefreshIcon reads the theme entries, so Start has to run before SetPopup.
 */
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/HintPopup/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupHelpers.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScriptSupport;
using System::StringOperations;
using ZelkoEngine::GUI;
using namespace HintPopupHelpers;

void HintPopupScreen::Ctor()
{
    // The label has a string to draw even if SetShown brings the popup up before SetPopup has
    // given it a text.
    text = Empty();
    // Start looks up an icon before a caller has chosen a theme, so an id must be set here.
    themeId = 3;
}

void HintPopupScreen::Start()
{
    registry = FindRegistry();
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    themeEntries = Needed(ServiceOf<ThemeCatalog>(registry, &SceneRegistry::GetThemeListObject))->entries;
    // Comes last because it searches themeEntries, which the line above has just set.
    RefreshIcon();
}

void HintPopupScreen::SetPopup(bool show, ManagedString* newText, int32_t newThemeId, Texture* frame)
{
    // Hiding resets the mode only if this popup was up, so a hide call on a hidden popup leaves
    // alone a mode that something else has set. The test needs the old value of shown and must
    // stay above its assignment.
    if (show)
        Needed(menuState)->SetMode(1);
    else if (shown)
        Needed(menuState)->SetMode(0);
    text = newText;
    shown = show;
    themeId = newThemeId;
    // Needs the new themeId in place, as RefreshIcon takes the id from the field. It runs on a
    // hide too, so the id is looked up then as well.
    RefreshIcon();
    // The frame also selects the picture: without one, OnGUI draws the default icon and frame and
    // leaves iconTexture unused.
    frameTexture = frame;
}

void HintPopupScreen::SetShown(bool show)
{
    // Follows the same mode rule as SetPopup but keeps text, theme and frame, so showing again
    // brings back the last hint.
    if (show)
        Needed(menuState)->SetMode(1);
    else if (shown)
        Needed(menuState)->SetMode(0);
    shown = show;
}

void HintPopupScreen::RefreshIcon()
{
    // Goes from id to list position to entry, and caches the texture so that OnGUI needs no
    // search.
    iconTexture = Needed(ManagedListGet(themeEntries, ThemeList::IndexOfId(themeEntries, themeId)))->Texture1;
}

void HintPopupScreen::ApplyLayout()
{
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    // Classes 2 and 3 share skin2, yet class 3 has its own descriptors below.
    GUI::set_skin(deviceClass == 0 ? skin0 : deviceClass == 1 ? skin1 : skin2);
    // Rows are device classes and columns follow the slot order screen, panel, label, picture.
    // Class 1, for example, takes its label from sets[1][2], which is label1. The class indexes
    // the table directly, so it has to lie in 0 to 3.
    GuiRectSpec* const sets[4][kSlots] = {{screen0, panel0, label0, picture0},
                                           {screen1, panel1, label1, picture1},
                                           {screen2, panel2, label2, picture2},
                                           {screen3, panel3, label3, picture3}};
    screenInUse = sets[deviceClass][0];
    panelInUse = sets[deviceClass][1];
    labelInUse = sets[deviceClass][2];
    pictureInUse = sets[deviceClass][3];
}

void HintPopupScreen::CopyLayoutToClasses()
{
    // Pointers are assigned, not descriptors: classes 0 to 2 then share one object per slot, and a
    // change made through one of them shows in the others. Set 3 is not written.
    screen0 = screen1 = screen2 = screenInUse;
    panel0 = panel1 = panel2 = panelInUse;
    label0 = label1 = label2 = labelInUse;
    picture0 = picture1 = picture2 = pictureInUse;
}

void HintPopupScreen::OnGUI()
{
    using Rect = ZelkoEngine::Rect;
    ApplyLayout();
    GUI::set_depth(0);
    // Has to follow ApplyLayout, which sets screenInUse for the current device class.
    const Rect screen = GuiLayoutHelper::ScreenRect(screenInUse);
    GUI::PushGroup(screen);
    if (shown)
    {
        const Rect panel = GuiLayoutHelper::LayoutRect(panelInUse, screen);
        GUI::Button(panel, Empty(), CustomStyleOf(SkinStyle::Panel)); // takes the touches on the panel
        // The picture is laid out against the screen, not the panel, so it is drawn before the
        // panel's group opens. Coming after the button, it lies over the panel's background.
        const Rect picture = GuiLayoutHelper::LayoutRect(pictureInUse, screen);
        if (ZelkoEngine::Object::op_Implicit(frameTexture))
        {
            // The icon goes first so that the frame, drawn in the same rectangle, covers its
            // edges.
            GUI::DrawTexture(picture, iconTexture);
            GUI::DrawTexture(picture, frameTexture);
        }
        else
        {
            GUI::DrawTexture(picture, defaultIcon);
            GUI::DrawTexture(picture, defaultFrame);
        }
        // The label's rectangle is relative to the panel, so it needs the panel's group around it.
        GUI::PushGroup(panel);
        GUI::Label(GuiLayoutHelper::LayoutRect(labelInUse, panel), text, CustomStyleOf(SkinStyle::Status));
        GUI::PopGroup();
    }
    // Stands outside the condition, because the screen group is opened whether or not a hint is
    // shown.
    GUI::PopGroup();
}

// The layout macro below pastes its argument onto four field names: 0 gives screen0, panel0,
// label0 and picture0, and InUse gives screenInUse and so on. A new slot therefore needs one entry
// in the macro, not five.
ZELKO_BEGIN_MANAGED_CLASS(HintPopupScreen, GAME_ASSEMBLY, "", "HintPopupScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(defaultIcon, kManagedFieldPublic)
    ZELKO_FIELD(defaultFrame, kManagedFieldPublic)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
#define ZELKO_HINT_LAYOUT_FIELDS(CLASS, FLAGS)                                                                       \
    ZELKO_FIELD(screen##CLASS, FLAGS) ZELKO_FIELD(panel##CLASS, FLAGS) ZELKO_FIELD(label##CLASS, FLAGS)              \
    ZELKO_FIELD(picture##CLASS, FLAGS)
    ZELKO_HINT_LAYOUT_FIELDS(0, kManagedFieldPublic)
    ZELKO_HINT_LAYOUT_FIELDS(1, kManagedFieldPublic)
    ZELKO_HINT_LAYOUT_FIELDS(2, kManagedFieldPublic)
    ZELKO_HINT_LAYOUT_FIELDS(3, kManagedFieldPublic)
    ZELKO_HINT_LAYOUT_FIELDS(InUse, kManagedFieldPrivate)
#undef ZELKO_HINT_LAYOUT_FIELDS
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_FIELD(text, kManagedFieldPrivate)
    ZELKO_FIELD(frameTexture, kManagedFieldPrivate)
    ZELKO_FIELD(iconTexture, kManagedFieldPrivate)
    ZELKO_FIELD(themeId, kManagedFieldPrivate)
    ZELKO_FIELD(themeEntries, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetPopup, kManagedMethodPublic)
    ZELKO_METHOD(SetShown, kManagedMethodPublic)
    ZELKO_METHOD(IsShown, kManagedMethodPublic)
    ZELKO_METHOD(RefreshIcon, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
