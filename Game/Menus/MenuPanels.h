#pragma once
// The simple panels. ChoiceGridScreen: a box with two groups of three text buttons that all lead
// to one fixed scene, and a back button to the main menu (each click plays the screen's clip,
// and its form-B navigation plays it again). HubButtonScreen: one icon button to the hub while no
// menu is open (form A). FixedTextPanel and FixedTextPanelAlt: a backing box with texts 38 and
// 42 at depth 10. PlaceholderBehaviour has no content. StringTables: three fixed text tables of
// 51 entries that nothing reads. Main thread.
#include "Game/Menus/ScreenNavigation.h"

struct LocalizedTexts;
struct MenuState;
struct ProgressFacade;
struct SceneRegistry;
struct SessionState;
struct TextTable;

struct ChoiceGridScreen : ClipMenuScreen
{
    enum Slots { kScreen, kGroupA, kGroupB, kA1, kA2, kA3, kB1, kB2, kB3, kBack, kSlotCount };

    ZelkoEngine::GUISkin* skin;
    ScreenSlots::Layout* layout; // ten descriptors, in Slots order

    void Update() {}
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};

struct HubButtonLayoutSet : ScreenLayoutSet
{
    ZELKO_MANAGED_CLASS();
};

struct HubButtonScreen : MenuScreen
{
    enum Slots { kScreen, kButton, kIcon };

    ZelkoEngine::Texture* iconTexture;
    ScreenLayoutSets* sets;
    SceneRegistry* registry;
    LocalizedTexts* localizedTexts;
    ProgressFacade* progress;
    MenuState* menuState;
    SessionState* sessionState;
    TextTable* texts;

    void Start();
    void Update() {}
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};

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

struct FixedTextPanelAlt : FixedTextPanel
{
    void OnGUI() { Draw(42); }
    ZELKO_MANAGED_CLASS();
};

struct PlaceholderBehaviour : ZelkoEngine::MonoBehaviour
{
    ZELKO_MANAGED_CLASS();
};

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
