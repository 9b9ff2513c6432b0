/*
 * Registers with the managed runtime the state that the scroll lists inherit, and holds no
 * behaviour of its own. The lists' Update methods change the scroll offsets and pass the flick
 * fields to the ScrollTouch functions, while drawing reads the offsets and styles.
 */
#include "Game/Menus/ScrollLists/ScrollListBase.h"
#include <cmath>
#include <limits>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/ScrollLists/HorizontalScrollList.h"
#include "Game/Menus/ScrollLists/ScrollGrid.h"
#include "Game/Menus/ScrollLists/ScrollLists.h"
#include "Game/Menus/ScrollLists/TouchScrollScreen.h"
#include "Game/Menus/ScrollLists/VerticalScrollList.h"
#include "Game/Menus/ScrollLists/WindowScrollList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;
using ZelkoEngine::Input;
using ZelkoEngine::Rect;
using ZelkoEngine::Touch;
using ZelkoEngine::Vector2;

// Lists further down the hierarchy register only their own fields, such as a selection or a count.
// A field added to the struct needs its own entry here to be registered as well.
ZELKO_BEGIN_MANAGED_CLASS(ScrollListBase, GAME_ASSEMBLY, "", "ScrollListBase", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin, kManagedFieldPublic)
    ZELKO_FIELD(selectedStyle, kManagedFieldPublic)
    ZELKO_FIELD(flickSpeed, kManagedFieldPrivate)
    ZELKO_FIELD(releaseTime, kManagedFieldPrivate)
    ZELKO_FIELD(scrollX, kManagedFieldPrivate)
    ZELKO_FIELD(scrollY, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
