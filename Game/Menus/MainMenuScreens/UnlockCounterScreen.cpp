/*
 * Draws a backdrop, the unlock count and an icon inside one screen group. Start finds the
 * level-select screen once by its object's name, and OnGUI asks it for the count at each draw, so
 * the number follows that screen without any notification. The constructor allocates the working
 * layout inUse, ApplyLayout prepares it at the start of each draw, and the drawing code takes its
 * rectangles from there and not from the per-class layouts.
 */
#include "Game/Menus/MainMenuScreens/UnlockCounterScreen.h"
#include <cstring>
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/MainMenuScreens/BoardScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MainMenuScreens/MainMenuScreen.h"
#include "Game/Menus/MainMenuScreens/MainMenuScreensHelpers.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/MainMenuScreens/SlidingMenuScreen.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;
using namespace MainMenuScreensHelpers;

void UnlockCounterScreen::Ctor()
{
    // Allocated once with one place per Slot value; the places hold null until a layout is
    // applied.
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

void UnlockCounterScreen::Start()
{
    levelSelect = ComponentOf<LevelSelectScreen>(ZelkoEngine::GameObject::Find(NameText(GameNames::LevelSelectObjectName)));
}

// Skins and layouts are passed in matching order, skin0 with layout0 and so on, so both lists must
// be kept in step.
void UnlockCounterScreen::ApplyLayout()
{
    ApplyInlineSets({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse, kSlotCount);
}

// Goes the other way from ApplyLayout: the four slots of inUse are the source and the class
// layouts the targets. layout3 is not among them and keeps its own values.
void UnlockCounterScreen::CopyLayoutToClasses()
{
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kIcon, kBackdrop, kNumber});
}

void UnlockCounterScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    // Drawn first so that the number and icon lie on top. It is a button only for its look here:
    // the click result is dropped.
    GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackdrop), screen), Empty(), CustomStyleOf(SkinStyle::Backdrop));
    // Overwritten at each draw, so a value given to SetNumber lasts only until the next OnGUI.
    number = Needed(levelSelect)->GetUnlockCount();
    // The formatter takes an object, so the integer is boxed from the field's address first.
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNumber), screen),
               FormatValue(BoxManagedValue(ManagedClassOf<int32_t>::Get(), &number), GameNames::UnlockCountFormat), CustomStyleOf(SkinStyle::Value));
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kIcon), screen), iconTexture, 0);
    GUI::PopGroup();
}

// The skin and layout fields are not declared in the class itself; the macro below registers them
// as a group.
ZELKO_BEGIN_MANAGED_CLASS(UnlockCounterScreen, GAME_ASSEMBLY, "", "UnlockCounterScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(iconTexture, kManagedFieldPublic)
    ZELKO_FIELD(levelSelect, kManagedFieldPrivate)
    ZELKO_FIELD(number, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(SetNumber, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
