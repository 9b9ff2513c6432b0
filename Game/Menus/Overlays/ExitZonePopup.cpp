/*
 * Shows a popup with a title, a picture over a backdrop and a continue button that ends the level.
 * Start collects the services and textures, SetVisible keeps the menu mode in step with the
 * visible flag, and OnGUI draws from that flag. A press on the button records the level and then
 * starts loading the next scene. SetVisible and the drawing rely on what Start has stored, so
 * Start has to run before them.
 */
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Overlays/AnimatedOverlayScreen.h"
#include "Game/Menus/Overlays/BannerDropScreen.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Overlays/OverlaysHelpers.h"
#include "Game/Menus/Overlays/PointsLabelScreen.h"
#include "Game/Menus/Overlays/RandomThemeLayoutSet.h"
#include "Game/Menus/Overlays/RandomThemeScreen.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

namespace
{
// The button handler passes this entry to SceneName together with a world number to get the scene
// to load.
constexpr int32_t kWorldScenePrefix = SceneNameTable::kWorld;
}

void ExitZonePopup::Ctor()
{
    inUse = NewSet(kSlotCount);
}

void ExitZonePopup::Start()
{
    // The registry comes first because the service lookups below go through it. The results and
    // backdrop objects are found by static functions instead.
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    texts = TextTableOf(registry);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    levelResults = ComponentOf<LevelResults>(SceneRegistry::FindResultsObject());
    pictureTexture = Needed(ServiceOf<ThemeAssets>(registry, &SceneRegistry::GetThemeObject))->GetTexture2();
    // The backdrop is optional: without one, backdropTexture keeps the value it had. The theme
    // service above is required, since its texture is read at once.
    if (BackdropComponent* backdrop = ComponentOn<BackdropComponent>(SceneRegistry::FindBackdropObject()))
        backdropTexture = backdrop->texture1;
}

void ExitZonePopup::SetVisible(bool show)
{
    // Showing sets mode 1 on every call, while hiding sets mode 0 only if this popup was visible.
    // A SetVisible(false) on a popup that is already hidden therefore leaves alone a mode that
    // another menu has set.
    if (show)
        Needed(menuState)->SetMode(1);
    else if (visible)
        Needed(menuState)->SetMode(0);
    // This has to come last, because the test above needs the old value.
    visible = show;
}

void ExitZonePopup::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

void ExitZonePopup::OnGUI()
{
    ApplyLayout();
    if (!Filled(inUse))
        return;
    GUI::set_depth(0);
    // The full name is needed because the enum Slot of this class hides the function Slot inside
    // its methods.
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenSlots::Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    if (visible)
    {
        const Rect box = Place(inUse, kBox, screen);
        GUI::Box(box, Empty(), Style(SkinStyle::Panel));
        const Rect picture = Place(inUse, kPicture, screen);
        // Both textures use the same rectangle, so the order matters: the picture goes over the
        // backdrop.
        GUI::DrawTexture(picture, backdropTexture);
        GUI::DrawTexture(picture, pictureTexture);
        // The title is placed against the box, so it is drawn in a group of its own that starts at
        // the box's corner. The pictures and the button are placed against the screen and have to
        // stay outside this inner group.
        GUI::PushGroup(box);
        GUI::Label(Place(inUse, kTitle, box), Text(texts, TextField::ResultsTitle), Style(SkinStyle::Status));
        GUI::PopGroup();
        if (GUI::Button(Place(inUse, kContinue, screen), Text(texts, TextField::OkButton)))
        {
            // The result is recorded before the load is started. The world number is worked out
            // from the active scene's name, so it has to be read while the level is still the
            // active scene.
            Needed(levelResults)->RecordLevelEnd();
            StartLoad(SceneName(kWorldScenePrefix, SaveManager::WorldOfScene(ZelkoEngine::Application::get_activeSceneName())));
        }
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(ExitZonePopup, GAME_ASSEMBLY, "", "ExitZonePopup", MenuScreen)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(visible, kManagedFieldPrivate)
    ZELKO_FIELD(pictureTexture, kManagedFieldPrivate)
    ZELKO_FIELD(backdropTexture, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(levelResults, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SetVisible, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(SetFocus, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
