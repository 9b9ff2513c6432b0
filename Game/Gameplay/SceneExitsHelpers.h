/*
 * Gives the exit classes one shared way to build their load coroutine, so both start it with the
 * same set of fields. The function is inline because several sources may include this header. It
 * only creates the routine; nothing runs until MoveNext is called.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/CountedExit.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/MenuReturn.h"
#include "Game/Gameplay/SceneExitCoroutine.h"
#include "Game/Gameplay/SceneNameTable.h"
#include "Game/Menus/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/StringList.h"
#include "Game/Menus/AnimationFrame.h"
#include "Game/Menus/AnimationFrameList.h"
#include "Game/Menus/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"

using namespace ScriptSupport;

namespace SceneExitsHelpers
{
// Pass one exit and null for the other, as the pointer that is set tells the routine which exit it
// serves. Current and state keep the values they have on allocation.
inline System::Collections::IEnumerator* NewExitCoroutine(ManagedString* target, MenuReturn* menuReturn, CountedExit* countedExit)
{
    auto* routine = static_cast<SceneExitCoroutine*>(AllocateManagedObject(&SceneExitCoroutine::s_ManagedClass));
    routine->target = target;
    routine->menuReturn = menuReturn;
    routine->countedExit = countedExit;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}
}
