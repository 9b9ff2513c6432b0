/*
 * Looks up a fixed number for an actor type in one of three constant tables. The getters hold no
 * state and need no instance: each passes its own table to Entry, which does the range check for
 * all three.
 */
#include "Game/Gameplay/Collectibles/ActorTypeTable.h"
#include "Game/Gameplay/Collectibles/CollectiblesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;
using namespace CollectiblesHelpers;

namespace
{
// Hit forces, walking speeds and aim spreads of the seven actor types.
constexpr float kHitForce[7] = {600.0f, 750.0f, 900.0f, 650.0f, 800.0f, 1000.0f, 700.0f};

constexpr float kWalkSpeed[7] = {2.0f, 2.5f, 1.5f, 3.0f, 2.2f, 1.8f, 2.8f};

constexpr float kAimSpread[7] = {0.5f, 0.4f, 0.8f, 0.3f, 0.6f, 0.2f, 0.7f};

// Taking a reference to exactly seven floats makes a table of another length fail to compile, so
// the bound below cannot drift from the data. In kHitForce, type 5 gives 1000, while -1 and 7
// raise.
float Entry(const float (&table)[7], int32_t type)
{
    if (type < 0 || type >= 7)
        RaiseIndex();
    return table[type];
}
}

float ActorTypeTable::GetHitForce(int32_t type) { return Entry(kHitForce, type); }

float ActorTypeTable::GetWalkSpeed(int32_t type) { return Entry(kWalkSpeed, type); }

float ActorTypeTable::GetAimSpread(int32_t type) { return Entry(kAimSpread, type); }

ZELKO_BEGIN_MANAGED_CLASS(ActorTypeTable, GAME_ASSEMBLY, "", "ActorTypeTable", ManagedObject)
    ZELKO_METHOD(GetHitForce, kManagedMethodPublic)
    ZELKO_METHOD(GetWalkSpeed, kManagedMethodPublic)
    ZELKO_METHOD(GetAimSpread, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
