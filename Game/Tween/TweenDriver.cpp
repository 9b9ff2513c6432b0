/*
 * Hands each frame's delta time to the kit: the engine calls Update on the hidden behaviour that
 * EnsureDriver creates, and Update passes the time on to Tween::Advance.
 */
#include "Game/Tween/TweenDriver.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;

// Time is read once here, so Tween::Advance gets a single delta for the whole frame.
void TweenDriver::Update()
{
    Tween::Advance(Time::get_deltaTime());
}

// EnsureDriver adds this behaviour by type, so its managed class has to be registered.
ZELKO_BEGIN_MANAGED_CLASS(TweenDriver, GAME_ASSEMBLY, "", "TweenDriver", MonoBehaviour)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
