/*
 * Registers AnimationFrame, the plain data record for one picture of a flip-book and the time it
 * stays up; it has no methods of its own.
 */
#include "Game/Menus/AnimationFrame.h"
#include "Game/Menus/AnimationFrameList.h"
#include "Game/Menus/FrameAnimator.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/GuiLayoutHelperSupport.h"
#include "Game/Menus/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

// The base is ManagedObject and not MonoBehaviour, so a frame is a value held by other objects,
// not a component on a scene object. It is marked serializable, and both fields are public.
ZELKO_BEGIN_MANAGED_CLASS(AnimationFrame, GAME_ASSEMBLY, "", "AnimationFrame", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(texture, kManagedFieldPublic)
    ZELKO_FIELD(duration, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
