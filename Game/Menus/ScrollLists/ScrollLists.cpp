/*
 * Holds the touch rules as functions without state: each list passes in its own flick speed and
 * release time. A list asks SingleTouch first, calls Flick when a moved finger lifts, and calls
 * CoastStep in frames without exactly one touch.
 */
#include "Game/Menus/ScrollLists/ScrollLists.h"
#include <cmath>
#include <limits>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/ScrollLists/HorizontalScrollList.h"
#include "Game/Menus/ScrollLists/ScrollGrid.h"
#include "Game/Menus/ScrollLists/ScrollListBase.h"
#include "Game/Menus/ScrollLists/ScrollListsHelpers.h"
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
using namespace ScrollListsHelpers;

namespace ScrollTouch
{
bool SingleTouch(Touch& touch)
{
    if (Input::get_touchCount() != 1)
        return false;
    touch = Input::GetTouch(0);
    return true;
}

// The sign of the movement is kept: -30 points over 0.02 s gives -1500. A rejected flick leaves
// both speed and releaseTime as they were.
void Flick(float& speed, float& releaseTime, float movement, float timeDelta)
{
    if (std::fabs(movement) < kFlickDistance || !(timeDelta > 0.0f))
        return; // a touch measured over no time has no speed
    speed = float(Truncate(double(movement) / double(timeDelta)));
    releaseTime = ZelkoEngine::Time::get_time();
}

float CoastStep(float& speed, float releaseTime)
{
    if (speed == 0.0f)
        return 0.0f;
    // Doubling the elapsed time makes t reach 0.5, half speed, after 0.25 s. At 0.1 s a speed of
    // 600 has dropped to 480, a step of 9.6 points in a 0.02 s frame.
    const float t = 2.0f * (ZelkoEngine::Time::get_time() - releaseTime);
    const float step = ZelkoEngine::Mathf::Lerp(speed, 0.0f, t) * ZelkoEngine::Time::get_deltaTime();
    // Cleared only after the step is computed, so the frame that ends the flick still moves the
    // list.
    if (t >= 0.5f)
        speed = 0.0f;
    return step;
}

bool ClicksCount()
{
    return ZelkoEngine::Application::get_platform() != kPhonePlayer;
}

void Log(const char* prefix, int32_t index)
{
    ZelkoEngine::Debug::Log(Label(prefix, index));
}
}
