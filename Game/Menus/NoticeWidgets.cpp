#include "Game/Menus/NoticeWidgets.h"
#include <algorithm>
#include <cmath>
#include "Game/Gameplay/EntryList.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/ScriptSupport.h"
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
using Rect = ZelkoEngine::Rect;

namespace
{
[[noreturn]] void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

Rect At(ScreenLayout* layout, int32_t slot, const Rect& parent)
{
    return GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layout, slot), parent);
}

Rect OnScreen(ScreenLayout* layout, int32_t slot)
{
    return GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layout, slot));
}

// The texture for a value of 1-6 among the six value icons; none for other values.
ZelkoEngine::Texture* ValueIcon(ManagedArrayOf<ZelkoEngine::Texture*>* icons, int32_t value)
{
    if (value < 1 || value > 6)
        return nullptr;
    if (Needed(icons)->length < value)
        RaiseIndex();
    return icons->At<ZelkoEngine::Texture*>(value - 1);
}

MatchController* OptionalMatch(SceneRegistry* registry)
{
    ZelkoEngine::GameObject* object = Needed(registry)->GetMatchObject();
    return ZelkoEngine::Object::op_Implicit(object) ? object->GetComponent<MatchController>() : nullptr;
}
}

// ---- the notice panel -------------------------------------------------------------------------

void NoticePanelScreen::Start()
{
    registry = FindRegistry();
    soundEffects = ComponentOf<SoundEffects>(Needed(registry)->GetSoundObject());
    hints = ComponentOf<HintBuilder>(registry->GetHintsObject());
    menuState = ComponentOf<MenuState>(registry->GetMenuStateObject());
    texts = ComponentOf<LocalizedTexts>(registry->GetTextsObject());
    table = Needed(texts)->GetTable();
    if (slots == nullptr)
        slots = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), kSlotsLength));
    layouts = ScreenLayout::CollectOf<NoticePanelLayout>(this);
}

void NoticePanelScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void NoticePanelScreen::SetSlot(int32_t index, int32_t kind)
{
    if (slots == nullptr)
        slots = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), kSlotsLength));
    if (index < 0 || index >= slots->length)
        RaiseIndex();
    slots->At<int32_t>(index) = kind;
}

void NoticePanelScreen::PreviousPage()
{
    page = std::clamp(page - 1, 0, kPageCount - 1);
}

void NoticePanelScreen::NextPage()
{
    page = std::clamp(page + 1, 0, kPageCount - 1);
}

void NoticePanelScreen::OnGUI()
{
    ApplyLayout();
    if (Needed(menuState)->GetMode() != 0 || page < 0)
        return;
    const Rect screen = OnScreen(layoutInUse, kScreen);
    PanelBackdrop(screen, CustomStyleOf(1), true);
    GUI::PushGroup(screen);
    const Rect inner = At(layoutInUse, kInner, screen);
    GUI::PushGroup(inner);
    if (page >= Needed(slots)->length)
        RaiseIndex();
    const int32_t kind = slots->At<int32_t>(page);
    HintNotice* notice = Needed(Needed(hints)->GetItemTexts(kind));
    GUI::Label(At(layoutInUse, kTitle, inner), notice->Title, CustomStyleOf(9));
    GUI::Label(At(layoutInUse, kText, inner), StringOperations::Concat(NameText(GameNames::NoticeTextPrefix), notice->Description),
               CustomStyleOf(9));
    GUI::PopGroup();
    if (hints->IsAvailable(kind))
    {
        GUI::DrawTexture(At(layoutInUse, kIcon, screen), icon, 2);
        GUI::Label(At(layoutInUse, kCost, screen),
                   StringOperations::Concat(NameText(GameNames::NoticeCostPrefix), NumberText(hints->GetPrice(kind))), CustomStyleOf(4));
        if (GUI::Button(At(layoutInUse, kUseButton, screen), Needed(table)->GetField(kUseText)))
        {
            Needed(soundEffects)->PlayClick();
            Needed(hints->Buy(kind) ? successPopup : failurePopup)->Show(true);
        }
    }
    GUI::PopGroup();
    PanelBackdrop(screen, CustomStyleOf(1), false);
}

// ---- the item offer ---------------------------------------------------------------------------

void ItemConfirmScreen::Ctor()
{
    placeholder = NameText(GameNames::HintPlaceholderToken);
}

