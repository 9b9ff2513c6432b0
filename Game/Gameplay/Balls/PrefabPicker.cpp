#include "Game/Gameplay/Balls/PrefabPicker.h"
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

GameObject* PrefabPicker::PickRandom()
{
    const int32_t n = prefabs != nullptr ? prefabs->length : 0;
    return At(prefabs, Random::Range(0, n));
}

ZELKO_BEGIN_MANAGED_CLASS(PrefabPicker, GAME_ASSEMBLY, "", "PrefabPicker", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(special, kManagedFieldPublic)
    ZELKO_FIELD(prefabs, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(PickRandom, kManagedMethodPublic)
    ZELKO_METHOD(GetSpecial, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
