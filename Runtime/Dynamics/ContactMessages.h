#pragma once
// The engine messages of contacts, triggers and joints, and the collider re-creation message.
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
