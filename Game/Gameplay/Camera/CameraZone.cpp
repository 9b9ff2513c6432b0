/*
 * Keeps a list of the objects inside a trigger and turns changes in it into zoom requests to the
 * camera rig. Start must run first, as it finds the rig and creates the list that the trigger
 * handlers use. While the zone is inactive, the handlers and the per-frame cleanup all do nothing.
 */
#include "Game/Gameplay/Camera/CameraZone.h"
#include <cmath>
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

void CameraZone::Start()
{
    registry = Gameplay::RequiredRegistry();
    cameraRig = ComponentOf<CameraRig>(registry->GetCameraRigObject());
    inside = GameObjectList::New();
}

void CameraZone::Update()
{
    if (!active || inside == nullptr)
        return;
    // Walks from the end because RemoveAt shifts the later entries down; going forward would skip
    // the entry after each removed one. Entries whose object no longer exists are dropped here.
    for (int32_t i = inside->Count() - 1; i >= 0; --i)
        if (!Object::op_Implicit(inside->Get(i)))
            inside->RemoveAt(i);
}

void CameraZone::OnTriggerEnter(Collider* other)
{
    if (!active)
        return;
    inside->Add(other->get_gameObject());
    if (cameraRig == nullptr)
        RaiseManagedNullReference();
    cameraRig->ZoomIn();
}

void CameraZone::OnTriggerExit(Collider* other)
{
    if (!active)
        return;
    const int32_t at = inside->IndexOf(other->get_gameObject());
    // An object that was not listed, for example one that entered while the zone was inactive,
    // gives a negative index and is skipped. The test for an empty list still runs.
    if (at >= 0)
        inside->RemoveAt(at);
    if (inside->Count() == 0)
    {
        if (cameraRig == nullptr)
            RaiseManagedNullReference();
        cameraRig->ZoomOut();
    }
}

ZELKO_BEGIN_MANAGED_CLASS(CameraZone, GAME_ASSEMBLY, "", "CameraZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(cameraRig, kManagedFieldPrivate)
    ZELKO_FIELD(active, kManagedFieldPrivate)
    ZELKO_FIELD(inside, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetActive, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
