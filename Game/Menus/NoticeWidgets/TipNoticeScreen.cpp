/*
 * Chooses one tip when the scene starts and draws it for a few seconds with immediate-mode GUI.
 * Start fetches the services, finds the flag that decides the key list, lets ShowTip fill text and
 * link, and then starts two TipNoticeDelay routines that turn shown on and off. OnGUI only reads
 * those three fields, so text and link must be ready before shown turns true; Start ensures this
 * by calling ShowTip first. A click on the link button starts a third routine, which opens the
 * target.
 */
#include "Game/Menus/NoticeWidgets/TipNoticeScreen.h"
#include <algorithm>
#include <cmath>
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/NoticeWidgets/BonusHudScreen.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Menus/NoticeWidgets/ItemConfirmScreen.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgets.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgetsHelpers.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Menus/NoticeWidgets/TextCounter.h"
#include "Game/Menus/NoticeWidgets/TimedNoticeScreen.h"
#include "Game/Menus/NoticeWidgets/TipLinkCoroutine.h"
#include "Game/Menus/NoticeWidgets/TipNoticeDelay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using System::StringOperations;
using ZelkoEngine::GUI;
using namespace NoticeWidgetsHelpers;

// The services are fetched before the loop because the loop and ShowTip use them at once. If none
// of the flags is set, no routine is started and this class does not switch the notice on.
void TipNoticeScreen::Start()
{
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    onceFlags = ServiceOf<OnceFlags>(registry, &SceneRegistry::GetOnceFlagsObject);
    texts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
    table = Needed(texts)->GetTable();
    layouts = ScreenLayout::CollectOf<TipNoticeLayout>(this);
    // The order of this array is the priority. With the flags of pairs 1 and 3 both set, pair 3
    // wins and keys1 is not looked at.
    const std::pair<ManagedString*, StringList*> pairs[] = {{flagName3, keys3}, {flagName2, keys2}, {flagName1, keys1}};
    for (const auto& [flagName, keys] : pairs)
    {
        // An empty name marks a pair that is not in use. It has to be skipped before the parse,
        // which needs a member name.
        if (StringOperations::IsNullOrEmpty(flagName))
            continue;
        // IsSet takes a number, so the stored name is looked up in OnceFlagId. Renaming a member
        // of that enum means changing the names stored in these fields too.
        const int64_t flag = ParseManagedEnumName(ManagedClassOf<OnceFlagId>::Get(), flagName, false);
        if (!Needed(onceFlags)->IsSet(int32_t(flag)))
            continue;
        // ShowTip comes before the timers so that the content is in place when shown turns true.
        // Both timers start now and run side by side: the tip appears at 3 s and goes at 7 s, so
        // it is visible for 4 s.
        ShowTip(keys);
        StartCoroutine(ShowAfter(kShowAt));
        StartCoroutine(HideAfter(kHideAt));
        // Leaving here keeps it to one tip. A second matching pair would overwrite text and link
        // and start two more timers on the same flag.
        return;
    }
}

void TipNoticeScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void TipNoticeScreen::ShowTip(StringList* keys)
{
    // The upper bound is exclusive: a list of 4 keys gives an index from 0 to 3. A list whose flag
    // can be set therefore needs at least one key.
    ManagedString* const key = ManagedListGet<ManagedString*>(keys, ZelkoEngine::Random::Range(0, Needed(keys)->m_Size));
    text = Needed(texts)->GetNodeText(key);
    // Cleared first, so a key without an entry in the table below leaves the link empty and OnGUI
    // draws no button.
    link = EmptyText();
    TextSlotsRecord* const slots = Needed(progress)->GetTextSlots();
    // Braced initialisers run from left to right, so the Needed check on slots comes before the
    // plain reads of Slot2 and Slot5. The last two targets are scene names, not addresses, and
    // TipLinkCoroutine tells them apart.
    const std::pair<const char*, ManagedString*> links[] = {
        {GameNames::TipKeyLink0, Needed(slots)->Slot1}, {GameNames::TipKeyLink1, slots->Slot2}, {GameNames::TipKeyLink4, slots->Slot5},
        {GameNames::TipKeyBonusWorld, SceneNameTable::Get(SceneNameTable::kBonusWorld)}, {GameNames::TipKeyAchievements, SceneNameTable::Get(SceneNameTable::kAchievements)}};
    for (const auto& [name, target] : links)
        if (StringOperations::Equals(key, NameText(name)))
            link = target;
}

