/*
 * Switches the objects of one list on and those of another list off, each on its own call. The two
 * methods share no state, so they may be called in either order or repeatedly.
 */
#include "Game/Gameplay/LevelEffects/ObjectToggler.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void ObjectToggler::ActivateAll()
{
    // A missing list is treated like an empty one, and nothing happens.
    for (int32_t i = 0; objectsToActivate != nullptr && i < objectsToActivate->length; ++i)
    {
        // An entry that fails the object test stops the loop by raising. Entries before it stay
        // switched on and those after it are not reached.
        if (!Object::op_Implicit(Item(objectsToActivate, i)))
            RaiseManagedNullReference();
        Item(objectsToActivate, i)->SetActive(true);
    }
}

void ObjectToggler::DeactivateAll()
{
    for (int32_t i = 0; objectsToDeactivate != nullptr && i < objectsToDeactivate->length; ++i)
    {
        // Same rule as in ActivateAll: a bad entry raises, with the earlier ones already switched
        // off.
        if (!Object::op_Implicit(Item(objectsToDeactivate, i)))
            RaiseManagedNullReference();
        Item(objectsToDeactivate, i)->SetActive(false);
    }
}

ZELKO_BEGIN_MANAGED_CLASS(ObjectToggler, GAME_ASSEMBLY, "", "ObjectToggler", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(objectsToActivate, kManagedFieldPublic)
    ZELKO_FIELD(objectsToDeactivate, kManagedFieldPublic)
    ZELKO_METHOD(ActivateAll, kManagedMethodPublic)
    ZELKO_METHOD(DeactivateAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
