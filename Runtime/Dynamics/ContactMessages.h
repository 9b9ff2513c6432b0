#pragma once
// The engine messages of contacts, triggers and joints, the collider re-creation message and
// the velocity message of the step's write-back (data: the body's linear velocity, a Vector3f
// pointed to by the message data's extra).
#include "Runtime/BaseClasses/MessageDefinition.h"

extern MessageDefinition kTriggerEnterMessage;
extern MessageDefinition kTriggerExitMessage;
extern MessageDefinition kTriggerStayMessage;
extern MessageDefinition kCollisionEnterMessage;
extern MessageDefinition kCollisionExitMessage;
extern MessageDefinition kCollisionStayMessage;
extern MessageDefinition kJointBreakMessage;
extern MessageDefinition kForceRecreateCollider;
extern MessageDefinition kAnimatorMoveBuiltinMessage;
extern MessageDefinition kDidVelocityChangeMessage;
