#pragma once
// StringTables: three fixed text tables of 51 entries that nothing reads. Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

// Made afresh on each call (no stored tables): entry i of the first and second table, and the
// pair (second's i, first's i) of the third; IndexOutOfRangeException outside 0 to 50.
struct StringTables : ManagedObject
{
    static constexpr int32_t kCount = 51;
    static ManagedString* First(int32_t i);
    static ManagedString* Second(int32_t i);
    static ManagedArrayOf<ManagedString*>* Pair(int32_t i);
    ZELKO_MANAGED_CLASS();
};
