#pragma once
// The game's screens and HUDs that its services and the level's behaviours hold and look up,
// declared by class name: a field typed by one of them is stored and loaded as a reference to that
// script class, and a component lookup finds it, without the screen's definition. A source that
// calls a screen includes the screen's own header. Each screen's own header includes this one, so
// every source agrees on how its class record is found.
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

#define ZELKO_GAME_SCREEN_CLASS(T) ZELKO_MANAGED_CLASS_BY_NAME(T, GAME_ASSEMBLY, "", #T)

ZELKO_GAME_SCREEN_CLASS(AchievementViewer);
ZELKO_GAME_SCREEN_CLASS(CameraHeightSlider);
ZELKO_GAME_SCREEN_CLASS(CollectCounterScreen);
ZELKO_GAME_SCREEN_CLASS(ExitZonePopup);
ZELKO_GAME_SCREEN_CLASS(ExplosiveBallHud);
ZELKO_GAME_SCREEN_CLASS(FillBarHud);
ZELKO_GAME_SCREEN_CLASS(FollowCameraHeightSlider);
ZELKO_GAME_SCREEN_CLASS(HintPopup);
ZELKO_GAME_SCREEN_CLASS(ItemConfirmScreen);
ZELKO_GAME_SCREEN_CLASS(LevelHud);
ZELKO_GAME_SCREEN_CLASS(LevelItemCard);
ZELKO_GAME_SCREEN_CLASS(LevelResultScreen);
ZELKO_GAME_SCREEN_CLASS(LevelSelectScreen);
ZELKO_GAME_SCREEN_CLASS(LoadingOverlay);
ZELKO_GAME_SCREEN_CLASS(NoticePanelScreen);
ZELKO_GAME_SCREEN_CLASS(PointsDisplay);
ZELKO_GAME_SCREEN_CLASS(ProfileDisplay);
ZELKO_GAME_SCREEN_CLASS(ScoreboardScreen);
ZELKO_GAME_SCREEN_CLASS(TimedNoticeScreen);
ZELKO_GAME_SCREEN_CLASS(WorldEntryCard);

#undef ZELKO_GAME_SCREEN_CLASS

// The holder's component of class T (null when it has none), for classes named only as for any
// other: the lookup the typed GetComponent makes, through the class's record.
template<class T, class Holder> T* ComponentOfClass(Holder* holder)
{
    ManagedObject* result = nullptr;
    holder->GetComponentFastPath(ZelkoEngine::TypedLookup::TypeOf(ManagedClassOf<T>::Get()), &result);
    return ManagedReferenceCast<T>(result);
}

// The engine's test of an object reference (live, not destroyed), for a class named only as well.
template<class T> bool ObjectExists(T* object)
{
    return ZelkoEngine::Object::op_Implicit(ManagedReferenceCast<ZelkoEngine::Object>(object));
}
