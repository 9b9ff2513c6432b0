/*
 * Declares the screen's state, its layout slots and the services it keeps between GUI passes.
 */
#pragma once
// ItemConfirmScreen offers, while the hint popup is up and it was armed, a button that asks whether
// to take the offered entry. Main thread.
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct HintPopupScreen;
struct LocalizedTexts;
struct MenuState;
struct NamedEntryList;
struct ProfileRecord;
struct ProgressFacade;
struct SceneRegistry;
struct SessionState;
struct SoundEffects;
struct TextTable;

struct ItemConfirmScreen : ZelkoEngine::MonoBehaviour
{
    // Indexes into ItemConfirmLayout, so the order has to match the layout data. The parts nest:
    // kQuestion and kButtons lie in kDialog, the two answers in kButtons.
    enum Slot { kScreen, kOfferButton, kOfferIcon, kDialog, kQuestion, kButtons, kYesButton, kNoButton, kSlotCount };
    enum State { kIdle, kOfferShown, kAsking };
    // Field numbers in the text table, read through GetField.
    static constexpr int32_t kQuestionText = 90;
    static constexpr int32_t kYesText = 31;
    static constexpr int32_t kNoText = 32;

    ZelkoEngine::Texture* icon;
    // Holds a State value; only kAsking is tested when drawing.
    int32_t state;
    // Cleared once the popup is found hidden.
    bool armed;
    ProfileRecord* entry;
    // Finished text, with the placeholder already replaced.
    ManagedString* question;
    ManagedString* placeholder;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;
    SoundEffects* soundEffects;
    LocalizedTexts* texts;
    MenuState* menuState;
    NamedEntryList* entryList;
    HintPopupScreen* hintScreen;
    TextTable* table;

    void Ctor();
    void Start();
    // Empty, but the shared method registration names it.
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void Open(int32_t armedFlag, ProfileRecord* offered);
    ZELKO_MANAGED_CLASS();
};
