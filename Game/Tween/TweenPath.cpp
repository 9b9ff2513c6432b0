/*
 * Keeps the shared path table in step with the enabled components: OnEnable stores the component
 * under its lower-cased name and OnDisable takes it out. Both build the key with LowerCased, so
 * names that differ only in the case of A to Z mean the same path.
 */
#include "Game/Tween/TweenPath.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenHelpers.h"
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
using namespace TweenHelpers;

void TweenPath::OnEnable()
{
    // A later path with the same name replaces the earlier entry.
    if (pathName != nullptr)
        Paths()->set_Item(LowerCased(pathName), this);
}

void TweenPath::OnDisable()
{
    if (pathName == nullptr)
        return;
    ManagedString* key = LowerCased(pathName);
    ManagedObject* registered = nullptr;
    // Removes only its own entry. If B has replaced A under one name, disabling A leaves B
    // registered.
    if (Paths()->TryGetValue(key, &registered) && registered == this)
        Paths()->Remove(key);
}

ZELKO_BEGIN_MANAGED_CLASS(TweenPath, GAME_ASSEMBLY, "", "TweenPath", MonoBehaviour)
    ZELKO_FIELD(pathName, kManagedFieldPublic)
    ZELKO_FIELD(nodes, kManagedFieldPublic)
    ZELKO_METHOD(OnEnable, kManagedMethodPrivate)
    ZELKO_METHOD(OnDisable, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
