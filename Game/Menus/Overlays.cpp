/*
 * Draws the overlays with immediate-mode GUI from state that other code sets between passes. Most
 * classes share one path: Ctor allocates inUse, and OnGUI calls ApplyLayout, gives up if the set
 * is not filled, opens a group for the screen slot and places the other slots inside it.
 * RandomThemeScreen takes its slots from ScreenLayoutSets instead. ExitZonePopup and
 * PointsLabelScreen are tied together through the mode in MenuState: the popup sets it and the
 * label reads it. GUI depths order the overlays where they overlap.
 */
#include "Game/Menus/Overlays.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Gameplay/ThemeAssets.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
// First argument of SceneName for the scene that the popup's continue button loads; the second is
// the world's number.
constexpr int32_t kWorldScenePrefix = 2;
}

void ExitZonePopup::Ctor()
{
    // One entry per Slot value, so the size follows when a slot is added before kSlotCount. The
    // layout assets then need the extra descriptor as well.
    inUse = NewSet(kSlotCount);
}

// Caches what OnGUI and SetVisible use later. soundEffects and loadingOverlay are not declared in
// this struct but come from MenuScreen.
void ExitZonePopup::Start()
{
    registry = FindRegistry();
    soundEffects = ComponentOf<SoundEffects>(Needed(registry)->GetSoundObject());
    menuState = ComponentOf<MenuState>(registry->GetMenuStateObject());
    texts = Needed(ComponentOf<LocalizedTexts>(registry->GetTextsObject()))->GetTable();
    loadingOverlay = ComponentOf<LoadingOverlay>(registry->GetLoadingOverlayObject());
    levelResults = ComponentOf<LevelResults>(SceneRegistry::FindResultsObject());
    pictureTexture = Needed(ComponentOf<ThemeAssets>(registry->GetThemeObject()))->GetTexture2();
    // The backdrop is optional, unlike the theme and the texts, which go through Needed. Without
    // one, backdropTexture keeps the value it had.
    if (BackdropComponent* backdrop = ComponentOn<BackdropComponent>(SceneRegistry::FindBackdropObject()))
        backdropTexture = backdrop->texture1;
}

// The mode is shared with other screens, so a hide that follows no show must leave it alone. With
// the popup hidden and another screen in mode 1, SetVisible(false) changes nothing in MenuState;
// without the visible test it would close that screen's menu.
void ExitZonePopup::SetVisible(bool show)
{
    if (show)
        Needed(menuState)->SetMode(1);
    else if (visible)
        Needed(menuState)->SetMode(0);
    // Written last, because the test above needs the previous value.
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
    // Lower depths are drawn on top. At 0 the popup covers the theme picture at 5 and the banner
    // at 10, and lies under the animated overlay at -1.
    GUI::set_depth(0);
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenSlots::Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    if (visible)
    {
        // box is in the coordinates of the screen group. It serves both as the drawn frame and,
        // further down, as the group that holds the title.
        const Rect box = Place(inUse, kBox, screen);
        GUI::Box(box, Empty(), Style(1));
        const Rect picture = Place(inUse, kPicture, screen);
        // Both textures share one rectangle, so the order matters: drawn second, the theme's
        // picture lies over the backdrop.
        GUI::DrawTexture(picture, backdropTexture);
        GUI::DrawTexture(picture, pictureTexture);
        GUI::PushGroup(box);
        // The title is placed relative to the box, while the picture and the button are relative
        // to the screen. The button therefore has to come after the inner PopGroup.
        GUI::Label(Place(inUse, kTitle, box), Text(texts, 58), Style(9));
        GUI::PopGroup();
        if (GUI::Button(Place(inUse, kContinue, screen), Text(texts, 2)))
        {
            // The level's end is recorded before the load that leaves the level. The world is
            // worked out from the active scene's name, so it has to be read while the level is
            // still the active scene.
            Needed(levelResults)->RecordLevelEnd();
            StartLoad(SceneName(kWorldScenePrefix, SaveManager::WorldOfScene(ZelkoEngine::Application::get_activeSceneName())));
        }
    }
    // Closes the screen group, which is opened whether or not the popup is visible, so this stays
    // outside the if.
    GUI::PopGroup();
}

// The runtime finds the constructor under the name .ctor, which is why Ctor is registered with a
// name of its own. SetFocus is public here so that the exit zone can reach it.
ZELKO_BEGIN_MANAGED_CLASS(ExitZonePopup, GAME_ASSEMBLY, "", "ExitZonePopup", MenuScreen)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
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

