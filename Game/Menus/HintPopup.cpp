/*
 * Shows a timed hint over the game, opened by the ball entering a trigger, by Update itself or by
 * a call to Show. HintPopup decides when to open, builds the text and counts the time down;
 * HintPopupScreen holds what is currently shown, draws it and switches the shared menu mode. Both
 * read the same MenuState, so an open hint keeps other hints from opening until SetPopup sets the
 * mode back to 0. HintPopupScreen's Start has to run before the first hint is displayed, since
 * SetPopup uses the menu state and theme entries fetched there.
 */
#include "Game/Menus/HintPopup.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/ThemeAssets.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScriptSupport;
using System::StringOperations;
using ZelkoEngine::GUI;

namespace
{
ManagedString* Empty()
{
    return NewManagedString("", 0);
}

// The text with the first occurrence of the token replaced by the item, taken literally.
ManagedString* ReplaceFirst(ManagedString* text, ManagedString* token, ManagedString* item)
{
    // Example with token "#" and item "xy": in "a # b" the token is at 2, so the parts are "a ",
    // "xy" and the 5 - 2 - 1 = 2 characters after it, giving "a xy b". Without a token the text
    // comes back unchanged.
    const int32_t at = StringOperations::IndexOf(Needed(text), token);
    if (at < 0)
        return text;
    return StringOperations::Concat3(StringOperations::Substring(text, 0, at), item,
                                     StringOperations::Substring(text, at + token->length, text->length - at - token->length));
}

// Tells each notify object whether the hint is shown; each must have a receiver.
void Notify(GameObjectList* objects, bool shown)
{
    if (objects == nullptr)
        return;
    // Bounded by the list's size, not by its array, which can be longer than the part in use.
    for (int32_t i = 0; i < objects->m_Size; ++i)
        Needed(objects->m_Items->At<ZelkoEngine::GameObject*>(i))
            ->SendMessage(NameText(GameNames::HintShownMessage), BoxManagedValue(ManagedClassOf<bool>::Get(), &shown),
                          ZelkoEngine::SendMessageOptions::RequireReceiver);
}
}

// ---- HintPopup -------------------------------------------------------------------------------

void HintPopup::Ctor()
{
    // With these defaults the hint waits for the ball, stays up for 3 seconds and is shown a
    // single time.
    displayTime = 3;
    onlyOnce = true;
    armedAtStart = true;
    triggerMode = true;
    replacement = Empty();
    placeholderToken = NameText(GameNames::HintPlaceholderToken);
}

// Sets the popup up once, on whichever call comes first. The entry points call it at their start
// because a trigger message or a call from another object may arrive before this object's first
// Update.
void HintPopup::Init()
{
    if (initialised)
        return;
    registry = FindRegistry();
    Needed(registry);
    texts = ComponentOf<LocalizedTexts>(registry->GetTextsObject());
    themeAssets = ComponentOf<ThemeAssets>(registry->GetThemeObject());
    ZelkoEngine::GameObject* onceHolder = registry->GetOnceFlagsObject();
    // The holder may be missing; that matters only when onceFlagName is set, as the flag test
    // below needs onceFlags.
    if (ZelkoEngine::Object::op_Implicit(onceHolder))
        onceFlags = onceHolder->GetComponent<OnceFlags>();
    menuState = ComponentOf<MenuState>(registry->GetMenuStateObject());
    soundEffects = ComponentOf<SoundEffects>(registry->GetSoundObject());
    ZelkoEngine::GameObject* screenHolder = SceneRegistry::FindHintScreenObject();
    // A missing screen object is tolerated here, but Display and Hide need the screen.
    popupScreen = ZelkoEngine::Object::op_Implicit(screenHolder) ? screenHolder->GetComponent<HintPopupScreen>() : nullptr;
    timeLeft = float(displayTime);
    armed = armedAtStart;
    if (!StringOperations::IsNullOrEmpty(onceFlagName))
    {
        // onceFlagName has to be the name of an OnceFlagId value, whose number selects the flag.
        // The result is read only here, so a flag set later in the scene does not stop this popup.
        const int64_t flag = ParseManagedEnumName(ManagedClassOf<OnceFlagId>::Get(), onceFlagName, false);
        alreadyDone = Needed(onceFlags)->IsSet(int32_t(flag));
    }
    ChooseFrame();
    // After ChooseFrame, so that the popup's own texture wins over the chosen one.
    if (useOwnTexture)
        frameTexture = ownTexture;
    // Set last, so a set-up broken off by a raised error is tried again at the next call.
    initialised = true;
}

void HintPopup::SetStyle(int32_t themeId)
{
    // The id first, so that a popup set up by this call chooses its frame by the new style.
    themeEntryId = themeId;
    Init();
    // Needed as well as Init, which does nothing when the popup was already set up and would leave
    // the old frame.
    ChooseFrame();
}

