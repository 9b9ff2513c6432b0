#include "Game/Menus/LevelHud.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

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

ZELKO_BEGIN_MANAGED_CLASS(CameraHeightSlider, GAME_ASSEMBLY, "", "CameraHeightSlider", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_METHOD(GetOffset, kManagedMethodPublic)
    ZELKO_METHOD(GetValue, kManagedMethodPublic)
    ZELKO_METHOD(SetShown, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CameraOffsetSlider, GAME_ASSEMBLY, "", "CameraOffsetSlider", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_METHOD(GetOffset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PointsDisplay, GAME_ASSEMBLY, "", "PointsDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_METHOD(SetPoints, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ProfileDisplay, GAME_ASSEMBLY, "", "ProfileDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(lines, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