namespace
{
// Scale mode for the cover, the banner and the theme picture. The popup and the animated overlay
// draw without passing one.
constexpr int32_t kFitted = 2;

// A copy of the descriptor sized relative to its parent, keeping its margins, anchors and offsets.
GuiRectSpec* RelativeCopy(GuiRectSpec* spec, float width, float height)
{
    // A new object is filled in because the original belongs to the layout: writing to it would
    // change the size that later passes start from. The Needed check on the first read covers the
    // plain reads after it.
    auto* copy = static_cast<GuiRectSpec*>(AllocateManagedObject(&GuiRectSpec::s_ManagedClass));
    copy->margins = Needed(spec)->margins;
    copy->pivot = spec->pivot;
    copy->anchor = spec->anchor;
    copy->offsetX = spec->offsetX;
    copy->offsetY = spec->offsetY;
    copy->width = width;
    copy->height = height;
    // Mode 1 makes width and height factors of the parent's size. With factors 2 and 1 in a parent
    // of 1000 by 600, the copy asks for 2000 by 600.
    copy->widthMode = 1;
    copy->heightMode = 1;
    return copy;
}

// A missing or destroyed match counts as not paused, so the points label still shows in a scene
// that has no match.
bool MatchPaused(MatchController* match)
{
    return ZelkoEngine::Object::op_Implicit(match) && match->runState != 0;
}
}

void BannerDropScreen::Ctor()
{
    inUse = NewSet(kSlotCount);
}

void BannerDropScreen::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

// The drop starts with the banner just above the top edge and ends at its layout position. With a
// height of 120 and an offsetY of 10, y runs from -120 to 10; without a descriptor it runs from
// -200 to 0.
void BannerDropScreen::ShowBanner(float duration)
{
    // The slots are filled by ApplyLayout in OnGUI, so a call that comes before the first pass may
    // find no descriptor and use the defaults.
    GuiRectSpec* banner = inUse != nullptr ? inUse->At<GuiRectSpec*>(kBanner) : nullptr;
    const float from = banner == nullptr ? -kDefaultDrop : -banner->height;
    const float to = banner == nullptr ? 0.0f : banner->offsetY;
    // The tween calls SetBannerY by its name on this game object with each new value. Renaming
    // that method means changing this string and its registration too.
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, from},
                                                  {TweenKeys::To, to},
                                                  {TweenKeys::Time, duration},
                                                  {TweenKeys::OnUpdate, "SetBannerY"},
                                                  {TweenKeys::Easing, kDropEasing}}));
    // Set before shown, so a pass that runs ahead of the tween's first update draws the banner at
    // its start and not at an old position. Nothing in this class clears shown, so the banner
    // stays in place after the drop.
    bannerY = from;
    shown = true;
}

void BannerDropScreen::OnGUI()
{
    ApplyLayout();
    if (!Filled(inUse))
        return;
    // The highest depth used by these overlays, which puts the cover and banner behind the others.
    GUI::set_depth(10);
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    GuiRectSpec* cover = Slot(inUse, kCover);
    // Height is tested first, and width only when the height is enough. On a 1920 by 1080 screen
    // with a full-screen group, a 1600 by 900 cover is laid out again at 3840 by 1080, and a 1440
    // by 1080 one at 2400 by 2160. The second size is taller than the screen too. While the cover
    // falls short, each pass allocates a new descriptor.
    Rect placed = GuiLayoutHelper::LayoutRect(cover, screen);
    // A cover that leaves part of the screen open is stretched past it.
    if (placed.m_Height < float(ZelkoEngine::Screen::get_height()))
        placed = GuiLayoutHelper::LayoutRect(RelativeCopy(cover, 2.0f, 1.0f), screen);
    else if (placed.m_Width < float(ZelkoEngine::Screen::get_width()))
        placed = GuiLayoutHelper::LayoutRect(RelativeCopy(cover, 1.25f, 2.0f), screen);
    GUI::DrawTexture(placed, coverTexture, kFitted);
    if (shown)
    {
        Rect banner = Place(inUse, kBanner, screen);
        // Only the top is replaced. The rectangle stores its height separately, so this moves the
        // banner without stretching it, and x and size still come from the layout.
        banner.m_YMin = bannerY;
        GUI::DrawTexture(banner, bannerTexture, kFitted);
    }
    GUI::PopGroup();
}

// One random index serves both the picture and the spawned popup, so the two match. With no theme
// entries the index stays 0 and is still passed to SetStyle.
void RandomThemeScreen::Start()
{
    registry = FindRegistry();
    themeAssets = ComponentOf<ThemeAssets>(Needed(registry)->GetThemeObject());
    sets = ScreenLayoutSets::Collect(this, &RandomThemeLayoutSet::s_ManagedClass);
    const int32_t themes = Needed(themeAssets)->GetEntryCount();
    int32_t theme = 0;
    if (themes > 0)
    {
        // The upper bound is exclusive, so with 5 entries the index is 0 to 4. The draw is skipped
        // for an empty table, which has no entry to fetch.
        theme = ZelkoEngine::Random::Range(0, themes);
        pictureTexture = Needed(themeAssets->GetEntryById(theme))->Texture3;
    }
    if (prefabs == nullptr || prefabs->length == 0)
        return; // nothing to spawn
    ZelkoEngine::GameObject* prefab = prefabs->At<ZelkoEngine::GameObject*>(ZelkoEngine::Random::Range(0, prefabs->length));
    ZelkoEngine::Transform* at = get_transform();
    auto* popup = static_cast<ZelkoEngine::GameObject*>(ZelkoEngine::Object::Instantiate(Needed(prefab), at->get_position(), at->get_rotation()));
    // Every prefab in the array must carry a HintPopup on its root object, because the style is
    // set on the new instance straight after it is created.
    Needed(ComponentOf<HintPopup>(popup))->SetStyle(theme);
}

