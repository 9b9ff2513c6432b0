/*
 * Implements the small level behaviours and lists their fields and methods for the managed runtime
 * in the tables at the end. The counters keep a running number in a field and push it to a display
 * after each change, while the spawner and the decorations instantiate prefabs at a given point
 * with their own rotation. Partners are looked up through SceneRegistry when a behaviour starts,
 * so the counting calls need that start to have happened. ChildCounterA is the exception for its
 * item flags, which initialise it on demand.
 */
#include "Game/Gameplay/LevelEffects.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Menus/LevelEndScreens.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/NoticeWidgets.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

// ---- EffectSpawner

void EffectSpawner::Ctor()
{
    effectLifetime = 3.0f;
    limitCooldown = 1.0f;
    // Has to begin true: PlaceLimited does nothing while it is false, and the cooldown that sets
    // it again is started from PlaceLimited itself.
    limitReady = true;
}

// The copy takes the spawner's own rotation and is scheduled for destruction after effectLifetime
// seconds, so callers need not keep it or clean it up.
void EffectSpawner::Place(GameObject* prefab, float x, float y, float z)
{
    GameObject* effect = Object::Instantiate<GameObject>(prefab, Vector3{x, y, z}, get_transform()->get_rotation());
    Object::Destroy(effect, effectLifetime);
}

void EffectSpawner::PlaceLimited(GameObject* prefab, float x, float y, float z)
{
    // Both limited prefabs share this flag, so placing one also holds back the other. A request
    // made during the cooldown is dropped, not queued: with the default of 1 s, calls at 0 s, 0.4
    // s and 1.2 s place effects at 0 s and 1.2 s.
    if (!limitReady)
        return;
    Place(prefab, x, y, z);
    limitReady = false;
    // The coroutine is started by a text name, so renaming the method also means changing the name
    // constant and the entry in the table below.
    StartCoroutine(Text(GameNames::EffectCooldownMessage));
}

System::Collections::IEnumerator* EffectSpawner::CooldownRoutine()
{
    // The lambda captures nothing and reaches the spawner as the routine's owner. This is the step
    // that opens PlaceLimited again; if the routine is stopped before it, the limited effects stay
    // blocked.
    return MakeDelayedRoutine(this, limitCooldown, [](GameRoutine& r) {
        r.Owner<EffectSpawner>()->limitReady = true;
        return false;
    });
}

// ---- ChildCounterA and ChildCounter

void ChildCounterA::Init()
{
    // Start and both item accessors come through here, and whichever is first does the work. The
    // flag is set as the last step, so an Init that raised half-way is run again in full by the
    // next call.
    if (initialised)
        return;
    registry = Gameplay::RequiredRegistry();
    results = RequiredComponentOf<LevelResults>(SceneRegistry::FindResultsObject());
    parent = registry->GetCountedParentObject();
    items = results->GetCurrentItems();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    // Counts direct children only, and only once; pickups added or removed later do not change the
    // total shown.
    total = parent->get_transform()->get_childCount();
    display = RequiredComponentOf<CollectCounterScreen>(SceneRegistry::FindCountDisplayObject());
    display->SetTotal(total);
    initialised = true;
}

// Unlike the item accessors this does not call Init, so Init must have run already; until then
// display is null and the call raises.
void ChildCounterA::Collect()
{
    count += 1;
    if (display == nullptr)
        RaiseManagedNullReference();
    display->SetFound(count);
}

