/*
 * Sets up the follow camera's height slider and registers it with the engine; the drawing and
 * value handling come from CameraSliderBase.
 */
#include "Game/Menus/CameraSliders/FollowCameraHeightSlider.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/CameraSliders/CameraHeightSlider.h"
#include "Game/Menus/CameraSliders/CameraSliderBase.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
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

// Runs after Ctor and replaces its default bottomValue, while topValue stays at -8. On a class
// scale of 12 the range becomes -8 to 12 and value starts at 12, the bottom end of the slider.
void FollowCameraHeightSlider::Start()
{
    // Both get the same number, so value begins inside the range and OnGUI can call Draw without
    // the clamp.
    value = bottomValue = ScreenSizeHelper::GetClassScale();
}

// Only what this class adds is listed; value, the range and the layout fields are registered by
// the base class.
ZELKO_BEGIN_MANAGED_CLASS(FollowCameraHeightSlider, GAME_ASSEMBLY, "", "FollowCameraHeightSlider", CameraSliderBase)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
