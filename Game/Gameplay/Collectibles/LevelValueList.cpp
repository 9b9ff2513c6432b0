/*
 * Returns the number stored for a level, checking the level before turning it into an array index.
 */
#include "Game/Gameplay/Collectibles/LevelValueList.h"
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

int32_t LevelValueList::GetValue(int32_t level)
{
    if (values == nullptr)
        RaiseManagedNullReference();
    // Levels count from 1 and items from 0: with three values, levels 1 to 3 read items 0 to 2,
    // while 0 and 4 raise. An empty list raises for every level.
    if (level < 1 || level > values->length)
        RaiseIndex();
    return Item(values, level - 1);
}

ZELKO_BEGIN_MANAGED_CLASS(LevelValueList, GAME_ASSEMBLY, "", "LevelValueList", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(values, kManagedFieldPublic)
    ZELKO_METHOD(GetValue, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