// The theme entry takes precedence over styleKind; a styleKind other than 0 or 1 leaves
// frameTexture as it was.
void HintPopup::ChooseFrame()
{
    if (useThemeEntry)
        frameTexture = Needed(Needed(themeAssets)->GetEntryById(themeEntryId))->Texture2;
    else if (styleKind == 0)
        frameTexture = Needed(themeAssets)->GetTexture2();
    else if (styleKind == 1)
        frameTexture = Needed(themeAssets)->GetWorldTexture2();
}

void HintPopup::Update()
{
    Init();
    // Opening without a trigger is limited to onlyOnce popups, since wasShown is what ends the
    // attempts; others would open again right after closing. With no delay, a Display refused
    // because a menu is open leaves wasShown false, so the next frame tries again.
    if (!triggerMode && armed && !alreadyDone && onlyOnce && !wasShown)
    {
        if (delay > 0.0f)
            StartCoroutine(DelayedShow());
        else
            Display();
    }
    // With displayTime 3 and frames of 0.5 s, six frames bring timeLeft to 0 and the seventh hides
    // the hint. The count starts in the same Update when Display was called just above.
    if (showing)
    {
        if (timeLeft > 0.0f)
            timeLeft -= ZelkoEngine::Time::get_deltaTime();
        else
        {
            // Refilled before hiding, so that a popup that may be shown again starts with its full
            // time.
            timeLeft = float(displayTime);
            Hide();
        }
    }
}

void HintPopup::OnTriggerEnter(ZelkoEngine::Collider* other)
{
    Init();
    if (!triggerMode)
        return;
    // Other colliders pass through the trigger without effect; only an object with the ball's tag
    // opens the hint.
    if (!StringOperations::Equals(Needed(other)->get_gameObject()->get_tag(), NameText(GameNames::BallTag)))
        return;
    if (armed && !alreadyDone && !(onlyOnce && wasShown))
        Display();
}

// Arms or disarms the popup and, when arming, tries to open it at once. Show(false) does not close
// a hint that is up; Hide does that. Neither triggerMode nor alreadyDone is consulted here.
void HintPopup::Show(bool flag)
{
    Init();
    armed = flag;
    if (flag && !(onlyOnce && wasShown))
        Display();
}

void HintPopup::Display()
{
    Init();
    // Tested before the sound and before any state changes, so a refused call leaves no trace. The
    // hint's own mode 1 also makes a second Display return here while it is up.
    if (Needed(menuState)->GetMode() != 0)
        return; // another hint or a modal screen is up
    Needed(soundEffects)->PlayPopup();
    ManagedString* text = Needed(texts)->GetNodeText(textKey);
    // This replaces every occurrence of the token, so the list below finds a token only if the
    // replacement text itself contains one.
    if (!StringOperations::IsNullOrEmpty(replacement))
        text = StringOperations::Replace(text, placeholderToken, replacement);
    if (replacementList != nullptr)
    {
        // Each pass fills the first token still in the text, so items go in from left to right.
        // With two tokens and three items, the third item finds none and changes nothing.
        for (int32_t i = 0; i < replacementList->m_Size; ++i)
        {
            // A reference into the list, so the filler written for an empty item stays in the list
            // for later showings.
            ManagedString*& item = replacementList->m_Items->At<ManagedString*>(i);
            if (StringOperations::IsNullOrEmpty(item))
                item = NameText(GameNames::HintPlaceholderFiller);
            text = ReplaceFirst(text, placeholderToken, item);
        }
    }
    Needed(popupScreen)->SetPopup(true, text, iconThemeId, frameTexture);
    Notify(notifyObjects, true);
    showing = true;
    wasShown = true;
}

// Closes the hint only if this popup is showing it, so a stray call cannot close a hint opened by
// another popup. The screen and the notify objects are told before the object is destroyed.
void HintPopup::Hide()
{
    Init();
    if (!showing)
        return;
    Needed(popupScreen)->SetPopup(false, Empty(), iconThemeId, frameTexture);
    Notify(notifyObjects, false);
    showing = false;
    // A popup limited to one showing is of no further use, so its whole game object goes, not just
    // this component.
    if (onlyOnce && wasShown)
        ZelkoEngine::Object::Destroy(get_gameObject(), 0.0f);
}

