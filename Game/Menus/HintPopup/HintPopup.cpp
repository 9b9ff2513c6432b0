/*
 * Carries one hint from its trigger to its removal. Update, OnTriggerEnter and Show each test
 * their own conditions and lead to Display, directly or after the delay routine. Display builds
 * the text, passes it with the frame to the shared HintPopupScreen and sets showing, which starts
 * the countdown in Update that ends in Hide. The menu mode is shared by all hints and lets Display
 * refuse while something else is up. Init must run before the service pointers are used, so the
 * entry points call it themselves and it works only once.
 */
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/HintPopup/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup/HintPopupHelpers.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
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
using namespace HintPopupHelpers;

namespace
{
// The text with the first occurrence of the token replaced by the item, taken literally.
ManagedString* ReplaceFirst(ManagedString* text, ManagedString* token, ManagedString* item)
{
    // For the text "Hit X then X", token "X" and item "5", at is 4: the head is "Hit ", the tail
    // starts at 5 with 12 - 4 - 1 = 7 characters, and the result is "Hit 5 then X". A text without
    // the token comes back unchanged.
    const int32_t at = StringOperations::IndexOf(Needed(text), token);
    if (at < 0)
        return text;
    return StringOperations::Concat3(StringOperations::Substring(text, 0, at), item,
                                     StringOperations::Substring(text, at + token->length, text->length - at - token->length));
}

// Tells each notify object whether the hint is shown; each must have a receiver.
void Notify(GameObjectList* objects, bool shown)
{
    // A popup without a list notifies nobody, but a list that exists must have no null entries.
    if (objects == nullptr)
        return;
    for (int32_t i = 0; i < objects->m_Size; ++i)
        Needed(objects->m_Items->At<ZelkoEngine::GameObject*>(i))
            ->SendMessage(NameText(GameNames::HintShownMessage), BoxManagedValue(ManagedClassOf<bool>::Get(), &shown),
                          ZelkoEngine::SendMessageOptions::RequireReceiver);
}
}

void HintPopup::Ctor()
{
    displayTime = 3;
    onlyOnce = true;
    armedAtStart = true;
    triggerMode = true;
    replacement = Empty();
    placeholderToken = NameText(GameNames::HintPlaceholderToken);
}

void HintPopup::Init()
{
    // Makes repeated calls cheap. The flag is set at the very end, and ChooseFrame does not call
    // Init, so there is no recursion.
    if (initialised)
        return;
    registry = FindRegistry();
    Needed(registry);
    texts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
    themeAssets = ServiceOf<ThemeAssets>(registry, &SceneRegistry::GetThemeObject);
    ZelkoEngine::GameObject* onceHolder = registry->GetOnceFlagsObject();
    // onceFlags stays null when the scene has no holder, which matters only to a popup that names
    // a flag below.
    if (ZelkoEngine::Object::op_Implicit(onceHolder))
        onceFlags = onceHolder->GetComponent<OnceFlags>();
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    ZelkoEngine::GameObject* screenHolder = SceneRegistry::FindHintScreenObject();
    // A missing screen is tolerated here; it is needed only once a hint is displayed or hidden.
    popupScreen = ZelkoEngine::Object::op_Implicit(screenHolder) ? screenHolder->GetComponent<HintPopupScreen>() : nullptr;
    timeLeft = float(displayTime);
    armed = armedAtStart;
    // The flag is read once, so setting it later in the scene does not change alreadyDone for this
    // popup.
    if (!StringOperations::IsNullOrEmpty(onceFlagName))
    {
        const int64_t flag = ParseManagedEnumName(ManagedClassOf<OnceFlagId>::Get(), onceFlagName, false);
        alreadyDone = Needed(onceFlags)->IsSet(int32_t(flag));
    }
    ChooseFrame();
    // Comes after ChooseFrame so that the popup's own texture wins over the themed one.
    if (useOwnTexture)
        frameTexture = ownTexture;
    initialised = true;
}

void HintPopup::SetStyle(int32_t themeId)
{
    // The id first, so that a popup set up by this call chooses its frame by the new style.
    themeEntryId = themeId;
    // Init does nothing on a popup that is already set up, so the ChooseFrame call after it is
    // what applies a later change. The id has an effect only with useThemeEntry set.
    Init();
    ChooseFrame();
}

