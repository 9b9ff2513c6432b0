/*
 * Runs the camera height slider that the player sees during a match, on top of the layout and
 * drawing of CameraSliderBase. Start reads the range end and the starting value, SetShown switches
 * the slider on or off, and OnGUI either draws it or, while it is hidden, only prepares its
 * glyphs.
 */
#include "Game/Menus/CameraSliders/CameraHeightSlider.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/CameraSliders/CameraSliderBase.h"
#include "Game/Menus/CameraSliders/FollowCameraHeightSlider.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

void CameraHeightSlider::Start()
{
    registry = FindRegistry();
    ZelkoEngine::GameObject* matchObject = Needed(registry)->GetMatchObject();
    // The match object is optional: without it match stays null and OnGUI treats the slider as not
    // paused.
    match = ZelkoEngine::Object::op_Implicit(matchObject) ? matchObject->GetComponent<MatchController>() : nullptr;
    bottomValue = ScreenSizeHelper::GetClassScale();
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    settings = Needed(progress)->GetSettings();
    // Taken from the settings' TextSize field as it stands, even if it lies beyond the bottomValue
    // set above.
    value = Needed(settings)->TextSize;
}

void CameraHeightSlider::OnGUI()
{
    if (!shown)
    {
        // Hidden, it still asks its own skin for the signs it will show, and gives the skin back.
        ZelkoEngine::GUISkin* const previous = GUI::get_skin();
        // The current skin has to be read before this call, as ApplyLayout puts the slider's own
        // skin in its place.
        ApplyLayout();
        // Without a layout for this device class there is nothing to prepare, but the skin is
        // still put back below.
        if (ScreenSlots::Filled(inUse))
            RequestSignGlyphs();
        GUI::set_skin(previous);
        return;
    }
    // Outside a match (no controller in the scene) nothing pauses the slider.
    const bool paused = ZelkoEngine::Object::op_Implicit(match) && match->runState != 0;
    // Any runState other than 0 counts as paused and passes false, which keeps the contents from
    // being drawn; the second argument asks for value to be cut to the range end first.
    Draw(!paused, true);
}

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
