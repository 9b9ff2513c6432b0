#pragma once
// The collision-enter message as the physics sends it after a step: the receiver's object (side 0)
// touched by the body (side 1, an object with a rigid body) at the relative velocity, with one
// contact point of the normal. The engine makes the managed collision from the record.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace GameplayTestSupport
{
inline void SendCollisionEnter(ZelkoEngine::GameObject* receiver, ZelkoEngine::GameObject* body, const Vector3f& relative, const Vector3f& normal)
{
    ::GameObject& native = *static_cast<::GameObject*>(body->GetNativePointer());
    CollisionRecord record;
    record.events = 1;
    record.bodies[1] = native.QueryComponent<Rigidbody>()->GetInstanceID();
    record.relativeVelocity = relative;
    record.points.push_back(ContactPointRecord{{0, 0}, Vector3f(0, 0, 0), normal, 0.0f});
    MessageData data;
    data.type = kCollisionEnterMessage.parameterType;
    data.extra = &record;
    static_cast<::GameObject*>(receiver->GetNativePointer())->SendMessage(kCollisionEnterMessage, data);
}
}
