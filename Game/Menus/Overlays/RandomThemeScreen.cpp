/*
 * Picks a random theme entry once in Start, keeps its texture for OnGUI to draw, and spawns one
 * random popup that is given the same theme number. The layout does not come from an inUse set as
 * in the other overlays but from the layout sets that Start collects, so OnGUI draws nothing until
 * Start has run.
 */
#include "Game/Menus/Overlays/RandomThemeScreen.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Overlays/AnimatedOverlayScreen.h"
#include "Game/Menus/Overlays/BannerDropScreen.h"
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Overlays/OverlaysHelpers.h"
#include "Game/Menus/Overlays/PointsLabelScreen.h"
#include "Game/Menus/Overlays/RandomThemeLayoutSet.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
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

void RandomThemeScreen::Start()
{
    registry = FindRegistry();
    themeAssets = ServiceOf<ThemeAssets>(registry, &SceneRegistry::GetThemeObject);
    sets = ScreenLayoutSets::Collect(this, &RandomThemeLayoutSet::s_ManagedClass);
    const int32_t themes = Needed(themeAssets)->GetEntryCount();
    // With no theme entries this stays 0, and a spawned popup is then given style 0.
    int32_t theme = 0;
    if (themes > 0)
    {
        // The upper bound is not included: 5 entries give 0 to 4. The number is then used as an
        // entry id, so the ids have to run from 0 up to the count without gaps.
        theme = ZelkoEngine::Random::Range(0, themes);
        pictureTexture = Needed(themeAssets->GetEntryById(theme))->Texture3;
    }
    // This return comes after the theme choice, so the picture is set even when there is no popup
    // to spawn.
    if (prefabs == nullptr || prefabs->length == 0)
        return; // nothing to spawn
    // The check above makes sure that the range is not empty; with 3 prefabs the index is 0, 1 or
    // 2.
    ZelkoEngine::GameObject* prefab = prefabs->At<ZelkoEngine::GameObject*>(ZelkoEngine::Random::Range(0, prefabs->length));
    ZelkoEngine::Transform* at = get_transform();
    // Instantiate returns the general object type, and the cast holds because a clone has the type
    // of its source, here a GameObject. The popup takes this object's position and rotation.
    auto* popup = static_cast<ZelkoEngine::GameObject*>(ZelkoEngine::Object::Instantiate(Needed(prefab), at->get_position(), at->get_rotation()));
    // Each prefab in the array needs a HintPopup component, because the style is set on it right
    // after spawning.
    Needed(ComponentOf<HintPopup>(popup))->SetStyle(theme);
}

void RandomThemeScreen::OnGUI()
{
    // Apply runs on each pass and has to succeed before the slots are read.
    if (sets == nullptr || sets->Apply() == nullptr)
        return;
    GUI::set_depth(5);
    const Rect screen = GuiLayoutHelper::ScreenRect(sets->Slot(kScreen));
    GUI::PushGroup(screen);
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(sets->Slot(kPicture), screen), pictureTexture, kFitted);
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(RandomThemeScreen, GAME_ASSEMBLY, "", "RandomThemeScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(prefabs, kManagedFieldPublic)
    ZELKO_FIELD(sets, kManagedFieldPrivate)
    ZELKO_FIELD(pictureTexture, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(themeAssets, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
