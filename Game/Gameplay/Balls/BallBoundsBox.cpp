/*
 * Decides whether a ball's position has left the level, and registers the box's six limits with
 * the managed runtime. The test is static and takes the box as an argument, so it also works with
 * no box.
 */
#include "Game/Gameplay/Balls/BallBoundsBox.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

bool BallBoundsBox::IsOutside(BallBoundsBox* box, Vector3 at)
{
    if (box == nullptr || !Object::op_Implicit(box))
        return at.y <= -50.0f;
    // The comparisons are strict, so a point on a face counts as outside: with maxX 10, x = 10 is
    // out and 9.9 is in.
    return !(box->minX < at.x && at.x < box->maxX && box->minY < at.y && at.y < box->maxY && box->minZ < at.z && at.z < box->maxZ);
}

ZELKO_BEGIN_MANAGED_CLASS(BallBoundsBox, GAME_ASSEMBLY, "", "BallBoundsBox", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(maxX, kManagedFieldPublic)
    ZELKO_FIELD(minX, kManagedFieldPublic)
    ZELKO_FIELD(maxY, kManagedFieldPublic)
    ZELKO_FIELD(minY, kManagedFieldPublic)
    ZELKO_FIELD(maxZ, kManagedFieldPublic)
    ZELKO_FIELD(minZ, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
