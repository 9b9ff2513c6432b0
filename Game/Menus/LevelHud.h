#pragma once
// The in-level HUD and small screens that the level's behaviours feed, as far as those need
// them: each keeps the values it is given (the remaining-balls counter, the state meter and
// icon, shown points, pickup counts, the tie notice's visibility and countdown, the height
// slider's value, the explosive balls of the level) and draws nothing yet. One of each per level
// scene, on the objects the registry names. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ExplosiveBall;
struct StringList;

struct LevelHud : ZelkoEngine::MonoBehaviour
{
    int32_t ballCount;
    float meter;
    int32_t icon;
    bool iconVisible;

    void Start() {}
    void Update() {}
    void SetBallCount(int32_t count) { ballCount = count; }
    void AddToBallCount(int32_t count) { ballCount += count; }
    void SubtractFromBallCount(int32_t count) { ballCount -= count; }
    void SetMeter(float value) { meter = value; }
    void SelectIcon(int32_t index) { icon = index; }
    void SetIconVisible(bool visible) { iconVisible = visible; }
    bool IsIconVisible() { return iconVisible; }
    ZELKO_MANAGED_CLASS();
};

// Shown on a tie for displayTime seconds of frame time, then hidden with the countdown reset.
struct TieNotice : ZelkoEngine::MonoBehaviour
{
    bool visible;
    float displayTime;
    float timeLeft;

    void Ctor();
    void Update();
    void Show() { visible = true; }
    ZELKO_MANAGED_CLASS();
};

// The explosive balls of the level: kind 0 goes to the last empty slot from index 1 on (or is
// appended), kind 1 to slot 0.
struct ExplosiveIndicator : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ExplosiveBall*>* balls;
    int32_t used;

    void Register(ExplosiveBall* ball);
    int32_t GetCount() { return used; }
    ExplosiveBall* GetBall(int32_t index);
    ZELKO_MANAGED_CLASS();
};

struct CountDisplay : ZelkoEngine::MonoBehaviour
{
    int32_t total;
    int32_t count;
    void SetTotal(int32_t value) { total = value; }
    void SetCount(int32_t value) { count = value; }
    ZELKO_MANAGED_CLASS();
};

struct PointsDisplay : ZelkoEngine::MonoBehaviour
{
    int32_t points;
    void SetPoints(int32_t value) { points = value; }
    ZELKO_MANAGED_CLASS();
};

struct LevelResultScreen : ZelkoEngine::MonoBehaviour
{
    int32_t points;
    int32_t bestPoints;
    int32_t targetPoints;
    void SetPoints(int32_t value) { points = value; }
    void SetBestPoints(int32_t value) { bestPoints = value; }
    void SetTargetPoints(int32_t value) { targetPoints = value; }
    ZELKO_MANAGED_CLASS();
};

// The profile display the profile badge fills: the text lines it shows.
struct ProfileDisplay : ZelkoEngine::MonoBehaviour
{
    StringList* lines;
    ZELKO_MANAGED_CLASS();
};