void ItemConfirmScreen::Start()
{
    registry = FindRegistry();
    progress = ComponentOf<ProgressFacade>(Needed(registry)->GetProgressObject());
    ZelkoEngine::GameObject* session = registry->GetSessionStateObject();
    sessionState = ZelkoEngine::Object::op_Implicit(session) ? session->GetComponent<SessionState>() : nullptr;
    soundEffects = ComponentOf<SoundEffects>(registry->GetSoundObject());
    texts = ComponentOf<LocalizedTexts>(registry->GetTextsObject());
    table = Needed(texts)->GetTable();
    menuState = ComponentOf<MenuState>(registry->GetMenuStateObject());
    entryList = ComponentOf<NamedEntryList>(registry->GetEntryListObject());
    hintScreen = ComponentOf<HintPopupScreen>(SceneRegistry::FindHintScreenObject());
    layouts = ScreenLayout::CollectOf<ItemConfirmLayout>(this);
}

void ItemConfirmScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void ItemConfirmScreen::Open(int32_t armedFlag, ProfileRecord* offered)
{
    armed = armedFlag != 0;
    entry = offered;
    question = StringOperations::Replace(Needed(table)->GetField(kQuestionText), placeholder, Needed(offered)->Text1);
}

void ItemConfirmScreen::OnGUI()
{
    GUI::set_depth(0);
    ApplyLayout();
    const Rect screen = OnScreen(layoutInUse, kScreen);
    GUI::PushGroup(screen);
    if (Needed(hintScreen)->IsShown() && armed)
    {
        state = kOfferShown;
        const Rect offer = At(layoutInUse, kOfferButton, screen);
        if (GUI::Button(offer, EmptyText()))
        {
            Needed(soundEffects)->PlayClick();
            state = kAsking;
            hintScreen->SetShown(false);
            Needed(menuState)->SetMode(1);
        }
        GUI::PushGroup(offer);
        GUI::DrawTexture(At(layoutInUse, kOfferIcon, offer), icon, 2);
        GUI::PopGroup();
    }
    else if (!hintScreen->IsShown())
        armed = false; // the popup closed without the offer taken: it does not come back by itself
    if (state == kAsking)
    {
        const Rect dialog = At(layoutInUse, kDialog, screen);
        GUI::PushGroup(dialog);
        const Rect whole{0.0f, 0.0f, dialog.m_Width, dialog.m_Height};
        PanelBackdrop(whole, CustomStyleOf(1), true);
        GUI::Label(At(layoutInUse, kQuestion, dialog), question, CustomStyleOf(2));
        const Rect buttons = At(layoutInUse, kButtons, dialog);
        GUI::PushGroup(buttons);
        if (GUI::Button(At(layoutInUse, kYesButton, buttons), Needed(table)->GetField(kYesText)))
        {
            Needed(soundEffects)->PlayClick();
            state = kIdle;
            Needed(menuState)->SetMode(0);
            Needed(entryList)->Add(entry);
        }
        else if (GUI::Button(At(layoutInUse, kNoButton, buttons), table->GetField(kNoText)))
        {
            Needed(soundEffects)->PlayClick();
            state = kIdle;
            Needed(menuState)->SetMode(0);
        }
        GUI::PopGroup();
        PanelBackdrop(whole, CustomStyleOf(1), false);
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

// ---- the bonus display ------------------------------------------------------------------------

void BonusHudScreen::Start()
{
    registry = FindRegistry();
    hints = ComponentOf<HintBuilder>(Needed(registry)->GetHintsObject());
    layouts = ScreenLayout::CollectOf<BonusHudLayout>(this);
}

void BonusHudScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void BonusHudScreen::OnGUI()
{
    const bool ballExists = ZelkoEngine::Object::op_Implicit(ball);
    if (!ballExists && value <= 0)
        return;
    if (ballExists)
        value = ball->GetHudValue();
    ApplyLayout();
    const int32_t bonus = Needed(hints)->RewardFor(Needed(prize)->GetOutcome());
    ManagedString* const total = NumberText(value * bonus);
    const Rect screen = OnScreen(layoutInUse, kScreen);
    GUI::Button(screen, EmptyText(), CustomStyleOf(1)); // nothing on it takes a press
    GUI::PushGroup(screen);
    GUI::DrawTexture(At(layoutInUse, kIconA, screen), iconA, 2);
    GUI::Button(At(layoutInUse, kBonusButton, screen), StringOperations::Concat(NumberText(bonus), NameText(GameNames::BonusValueSuffix)),
                CustomStyleOf(2));
    ZelkoEngine::Texture* const valueIcon = ValueIcon(valueIcons, value);
    GUI::DrawTexture(At(layoutInUse, kIconB, screen), valueIcon != nullptr ? valueIcon : iconB, 2);
    GUI::Button(At(layoutInUse, kCaptionButton, screen), NameText(GameNames::BonusTotalCaption), CustomStyleOf(2));
    GUI::DrawTexture(At(layoutInUse, kIconA2, screen), iconA, 2);
    GUI::Button(At(layoutInUse, kTotalButton, screen), total, CustomStyleOf(2));
    GUI::PopGroup();
    if (!ballExists)
        GUI::Button(OnScreen(layoutInUse, kCollectButton), StringOperations::Concat(NameText(GameNames::BonusCollectPrefix), total),
                    CustomStyleOf(7));
}

// ---- the collect counter ----------------------------------------------------------------------

void CollectCounterScreen::Ctor()
{
    inUse = NewLayout(kSlotCount);
}

void CollectCounterScreen::Start()
{
    registry = FindRegistry();
    match = OptionalMatch(registry);
}

void CollectCounterScreen::ApplyLayout()
{
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

void CollectCounterScreen::CopyLayoutToClasses()
{
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kButton, kLabel, kIcon});
}

void CollectCounterScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    if (match == nullptr || match->runState == 0)
    {
        GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kButton), screen), EmptyText(), CustomStyleOf(1));
        GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLabel), screen),
                   StringOperations::Concat3(NumberText(found), NameText(GameNames::EntryLabelSeparator), NumberText(total)),
                   CustomStyleOf(2));
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kIcon), screen), icon, 0);
    }
    GUI::PopGroup();
}

