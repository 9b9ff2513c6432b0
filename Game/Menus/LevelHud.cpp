/*
 * Runs the tie notice's countdown, keeps the explosive balls in a growing slot array and registers
 * the small HUD classes with the managed runtime. Show only raises the notice's flag; Update then
 * takes frame time off timeLeft until the notice hides itself. Register fills the array that
 * GetBall reads, and used is the bound they share: slots below it count as taken, even where one
 * holds no ball.
 */
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

void TieNotice::Ctor()
{
    // Both values start equal so that the first Show gets the full time; Show itself leaves
    // timeLeft alone.
    displayTime = 3.0f;
    timeLeft = 3.0f;
}

void TieNotice::Update()
{
    // The countdown stands still while hidden. A Show during the countdown does not extend it,
    // because it only sets a flag that is already set.
    if (!visible)
        return;
    timeLeft -= ZelkoEngine::Time::get_deltaTime();
    if (timeLeft <= 0.0f)
    {
        visible = false;
        // Without this refill timeLeft would stay at or below 0 and the next notice would vanish
        // on its first Update.
        timeLeft = displayTime;
    }
}

void ExplosiveIndicator::Register(ExplosiveBall* ball)
{
    if (balls == nullptr)
        balls = static_cast<ManagedArrayOf<ExplosiveBall*>*>(NewManagedArray(&ExplosiveBall::s_ManagedClass, 8));
    if (ball != nullptr && ball->GetKind() == 1)
    {
        // A kind 1 ball replaces whatever slot 0 held; the other slots keep their balls.
        Item(balls, 0) = ball;
        if (used == 0)
            used = 1;
        return;
    }
    // The search runs downwards, so with used at 4 and slots 1 and 3 empty, slot 3 is taken. An
    // entry that is not null but converts to false counts as empty too. Filling a gap leaves used
    // unchanged.
    for (int32_t i = used - 1; i >= 1; --i)
        if (Item(balls, i) == nullptr || !ZelkoEngine::Object::op_Implicit(Item(balls, i)))
        {
            Item(balls, i) = ball;
            return;
        }
    if (used == 0)
        used = 1; // slot 0 stays for the fused piece
    if (used == balls->length)
    {
        // With 8 of 8 slots taken the new array has 16; the old entries keep their indexes and the
        // new ball lands in slot 8.
        auto* grown = static_cast<ManagedArrayOf<ExplosiveBall*>*>(NewManagedArray(&ExplosiveBall::s_ManagedClass, balls->length * 2));
        for (int32_t i = 0; i < used; ++i)
            Item(grown, i) = Item(balls, i);
        balls = grown;
    }
    // The first ball of another kind finds used raised to 1, so it goes to slot 1 and used becomes
    // 2.
    Item(balls, used++) = ball;
}

ExplosiveBall* ExplosiveIndicator::GetBall(int32_t index)
{
    // The null test covers calls made before the first Register, which creates the array.
    return balls != nullptr && index >= 0 && index < used ? Item(balls, index) : nullptr;
}

ZELKO_BEGIN_MANAGED_CLASS(LevelHud, GAME_ASSEMBLY, "", "LevelHud", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(ballCount, kManagedFieldPrivate)
    ZELKO_FIELD(meter, kManagedFieldPrivate)
    ZELKO_FIELD(icon, kManagedFieldPrivate)
    ZELKO_FIELD(iconVisible, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetBallCount, kManagedMethodPublic)
    ZELKO_METHOD(AddToBallCount, kManagedMethodPublic)
    ZELKO_METHOD(SubtractFromBallCount, kManagedMethodPublic)
    ZELKO_METHOD(SetMeter, kManagedMethodPublic)
    ZELKO_METHOD(SelectIcon, kManagedMethodPublic)
    ZELKO_METHOD(SetIconVisible, kManagedMethodPublic)
    ZELKO_METHOD(IsIconVisible, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TieNotice, GAME_ASSEMBLY, "", "TieNotice", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(visible, kManagedFieldPrivate)
    ZELKO_FIELD(displayTime, kManagedFieldPublic)
    ZELKO_FIELD(timeLeft, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Show, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ExplosiveIndicator, GAME_ASSEMBLY, "", "ExplosiveIndicator", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(balls, kManagedFieldPrivate)
    ZELKO_FIELD(used, kManagedFieldPrivate)
    ZELKO_METHOD(Register, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CountDisplay, GAME_ASSEMBLY, "", "CountDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(total, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPrivate)
    ZELKO_METHOD(SetTotal, kManagedMethodPublic)
    ZELKO_METHOD(SetCount, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PointsDisplay, GAME_ASSEMBLY, "", "PointsDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_METHOD(SetPoints, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LevelResultScreen, GAME_ASSEMBLY, "", "LevelResultScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(bestPoints, kManagedFieldPrivate)
    ZELKO_FIELD(targetPoints, kManagedFieldPrivate)
    ZELKO_METHOD(SetPoints, kManagedMethodPublic)
    ZELKO_METHOD(SetBestPoints, kManagedMethodPublic)
    ZELKO_METHOD(SetTargetPoints, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ProfileDisplay, GAME_ASSEMBLY, "", "ProfileDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(lines, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
