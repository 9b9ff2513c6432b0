/*
 * Describes a list of strings to the managed runtime under the framework's own generic list name;
 * the list behaviour itself comes from the ManagedList base and the shared member macro.
 */
#include "Game/Menus/StringList.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/ThemeAssets.h"
#include "Game/Gameplay/ThemeCatalog.h"
#include "Game/Gameplay/ThemeEntryList.h"
#include "Game/Gameplay/ThemeList.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/GuiLayoutHelperSupport.h"
#include "Game/Menus/GuiRectSpec.h"
#include "Game/Menus/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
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

// The `1 suffix is the .NET notation for a generic type with one parameter. The assembly is
// mscorlib.dll and not the game's, as List belongs to the framework. The element class given to
// the member macro must match the ManagedString* element of the C++ base.
ZELKO_BEGIN_MANAGED_CLASS(StringList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ManagedCore::g_String)
ZELKO_END_MANAGED_CLASS()
