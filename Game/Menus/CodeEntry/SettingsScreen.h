#pragma once
// The code entry screen: a text field of at most 25 characters, a submit button that applies the
// typed code, a status line and a back button (form B). A text holding the separator is split at
// the split character: the coins code adds its number to the stored coins (which may go
// negative; the sum wraps as managed integers do), the language code switches the texts to the
// named language (the screens already started keep theirs until a scene loads); a text equal to
// the reset code empties the store and reloads the once flags; anything else, a coins number
// that is missing or no whole number included, shows the invalid-code status. Device classes 2
// and 3 share the third set. Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct LocalizedTexts;
struct OnceFlags;
struct ProgressFacade;
struct SceneRegistry;
struct SettingsRecord;
struct TextTable;

struct SettingsScreen : ClipMenuScreen
{
    using Layout = ScreenSlots::Layout;
    enum Slots { kScreen, kField, kSubmit, kStatus, kBack, kSlotCount };
    static constexpr int32_t kMaxCodeLength = 25;

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    Layout* layout0; // five descriptors per set, in Slots order
    Layout* layout1;
    Layout* layout2;
    Layout* inUse;
    SceneRegistry* registry;
    LocalizedTexts* localizedTexts;
    OnceFlags* onceFlags;
    ProgressFacade* progress;
    TextTable* texts;
    ManagedString* typedText;
    ManagedString* statusText;
    ManagedString* separatorText;
    char16_t splitCharacter;
    SettingsRecord* settings;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyCode();
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};
