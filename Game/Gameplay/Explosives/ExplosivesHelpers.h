/*
 * Gathers the includes and using declarations the explosive classes need, plus a child lookup; the
 * using lines sit at file scope and so reach whatever includes this header.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

namespace ExplosivesHelpers
{
// Takes the child at index 0, so sibling order under the piece decides the result. A missing or
// destroyed piece raises NullReferenceException; the piece must have at least one child.
inline GameObject* FirstChild(GameObject* piece)
{
    if (!Object::op_Implicit(piece))
        RaiseManagedNullReference();
    return piece->get_transform()->GetChild(0)->get_gameObject();
}
}
