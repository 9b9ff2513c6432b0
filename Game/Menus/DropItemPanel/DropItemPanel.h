#pragma once
// The level's drop-item panel: a press with stock spends one item and drops a new object from
// above; without stock it shows the localized message for 3 s. Main thread, in OnGUI.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct HintBuilder;
struct LocalizedTexts;
struct MatchController;
struct SceneDecorations;
struct SceneRegistry;
struct SoundEffects;

struct DropItemPanel : ZelkoEngine::MonoBehaviour
{
    // screen; then per kind (A, B) its group, background, label, button and icon; the message
    enum Slot { kScreen, kGroupA, kBackgroundA, kLabelA, kButtonA, kIconA, kGroupB, kMessage = kGroupB + 5, kSlotCount };
    static constexpr float kDropHeight = 50.0f;
    static constexpr float kMessageSeconds = 3.0f;

    ZelkoEngine::Texture* itemAIcon;
    ZelkoEngine::Texture* itemBIcon;
    ZelkoEngine::Texture* panelBackground;
    float startDelay;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    HintBuilder* hints;
    SoundEffects* soundEffects;
    SceneDecorations* decorations;
    LocalizedTexts* texts;
    bool ready;
    bool messageShown;
    ZelkoEngine::Vector3 dropPoint;
    ManagedString* messageText;
    MatchController* match;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    System::Collections::IEnumerator* WaitUntilReady();
    System::Collections::IEnumerator* ShowMessage();
    ZELKO_MANAGED_CLASS();

private:
    void DrawPanel(int32_t kind);
};