void RandomThemeScreen::OnGUI()
{
    // Apply selects the layout set for this pass and must run before Slot is read. With no usable
    // set, nothing is drawn.
    if (sets == nullptr || sets->Apply() == nullptr)
        return;
    GUI::set_depth(5);
    const Rect screen = GuiLayoutHelper::ScreenRect(sets->Slot(kScreen));
    GUI::PushGroup(screen);
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(sets->Slot(kPicture), screen), pictureTexture, kFitted);
    GUI::PopGroup();
}

void PointsLabelScreen::Ctor()
{
    inUse = NewSet(kSlotCount);
}

void PointsLabelScreen::Start()
{
    registry = FindRegistry();
    ZelkoEngine::GameObject* matchObject = Needed(registry)->GetMatchObject();
    // The match is optional. op_Implicit also reports a destroyed object as absent, which a plain
    // pointer test would not.
    match = ZelkoEngine::Object::op_Implicit(matchObject) ? matchObject->GetComponent<MatchController>() : nullptr;
    menuState = ComponentOf<MenuState>(registry->GetMenuStateObject());
    texts = Needed(ComponentOf<LocalizedTexts>(registry->GetTextsObject()))->GetTable();
}

void PointsLabelScreen::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

void PointsLabelScreen::OnGUI()
{
    ApplyLayout();
    if (!Filled(inUse))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    // Both conditions are read on every pass, so the label goes away as soon as ExitZonePopup sets
    // mode 1 and returns when the mode is 0 again, with no call between the two classes.
    if (!MatchPaused(match) && Needed(menuState)->GetMode() == 0)
    {
        GUI::Box(Whole(screen), Empty(), Style(1));
        // The number follows text 27 directly, so any space between them has to be part of the
        // text.
        GUI::Label(Place(inUse, kLabel, screen), Concat({Text(texts, 27), Number(points)}), Style(3));
    }
    GUI::PopGroup();
}

void AnimatedOverlayScreen::Ctor()
{
    inUse = NewSet(kSlotCount);
}

void AnimatedOverlayScreen::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

// A FrameAnimator must sit on the same object. Stopping it together with the flag keeps the
// animation from playing on unseen.
void AnimatedOverlayScreen::SetShown(bool show)
{
    shown = show;
    Needed(GetComponent<FrameAnimator>())->SetPlaying(show);
}

void AnimatedOverlayScreen::OnGUI()
{
    ApplyLayout();
    // The layout is applied even while hidden; the shown test then leaves before any drawing state
    // is touched.
    if (!shown || !Filled(inUse))
        return;
    GUI::set_depth(-1);
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    // The frame is fetched anew on each pass, so the animator alone sets the pace and this class
    // only displays the result.
    currentFrame = Needed(GetComponent<FrameAnimator>())->GetCurrentTexture();
    GUI::DrawTexture(Place(inUse, kImage, screen), currentFrame);
    GUI::PopGroup();
}

// Skins and layouts have separate macros because some classes declare textures between the two
// groups, and the registrations follow the order of the struct's fields.
#define ZELKO_OVERLAY_SKINS()                                                                                        \
    ZELKO_FIELD(skin0, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin1, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin2, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin3, kManagedFieldPublic)

// Registers inUse as private along with the four public layouts, so a class that uses this macro
// must not list inUse again.
#define ZELKO_OVERLAY_LAYOUTS()                                                                                      \
    ZELKO_FIELD(layout0, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout1, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout2, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout3, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(inUse, kManagedFieldPrivate)

// SetBannerY has to stay registered, since the tween started in ShowBanner reaches it by name.
ZELKO_BEGIN_MANAGED_CLASS(BannerDropScreen, GAME_ASSEMBLY, "", "BannerDropScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_OVERLAY_SKINS()
    ZELKO_FIELD(coverTexture, kManagedFieldPublic)
    ZELKO_FIELD(bannerTexture, kManagedFieldPublic)
    ZELKO_OVERLAY_LAYOUTS()
    ZELKO_FIELD(bannerY, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ShowBanner, kManagedMethodPublic)
    ZELKO_METHOD(SetBannerY, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RandomThemeLayoutSet, GAME_ASSEMBLY, "", "RandomThemeLayoutSet", ScreenLayoutSet)
ZELKO_END_MANAGED_CLASS()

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

ZELKO_BEGIN_MANAGED_CLASS(PointsLabelScreen, GAME_ASSEMBLY, "", "PointsLabelScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_OVERLAY_SKINS()
    ZELKO_OVERLAY_LAYOUTS()
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SetPoints, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AnimatedOverlayScreen, GAME_ASSEMBLY, "", "AnimatedOverlayScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_OVERLAY_SKINS()
    ZELKO_FIELD(currentFrame, kManagedFieldPrivate)
    ZELKO_OVERLAY_LAYOUTS()
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SetShown, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
