#pragma once
// The title scene's board: two empty rows and a back button, laid out by one descriptor set; the
// back button clicks on the screen's own audio source and leaves. Main thread, in OnGUI.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct AudioClip;
    struct GUISkin;
}
struct GuiRectSpec;
struct SceneRegistry;
struct TextTable;

struct BoardScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot
    {
        kScreen,
        kRow1Panel,
        kRow1Caption,
        kRow2Panel,
        kRow2Caption,
        kUnused,
        kBackButton,
        kSlotCount
    };
    static constexpr int32_t kSlotsPerRow = 7;

    ZelkoEngine::GUISkin* skin;
    ManagedArrayOf<GuiRectSpec*>* layout;
    ZelkoEngine::AudioClip* clickClip;
    SceneRegistry* registry;
    TextTable* textTable;

    void Start();
    void Update() {}
    void OnGUI();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    // Clicks on the screen's own audio source; the board has no busy flag and no overlay.
    bool BeginLeaving();
    void PlayClick();
    ZELKO_MANAGED_CLASS();
};