void HintPopup::ChooseFrame()
{
    // A theme entry takes precedence over styleKind. With any styleKind other than 0 or 1 the
    // frame texture keeps its previous value.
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
    // Automatic showing applies only to once-only popups outside trigger mode. Without a delay, a
    // Display refused because of the menu mode leaves wasShown false, so this test passes again
    // next frame and the hint appears as soon as the mode is 0.
    if (!triggerMode && armed && !alreadyDone && onlyOnce && !wasShown)
    {
        if (delay > 0.0f)
            StartCoroutine(DelayedShow());
        else
            Display();
    }
    // The time is tested before it is reduced, so the hint goes one frame after the time runs out:
    // from 3 seconds at 0.5 per frame, six frames bring it to 0 and the seventh hides it. The
    // frame in which Update itself displays the hint already counts.
    if (showing)
    {
        if (timeLeft > 0.0f)
            timeLeft -= ZelkoEngine::Time::get_deltaTime();
        else
        {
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
    if (!StringOperations::Equals(Needed(other)->get_gameObject()->get_tag(), NameText(GameNames::BallTag)))
        return;
    // A popup that is not once-only can show again each time the ball enters.
    if (armed && !alreadyDone && !(onlyOnce && wasShown))
        Display();
}

void HintPopup::Show(bool flag)
{
    Init();
    // The flag also arms or disarms the later trigger and automatic showings. Passing false does
    // not hide a hint that is already up. Neither triggerMode nor alreadyDone is consulted here.
    armed = flag;
    if (flag && !(onlyOnce && wasShown))
        Display();
}

void HintPopup::Display()
{
    Init();
    // Leaves before any sound, notification or state change, so a refused call has no trace. This
    // also covers a second call while this popup's own hint is up.
    if (Needed(menuState)->GetMode() != 0)
        return; // another hint or a modal screen is up
    Needed(soundEffects)->PlayPopup();
    ManagedString* text = Needed(texts)->GetNodeText(textKey);
    if (!StringOperations::IsNullOrEmpty(replacement))
        text = StringOperations::Replace(text, placeholderToken, replacement);
    if (replacementList != nullptr)
    {
        // Each item takes the first token still left, so the items fill the tokens in list order;
        // surplus items change nothing. The single replacement above runs first and takes the
        // tokens it finds, leaving the list only what remains.
        for (int32_t i = 0; i < replacementList->m_Size; ++i)
        {
            // A reference, so the filler for an empty item is written back into the list and not
            // just used for this text.
            ManagedString*& item = replacementList->m_Items->At<ManagedString*>(i);
            if (StringOperations::IsNullOrEmpty(item))
                item = NameText(GameNames::HintPlaceholderFiller);
            text = ReplaceFirst(text, placeholderToken, item);
        }
    }
    Needed(popupScreen)->SetPopup(true, text, iconThemeId, frameTexture);
    // Receivers are told before showing is set, so one that asks IsShowing during the message
    // still gets the earlier value. Hide keeps the same order.
    Notify(notifyObjects, true);
    showing = true;
    wasShown = true;
}

void HintPopup::Hide()
{
    Init();
    // Makes Hide harmless when nothing is up: the screen, which may be drawing another popup's
    // hint, is left alone.
    if (!showing)
        return;
    Needed(popupScreen)->SetPopup(false, Empty(), iconThemeId, frameTexture);
    Notify(notifyObjects, false);
    showing = false;
    // Last, so that the screen is cleared and the receivers are told before the object goes.
    if (onlyOnce && wasShown)
        ZelkoEngine::Object::Destroy(get_gameObject(), 0.0f);
}

System::Collections::IEnumerator* HintPopup::DelayedShow()
{
    auto* routine = static_cast<HintDelayCoroutine*>(AllocateManagedObject(&HintDelayCoroutine::s_ManagedClass));
    routine->popup = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// The public fields are the scene data and the private ones the running state. ChooseFrame is not
// registered, so it can be reached only from this class's own code.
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
