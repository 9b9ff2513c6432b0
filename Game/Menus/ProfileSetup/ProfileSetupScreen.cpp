/*
 * Lets the player edit name, option, theme, sound and language, and saves them on OK. Start
 * collects the services, builds the sorted list of unlocked themes with one swatch style each,
 * places the slider and decides whether the screen shows at once. OnGUI then draws group after
 * group and writes changes straight into the settings record; the OK button hands that record to
 * the progress facade and the session state and starts the load coroutine. unlockedThemes and
 * swatchStyles run in parallel, and the slider position is turned into an index into the same
 * list.
 */
#include "Game/Menus/ProfileSetup/ProfileSetupScreen.h"
#include <algorithm>
#include <cmath>
#include "Game/Gameplay/Actors/ActorOutfit.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Menus/ProfileSetup/ActorOutfitList.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/ProfileSetup/GuiStyleList.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/ProfileSetup/ProfileShowCoroutine.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/TextureApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

namespace
{
// Read in two places: Start skips the delay when this flag is set, and the OK button then loads
// scene table entry 0 instead of 11.
constexpr int32_t kFirstRunFlag = 0;
}

void ProfileSetupScreen::Ctor()
{
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
    // No theme has been applied yet. With theme id 4 under the slider, the first drawn event finds
    // 4 != -1 and previews it.
    appliedThemeId = -1;
    swatchStyles = static_cast<GuiStyleList*>(AllocateManagedObject(&GuiStyleList::s_ManagedClass));
    unlockedThemes = static_cast<ThemeEntryList*>(AllocateManagedObject(&ThemeEntryList::s_ManagedClass));
}

void ProfileSetupScreen::Start()
{
    // The order matters: the services need the registry, textTable needs texts, and the settings
    // and named flags need progress.
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    texts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
    textTable = Needed(texts)->GetTable();
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    onceFlags = ServiceOf<OnceFlags>(registry, &SceneRegistry::GetOnceFlagsObject);
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    sessionState = ServiceOf<SessionState>(registry, &SceneRegistry::GetSessionStateObject);
    // The controls in OnGUI edit this record in place, and OK saves the same one.
    settings = Needed(progress)->GetSettings();
    namedFlags = progress->GetNamedFlags();

    catalogueEntries = Needed(ComponentOf<ThemeCatalog>(ZelkoEngine::GameObject::Find(NameText(GameNames::ThemeListObjectName))))->entries;
    // A theme is available by its position in the catalogue, whatever its id.
    ManagedArrayOf<bool>* flags = Needed(Needed(namedFlags)->Flags);
    // Catalogue entries beyond the end of the flags count as locked. With flags true, false, true
    // and five entries, entries 0 and 2 are added and 1, 3 and 4 are left out.
    for (int32_t i = 0; i < Needed(catalogueEntries)->m_Size; ++i)
        if (i < flags->length && flags->At<bool>(i))
            ManagedListAdd(unlockedThemes, ManagedListGet(catalogueEntries, i));
    // Fewer than two themes need no sorting, and the test also keeps an empty list away from the
    // access to element 0.
    if (unlockedThemes->m_Size > 1)
    {
        ThemeEntry** items = &unlockedThemes->m_Items->At<ThemeEntry*>(0);
        // Ids 7, 2, 5 end up as 2, 5, 7. The sort is stable, so entries with equal ids keep their
        // catalogue order.
        std::stable_sort(items, items + unlockedThemes->m_Size,
                         [](ThemeEntry* a, ThemeEntry* b) { return CompareById(a, b) < 0; });
    }
    // Built after the sort, because style i has to carry the tint of theme i.
    for (int32_t i = 0; i < unlockedThemes->m_Size; ++i)
    {
        auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
        style->Ctor();
        MakeSwatchStyle(style, ManagedListGet(unlockedThemes, i)->Tint);
        ManagedListAdd(swatchStyles, style);
    }
    // Needs the sorted list and the settings, so it comes after both.
    PlaceSliderOnTheme();

    // Until shown is true OnGUI draws nothing. A set flag gives a delay of 0 and shows the screen
    // straight away; otherwise the coroutine from ShowLater takes over.
    startDelay = Needed(onceFlags)->IsSet(kFirstRunFlag) ? 0.0f : kFirstRunDelay;
    if (startDelay > 0.0f)
        StartCoroutine(ShowLater());
    else
        shown = true;
}

