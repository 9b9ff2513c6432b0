/*
 * Holds and draws the vertical slider behind a camera height, for the two behaviours derived from
 * it. Draw refreshes the layout in use, leaves if that layout is not filled, then draws the group
 * and writes the slider's answer back to value, which GetValue hands out. The derived class
 * decides through Draw's two flags whether the contents appear and whether value is cut first.
 * Ctor has to run before drawing, since it creates the inUse set.
 */
#include "Game/Menus/CameraSliders/CameraSliderBase.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/CameraSliders/CameraHeightSlider.h"
#include "Game/Menus/CameraSliders/FollowCameraHeightSlider.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

// Sets the default range of -8 to 16; a derived Start can replace bottomValue afterwards, as the
// follow slider does with the class scale.
void CameraSliderBase::Ctor()
{
    topValue = kTopValue;
    bottomValue = kBottomValue;
    inUse = ScreenSlots::NewSet(kSlotCount);
}

void CameraSliderBase::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

void CameraSliderBase::CopyLayoutToClasses()
{
    ScreenSlots::CopyInline(this);
}

// Draw calls this whether or not the contents are hidden, so the glyphs can be asked for before
// the labels first show.
void CameraSliderBase::RequestSignGlyphs()
{
    RequestStyleGlyphs(ScreenSlots::Style(SkinStyle::Message), GameNames::CameraSliderUpperText);
    RequestStyleGlyphs(ScreenSlots::Style(SkinStyle::Message), GameNames::CameraSliderLowerText);
}

void CameraSliderBase::Draw(bool contents, bool clampFirst)
{
    ApplyLayout();
    // Leaving here, before PushGroup, keeps the group calls paired and the slot reads below away
    // from an unfilled set.
    if (!ScreenSlots::Filled(inUse))
        return; // a scene that gave the slider no layout for this class
    RequestSignGlyphs();
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenSlots::Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    if (contents)
    {
        GUI::Box(Rect{0, 0, screen.m_Width, screen.m_Height}, ScreenSlots::Empty(), Needed(GUI::get_skin())->get_box());
        GUI::Label(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kUpperLabel), screen),
                   NameText(GameNames::CameraSliderUpperText), ScreenSlots::Style(SkinStyle::Message));
        GUI::Label(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kLowerLabel), screen),
                   NameText(GameNames::CameraSliderLowerText), ScreenSlots::Style(SkinStyle::Message));
        // Cuts only at the bottom end: with bottomValue 12 a stored 15 becomes 12, while 9 stays.
        // It must come before the slider call, which takes value as its input.
        if (clampFirst && value > bottomValue)
            value = bottomValue;
        // The top end is the smaller number, so moving the thumb down raises value.
        value = GUI::VerticalSlider(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kSlider), screen), value, topValue,
                                    bottomValue);
    }
    // Outside the contents test, because the group was pushed in both cases.
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(CameraSliderBase, GAME_ASSEMBLY, "", "CameraSliderBase", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_FIELD(topValue, kManagedFieldPublic)
    ZELKO_FIELD(bottomValue, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GetValue, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
