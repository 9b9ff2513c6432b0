#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BreakableBlock.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/FlatRebounder.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ImpactPropsHelpers.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/ObjectToggler.h"
#include "Game/Gameplay/SceneDecorations.h"
#include "Game/Gameplay/TagScanner.h"
#include "Game/Gameplay/ExplosiveBreaker.h"
#include "Game/Gameplay/Rebounder.h"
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
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace ImpactPropsHelpers;

ZELKO_REBOUNDER_CLASS(Rebounder)

ZELKO_REBOUNDER_CLASS(FlatRebounder)
