/*
 * Gives each notice screen a layout type of its own, so that a screen can collect its own layouts
 * by type.
 */
#pragma once
// The layout-set classes of the notice screens (one per screen, filed by device class).
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

// The types add no data to ScreenLayout; the type alone tells them apart.
#define ZELKO_NOTICE_LAYOUT_CLASS(NAME)                                                                                \
    struct NAME : ScreenLayout                                                                                         \
    {                                                                                                                  \
        ZELKO_MANAGED_CLASS();                                                                                         \
    };

// NoticePanelScreen passes this type to CollectOf, as ItemConfirmScreen does with the next one.
ZELKO_NOTICE_LAYOUT_CLASS(NoticePanelLayout)

ZELKO_NOTICE_LAYOUT_CLASS(ItemConfirmLayout)

ZELKO_NOTICE_LAYOUT_CLASS(BonusHudLayout)

ZELKO_NOTICE_LAYOUT_CLASS(TipNoticeLayout)

#undef ZELKO_NOTICE_LAYOUT_CLASS
