/*
 * Gathers the includes, using directives and registration list that the navigation sources have in
 * common. The using directives sit at file scope and so take effect in every source that includes
 * this header. The macro keeps the registration of the coroutine classes identical, while each
 * class still supplies its own MoveNext.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenNavigation;

// Use it between the begin and end macros of a class derived from NavigationCoroutine. The fields
// and get_Current, Dispose and Reset come from that template, and MoveNext from the class itself.
// The enumerator methods are registered as virtual because the engine drives the routine through
// the IEnumerator interface. A field added to the template needs an entry here, in the same
// position, and every line but the last must end in a backslash.
#define ZELKO_NAVIGATION_COROUTINE_MEMBERS()                                                                         \
    ZELKO_INTERFACE(System::Collections::IEnumerator)                                                                \
    ZELKO_FIELD(target, kManagedFieldPrivate)                                                                        \
    ZELKO_FIELD(screen, kManagedFieldPrivate)                                                                        \
    ZELKO_FIELD(current, kManagedFieldPrivate)                                                                       \
    ZELKO_FIELD(disposing, kManagedFieldPrivate)                                                                     \
    ZELKO_FIELD(state, kManagedFieldPrivate)                                                                         \
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)                                                             \
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)                              \
    ZELKO_VIRTUAL_METHOD(Dispose, kManagedMethodPublic)                                                              \
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
