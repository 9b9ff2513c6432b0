/*
 * Registers the tween record with the managed runtime and holds no behaviour of its own. The
 * functions in TweenHelpers do the work: NewRecord allocates a record through the class registered
 * here, Begin fills in its start values and Step advances it.
 */
#include "Game/Tween/TweenRecord.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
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

// The base is ManagedObject, not a behaviour, so a record is a plain heap object that lives as
// long as something refers to it, normally the array in Tween. The list names each field that
// refers to another managed object, m_Target to m_Materials; the fields from m_From on are plain
// values.
ZELKO_BEGIN_MANAGED_CLASS(TweenRecord, GAME_ASSEMBLY, "", "TweenRecord", ManagedObject)
    ZELKO_FIELD(m_Target, kManagedFieldPrivate)
    ZELKO_FIELD(m_Transform, kManagedFieldPrivate)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_FIELD(m_OnComplete, kManagedFieldPrivate)
    ZELKO_FIELD(m_OnCompleteTarget, kManagedFieldPrivate)
    ZELKO_FIELD(m_OnUpdate, kManagedFieldPrivate)
    ZELKO_FIELD(m_OnUpdateTarget, kManagedFieldPrivate)
    ZELKO_FIELD(m_Path, kManagedFieldPrivate)
    ZELKO_FIELD(m_LookTransform, kManagedFieldPrivate)
    ZELKO_FIELD(m_Component, kManagedFieldPrivate)
    ZELKO_FIELD(m_Materials, kManagedFieldPrivate)
    ZELKO_FIELD(m_Kind, kManagedFieldPrivate)
    ZELKO_FIELD(m_Easing, kManagedFieldPrivate)
    ZELKO_FIELD(m_Loop, kManagedFieldPrivate)
    ZELKO_FIELD(m_Time, kManagedFieldPrivate)
    ZELKO_FIELD(m_DelayLeft, kManagedFieldPrivate)
    ZELKO_FIELD(m_Elapsed, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
