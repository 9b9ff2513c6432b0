#pragma once
// The small screens other objects feed. NoticePanelScreen shows one of three pages of notice
// offers (the notice of the page's slot, and while it can be had its cost and a use button that
// shows the success or the failure popup). ItemConfirmScreen offers, while the hint popup is up
// and it was armed, a button that asks whether to take the offered entry. BonusHudScreen shows
// the exploding ball's bonus while the ball lives and the collected total after it. The collect
// counter shows found / total while the match runs; the timed notice shows its two lines for
// duration seconds of game time after each Show while the match runs; the tip notice picks, at
// start, the tip of the last of its three pairs whose once-flag is set and shows it from 3 s to
// 7 s, with a link button where its key has one. TextCounter writes the screen size, the device
// class and the frame rate into its GUI text every frame (0 while no time passes). Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct BonusPrize;
struct ExplosiveBall;
struct HintBuilder;
struct HintPopup;
struct HintPopupScreen;
struct LocalizedTexts;
struct MatchController;
struct MenuState;
struct NamedEntryList;
struct OnceFlags;
struct ProfileRecord;
struct ProgressFacade;
struct SceneRegistry;
struct SessionState;
struct SoundEffects;
struct StringList;
struct TextTable;

#define ZELKO_NOTICE_LAYOUT_CLASS(NAME)                                                                                \
    struct NAME : ScreenLayout                                                                                         \
    {                                                                                                                  \
        ZELKO_MANAGED_CLASS();                                                                                         \
    };
ZELKO_NOTICE_LAYOUT_CLASS(NoticePanelLayout)
ZELKO_NOTICE_LAYOUT_CLASS(ItemConfirmLayout)
ZELKO_NOTICE_LAYOUT_CLASS(BonusHudLayout)
ZELKO_NOTICE_LAYOUT_CLASS(TipNoticeLayout)
#undef ZELKO_NOTICE_LAYOUT_CLASS

struct NoticePanelScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kInner, kTitle, kText, kIcon, kCost, kUseButton, kSlotCount };
    static constexpr int32_t kSlotsLength = 36;
    static constexpr int32_t kPageCount = 3;
    static constexpr int32_t kUseText = 94;

    ManagedArrayOf<int32_t>* slots; // the notice kind of each slot
    int32_t page; // below 0: nothing shows until the pager turns a page
    HintPopup* successPopup;
    HintPopup* failurePopup;
    ZelkoEngine::Texture* icon;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    HintBuilder* hints;
    LocalizedTexts* texts;
    MenuState* menuState;
    TextTable* table;

    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    // Raises IndexOutOfRangeException outside 0-35.
    void SetSlot(int32_t index, int32_t kind);
    void PreviousPage();
    void NextPage();
    ZELKO_MANAGED_CLASS();
};

struct ItemConfirmScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kOfferButton, kOfferIcon, kDialog, kQuestion, kButtons, kYesButton, kNoButton, kSlotCount };
    enum State { kIdle, kOfferShown, kAsking };
    static constexpr int32_t kQuestionText = 90;
    static constexpr int32_t kYesText = 31;
    static constexpr int32_t kNoText = 32;

    ZelkoEngine::Texture* icon;
    int32_t state;
    bool armed;
    ProfileRecord* entry;
    ManagedString* question;
    ManagedString* placeholder;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;
    SoundEffects* soundEffects;
    LocalizedTexts* texts;
    MenuState* menuState;
    NamedEntryList* entryList;
    HintPopupScreen* hintScreen;
    TextTable* table;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void Open(int32_t armedFlag, ProfileRecord* offered);
    ZELKO_MANAGED_CLASS();
};

struct BonusHudScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kIconA, kBonusButton, kIconB, kCaptionButton, kIconA2, kTotalButton, kCollectButton, kSlotCount };

    ZelkoEngine::Texture* iconA;
    ZelkoEngine::Texture* iconB;
    ManagedArrayOf<ZelkoEngine::Texture*>* valueIcons; // the icons of the values 1-6
    BonusPrize* prize;
    ExplosiveBall* ball; // stored by the exploding ball while it exists
    int32_t value;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    HintBuilder* hints;

    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};

struct CollectCounterScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kButton, kLabel, kIcon, kSlotCount };

    ZELKO_INLINE_SETS()
    ZelkoEngine::Texture* icon;
    int32_t total;
    int32_t found;
    SceneRegistry* registry;
    MatchController* match; // null in a scene without a match

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void SetTotal(int32_t value) { total = value; }
    void SetFound(int32_t value) { found = value; }
    ZELKO_MANAGED_CLASS();
};

struct TimedNoticeScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kFirstLine, kSecondLine, kSlotCount };
    static constexpr int32_t kFirstText = 21;
    static constexpr int32_t kSecondText = 22;

    ZELKO_INLINE_SETS()
    float duration;
    float timeLeft;
    bool shown;
    SceneRegistry* registry;
    TextTable* table;
    MatchController* match;

    void Ctor();
    void Start();
    void Update();
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void Show() { shown = true; }
    ZELKO_MANAGED_CLASS();
};

// Waits its seconds of game time, then shows or hides its tip notice.
struct TipNoticeDelay : ManagedObject
{
    struct TipNoticeScreen* screen;
    float seconds;
    bool show;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};

// The tip's link: the click, 0.35 s, then the bonus world's or the achievements' scene, or the
// address.
struct TipLinkCoroutine : ManagedObject
{
    ManagedString* url;
    struct TipNoticeScreen* screen;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};

struct TipNoticeScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kPanel, kText, kLinkButton, kSlotCount };
    static constexpr int32_t kLinkText = 104;
    static constexpr float kShowAt = 3.0f;
    static constexpr float kHideAt = 7.0f;

    ManagedString* flagName1; // a once-flag member name, or empty
    StringList* keys1;
    ManagedString* flagName2;
    StringList* keys2;
    ManagedString* flagName3;
    StringList* keys3;
    ManagedString* text;
    ManagedString* link;
    bool shown;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    ProgressFacade* progress;
    OnceFlags* onceFlags;
    LocalizedTexts* texts;
    TextTable* table;

    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void ShowTip(StringList* keys);
    System::Collections::IEnumerator* ShowAfter(float seconds);
    System::Collections::IEnumerator* HideAfter(float seconds);
    System::Collections::IEnumerator* OpenLinkAfterClick(ManagedString* url);
    ZELKO_MANAGED_CLASS();
};

struct TextCounter : ZelkoEngine::MonoBehaviour
{
    float fps;
    float frameTime;

    void Start() {}
    void Update();
    ZELKO_MANAGED_CLASS();
};
