/*
 * Gives PlaceholderBehaviour its class record in the managed runtime and holds no behaviour of its
 * own.
 */
#include "Game/Menus/MenuPanels/PlaceholderBehaviour.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/MenuPanels/ChoiceGridScreen.h"
#include "Game/Menus/MenuPanels/FixedTextPanel.h"
#include "Game/Menus/MenuPanels/FixedTextPanelAlt.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/MenuPanels/HubButtonLayoutSet.h"
#include "Game/Menus/MenuPanels/HubButtonScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MenuPanels/StringTables.h"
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

// The list between the two macros is empty because the struct declares no fields and no engine
// methods such as Start or OnGUI. A field or method added to the struct needs its own ZELKO_FIELD
// or ZELKO_METHOD entry here, as in HubButtonScreen. The base named here must stay the same as the
// one in the struct declaration.
ZELKO_BEGIN_MANAGED_CLASS(PlaceholderBehaviour, GAME_ASSEMBLY, "", "PlaceholderBehaviour", ZelkoEngine::MonoBehaviour)
ZELKO_END_MANAGED_CLASS()
