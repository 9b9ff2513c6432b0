#pragma once
// NoticePanelScreen shows one of three pages of notice offers (the notice of the page's slot, and
// while it can be had its cost and a use button that shows the success or the failure popup). Main
// thread.
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct HintBuilder;
struct HintPopup;
struct LocalizedTexts;
struct MenuState;
struct SceneRegistry;
struct SoundEffects;
struct TextTable;

struct NoticePanelScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kInner, kTitle, kText, kIcon, kCost, kUseButton, kSlotCount };
    static constexpr int32_t kSlotsLength = 36;
    static constexpr int32_t kPageCount = 3;
    static constexpr int32_t kUseText = 94;

    ManagedArrayOf<int32_t>* slots; // the notice kind of each slot
    int32_t page; // below 0: nothing shows until the pager turns a page
    HintPopup* successPopup;
    HintPopup* failurePopup;
    ZelkoEngine::Texture* icon;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    HintBuilder* hints;
    LocalizedTexts* texts;
    MenuState* menuState;
    TextTable* table;

    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    // Raises IndexOutOfRangeException outside 0-35.
    void SetSlot(int32_t index, int32_t kind);
    void PreviousPage();
    void NextPage();
    ZELKO_MANAGED_CLASS();
};
