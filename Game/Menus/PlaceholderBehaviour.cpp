/*
 * Registers PlaceholderBehaviour with the managed runtime as a MonoBehaviour of the game assembly,
 * so that a component of this type can exist on an object.
 */
#include "Game/Menus/PlaceholderBehaviour.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/SceneNameTable.h"
#include "Game/Menus/ChoiceGridScreen.h"
#include "Game/Menus/FixedTextPanel.h"
#include "Game/Menus/FixedTextPanelAlt.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/HubButtonLayoutSet.h"
#include "Game/Menus/HubButtonScreen.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Menus/StringTables.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

// The member table is empty: no Start, Update or OnGUI is registered for the engine to call, and
// no field is there to hold data. The text name is what the runtime knows the class by, separate
// from the C++ name.
ZELKO_BEGIN_MANAGED_CLASS(PlaceholderBehaviour, GAME_ASSEMBLY, "", "PlaceholderBehaviour", ZelkoEngine::MonoBehaviour)
ZELKO_END_MANAGED_CLASS()
