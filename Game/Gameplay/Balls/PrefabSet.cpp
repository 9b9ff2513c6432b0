#include "Game/Gameplay/Balls/PrefabSet.h"
#include "Game/Gameplay/Balls/BallsHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using ZelkoEngine::GameObject;
using ZelkoEngine::Random;
using ZelkoEngine::Transform;
using namespace BallsHelpers;

int32_t PrefabSet::PickRandomType(bool wholeList, int32_t mode)
{
    const int32_t n = typeValues != nullptr ? typeValues->length : 0;
    int32_t i;
    if (wholeList)
    {
        i = Random::Range(0, n);
        if (mode == 1 && At(typeValues, i) == 1)
            i = n - 1;
    }
    else
    {
        i = Random::Range(0, n - 1);
        if (mode == 1 && At(typeValues, i) == 1)
            i = Random::Range(0, n - 1);
    }
    return At(typeValues, i);
}

ZELKO_BEGIN_MANAGED_CLASS(PrefabSet, GAME_ASSEMBLY, "", "PrefabSet", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(prefabs, kManagedFieldPublic)
    ZELKO_FIELD(typeValues, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GetPrefabs, kManagedMethodPublic)
    ZELKO_METHOD(PickRandomType, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