void ProfileSetupScreen::ApplyLayout()
{
    // Indexes both arrays below without a range check, so it has to lie between 0 and 3.
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    ZelkoEngine::GUISkin* const skins[4] = {skin0, skin1, skin2, skin3};
    Layout* const layouts[4] = {layout0, layout1, layout2, layout3};
    GUI::set_skin(skins[deviceClass]);
    // The theme caption and the swatch strip are left out of the copy: their entries in inUse stay
    // as they are, whichever device class is active.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (slot != kThemeCaption && slot != kSwatchStrip)
            Needed(inUse)->At<GuiRectSpec*>(slot) = SlotOf(layouts[deviceClass], slot);
}

void ProfileSetupScreen::MakeSwatchStyle(ZelkoEngine::GUIStyle* style, ZelkoEngine::Color color)
{
    auto* texture = static_cast<ZelkoEngine::Texture2D*>(AllocateManagedObject(&ZelkoEngine::Texture2D::s_ManagedClass));
    texture->Ctor(4, 4, 4, true, false, nullptr);
    // All sixteen pixels get the same colour, so the background looks the same however far a
    // swatch stretches it.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            texture->SetPixel(x, y, color);
    // SetPixel changes the pixels held in memory; Apply sends them to the graphics side, and
    // without it the swatch would not show the colour.
    texture->Apply();
    Needed(style)->get_normal()->set_background(texture);
}

void ProfileSetupScreen::PlaceSliderOnTheme()
{
    const int32_t count = unlockedThemes->m_Size;
    if (count == 0)
        return; // no band to place it in: the slider stays where it is
    // A negative index, as for a saved theme that is not among the unlocked ones, becomes 0, the
    // first theme.
    const int32_t index = std::max(ThemeList::IndexOfId(unlockedThemes, Needed(settings)->ThemeIndex), 0);
    const float n = float(count);
    // The middle of the theme's band. With 4 themes, index 1 covers 1/4 to 2/4 of kSliderEnd, so
    // the slider goes to 3/8 of it. The centre keeps rounding from tipping the value into a
    // neighbouring band.
    themeSlider = (float(index) * kSliderEnd / n + float(index + 1) * kSliderEnd / n) * 0.5f;
    // appliedThemeId is not changed here, so the first drawn event previews the theme once more
    // and records it.
    PreviewTheme(index);
}

void ProfileSetupScreen::PreviewTheme(int32_t index)
{
    // The index counts unlocked themes, and its position in the catalogue can differ: unlocked
    // theme 1 may be catalogue entry 3. The id leads from one list to the other.
    ThemeEntry* entry = ManagedListGet(catalogueEntries, ThemeList::IndexOfId(catalogueEntries, ManagedListGet(unlockedThemes, index)->Id));
    // The figures are set from outside; without a list there is nothing to dress.
    if (previewOutfits == nullptr)
        return;
    for (int32_t i = 0; i < previewOutfits->m_Size; ++i)
        Needed(ManagedListGet(previewOutfits, i))->Apply(entry);
}

void ProfileSetupScreen::ApplyVolume()
{
    // The listener's volume applies to everything that is heard, so the switch is all or nothing:
    // 1 or 0.
    ZelkoEngine::AudioListener::set_volume(Needed(settings)->SoundOn ? 1.0f : 0.0f);
}

int32_t ProfileSetupScreen::CompareById(ThemeEntry* a, ThemeEntry* b)
{
    const int32_t x = Needed(a)->Id;
    const int32_t y = Needed(b)->Id;
    // Compared, not subtracted: 2000000000 minus -2000000000 does not fit in int32_t, and an
    // overflowing difference could turn the order round.
    return x < y ? -1 : x > y ? 1 : 0;
}

