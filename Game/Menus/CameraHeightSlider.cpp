/*
 * Draws a vertical slider whose value other code reads, in two variants that share
 * CameraSliderBase. The base constructor sets the range and the slot set, each variant's Start
 * then replaces the bottom end with the device class's scale, and Draw lays out, draws and updates
 * value in one pass. FollowCameraHeightSlider starts at the bottom end, while CameraHeightSlider
 * starts from the settings and also heeds its shown flag and the match's run state.
 */
#include "Game/Menus/CameraHeightSlider.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

void CameraSliderBase::Ctor()
{
    // The top end stays as set here, while kBottomValue holds only until Start, where both
    // variants overwrite it with the class scale.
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

// Runs the whole slider for one GUI pass. With contents false it opens and closes an empty group
// and leaves value alone; clampFirst cuts a value beyond the bottom end before the slider sees it.
void CameraSliderBase::Draw(bool contents, bool clampFirst)
{
    ApplyLayout();
    // Has to follow ApplyLayout, which is what fills the set, and come before PushGroup, so that
    // this way out leaves no group open.
    if (!ScreenSlots::Filled(inUse))
        return; // a scene that gave the slider no layout for this class
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenSlots::Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    if (contents)
    {
        GUI::Box(Rect{0, 0, screen.m_Width, screen.m_Height}, ScreenSlots::Empty(), Needed(GUI::get_skin())->get_box());
        GUI::Label(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kUpperLabel), screen),
                   NameText(GameNames::CameraSliderUpperText), ScreenSlots::Style(3));
        GUI::Label(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kLowerLabel), screen),
                   NameText(GameNames::CameraSliderLowerText), ScreenSlots::Style(3));
        // With bottomValue 2, a value of 3 becomes 2 before drawing. Only this end is tested, and
        // a value already in range passes unchanged.
        if (clampFirst && value > bottomValue)
            value = bottomValue;
        // The slider returns the value after this pass's input, so storing it is what makes a drag
        // take effect. topValue belongs to the upper end of the track and bottomValue to the lower
        // one.
        value = GUI::VerticalSlider(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kSlider), screen), value, topValue,
                                    bottomValue);
    }
    GUI::PopGroup();
}

// Sets both fields to the same number, so the knob begins at the lower end of its track.
void FollowCameraHeightSlider::Start()
{
    value = bottomValue = ScreenSizeHelper::GetClassScale();
}

void CameraHeightSlider::Start()
{
    registry = FindRegistry();
    ZelkoEngine::GameObject* matchObject = Needed(registry)->GetMatchObject();
    // A scene without a match object leaves match null, which OnGUI accepts.
    match = ZelkoEngine::Object::op_Implicit(matchObject) ? matchObject->GetComponent<MatchController>() : nullptr;
    bottomValue = ScreenSizeHelper::GetClassScale();
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    settings = Needed(progress)->GetSettings();
    // The starting value comes from the settings' TextSize field. It is not limited here; the
    // clamp in Draw does that on the first pass with contents.
    value = Needed(settings)->TextSize;
}

// Not shown, nothing is drawn at all; shown but paused, Draw still runs with an empty group. In
// both cases value keeps its last setting. A runState of 0 is the only one in which a match shows
// the slider.
void CameraHeightSlider::OnGUI()
{
    if (!shown)
        return;
    // Outside a match (no controller in the scene) nothing pauses the slider.
    const bool paused = ZelkoEngine::Object::op_Implicit(match) && match->runState != 0;
    Draw(!paused, true);
}

ZELKO_BEGIN_MANAGED_CLASS(CameraSliderBase, GAME_ASSEMBLY, "", "CameraSliderBase", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_FIELD(topValue, kManagedFieldPublic)
    ZELKO_FIELD(bottomValue, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GetValue, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(FollowCameraHeightSlider, GAME_ASSEMBLY, "", "FollowCameraHeightSlider", CameraSliderBase)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CameraHeightSlider, GAME_ASSEMBLY, "", "CameraHeightSlider", CameraSliderBase)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(settings, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SetShown, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
