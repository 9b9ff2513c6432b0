/*
 * Holds the state that Start fills and that the drawing code and the leaving coroutine then share.
 */
#pragma once
// LevelLostScreen (match state 5) offers the world's menu scene and a retry of the level, rebuilt
// from the world and level numbers. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct LoadingOverlay;
struct MatchController;
struct SceneRegistry;
struct SoundEffects;
struct TextTable;
struct ThemeAssets;

struct LevelLostScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    // The values are indexes into the layout, so their order matters; kSlotCount comes to 12 and
    // sizes it.
    enum Slot
    {
        kScreen, kPanel, kMessage, kDecoration, kUnused4, kButtons, kWorldButton, kRetryButton, kUnused8, kWorldIcon,
        kRetryIcon, kUnused11, kSlotCount
    };
    static constexpr int32_t kMessageText = 25;
    // Template argument of the leaving coroutine, handed on to a bonus prize when it is revealed;
    // the result screen uses 0.
    static constexpr int32_t kPrizeOutcome = 1;

    ZelkoEngine::Texture* decorationTexture;
    ZelkoEngine::Texture* themeDecoration;
    ZelkoEngine::Texture* worldIcon;
    ZelkoEngine::Texture* retryIcon;
    int32_t world;
    int32_t level;
    MatchController* match;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    TextTable* texts;
    LoadingOverlay* loadingOverlay;
    // Set by the coroutine's first step and not cleared by this class, so the panel stays hidden
    // once leaving has begun.
    bool busy;
    ThemeAssets* theme;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    ZELKO_MANAGED_CLASS();
};
