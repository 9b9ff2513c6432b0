/*
 * Finds the ball component of a piece, for code that holds only the piece's parent object.
 */
#include "Game/Gameplay/Explosives/ExplosiveBallSupport.h"
#include <cmath>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Explosives/ExplosivesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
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
using namespace ExplosivesHelpers;

// The ball must stay the first child of its piece, whatever else is added to the prefab. Where the
// ball may already be gone, check the child count first, as PieceBreaker::FuseRoutine does.
ExplosiveBall* BallOfPiece(GameObject* piece)
{
    return RequiredComponentOf<ExplosiveBall>(FirstChild(piece));
}
