/*
 * Gathers the includes and short names that the explosive ball sources have in common, and adds
 * one helper that steps from a piece's parent object down to its first child. The using lines
 * stand at file scope, so they take effect in whatever includes this header; in another header
 * they would spread the whole engine namespace to its users and could make names ambiguous.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cmath>
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BallBoundsBox.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/ExplosiveBallSupport.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/BallResetZone.h"
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/CollectibleSpawner.h"
#include "Game/Gameplay/CollectionReward.h"
#include "Game/Gameplay/CollisionIgnorer.h"
#include "Game/Gameplay/ImpactSound.h"
#include "Game/Gameplay/KillZone.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MarkerBehaviour.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/GoalTrigger.h"
#include "Game/Gameplay/LightList.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Gameplay/ParticlePlayer.h"
#include "Game/Gameplay/ScoreKeeper.h"
#include "Game/Gameplay/PrefabPicker.h"
#include "Game/Gameplay/PrefabSet.h"
#include "Game/Gameplay/SlotPool.h"
#include "Game/Menus/ExplosiveBallHud.h"
#include "Game/Menus/ExplosiveBallList.h"
#include "Game/Menus/FillBarHud.h"
#include "Game/Menus/PauseScreen.h"
#include "Game/Menus/StockCountHud.h"
#include "Game/Menus/StockCountLayout.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ProfileDisplay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

namespace ExplosiveBallHelpers
{
// Goes by position, not by name or component: a piece keeps its ExplosiveBall on child 0, so
// putting another child in front of it would make callers get the wrong object. The function is
// inline so that several sources can include this header without defining it twice at link time.
inline GameObject* FirstChild(GameObject* piece)
{
    // Stops a null piece and one already destroyed, before its transform is touched. The number of
    // children is not checked here, so the piece must have at least one.
    if (!Object::op_Implicit(piece))
        RaiseManagedNullReference();
    return piece->get_transform()->GetChild(0)->get_gameObject();
}
}