// This only builds the routine; waiting begins when the result is passed to StartCoroutine.
System::Collections::IEnumerator* TipNoticeScreen::ShowAfter(float seconds)
{
    auto* routine = static_cast<TipNoticeDelay*>(AllocateManagedObject(&TipNoticeDelay::s_ManagedClass));
    routine->screen = this;
    routine->seconds = seconds;
    routine->show = true;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// Uses the same class as ShowAfter with show false, and its seconds count from its own start, not
// from the moment the tip appears.
System::Collections::IEnumerator* TipNoticeScreen::HideAfter(float seconds)
{
    auto* routine = static_cast<TipNoticeDelay*>(AllocateManagedObject(&TipNoticeDelay::s_ManagedClass));
    routine->screen = this;
    routine->seconds = seconds;
    routine->show = false;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// url carries whatever ShowTip put in link, which may be a scene name.
System::Collections::IEnumerator* TipNoticeScreen::OpenLinkAfterClick(ManagedString* url)
{
    auto* routine = static_cast<TipLinkCoroutine*>(AllocateManagedObject(&TipLinkCoroutine::s_ManagedClass));
    routine->screen = this;
    routine->url = url;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void TipNoticeScreen::OnGUI()
{
    if (!shown)
        return;
    ApplyLayout();
    const Rect panel = OnScreen(layoutInUse, kPanel);
    GUI::PushGroup(panel);
    // The button serves as the panel's background and its result is ignored. The group has moved
    // the origin to the panel's corner, hence the 0, 0 position.
    GUI::Button(Rect{0.0f, 0.0f, panel.m_Width, panel.m_Height}, EmptyText(), CustomStyleOf(SkinStyle::Panel));
    GUI::Label(At(layoutInUse, kText, panel), text, CustomStyleOf(SkinStyle::Status));
    GUI::PopGroup();
    // The group is closed first because OnScreen gives screen coordinates. Inside a panel at 100,
    // 50 the button would land 100 to the right and 50 down from its place. The empty check runs
    // before GUI::Button, so without a link the control does not exist at all.
    if (!StringOperations::IsNullOrEmpty(link) &&
        GUI::Button(OnScreen(layoutInUse, kLinkButton), Needed(table)->GetField(kLinkText)))
        StartCoroutine(NameText(GameNames::OpenLinkMethodName), link);
}

// OpenLinkAfterClick must stay in this list under the name OnGUI uses, because its coroutine is
// started by name.
ZELKO_BEGIN_MANAGED_CLASS(TipNoticeScreen, GAME_ASSEMBLY, "", "TipNoticeScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(flagName1, kManagedFieldPublic)
    ZELKO_FIELD(keys1, kManagedFieldPublic)
    ZELKO_FIELD(flagName2, kManagedFieldPublic)
    ZELKO_FIELD(keys2, kManagedFieldPublic)
    ZELKO_FIELD(flagName3, kManagedFieldPublic)
    ZELKO_FIELD(keys3, kManagedFieldPublic)
    ZELKO_FIELD(text, kManagedFieldPrivate)
    ZELKO_FIELD(link, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_LAYOUT_COMPONENT_FIELDS()
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(table, kManagedFieldPrivate)
    ZELKO_WIDGET_BASICS()
    ZELKO_METHOD(ShowTip, kManagedMethodPublic)
    ZELKO_METHOD(ShowAfter, kManagedMethodPublic)
    ZELKO_METHOD(HideAfter, kManagedMethodPublic)
    ZELKO_METHOD(OpenLinkAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
