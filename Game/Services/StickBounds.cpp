/*
 * Registers the two corner limits as public fields of a plain managed object; the class has no
 * methods of its own.
 */
#include "Game/Services/StickBounds.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/TouchStick.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

ZELKO_BEGIN_MANAGED_CLASS(StickBounds, GAME_ASSEMBLY, "", "StickBounds", ManagedObject)
    ZELKO_FIELD(min, kManagedFieldPublic)
    ZELKO_FIELD(max, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
