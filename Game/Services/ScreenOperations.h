#pragma once
// ScreenOperations is the table of what the game's services and behaviours do to its screens and
// HUDs (Game/Menus, the layer above them): one function a call, each calling the screen's own
// member. The screens' layer registers the one table during static initialisation, before any
// script runs; Screens() answers it, and a program that runs scripts without the screens' layer
// linked ends with a fatal error that says so. Callers check the screen for null first, as they
// would before a member call. Main thread.
#include <cstdint>
#include "Game/Services/ScreenClasses.h"

struct ExplosiveBall;
struct LevelRecord;
struct ProfileRecord;
struct StringList;
struct ManagedString;

struct ScreenOperations
{
    void (*showHint)(HintPopup* popup, bool flag);
    void (*setHintStyle)(HintPopup* popup, int32_t themeId);
    void (*setHintReplacements)(HintPopup* popup, StringList* replacements);
    bool (*wasHintShown)(HintPopup* popup);
    // Whether the hint shows, once it has set itself up.
    bool (*isHintShowing)(HintPopup* popup);
    void (*openItemConfirm)(ItemConfirmScreen* screen, int32_t armed, ProfileRecord* entry);

    void (*showLoadingOverlay)(LoadingOverlay* overlay, bool shown);
    void (*showWorldEntry)(WorldEntryCard* card, bool show, int32_t world);
    void (*showLevelItems)(LevelItemCard* card, int32_t shown, int32_t number);
    LevelRecord* (*levelRecordOf)(LevelSelectScreen* screen, int32_t level);
    void (*showLevelInfo)(LevelSelectScreen* screen, int32_t shown, int32_t level, int32_t price);
    void (*setExitZoneFocus)(ExitZonePopup* popup, bool focus);

    float (*cameraHeight)(CameraHeightSlider* slider);
    void (*showCameraHeightSlider)(CameraHeightSlider* slider, bool show);
    float (*followCameraHeight)(FollowCameraHeightSlider* slider);

    void (*setBallCount)(LevelHud* hud, int32_t count);
    void (*addToBallCount)(LevelHud* hud, int32_t count);
    void (*subtractFromBallCount)(LevelHud* hud, int32_t count);
    void (*selectBallIcon)(LevelHud* hud, int32_t index);
    void (*setBallIconVisible)(LevelHud* hud, bool visible);
    bool (*isBallIconVisible)(LevelHud* hud);
    void (*setBallMeter)(LevelHud* hud, float fraction);

    void (*setCollectTotal)(CollectCounterScreen* screen, int32_t total);
    void (*setCollectFound)(CollectCounterScreen* screen, int32_t found);
    void (*setScores)(ScoreboardScreen* screen, int32_t first, int32_t second);
    void (*showTimedNotice)(TimedNoticeScreen* screen);
    void (*setNoticeSlot)(NoticePanelScreen* panel, int32_t index, int32_t kind);
    void (*registerExplosiveBall)(ExplosiveBallHud* hud, ExplosiveBall* ball);
    void (*setFill)(FillBarHud* bar, float fraction);
    void (*setFillVisible)(FillBarHud* bar, bool shown);
    void (*setPoints)(PointsDisplay* display, int32_t points);
    void (*setGoalPoints)(LevelResultScreen* screen, int32_t points);
    void (*setTargetPoints)(LevelResultScreen* screen, int32_t points);
    void (*setRecordPoints)(LevelResultScreen* screen, int32_t points);
    void (*setProfileLines)(ProfileDisplay* display, StringList* lines);
    void (*setAchievementEntry)(AchievementViewer* viewer, ManagedString* title, ManagedString* description, int32_t id);

    // The scale of the screen's size class (the default text size of a new profile).
    float (*screenClassScale)();
};

// The registered table; a fatal error when the screens' layer registered none.
const ScreenOperations& Screens();

// The screens' layer registers its table from a static initialiser; a table with an empty entry or
// a second registration is a fatal error.
void RegisterScreenOperations(const ScreenOperations& operations);
