#include "Game/Gameplay/Balls/RandomActivator.h"
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Balls/LaunchingSlotSpawner.h"
#include "Game/Gameplay/Balls/LaunchingSlotSpawnerList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

namespace
{
GameObject* PickFrom(ManagedArrayOf<GameObject*>* prefabs)
{
    if (prefabs == nullptr)
        RaiseManagedNullReference();
    const int32_t i = Random::Range(0, prefabs->length);
    if (i < 0 || i >= prefabs->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return Item(prefabs, i);
}
}

void RandomActivator::Init()
{
    if (initialised)
        return;
    registry = Gameplay::RequiredRegistry();
    progress = RequiredComponentOf<ProgressFacade>(registry->GetProgressObject());
    entries = progress->GetProfiles();
    initialEntryCount = entries->m_Size;
    pool = static_cast<LaunchingSlotSpawnerList*>(AllocateManagedObject(&LaunchingSlotSpawnerList::s_ManagedClass));
    cameraRig = ComponentOf<CameraRig>(registry->GetCameraRigObject());
    initialised = true;
}

void RandomActivator::Register(LaunchingSlotSpawner* launcher)
{
    Init();
    ManagedListAdd<LaunchingSlotSpawner*>(pool, launcher);
}

float RandomActivator::TryActivate()
{
    Init();
    if (entries->m_Size == 0 || pool->m_Size == 0)
        return 0.0f;
    float r = Random::get_value();
    if (initialEntryCount < 3)
        r *= 1.5f;
    else if (initialEntryCount > 7)
        r *= 0.75f;
    if (r > chance)
        return 0.0f;
    const int32_t i = Random::Range(0, pool->m_Size);
    ManagedListGet<LaunchingSlotSpawner*>(pool, i)->Activate();
    StartCoroutine(MakeDelayedRoutine(this, kCameraDelay, [](GameRoutine& routine) {
        RandomActivator* self = routine.Owner<RandomActivator>();
        self->FocusCamera(self->get_gameObject());
        return false;
    }));
    ManagedListRemoveAt<LaunchingSlotSpawner*>(pool, i);
    return kExtraDelay;
}

ProfileRecord* RandomActivator::TakeEntry()
{
    Init();
    const int32_t i = Random::Range(0, entries->m_Size);
    ProfileRecord* entry = ManagedListGet<ProfileRecord*>(entries, i);
    ManagedListRemoveAt<ProfileRecord*>(entries, i);
    return entry;
}

GameObject* RandomActivator::PickEffectPrefab() { return PickFrom(effectPrefabs); }

GameObject* RandomActivator::PickLaunchPrefab() { return PickFrom(launchPrefabs); }

void RandomActivator::FocusCamera(GameObject* object)
{
    if (cameraRig == nullptr)
        RaiseManagedNullReference();
    cameraRig->SetState(0);
    cameraRig->SetTarget(object);
}

ZELKO_BEGIN_MANAGED_CLASS(RandomActivator, GAME_ASSEMBLY, "", "RandomActivator", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(chance, kManagedFieldPublic)
    ZELKO_FIELD(propPrefabA, kManagedFieldPublic)
    ZELKO_FIELD(propPrefabB, kManagedFieldPublic)
    ZELKO_FIELD(effectPrefabs, kManagedFieldPublic)
    ZELKO_FIELD(launchPrefabs, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(initialEntryCount, kManagedFieldPrivate)
    ZELKO_FIELD(entries, kManagedFieldPrivate)
    ZELKO_FIELD(pool, kManagedFieldPrivate)
    ZELKO_FIELD(initialised, kManagedFieldPrivate)
    ZELKO_FIELD(cameraRig, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Register, kManagedMethodPublic)
    ZELKO_METHOD(TryActivate, kManagedMethodPublic)
    ZELKO_METHOD(TakeEntry, kManagedMethodPublic)
    ZELKO_METHOD(GetPropPrefabA, kManagedMethodPublic)
    ZELKO_METHOD(GetPropPrefabB, kManagedMethodPublic)
    ZELKO_METHOD(PickEffectPrefab, kManagedMethodPublic)
    ZELKO_METHOD(PickLaunchPrefab, kManagedMethodPublic)
    ZELKO_METHOD(FocusCamera, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
