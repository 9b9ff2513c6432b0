/*
 * Changes one screen setting when the component starts and keeps no state of its own.
 */
#include "Game/Gameplay/SmallBehaviours/KeepAwake.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;

// The setting belongs to the screen and not to this object, so it stays in force after the
// component is gone, until other code sets it again.
void KeepAwake::Start()
{
    // -1 is the engine's special value for never sleeping, not a length of time.
    Screen::set_sleepTimeout(-1);
}

ZELKO_BEGIN_MANAGED_CLASS(KeepAwake, GAME_ASSEMBLY, "", "KeepAwake", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
