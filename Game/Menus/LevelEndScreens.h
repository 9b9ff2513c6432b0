#pragma once
// The screens of a level's end, shown until their first click. LevelLostScreen (match state 5)
// offers the world's menu scene and a retry of the level, rebuilt from the world and level
// numbers. LevelResultScreen (state 4) shows this play's goal points with zero to three stars,
// the stored record or the new-record note, and menu, replay and (levels 1-8) next-level buttons;
// a locked next level shows its price, and with the unlock counter at the price a click unlocks
// it in the world record, spends the counter and loads it. Both leave through
// LeaveLevelCoroutine: with a bonus prize in the scene the match goes to state 7 and the prize
// plays for 16 s of game time first, then the overlay, the click and the load 0.35 s later.
// Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct BonusPrize;
struct CountersRecord;
struct LevelRecord;
struct LoadingOverlay;
struct MatchController;
struct ProgressFacade;
struct SceneRegistry;
struct ScoreKeeper;
struct SessionState;
struct SoundEffects;
struct TextTable;
struct ThemeAssets;
struct WorldRecord;

namespace LeaveLevel
{
// The first step of a leaving screen's coroutine: false when the screen already leaves; else it
// is busy from now on and, with a bonus prize in the scene, the match goes to state 7, the prize
// is revealed with the outcome and its object and component are given back.
bool Begin(bool& busy, SceneRegistry* registry, MatchController* match, int32_t outcome, ZelkoEngine::GameObject*& prizeObject,
           BonusPrize*& prize);
}

template<class Screen, int32_t Outcome>
struct LeaveLevelCoroutine : ManagedObject
{
    static constexpr float kPrizeSeconds = 16.0f;
    static constexpr float kWaitSeconds = 0.35f;

    ManagedString* target;
    Screen* screen;
    ZelkoEngine::GameObject* prizeObject;
    BonusPrize* prize;
    ManagedObject* current;
    bool disposing;
    int32_t state; // 0 first step, 1 after the prize's wait, 2 after the short wait, -1 finished

    static System::Collections::IEnumerator* New(Screen* owner, ManagedString* destination)
    {
        auto* routine = static_cast<LeaveLevelCoroutine*>(AllocateManagedObject(&s_ManagedClass));
        routine->target = destination;
        routine->screen = owner;
        return reinterpret_cast<System::Collections::IEnumerator*>(routine);
    }

    bool MoveNext()
    {
        switch (state)
        {
            case 0:
                if (!LeaveLevel::Begin(ScriptSupport::Needed(screen)->busy, screen->registry, screen->match, Outcome, prizeObject, prize))
                {
                    state = -1;
                    return false;
                }
                if (prizeObject != nullptr)
                    return Yield(kPrizeSeconds, 1);
                [[fallthrough]];
            case 1:
                ScriptSupport::Needed(screen->loadingOverlay)->Show(true);
                ScriptSupport::Needed(screen->soundEffects)->PlayClick();
                return Yield(kWaitSeconds, 2);
            case 2:
                state = -1;
                current = nullptr;
                ScriptSupport::LoadSceneOrQuit(target);
                return false;
            default:
                return false;
        }
    }
    ManagedObject* get_Current() { return current; }
    void Reset();
    ZELKO_MANAGED_CLASS();

private:
    bool Yield(float seconds, int32_t next)
    {
        current = ScriptSupport::WaitSeconds(seconds);
        state = disposing ? -1 : next;
        return true;
    }
};

struct LevelLostScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot
    {
        kScreen, kPanel, kMessage, kDecoration, kUnused4, kButtons, kWorldButton, kRetryButton, kUnused8, kWorldIcon,
        kRetryIcon, kUnused11, kSlotCount
    };
    static constexpr int32_t kMessageText = 25;
    static constexpr int32_t kPrizeOutcome = 1;

    ZELKO_INLINE_SETS()
    ZelkoEngine::Texture* decorationTexture;
    ZelkoEngine::Texture* themeDecoration;
    ZelkoEngine::Texture* worldIcon;
    ZelkoEngine::Texture* retryIcon;
    int32_t world;
    int32_t level;
    MatchController* match;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    TextTable* texts;
    LoadingOverlay* loadingOverlay;
    bool busy;
    ThemeAssets* theme;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    ZELKO_MANAGED_CLASS();
};

struct LevelResultScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot
    {
        kScreen, kPanel, kTitle, kResultBox, kPointsGroup, kPointsCaption, kPointsNumber, kStarsGroup, kStar1,
        kRecordGroup = kStar1 + 3, kNewRecordNote, kRecordCaption, kRecordNumber, kRecordStarsGroup, kRecordStar1,
        kDecoration = kRecordStar1 + 3, kUnused20, kButtons, kMenuButton, kReplayButton, kNextButton, kPriceIcon, kPriceLabel,
        kMenuIcon, kReplayIcon, kNextIcon, kSlotCount
    };
    static constexpr int32_t kTitleText = 24;
    static constexpr int32_t kPointsText = 26;
    static constexpr int32_t kRecordText = 27;
    static constexpr int32_t kNewRecordText = 28;
    static constexpr int32_t kPrizeOutcome = 0;
    // The last level that shows a next-level button (a tenth level exists, but not from the ninth).
    static constexpr int32_t kLastWithNext = 8;

    ZELKO_INLINE_SETS()
    ZelkoEngine::Texture* fullStar;
    ZelkoEngine::Texture* emptyStar;
    ZelkoEngine::Texture* priceIcon;
    ZelkoEngine::Texture* decorationTexture;
    ZelkoEngine::Texture* themeDecoration;
    ZelkoEngine::Texture* menuIcon;
    ZelkoEngine::Texture* replayIcon;
    ZelkoEngine::Texture* nextIcon;
    int32_t world;
    int32_t level;
    int32_t goalPoints;
    int32_t targetPoints;
    int32_t stars;
    int32_t recordPoints;
    int32_t recordStars;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    ProgressFacade* progress;
    TextTable* texts;
    LoadingOverlay* loadingOverlay;
    SessionState* sessionState;
    bool busy;
    WorldRecord* worldRecord;
    LevelRecord* nextEntry;
    CountersRecord* counters;
    ThemeAssets* theme;
    ScoreKeeper* scores;
    MatchController* match;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void SetGoalPoints(int32_t points) { goalPoints = points; }
    void SetTargetPoints(int32_t points) { targetPoints = points; }
    void SetRecordPoints(int32_t points) { recordPoints = points; }
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    ZELKO_MANAGED_CLASS();

private:
    void DrawButtons(const ZelkoEngine::Rect& panel);
};