void ProfileSetupScreen::OnGUI()
{
    ApplyLayout();
    // Leaves before the first PushGroup, so there is no group to close on this path.
    if (!shown)
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    ZelkoEngine::GUISkin* skin = Needed(GUI::get_skin());

    // The pattern of all the groups below: the group's rectangle is worked out within its parent,
    // then its controls within the group's own rectangle. Each PushGroup needs its PopGroup before
    // the next sibling starts.
    const Rect name = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNameGroup), screen);
    GUI::PushGroup(name);
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNameCaption), name), Needed(textTable)->GetField(7), skin->get_label());
    // The text field returns the current text at every event, so the record follows the typing;
    // kNameLength limits its length.
    settings->PopupText = GUI::TextField(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNameField), name), settings->PopupText, kNameLength);
    GUI::PopGroup();

    const Rect option = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kOptionGroup), screen);
    GUI::PushGroup(option);
    // The styles are picked from the value before this event's clicks. If option 0 is set and
    // option 1 is clicked, option 1 is still drawn as not chosen now and changes at the next
    // event.
    chosenOption = settings->PrefabVariant;
    // Custom style 10 marks the option that is not chosen.
    option0Style = chosenOption != 0 ? CustomStyleOf(SkinStyle::DisabledButton) : skin->get_button();
    option1Style = chosenOption != 0 ? skin->get_button() : CustomStyleOf(SkinStyle::DisabledButton);
    const Rect option0 = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kOption0Button), option);
    if (GUI::Button(option0, Empty(), option0Style))
        chosenOption = 0;
    DrawIconInside(option0, SlotOf(inUse, kOption0Icon), option0Icon);
    const Rect option1 = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kOption1Button), option);
    if (GUI::Button(option1, Empty(), option1Style))
        chosenOption = 1;
    DrawIconInside(option1, SlotOf(inUse, kOption1Icon), option1Icon);
    if (chosenOption != settings->PrefabVariant)
        settings->PrefabVariant = chosenOption;
    GUI::PopGroup();

    const int32_t themes = unlockedThemes->m_Size;
    const Rect theme = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kThemeGroup), screen);
    GUI::PushGroup(theme);
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kThemeCaption), theme), textTable->GetField(10), skin->get_label());
    const Rect strip = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kSwatchStrip), theme);
    GUI::PushGroup(strip);
    // With no unlocked theme the strip stays empty, and the division by the count is skipped.
    if (themes > 0)
    {
        // Equal shares of the strip: 300 wide with 4 themes gives 75 each, and swatch 2 starts at
        // 150.
        const float w = strip.m_Width / float(themes);
        // The swatches only show the colours; their click result is not used, and the slider below
        // makes the choice.
        for (int32_t i = 0; i < themes; ++i)
            GUI::Button(Rect{float(i) * w, 0.0f, w, strip.m_Height}, Empty(), ManagedListGet(swatchStyles, i));
    }
    GUI::PopGroup();
    themeSlider = GUI::HorizontalSlider(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kThemeSlider), theme), themeSlider, 0.0f, kSliderEnd);
    GUI::PopGroup();

    const Rect sound = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kSoundGroup), screen);
    GUI::PushGroup(sound);
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kSoundCaption), sound), textTable->GetField(11), skin->get_label());
    soundIcon = settings->SoundOn ? soundOnIcon : soundOffIcon;
    const Rect soundButton = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kSoundButton), sound);
    if (GUI::Button(soundButton, Empty()))
    {
        Needed(soundEffects)->PlayClick();
        settings->SoundOn = !settings->SoundOn;
        // Reads SoundOn, so it has to follow the flip. The change is heard at once, before OK is
        // pressed.
        ApplyVolume();
    }
    DrawIconInside(soundButton, SlotOf(inUse, kSoundIcon), soundIcon);
    GUI::PopGroup();

    const Rect language = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLanguageGroup), screen);
    GUI::PushGroup(language);
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLanguageCaption), language), textTable->GetField(14), skin->get_label());
    GUI::PushGroup(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLanguageGrid), language));
    // Two entries, matching the grid's two columns, and built anew at each event so that the
    // captions follow the current table.
    ManagedArray* choices = NewManagedArray(&ManagedCore::g_String, 2);
    choices->At<ManagedString*>(0) = textTable->GetField(15);
    choices->At<ManagedString*>(1) = textTable->GetField(16);
    chosenLanguage = ZelkoEngine::GUILayout::SelectionGrid(settings->Language, choices, 2, CustomStyleOf(SkinStyle::Choice), nullptr);
    if (chosenLanguage != settings->Language)
    {
        settings->Language = chosenLanguage;
        // Language 1 is passed on as 1, and whatever else the grid returns as 0.
        Needed(texts)->SetLanguage(chosenLanguage == 1 ? 1 : 0);
        // textTable still points to the table fetched earlier, so it is taken again after the
        // switch. Captions already drawn in this event change at the next one.
        textTable = texts->GetTable();
    }
    GUI::PopGroup();
    GUI::PopGroup();

    const Rect ok = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kOkButton), screen);
    if (GUI::Button(ok, Empty()))
    {
        // The record is saved and announced before the coroutine that leaves the scene is started.
        progress->SetSettings(settings);
        Needed(sessionState)->OnSettingsSaved(settings);
        StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(Needed(onceFlags)->IsSet(kFirstRunFlag) ? 0 : 11));
        Tween::Stop();
    }
    DrawIconInside(ok, SlotOf(inUse, kOkIcon), okIcon);

    // The theme under the slider; with no unlocked theme there is nothing to choose and the
    // settings keep their theme.
    if (themes > 0)
    {
        // Turns the slider position back into a list index. With 4 themes, 0.6 gives 2.4 and so
        // index 2; a position of 1.0 would give 4, one past the end, and is clamped to 3.
        const int32_t k = std::clamp(int32_t(std::floor(themeSlider * float(themes))), 0, themes - 1);
        chosenThemeId = ManagedListGet(unlockedThemes, k)->Id;
        // Dressing the figures runs only when the theme changes, while the settings get the id at
        // each event.
        if (chosenThemeId != appliedThemeId)
        {
            appliedThemeId = chosenThemeId;
            PreviewTheme(k);
        }
        settings->ThemeIndex = chosenThemeId;
    }
    GUI::PopGroup();
}

