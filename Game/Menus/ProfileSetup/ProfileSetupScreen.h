/*
 * Declares a screen component that is drawn in OnGUI, with Update left empty. The Slot values
 * number the entries of a layout array, so the enum and the arrays of the device classes share one
 * order. Display can be held back through two fields: ProfileShowCoroutine reads startDelay and
 * sets shown when its wait is over. The current choices are plain numbers kept beside pointers to
 * the records and services.
 */
#pragma once
// Where the player sets up the settings record's profile: name, option, theme, sound and language;
// edits stay in memory until OK saves them and leaves. Main thread, in OnGUI.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Menus/ProfileSetup/ActorOutfitList.h"
#include "Game/Menus/ProfileSetup/GuiStyleList.h"
#include "Game/Menus/SkinnedScreen.h"

namespace ZelkoEngine
{
    // Forward declarations are enough here because the members are pointers; code that
    // dereferences one has to include the full type itself.
    struct GUISkin;
    struct GUIStyle;
}
struct GuiRectSpec;
struct LoadingOverlay;
struct LocalizedTexts;
struct NamedFlagsRecord;
struct OnceFlags;
struct ProgressFacade;
struct SceneRegistry;
struct SessionState;
struct SettingsRecord;
struct SoundEffects;
struct TextTable;
struct ThemeEntry;
struct ThemeEntryList;

struct ProfileSetupScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    // The values run without gaps from kScreen at 0, so kSlotCount comes out as 22, the number of
    // descriptors a device class holds. A value inserted in the middle moves each later one up by
    // one, so the layout arrays must be reordered in the same change.
    enum Slot
    {
        kScreen,
        kNameGroup, kNameCaption, kNameField,
        kOptionGroup, kOption0Button, kOption1Button, kOption0Icon, kOption1Icon,
        kThemeGroup, kThemeCaption, kSwatchStrip, kThemeSlider,
        kSoundGroup, kSoundCaption, kSoundButton, kSoundIcon,
        kOkButton, kOkIcon,
        kLanguageGroup, kLanguageCaption, kLanguageGrid,
        kSlotCount
    };
    static constexpr int32_t kNameLength = 25;
    static constexpr float kSliderEnd = 0.99f;
    static constexpr float kFirstRunDelay = 7.0f;

    ActorOutfitList* previewOutfits;
    Texture* soundOnIcon;
    Texture* soundOffIcon;
    Texture* soundIcon;
    Texture* okIcon;
    Texture* option0Icon;
    Texture* option1Icon;
    // layout0 to layout3 (SkinnedScreen): 22 descriptors per device class
    // inUse (SkinnedScreen): the theme caption and swatch strip stay as the scene stores them
    float themeSlider;
    int32_t appliedThemeId;
    int32_t chosenThemeId;
    int32_t chosenLanguage;
    int32_t chosenOption;
    GuiStyleList* swatchStyles;
    ThemeEntryList* catalogueEntries;
    ThemeEntryList* unlockedThemes; // ascending Id
    ZelkoEngine::GUIStyle* option0Style;
    ZelkoEngine::GUIStyle* option1Style;
    SettingsRecord* settings;
    NamedFlagsRecord* namedFlags;
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;
    SoundEffects* soundEffects;
    OnceFlags* onceFlags;
    LocalizedTexts* texts;
    TextTable* textTable;
    LoadingOverlay* loadingOverlay;
    bool busy;
    // Read through a callback while ProfileShowCoroutine runs, so it must be set before that
    // coroutine takes its first step.
    float startDelay;
    bool shown;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    static void MakeSwatchStyle(ZelkoEngine::GUIStyle* style, ZelkoEngine::Color color);
    void PlaceSliderOnTheme();
    void PreviewTheme(int32_t index);
    void ApplyVolume();
    static int32_t CompareById(ThemeEntry* a, ThemeEntry* b);
    System::Collections::IEnumerator* ShowLater();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};
