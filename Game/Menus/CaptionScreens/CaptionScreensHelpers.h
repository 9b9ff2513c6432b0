/*
 * Gives the slide-in and scrolling screens one shared way to create their inUse array, together
 * with the includes and using declarations their sources rely on.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

namespace CaptionScreensHelpers
{
// Returns an array whose slots are null until the screen's ApplyLayout runs. It is inline because
// two sources include this header, and otherwise each would give the linker its own definition.
inline ManagedArrayOf<GuiRectSpec*>* NewInUse(int32_t slots)
{
    return static_cast<ManagedArrayOf<GuiRectSpec*>*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, slots));
}
}

