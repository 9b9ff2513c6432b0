#pragma once
// A backing box with one fixed text at depth 10 (text 38 for this panel). Main thread, in OnGUI.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"

struct SceneRegistry;
struct TextTable;

// Both fixed-text panels; the text number is the panel's own.
struct FixedTextPanel : ZelkoEngine::MonoBehaviour
{
    using Layout = ScreenSlots::Layout;
    enum Slots { kScreen, kLabel, kSlotCount };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Layout* layout0; // two descriptors per device class
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
    SceneRegistry* registry;
    TextTable* texts;

    void Start();
    void Update() {}
    void OnGUI() { Draw(38); }
    void Draw(int32_t textNumber);
    ZELKO_MANAGED_CLASS();
};