// ---- the timed notice -------------------------------------------------------------------------

void TimedNoticeScreen::Ctor()
{
    duration = 3.0f;
    inUse = NewLayout(kSlotCount);
}

void TimedNoticeScreen::Start()
{
    timeLeft = duration;
    registry = FindRegistry();
    table = Needed(ComponentOf<LocalizedTexts>(Needed(registry)->GetTextsObject()))->GetTable();
    match = ComponentOf<MatchController>(registry->GetMatchObject());
}

void TimedNoticeScreen::Update()
{
    if (!shown)
        return;
    if (timeLeft > 0.0f)
        timeLeft -= ZelkoEngine::Time::get_deltaTime();
    else
    {
        shown = false;
        timeLeft = duration;
    }
}

void TimedNoticeScreen::ApplyLayout()
{
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

void TimedNoticeScreen::CopyLayoutToClasses()
{
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kFirstLine, kSecondLine});
}

void TimedNoticeScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    if (Needed(match)->runState == 0 && shown)
    {
        GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kFirstLine), screen), Needed(table)->GetField(kFirstText), CustomStyleOf(7));
        GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kSecondLine), screen), table->GetField(kSecondText), CustomStyleOf(7));
    }
    GUI::PopGroup();
}

// ---- the tip notice ---------------------------------------------------------------------------

bool TipNoticeDelay::MoveNext()
{
    switch (state)
    {
        case 0:
            current = WaitSeconds(seconds);
            state = 1;
            return true;
        case 1:
            state = -1;
            current = nullptr;
            Needed(screen)->shown = show;
            return false;
        default:
            return false;
    }
}

bool TipLinkCoroutine::MoveNext()
{
    switch (state)
    {
        case 0:
            Needed(Needed(screen)->soundEffects)->PlayClick();
            current = WaitSeconds(0.35f);
            state = 1;
            return true;
        case 1:
            state = -1;
            current = nullptr;
            if (StringOperations::Equals(url, SceneNameTable::Get(8)) || StringOperations::Equals(url, SceneNameTable::Get(13)))
                LoadSceneOrQuit(url);
            else if (!StringOperations::IsNullOrEmpty(url))
                ZelkoEngine::Application::OpenURL(url);
            return false;
        default:
            return false;
    }
}

void TipNoticeScreen::Start()
{
    registry = FindRegistry();
    soundEffects = ComponentOf<SoundEffects>(Needed(registry)->GetSoundObject());
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    onceFlags = ComponentOf<OnceFlags>(registry->GetOnceFlagsObject());
    texts = ComponentOf<LocalizedTexts>(registry->GetTextsObject());
    table = Needed(texts)->GetTable();
    layouts = ScreenLayout::CollectOf<TipNoticeLayout>(this);
    const std::pair<ManagedString*, StringList*> pairs[] = {{flagName3, keys3}, {flagName2, keys2}, {flagName1, keys1}};
    for (const auto& [flagName, keys] : pairs)
    {
        if (StringOperations::IsNullOrEmpty(flagName))
            continue;
        const int64_t flag = ParseManagedEnumName(ManagedClassOf<OnceFlagId>::Get(), flagName, false);
        if (!Needed(onceFlags)->IsSet(int32_t(flag)))
            continue;
        ShowTip(keys);
        StartCoroutine(ShowAfter(kShowAt));
        StartCoroutine(HideAfter(kHideAt));
        return;
    }
}

void TipNoticeScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void TipNoticeScreen::ShowTip(StringList* keys)
{
    ManagedString* const key = ManagedListGet<ManagedString*>(keys, ZelkoEngine::Random::Range(0, Needed(keys)->m_Size));
    text = Needed(texts)->GetNodeText(key);
    link = EmptyText();
    TextSlotsRecord* const slots = Needed(progress)->GetTextSlots();
    const std::pair<const char*, ManagedString*> links[] = {
        {GameNames::TipKeyLink0, Needed(slots)->Slot1}, {GameNames::TipKeyLink1, slots->Slot2}, {GameNames::TipKeyLink4, slots->Slot5},
        {GameNames::TipKeyBonusWorld, SceneNameTable::Get(13)}, {GameNames::TipKeyAchievements, SceneNameTable::Get(8)}};
    for (const auto& [name, target] : links)
        if (StringOperations::Equals(key, NameText(name)))
            link = target;
}

System::Collections::IEnumerator* TipNoticeScreen::ShowAfter(float seconds)
{
    auto* routine = static_cast<TipNoticeDelay*>(AllocateManagedObject(&TipNoticeDelay::s_ManagedClass));
    routine->screen = this;
    routine->seconds = seconds;
    routine->show = true;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

System::Collections::IEnumerator* TipNoticeScreen::HideAfter(float seconds)
{
    auto* routine = static_cast<TipNoticeDelay*>(AllocateManagedObject(&TipNoticeDelay::s_ManagedClass));
    routine->screen = this;
    routine->seconds = seconds;
    routine->show = false;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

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
    GUI::Button(Rect{0.0f, 0.0f, panel.m_Width, panel.m_Height}, EmptyText(), CustomStyleOf(1));
    GUI::Label(At(layoutInUse, kText, panel), text, CustomStyleOf(9));
    GUI::PopGroup();
    if (!StringOperations::IsNullOrEmpty(link) &&
        GUI::Button(OnScreen(layoutInUse, kLinkButton), Needed(table)->GetField(kLinkText)))
        StartCoroutine(NameText(GameNames::OpenLinkMethodName), link);
}

// ---- the debug text counter -------------------------------------------------------------------

void TextCounter::Update()
{
    frameTime = ZelkoEngine::Time::get_deltaTime();
    // No time passes while the game is paused: the rate is 0 then, not the infinite quotient.
    fps = frameTime > 0.0f ? float(std::nearbyint(1.0 / double(frameTime))) : 0.0f;
    static constexpr const char* kDeviceClassNames[] = {"Small", "Medium", "Large", "ExtraLarge"};
    const int32_t rate = fps < 2147483648.0f ? int32_t(fps) : 2147483647;
    ManagedString* const parts[] = {
        NameText(GameNames::CounterLabelWidth), NumberText(ZelkoEngine::Screen::get_width()), NameText(GameNames::CounterLabelHeight),
        NumberText(ZelkoEngine::Screen::get_height()), NameText(GameNames::CounterLabelClass),
        NameText(kDeviceClassNames[ScreenSizeHelper::GetDeviceClass()]), NameText(GameNames::CounterLabelRate), NumberText(rate)};
    ManagedString* line = EmptyText();
    for (ManagedString* part : parts)
        line = StringOperations::Concat(line, part);
    Needed(GetComponent<ZelkoEngine::GUIText>())->set_text(line);
}

// ---- registration ------------------------------------------------------------------------------

#define ZELKO_NOTICE_LAYOUT_REGISTRATION(NAME)                                                                         \
    ZELKO_BEGIN_MANAGED_CLASS(NAME, GAME_ASSEMBLY, "", #NAME, ScreenLayout)                                             \
    ZELKO_END_MANAGED_CLASS()
ZELKO_NOTICE_LAYOUT_REGISTRATION(NoticePanelLayout)
ZELKO_NOTICE_LAYOUT_REGISTRATION(ItemConfirmLayout)
ZELKO_NOTICE_LAYOUT_REGISTRATION(BonusHudLayout)
ZELKO_NOTICE_LAYOUT_REGISTRATION(TipNoticeLayout)

#define ZELKO_WIDGET_BASICS()                                                                                          \
    ZELKO_METHOD(Start, kManagedMethodPrivate)                                                                         \
    ZELKO_METHOD(Update, kManagedMethodPrivate)                                                                        \
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)                                                                         \
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
#define ZELKO_LAYOUT_COMPONENT_FIELDS()                                                                                \
    ZELKO_FIELD(layouts, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)                                                                     \
    ZELKO_FIELD(registry, kManagedFieldPrivate)

ZELKO_BEGIN_MANAGED_CLASS(NoticePanelScreen, GAME_ASSEMBLY, "", "NoticePanelScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(slots, kManagedFieldPrivate)
    ZELKO_FIELD(page, kManagedFieldPublic)
    ZELKO_FIELD(successPopup, kManagedFieldPublic)
    ZELKO_FIELD(failurePopup, kManagedFieldPublic)
    ZELKO_FIELD(icon, kManagedFieldPublic)
    ZELKO_LAYOUT_COMPONENT_FIELDS()
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(hints, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(table, kManagedFieldPrivate)
    ZELKO_WIDGET_BASICS()
    ZELKO_METHOD(SetSlot, kManagedMethodPublic)
    ZELKO_METHOD(PreviousPage, kManagedMethodPublic)
    ZELKO_METHOD(NextPage, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ItemConfirmScreen, GAME_ASSEMBLY, "", "ItemConfirmScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(icon, kManagedFieldPublic)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_FIELD(armed, kManagedFieldPrivate)
    ZELKO_FIELD(entry, kManagedFieldPrivate)
    ZELKO_FIELD(question, kManagedFieldPrivate)
    ZELKO_FIELD(placeholder, kManagedFieldPrivate)
    ZELKO_LAYOUT_COMPONENT_FIELDS()
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(entryList, kManagedFieldPrivate)
    ZELKO_FIELD(hintScreen, kManagedFieldPrivate)
    ZELKO_FIELD(table, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_WIDGET_BASICS()
    ZELKO_METHOD(Open, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BonusHudScreen, GAME_ASSEMBLY, "", "BonusHudScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(iconA, kManagedFieldPublic)
    ZELKO_FIELD(iconB, kManagedFieldPublic)
    ZELKO_FIELD(valueIcons, kManagedFieldPublic)
    ZELKO_FIELD(prize, kManagedFieldPublic)
    ZELKO_FIELD(ball, kManagedFieldPublic)
    ZELKO_FIELD(value, kManagedFieldPrivate)
    ZELKO_LAYOUT_COMPONENT_FIELDS()
    ZELKO_FIELD(hints, kManagedFieldPrivate)
    ZELKO_WIDGET_BASICS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CollectCounterScreen, GAME_ASSEMBLY, "", "CollectCounterScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_INLINE_SET_FIELDS()
    ZELKO_FIELD(icon, kManagedFieldPublic)
    ZELKO_FIELD(total, kManagedFieldPrivate)
    ZELKO_FIELD(found, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_WIDGET_BASICS()
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(SetTotal, kManagedMethodPublic)
    ZELKO_METHOD(SetFound, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TimedNoticeScreen, GAME_ASSEMBLY, "", "TimedNoticeScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_INLINE_SET_FIELDS()
    ZELKO_FIELD(duration, kManagedFieldPublic)
    ZELKO_FIELD(timeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(table, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_WIDGET_BASICS()
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(Show, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

#define ZELKO_TIP_COROUTINE_MEMBERS()                                                                                  \
    ZELKO_INTERFACE(System::Collections::IEnumerator)                                                                  \
    ZELKO_FIELD(screen, kManagedFieldPrivate)                                                                          \
    ZELKO_FIELD(current, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(state, kManagedFieldPrivate)                                                                           \
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)                                                               \
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)                                \
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)

ZELKO_BEGIN_MANAGED_CLASS(TipNoticeDelay, GAME_ASSEMBLY, "", "TipNoticeDelay", ManagedObject)
    ZELKO_FIELD(seconds, kManagedFieldPrivate)
    ZELKO_FIELD(show, kManagedFieldPrivate)
    ZELKO_TIP_COROUTINE_MEMBERS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TipLinkCoroutine, GAME_ASSEMBLY, "", "TipLinkCoroutine", ManagedObject)
    ZELKO_FIELD(url, kManagedFieldPrivate)
    ZELKO_TIP_COROUTINE_MEMBERS()
ZELKO_END_MANAGED_CLASS()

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

ZELKO_BEGIN_MANAGED_CLASS(TextCounter, GAME_ASSEMBLY, "", "TextCounter", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(fps, kManagedFieldPrivate)
    ZELKO_FIELD(frameTime, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