System::Collections::IEnumerator* ProfileSetupScreen::ShowLater()
{
    auto* routine = static_cast<ProfileShowCoroutine*>(AllocateManagedObject(&ProfileShowCoroutine::s_ManagedClass));
    // The coroutine acts on this screen, so the pointer is set before the object is handed to the
    // engine.
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

System::Collections::IEnumerator* ProfileSetupScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<ProfileSetupScreen>::New(this, target);
}

bool ProfileSetupScreen::BeginLeaving()
{
    // The shared helper gets this screen's busy flag, overlay and sounds, the same three parts
    // that LevelExitScreen::BeginLeaving uses directly.
    return BeginLeavingOnce(busy, loadingOverlay, soundEffects);
}

using ProfileLoadCoroutine = ScreenLoadCoroutine<ProfileSetupScreen>;

// Registers this screen's version of the load coroutine under its own managed name. The OK button
// starts LoadSceneAfterClick by name, so that method also has to stay in the table below.
ZELKO_SCREEN_LOAD_COROUTINE(ProfileLoadCoroutine, GAME_ASSEMBLY, "ProfileLoadCoroutine")

ZELKO_BEGIN_MANAGED_CLASS(ProfileSetupScreen, GAME_ASSEMBLY, "", "ProfileSetupScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(previewOutfits, kManagedFieldPublic)
    ZELKO_FIELD(soundOnIcon, kManagedFieldPublic)
    ZELKO_FIELD(soundOffIcon, kManagedFieldPublic)
    ZELKO_FIELD(soundIcon, kManagedFieldPrivate)
    ZELKO_FIELD(okIcon, kManagedFieldPublic)
    ZELKO_FIELD(option0Icon, kManagedFieldPublic)
    ZELKO_FIELD(option1Icon, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPublic)
    ZELKO_FIELD(themeSlider, kManagedFieldPrivate)
    ZELKO_FIELD(appliedThemeId, kManagedFieldPrivate)
    ZELKO_FIELD(chosenThemeId, kManagedFieldPrivate)
    ZELKO_FIELD(chosenLanguage, kManagedFieldPrivate)
    ZELKO_FIELD(chosenOption, kManagedFieldPrivate)
    ZELKO_FIELD(swatchStyles, kManagedFieldPrivate)
    ZELKO_FIELD(catalogueEntries, kManagedFieldPrivate)
    ZELKO_FIELD(unlockedThemes, kManagedFieldPrivate)
    ZELKO_FIELD(option0Style, kManagedFieldPrivate)
    ZELKO_FIELD(option1Style, kManagedFieldPrivate)
    ZELKO_FIELD(settings, kManagedFieldPrivate)
    ZELKO_FIELD(namedFlags, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(textTable, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_FIELD(startDelay, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(MakeSwatchStyle, kManagedMethodPublic)
    ZELKO_METHOD(PlaceSliderOnTheme, kManagedMethodPublic)
    ZELKO_METHOD(PreviewTheme, kManagedMethodPublic)
    ZELKO_METHOD(ApplyVolume, kManagedMethodPublic)
    ZELKO_METHOD(CompareById, kManagedMethodPublic)
    ZELKO_METHOD(ShowLater, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
