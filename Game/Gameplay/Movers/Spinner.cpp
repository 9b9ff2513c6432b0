/*
 * Turns objects by exactly one whole turn through the shared StartTurns, with the sign of the
 * amount as the direction. SpinAll does the same for a list, through each object's own Spinner.
 */
#include "Game/Gameplay/Movers/Spinner.h"
#include "Game/Gameplay/Movers/Spinners.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

void Spinner::SpinForward(ManagedString* axisKey, float seconds)
{
    StartTurns(get_gameObject(), axisKey, 1.0f, seconds, 0, 21);
}

void Spinner::SpinBackward(ManagedString* axisKey, float seconds)
{
    // Differs from the forward turn only in the -1, one whole turn the other way.
    StartTurns(get_gameObject(), axisKey, -1.0f, seconds, 0, 21);
}

void Spinner::SpinAll(ManagedArrayOf<ZelkoEngine::GameObject*>* objects, bool forward, ManagedString* axisKey)
{
    for (int32_t i = 0; objects != nullptr && i < objects->length; ++i)
    {
        ZelkoEngine::GameObject* object = objects->At<ZelkoEngine::GameObject*>(i);
        if (!ZelkoEngine::Object::op_Implicit(object))
            continue;
        Spinner* spinner = object->GetComponent<Spinner>();
        // The error ends the loop midway: objects earlier in the list are already turning by then,
        // and later ones are not started.
        if (spinner == nullptr)
            RaiseManagedNullReference();
        if (forward)
            spinner->SpinForward(axisKey, 1.0f);
        else
            spinner->SpinBackward(axisKey, 1.0f);
    }
}

ZELKO_BEGIN_MANAGED_CLASS(Spinner, GAME_ASSEMBLY, "", "Spinner", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(SpinForward, kManagedMethodPublic)
    ZELKO_METHOD(SpinBackward, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
