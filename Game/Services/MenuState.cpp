/*
 * Registers MenuState with the managed runtime; its behaviour is inline in the header. The mode
 * field is private on the managed side, so managed scripts read and change it through GetMode and
 * SetMode.
 */
#include "Game/Services/MenuState.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

ZELKO_BEGIN_MANAGED_CLASS(MenuState, GAME_ASSEMBLY, "", "MenuState", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(m_Mode, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetMode, kManagedMethodPublic)
    ZELKO_METHOD(GetMode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
