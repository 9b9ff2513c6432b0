/*
 * Gives the sources of the drop panel classes their common includes and using directives, plus one
 * macro that registers a coroutine's members with the managed runtime. The using directives stand
 * at file scope, so they take effect in the whole of a source that includes this header.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;

// Goes inside a class table whose class declares exactly these names, as DropMessageCoroutine and
// DropPanelReadyCoroutine do; a renamed member must be renamed here too. The three methods are
// registered as virtual ones beside the IEnumerator interface, and get_Current also carries the
// special-name flag of a property getter.
#define ZELKO_DROP_COROUTINE_MEMBERS()                                                                                 \
    ZELKO_INTERFACE(System::Collections::IEnumerator)                                                                  \
    ZELKO_FIELD(screen, kManagedFieldPrivate)                                                                          \
    ZELKO_FIELD(current, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(state, kManagedFieldPrivate)                                                                           \
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)                                                               \
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)                                \
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
