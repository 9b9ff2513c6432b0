#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cstring>
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

namespace MainMenuScreensHelpers
{
constexpr int32_t kFirstRunFlag = 0;

inline Rect Moved(const Rect& r, float by)
{
    return Rect{r.m_XMin + by, r.m_YMin + by, r.m_Width, r.m_Height};
}

// A menu entry: its shadow moved right and down, the button in a custom style, and its icon
// inside the button. Whether the button reported a click.
inline bool DrawEntry(const Rect& button, float shadowShift, ZelkoEngine::Texture* shadow, int32_t style, GuiRectSpec* icon,
               ZelkoEngine::Texture* iconTexture)
{
    GUI::DrawTexture(Moved(button, shadowShift), shadow, 2);
    const bool clicked = GUI::Button(button, Empty(), CustomStyleOf(style));
    DrawIconInside(button, icon, iconTexture);
    return clicked;
}

// The play target: the hub once the first run is over, else the introduction.
inline ManagedString* PlayTarget(OnceFlags* flags)
{
    return SceneNameTable::Get(Needed(flags)->IsSet(kFirstRunFlag) ? SceneNameTable::kHub : SceneNameTable::kIntroduction);
}
}
