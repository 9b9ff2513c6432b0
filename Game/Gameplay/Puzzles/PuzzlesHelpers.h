/*
 * Offers the walk over a group's child pads, which the caller's function can end early, and the
 * shared null check.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/Puzzles/Pad.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace PuzzlesHelpers
{
using Gameplay::Required;

// The function returns true to go on and false to stop. Only direct children are visited, in child
// order, and each one reached must carry a Pad or the walk raises.
template<class F> void ForEachChildPad(Transform* parent, F each)
{
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        Pad* pad = parent->GetChild(i)->GetComponent<Pad>();
        if (pad == nullptr)
            RaiseManagedNullReference();
        if (!each(pad))
            return;
    }
}
}
