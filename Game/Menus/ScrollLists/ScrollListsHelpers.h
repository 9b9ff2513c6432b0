#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cmath>
#include <limits>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/ScrollLists/ScrollLists.h"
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

namespace ScrollListsHelpers
{
constexpr int32_t kPhonePlayer = 8;

constexpr float kFlickDistance = 10.0f;

enum Phase { kBegan = 0, kMoved = 1, kStationary = 2, kEnded = 3, kCanceled = 4 };

// A float to a 32-bit integer as the managed conversion of this platform does it: toward zero,
// and the integer minimum for a value outside the range (never undefined).
inline int32_t Truncate(double value)
{
    if (!(value > double(std::numeric_limits<int32_t>::min()) - 1.0 && value < double(std::numeric_limits<int32_t>::max()) + 1.0))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

inline float ScreenHeight()
{
    return float(ZelkoEngine::Screen::get_height());
}

inline ManagedString* Label(const char* prefix, int32_t index)
{
    return Concat({NameText(prefix), Number(index)});
}

// Button i of a list is drawn while it overlaps the visible band along the scroll axis.
inline bool Visible(float start, float size, float scroll, float viewport)
{
    return scroll <= start + size && start <= scroll + viewport;
}
}

#define ZELKO_SCROLL_WINDOW_METHODS()                                                                                \
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                       \
    ZELKO_METHOD(Update, kManagedMethodPrivate)                                                                      \
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)                                                                       \
    ZELKO_METHOD(DrawWindow, kManagedMethodPrivate)
