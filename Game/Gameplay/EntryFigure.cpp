/*
 * Registers EntryFigure with the managed runtime, listing its two public fields under the class
 * name and the engine base class. The code here runs no logic of its own: whoever places a prop
 * writes the fields from outside.
 */
#include "Game/Gameplay/EntryFigure.h"
#include "Game/Gameplay/CameraRig.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LaunchingSlotSpawner.h"
#include "Game/Gameplay/LaunchingSlotSpawnerList.h"
#include "Game/Gameplay/RailStopMover.h"
#include "Game/Gameplay/RandomActivator.h"
#include "Game/Menus/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/TweenSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

// Each field is named here exactly as the struct declares it, so renaming or adding one in the
// header needs the same change in this block. The empty string is the namespace argument, between
// the assembly and the class name.
ZELKO_BEGIN_MANAGED_CLASS(EntryFigure, GAME_ASSEMBLY, "", "EntryFigure", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(figureEnabled, kManagedFieldPublic)
    ZELKO_FIELD(kind, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