// Only builds the coroutine object; nothing happens until StartCoroutine drives it. MoveNext
// relies on a new routine starting at step 0.
System::Collections::IEnumerator* HintPopup::DelayedShow()
{
    auto* routine = static_cast<HintDelayCoroutine*>(AllocateManagedObject(&HintDelayCoroutine::s_ManagedClass));
    routine->popup = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// The delay as a state machine: step 0 hands the engine a wait of popup->delay seconds, step 1
// displays the hint and ends. With a delay of 2 the first call returns true with the wait in
// current, and the call after those 2 seconds returns false.
bool HintDelayCoroutine::MoveNext()
{
    switch (step)
    {
        case 0:
        {
            Needed(popup)->wasShown = true; // no second coroutine from Update meanwhile
            current = WaitSeconds(popup->delay);
            step = 1;
            return true;
        }
        case 1:
            // Step -1 falls to the default branch, so a further call does not display the hint
            // again.
            step = -1;
            current = nullptr;
            Needed(popup)->Display();
            return false;
        default:
            return false;
    }
}

// ---- HintPopupScreen -------------------------------------------------------------------------

void HintPopupScreen::Ctor()
{
    text = Empty();
    // The theme whose picture Start loads, until SetPopup passes another id.
    themeId = 3;
}

void HintPopupScreen::Start()
{
    registry = FindRegistry();
    menuState = ComponentOf<MenuState>(Needed(registry)->GetMenuStateObject());
    // Must be set before RefreshIcon, which searches this list.
    themeEntries = Needed(ComponentOf<ThemeCatalog>(registry->GetThemeListObject()))->entries;
    RefreshIcon();
}

void HintPopupScreen::SetPopup(bool show, ManagedString* newText, int32_t newThemeId, Texture* frame)
{
    // The mode goes back to 0 only when a popup was really up. Hiding one that is not shown must
    // not clear a mode set by some other menu, and for the same reason shown is updated only after
    // this test.
    if (show)
        Needed(menuState)->SetMode(1);
    else if (shown)
        Needed(menuState)->SetMode(0);
    text = newText;
    shown = show;
    // Stored before RefreshIcon, which looks the picture up by this id.
    themeId = newThemeId;
    RefreshIcon();
    frameTexture = frame;
}

// Switches visibility with the same mode rule as SetPopup but keeps the text, icon and frame last
// set.
void HintPopupScreen::SetShown(bool show)
{
    if (show)
        Needed(menuState)->SetMode(1);
    else if (shown)
        Needed(menuState)->SetMode(0);
    shown = show;
}

void HintPopupScreen::RefreshIcon()
{
    // themeId is an id, not a position, so it is first turned into an index into the list.
    iconTexture = Needed(ManagedListGet(themeEntries, ThemeList::IndexOfId(themeEntries, themeId)))->Texture1;
}

// Picks the skin and the four descriptors for the current device class. OnGUI calls it first
// because the later style lookups read the skin set here, and asking for the class each time lets
// a change take effect with the next event.
void HintPopupScreen::ApplyLayout()
{
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    // Device classes 2 and 3 share skin2, although each has its own descriptors.
    GUI::set_skin(deviceClass == 0 ? skin0 : deviceClass == 1 ? skin1 : skin2);
    // One row per device class, with the columns in the order read below: screen, panel, label,
    // picture. The class has to lie in 0 to 3, as the row index is not checked here.
    GuiRectSpec* const sets[4][kSlots] = {{screen0, panel0, label0, picture0},
                                           {screen1, panel1, label1, picture1},
                                           {screen2, panel2, label2, picture2},
                                           {screen3, panel3, label3, picture3}};
    screenInUse = sets[deviceClass][0];
    panelInUse = sets[deviceClass][1];
    labelInUse = sets[deviceClass][2];
    pictureInUse = sets[deviceClass][3];
}

// Copies references, not descriptors: the sets assigned here then share one object per part, and
// editing it through one set shows in the others. ApplyLayout has to run first to fill the
// references in use.
void HintPopupScreen::CopyLayoutToClasses()
{
    screen0 = screen1 = screen2 = screenInUse;
    panel0 = panel1 = panel2 = panelInUse;
    label0 = label1 = label2 = labelInUse;
    picture0 = picture1 = picture2 = pictureInUse;
}

void HintPopupScreen::OnGUI()
{
    using Rect = ZelkoEngine::Rect;
    ApplyLayout();
    GUI::set_depth(0);
    const Rect screen = GuiLayoutHelper::ScreenRect(screenInUse);
    // Pushed and popped even when no hint is shown, so the pair stays balanced on either path.
    GUI::PushGroup(screen);
    if (shown)
    {
        const Rect panel = GuiLayoutHelper::LayoutRect(panelInUse, screen);
        GUI::Button(panel, Empty(), CustomStyleOf(1)); // takes the touches on the panel
        // Laid out in the screen group rather than the panel's, so the picture may reach beyond
        // the panel without being clipped by it.
        const Rect picture = GuiLayoutHelper::LayoutRect(pictureInUse, screen);
        // The frame decides for both pictures: without one, the default icon is used too, even
        // when iconTexture is set. The icon is drawn first so that the frame lies over it.
        if (ZelkoEngine::Object::op_Implicit(frameTexture))
        {
            GUI::DrawTexture(picture, iconTexture);
            GUI::DrawTexture(picture, frameTexture);
        }
        else
        {
            GUI::DrawTexture(picture, defaultIcon);
            GUI::DrawTexture(picture, defaultFrame);
        }
        // The label is measured against the panel and therefore has to be drawn inside the panel's
        // group; in the screen group it would land relative to the screen's corner.
        GUI::PushGroup(panel);
        GUI::Label(GuiLayoutHelper::LayoutRect(labelInUse, panel), text, CustomStyleOf(9));
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

// ---- registration ----------------------------------------------------------------------------

ZELKO_BEGIN_MANAGED_CLASS(StringList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ManagedCore::g_String)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(HintPopup, GAME_ASSEMBLY, "", "HintPopup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(textKey, kManagedFieldPublic)
    ZELKO_FIELD(displayTime, kManagedFieldPublic)
    ZELKO_FIELD(onlyOnce, kManagedFieldPublic)
    ZELKO_FIELD(iconThemeId, kManagedFieldPublic)
    ZELKO_FIELD(styleKind, kManagedFieldPublic)
    ZELKO_FIELD(armedAtStart, kManagedFieldPublic)
    ZELKO_FIELD(notifyObjects, kManagedFieldPublic)
    ZELKO_FIELD(onceFlagName, kManagedFieldPublic)
    ZELKO_FIELD(triggerMode, kManagedFieldPublic)
    ZELKO_FIELD(delay, kManagedFieldPublic)
    ZELKO_FIELD(replacement, kManagedFieldPublic)
    ZELKO_FIELD(replacementList, kManagedFieldPublic)
    ZELKO_FIELD(useThemeEntry, kManagedFieldPublic)
    ZELKO_FIELD(themeEntryId, kManagedFieldPublic)
    ZELKO_FIELD(useOwnTexture, kManagedFieldPublic)
    ZELKO_FIELD(ownTexture, kManagedFieldPublic)
    ZELKO_FIELD(timeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(showing, kManagedFieldPrivate)
    ZELKO_FIELD(wasShown, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(themeAssets, kManagedFieldPrivate)
    ZELKO_FIELD(popupScreen, kManagedFieldPrivate)
    ZELKO_FIELD(armed, kManagedFieldPrivate)
    ZELKO_FIELD(alreadyDone, kManagedFieldPrivate)
    ZELKO_FIELD(placeholderToken, kManagedFieldPrivate)
    ZELKO_FIELD(frameTexture, kManagedFieldPrivate)
    ZELKO_FIELD(initialised, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(Show, kManagedMethodPublic)
    ZELKO_METHOD(SetStyle, kManagedMethodPublic)
    ZELKO_METHOD(Display, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
    ZELKO_METHOD(IsShowing, kManagedMethodPublic)
    ZELKO_METHOD(WasShown, kManagedMethodPublic)
    ZELKO_METHOD(GetDisplayTime, kManagedMethodPublic)
    ZELKO_METHOD(DelayedShow, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(HintDelayCoroutine, GAME_ASSEMBLY, "", "HintDelayCoroutine", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(popup, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
    ZELKO_FIELD(step, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(HintPopupScreen, GAME_ASSEMBLY, "", "HintPopupScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(defaultIcon, kManagedFieldPublic)
    ZELKO_FIELD(defaultFrame, kManagedFieldPublic)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
#define ZELKO_HINT_LAYOUT_FIELDS(CLASS, FLAGS)                                                                       \
    ZELKO_FIELD(screen##CLASS, FLAGS) ZELKO_FIELD(panel##CLASS, FLAGS) ZELKO_FIELD(label##CLASS, FLAGS)              \
    ZELKO_FIELD(picture##CLASS, FLAGS)
    ZELKO_HINT_LAYOUT_FIELDS(0, kManagedFieldPublic)
    ZELKO_HINT_LAYOUT_FIELDS(1, kManagedFieldPublic)
    ZELKO_HINT_LAYOUT_FIELDS(2, kManagedFieldPublic)
    ZELKO_HINT_LAYOUT_FIELDS(3, kManagedFieldPublic)
    ZELKO_HINT_LAYOUT_FIELDS(InUse, kManagedFieldPrivate)
#undef ZELKO_HINT_LAYOUT_FIELDS
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_FIELD(text, kManagedFieldPrivate)
    ZELKO_FIELD(frameTexture, kManagedFieldPrivate)
    ZELKO_FIELD(iconTexture, kManagedFieldPrivate)
    ZELKO_FIELD(themeId, kManagedFieldPrivate)
    ZELKO_FIELD(themeEntries, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetPopup, kManagedMethodPublic)
    ZELKO_METHOD(SetShown, kManagedMethodPublic)
    ZELKO_METHOD(IsShown, kManagedMethodPublic)
    ZELKO_METHOD(RefreshIcon, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
