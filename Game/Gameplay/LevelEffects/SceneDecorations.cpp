/*
 * Decides by one random draw whether a position gets prefab A, prefab B or nothing. PickChances
 * selects a pair of chances from the active scene, TryDrop applies the draw to them, and Drop
 * creates, names and parents the object. The two getters report chances without drawing, and
 * SpawnA and SpawnB can also be called directly to skip the draw.
 */
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void SceneDecorations::Ctor()
{
    chanceA = 0.08f;
    chanceALastLevel = 0.05f;
    chanceAOutside = 0.05f;
    chanceB = 0.57f;
    chanceBLastLevel = 0.04f;
    chanceBOutside = 0.04f;
    // Starting values only; TryDrop overwrites both current chances before it uses them.
    currentChanceA = 0.08f;
    currentChanceB = 0.08f;
}

void SceneDecorations::PickChances(float& a, float& b)
{
    // Scenes that are not levels are sorted out first, so the level number is only asked for in a
    // level scene. The last level of a world has its own pair.
    if (SaveManager::IsNotLevelScene(Application::get_activeSceneName()))
    {
        a = chanceAOutside;
        b = chanceBOutside;
    }
    else if (SaveManager::LevelOfActiveScene() == SaveManager::LevelsPerWorld)
    {
        a = chanceALastLevel;
        b = chanceBLastLevel;
    }
    else
    {
        a = chanceA;
        b = chanceB;
    }
}

GameObject* SceneDecorations::TryDrop(float x, float y, float z)
{
    ManagedString* name = Application::get_activeSceneName();
    const float r = Random::get_value();
    PickChances(currentChanceA, currentChanceB);
    // Must follow PickChances, which would otherwise overwrite the zero.
    if (SaveManager::WorldOfScene(name) == 1)
        currentChanceB = 0.0f;
    // One draw serves both prefabs: A takes the range up to its chance, and B the range directly
    // above. With 0.08 and 0.57, a draw of 0.05 gives A, 0.30 gives B (0.22 is within 0.57), and
    // 0.70 gives nothing (0.62 is not).
    if (r <= currentChanceA)
        return SpawnA(x, y, z);
    // Here r is above chance A, so the difference is positive and a chance B of 0 never matches.
    if (r - currentChanceA <= currentChanceB)
        return SpawnB(x, y, z);
    return nullptr;
}

GameObject* SceneDecorations::Drop(GameObject* prefab, const char* name, float x, float y, float z)
{
    Transform* self = get_transform();
    GameObject* dropped = Object::Instantiate<GameObject>(prefab, Vector3{x, y, z}, self->get_rotation());
    dropped->set_name(Text(name));
    // The drop becomes a child of this object, so it moves and is destroyed with it.
    dropped->get_transform()->set_parent(self);
    return dropped;
}

GameObject* SceneDecorations::SpawnA(float x, float y, float z)
{
    return Drop(dropPrefabA, GameNames::DropNameA, x, y, z);
}

GameObject* SceneDecorations::SpawnB(float x, float y, float z)
{
    return Drop(dropPrefabB, GameNames::DropNameB, x, y, z);
}

float SceneDecorations::GetChanceA()
{
    // Locals keep the query from changing the current chances that TryDrop uses.
    float a = 0.0f, b = 0.0f;
    PickChances(a, b);
    ManagedString* name = Application::get_activeSceneName();
    // In world 1 the reported chance is 0 for levels 1 to 3; from level 4 on it is the one
    // PickChances chose.
    if (!SaveManager::IsNotLevelScene(name) && SaveManager::WorldOfScene(name) == 1 && SaveManager::LevelOfActiveScene() < 4)
        return 0.0f;
    return a;
}

float SceneDecorations::GetChanceB()
{
    float a = 0.0f, b = 0.0f;
    PickChances(a, b);
    ManagedString* name = Application::get_activeSceneName();
    // World 1 reports no chance for B at any level.
    if (!SaveManager::IsNotLevelScene(name) && SaveManager::WorldOfScene(name) == 1)
        return 0.0f;
    return b;
}

ZELKO_BEGIN_MANAGED_CLASS(SceneDecorations, GAME_ASSEMBLY, "", "SceneDecorations", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(dropPrefabA, kManagedFieldPublic)
    ZELKO_FIELD(dropPrefabB, kManagedFieldPublic)
    ZELKO_FIELD(chanceA, kManagedFieldPublic)
    ZELKO_FIELD(chanceALastLevel, kManagedFieldPublic)
    ZELKO_FIELD(chanceAOutside, kManagedFieldPublic)
    ZELKO_FIELD(chanceB, kManagedFieldPublic)
    ZELKO_FIELD(chanceBLastLevel, kManagedFieldPublic)
    ZELKO_FIELD(chanceBOutside, kManagedFieldPublic)
    ZELKO_FIELD(currentChanceA, kManagedFieldPrivate)
    ZELKO_FIELD(currentChanceB, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(TryDrop, kManagedMethodPublic)
    ZELKO_METHOD(SpawnA, kManagedMethodPublic)
    ZELKO_METHOD(SpawnB, kManagedMethodPublic)
    ZELKO_METHOD(GetChanceA, kManagedMethodPublic)
    ZELKO_METHOD(GetChanceB, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
