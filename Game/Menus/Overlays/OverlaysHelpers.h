/*
 * Gathers the includes, the using lines and two field-list macros that the overlay sources share.
 * The macros expand to entries of a managed class table, so they belong between its begin and end
 * lines. The using lines stand at global scope and so apply to the whole of a source that includes
 * this header.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

// The class that expands this must have members with these four names; the overlay classes inherit
// them. Skins and layouts are separate lists so that a class can put its own fields between them,
// as BannerDropScreen does with its two textures.
#define ZELKO_OVERLAY_SKINS()                                                                                        \
    ZELKO_FIELD(skin0, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin1, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin2, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin3, kManagedFieldPublic)

// The four layouts are public, while inUse is private working state that the class creates itself
// in Ctor. A field added at the end needs a backslash on the line before it, or the macro stops
// short.
#define ZELKO_OVERLAY_LAYOUTS()                                                                                      \
    ZELKO_FIELD(layout0, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout1, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout2, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout3, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