namespace
{
// Returns a reference into the Collected array, so one bounds check serves both reading and
// writing. Item numbers run from 1 to the length: with 3 items, item 1 is index 0, item 3 is index
// 2, and 0 or 4 raises.
bool& ItemFlag(LevelItemsRecord* items, int32_t item)
{
    if (items == nullptr || items->Collected == nullptr)
        RaiseManagedNullReference();
    if (item < 1 || item > items->Collected->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return Item(items->Collected, item - 1);
}
}

bool ChildCounterA::IsItemCollected(int32_t item)
{
    // The record is fetched by Init, so calling it here lets other scripts ask about an item
    // before this behaviour's own Start has run.
    Init();
    return ItemFlag(items, item);
}

// Writes straight into the record obtained from LevelResults. The counter and its display are left
// alone; Collect handles those.
void ChildCounterA::SetItemCollected(int32_t item, bool value)
{
    Init();
    ItemFlag(items, item) = value;
}

// There is no run-once flag here: each call looks everything up again and takes the children
// present at that moment as the new total, while count keeps its value.
void ChildCounter::Init()
{
    registry = Gameplay::RequiredRegistry();
    parent = registry->GetCountedParentObject();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    total = parent->get_transform()->get_childCount();
    display = RequiredComponentOf<CollectCounterScreen>(SceneRegistry::FindCountDisplayObject());
    display->SetTotal(total);
}

void ChildCounter::Collect()
{
    count += 1;
    if (display == nullptr)
        RaiseManagedNullReference();
    // Shown before the completion test, so the display already has the final number when the
    // reward is granted.
    display->SetFound(count);
    CheckComplete();
}

void ChildCounter::CheckComplete()
{
    // With a total of 5, counts 1 to 4 return here and count 5 goes on to the grant. A missing
    // reward is therefore noticed at completion, not at Init.
    if (count < total)
        return;
    // The pointer test covers a field that was never filled; op_Implicit also covers an object the
    // engine has already destroyed.
    if (reward == nullptr || !Object::op_Implicit(reward))
        RaiseManagedNullReference();
    reward->Grant();
}

// ---- GoalCounter

void GoalCounter::Start()
{
    registry = Gameplay::RequiredRegistry();
    pointsDisplay = RequiredComponentOf<PointsDisplay>(SceneRegistry::FindGoalDisplayObjectB());
    resultScreen = RequiredComponentOf<LevelResultScreen>(SceneRegistry::FindGoalDisplayObjectA());
    // Both screens are given the current points at once, so they agree from the start and not just
    // after the first gain.
    pointsDisplay->SetPoints(points);
    resultScreen->SetGoalPoints(points);
    results = RequiredComponentOf<LevelResults>(SceneRegistry::FindResultsObject());
    spawner = RequiredComponentOf<BallSpawner>(registry->GetSpawnerObject());
    ManagedArrayOf<GameObject*>* tagged = GameObject::FindGameObjectsWithTag(Text(GameNames::PropATag));
    // ComputeTarget multiplies this count and also reads results and spawner, so all three have to
    // be set before it is called.
    taggedCount = tagged != nullptr ? tagged->length : 0;
    ComputeTarget();
    resultScreen->SetTargetPoints(targetPoints);
    resultScreen->SetRecordPoints(bestPoints);
}

// A stored target other than 0 wins; 0 means that none is stored and the target is worked out from
// the level. A sequence length of 5 with 12 tagged objects gives 5 * 100 + 10 * 12 = 620. The
// result stays in this object and is not written back to the record.
void GoalCounter::ComputeTarget()
{
    LevelRecord* record = results->GetLevelEntry(registry->GetLevelNumber());
    bestPoints = record->Points;
    if (record->TargetPoints != 0)
        targetPoints = record->TargetPoints;
    else
        targetPoints = spawner->GetSequenceLength() * PointsPerGoal + PointsPerItem * taggedCount;
}

// The public Add methods all end here with their own constant. The displays receive the new sum,
// not the amount, so a goal followed by an item shows 100 and then 110.
void GoalCounter::AddPoints(int32_t amount)
{
    points += amount;
    if (pointsDisplay == nullptr || resultScreen == nullptr)
        RaiseManagedNullReference();
    pointsDisplay->SetPoints(points);
    resultScreen->SetGoalPoints(points);
}

// ---- SceneDecorations

void SceneDecorations::Ctor()
{
    // Chances are fractions of one random draw in which A and B take neighbouring bands, so a pair
    // should add up to no more than 1. The two current values are only starting values; TryDrop
    // replaces them on each call.
    chanceA = 0.08f;
    chanceALastLevel = 0.05f;
    chanceAOutside = 0.05f;
    chanceB = 0.57f;
    chanceBLastLevel = 0.04f;
    chanceBOutside = 0.04f;
    currentChanceA = 0.08f;
    currentChanceB = 0.08f;
}

void SceneDecorations::PickChances(float& a, float& b)
{
    // Tested first, so that the level number is asked for only in a scene that is a level. The
    // last-level pair applies to the level whose number equals LevelsPerWorld.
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
    // A single draw decides between A, B and nothing. With the ordinary level chances of 0.08 and
    // 0.57, a draw up to 0.08 gives A, one above that up to about 0.65 gives B, and the rest gives
    // null; 0.30 gives B because 0.30 - 0.08 = 0.22 is within 0.57.
    const float r = Random::get_value();
    PickChances(currentChanceA, currentChanceB);
    // Has to come after PickChances, which has just overwritten the value. With a B chance of 0
    // the second test below cannot pass, because it is reached only when the draw is above A's
    // chance.
    if (SaveManager::WorldOfScene(name) == 1)
        currentChanceB = 0.0f;
    if (r <= currentChanceA)
        return SpawnA(x, y, z);
    if (r - currentChanceA <= currentChanceB)
        return SpawnB(x, y, z);
    return nullptr;
}

// The copy is placed in world coordinates first and parented afterwards, which keeps its world
// position. As a child of this object it is also destroyed together with it.
GameObject* SceneDecorations::Drop(GameObject* prefab, const char* name, float x, float y, float z)
{
    Transform* self = get_transform();
    GameObject* dropped = Object::Instantiate<GameObject>(prefab, Vector3{x, y, z}, self->get_rotation());
    dropped->set_name(Text(name));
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

// Works on locals, so asking for the chance does not disturb the values TryDrop last used. In
// world 1 it reports 0 for levels below 4; the scene test stands first so that world and level are
// read only for a level scene.
float SceneDecorations::GetChanceA()
{
    float a = 0.0f, b = 0.0f;
    PickChances(a, b);
    ManagedString* name = Application::get_activeSceneName();
    if (!SaveManager::IsNotLevelScene(name) && SaveManager::WorldOfScene(name) == 1 && SaveManager::LevelOfActiveScene() < 4)
        return 0.0f;
    return a;
}

float SceneDecorations::GetChanceB()
{
    float a = 0.0f, b = 0.0f;
    PickChances(a, b);
    ManagedString* name = Application::get_activeSceneName();
    // B is reported as 0 in the whole of world 1, whatever the level.
    if (!SaveManager::IsNotLevelScene(name) && SaveManager::WorldOfScene(name) == 1)
        return 0.0f;
    return b;
}

// ---- TagScanner and ObjectToggler

void TagScanner::Awake()
{
    // Done in Awake, which the engine runs before Start, so that both services are known when
    // Start hands them out.
    registry = Gameplay::RequiredRegistry();
    effects = ComponentOf<EffectSpawner>(registry->GetEffectsObject());
    points = ComponentOf<GoalCounter>(registry->GetGoalCounterObject());
}

// Meant for a pickup created after Start has made its single round. The object must carry a
// Collectible, and its two services are replaced without a look at the old ones.
void TagScanner::Adopt(GameObject* spawned)
{
    Collectible* pickup = RequiredComponentOf<Collectible>(spawned);
    pickup->effects = effects;
    pickup->points = points;
}

void TagScanner::Start()
{
    HandOutPickupServices(get_transform(), effects, points);
}

void ObjectToggler::ActivateAll()
{
    // A list that was never set counts as empty, but a missing or destroyed entry raises. Entries
    // before it stay switched on and those after it are not reached.
    for (int32_t i = 0; objectsToActivate != nullptr && i < objectsToActivate->length; ++i)
    {
        if (!Object::op_Implicit(Item(objectsToActivate, i)))
            RaiseManagedNullReference();
        Item(objectsToActivate, i)->SetActive(true);
    }
}

// Uses its own list, independent of the one above; an object in both ends in the state set by
// whichever method was called last.
void ObjectToggler::DeactivateAll()
{
    for (int32_t i = 0; objectsToDeactivate != nullptr && i < objectsToDeactivate->length; ++i)
    {
        if (!Object::op_Implicit(Item(objectsToDeactivate, i)))
            RaiseManagedNullReference();
        Item(objectsToDeactivate, i)->SetActive(false);
    }
}

// The flags here are separate from C++ access: limitReady is public in the struct but listed as
// private. Place and PlaceLimited are not listed, so a managed caller goes through the Spawn
// methods.
ZELKO_BEGIN_MANAGED_CLASS(EffectSpawner, GAME_ASSEMBLY, "", "EffectSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(effectPrefab1, kManagedFieldPublic)
    ZELKO_FIELD(effectPrefab2, kManagedFieldPublic)
    ZELKO_FIELD(effectPrefab3, kManagedFieldPublic)
    ZELKO_FIELD(effectPrefab4, kManagedFieldPublic)
    ZELKO_FIELD(limitedPrefab1, kManagedFieldPublic)
    ZELKO_FIELD(limitedPrefab2, kManagedFieldPublic)
    ZELKO_FIELD(effectLifetime, kManagedFieldPublic)
    ZELKO_FIELD(limitCooldown, kManagedFieldPublic)
    ZELKO_FIELD(limitReady, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SpawnEffect1, kManagedMethodPublic)
    ZELKO_METHOD(SpawnEffect2, kManagedMethodPublic)
    ZELKO_METHOD(SpawnEffect3, kManagedMethodPublic)
    ZELKO_METHOD(SpawnEffect4, kManagedMethodPublic)
    ZELKO_METHOD(SpawnLimited1, kManagedMethodPublic)
    ZELKO_METHOD(SpawnLimited2, kManagedMethodPublic)
    ZELKO_METHOD(CooldownRoutine, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ChildCounterA, GAME_ASSEMBLY, "", "ChildCounterA", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(total, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPrivate)
    ZELKO_FIELD(display, kManagedFieldPrivate)
    ZELKO_FIELD(parent, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(initialised, kManagedFieldPrivate)
    ZELKO_FIELD(results, kManagedFieldPrivate)
    ZELKO_FIELD(items, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Collect, kManagedMethodPublic)
    ZELKO_METHOD(IsItemCollected, kManagedMethodPublic)
    ZELKO_METHOD(SetItemCollected, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ChildCounter, GAME_ASSEMBLY, "", "ChildCounter", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(reward, kManagedFieldPublic)
    ZELKO_FIELD(total, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPrivate)
    ZELKO_FIELD(display, kManagedFieldPrivate)
    ZELKO_FIELD(parent, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Collect, kManagedMethodPublic)
    ZELKO_METHOD(CheckComplete, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GoalCounter, GAME_ASSEMBLY, "", "GoalCounter", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(pointsDisplay, kManagedFieldPrivate)
    ZELKO_FIELD(resultScreen, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(spawner, kManagedFieldPrivate)
    ZELKO_FIELD(taggedCount, kManagedFieldPrivate)
    ZELKO_FIELD(targetPoints, kManagedFieldPrivate)
    ZELKO_FIELD(bestPoints, kManagedFieldPrivate)
    ZELKO_FIELD(results, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(ComputeTarget, kManagedMethodPublic)
    ZELKO_METHOD(AddGoalPoints, kManagedMethodPublic)
    ZELKO_METHOD(AddItemPoints, kManagedMethodPublic)
    ZELKO_METHOD(AddBonusPoints, kManagedMethodPublic)
    ZELKO_METHOD(GetPoints, kManagedMethodPublic)
    ZELKO_METHOD(GetTargetPoints, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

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

ZELKO_BEGIN_MANAGED_CLASS(TagScanner, GAME_ASSEMBLY, "", "TagScanner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(effects, kManagedFieldPrivate)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Awake, kManagedMethodPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(GetCount, kManagedMethodPublic)
    ZELKO_METHOD(Increment, kManagedMethodPublic)
    ZELKO_METHOD(Adopt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ObjectToggler, GAME_ASSEMBLY, "", "ObjectToggler", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(objectsToActivate, kManagedFieldPublic)
    ZELKO_FIELD(objectsToDeactivate, kManagedFieldPublic)
    ZELKO_METHOD(ActivateAll, kManagedMethodPublic)
    ZELKO_METHOD(DeactivateAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
