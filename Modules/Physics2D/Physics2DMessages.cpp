// The 2D physics engine messages. 2D physics is not part of this program; its messages still take
// part in the engine's message table, its numbering and its conflict check. The trigger and joint
// parameter classes are never registered, so their type records keep their unregistered defaults.
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
RTTI s_Collider2DTypeRecord;
RTTI s_Joint2DTypeRecord;
}

MessageDefinition kOnCollisionEnter2D("OnCollisionEnter2D", 9, &GetSimpleTypeRecord(kSimpleTypeCollision2D));
MessageDefinition kOnCollisionExit2D("OnCollisionExit2D", 9, &GetSimpleTypeRecord(kSimpleTypeCollision2D));
MessageDefinition kOnCollisionStay2D("OnCollisionStay2D", 9, &GetSimpleTypeRecord(kSimpleTypeCollision2D));
MessageDefinition kOnTriggerEnter2D("OnTriggerEnter2D", 1, &s_Collider2DTypeRecord);
MessageDefinition kOnTriggerExit2D("OnTriggerExit2D", 1, &s_Collider2DTypeRecord);
MessageDefinition kOnTriggerStay2D("OnTriggerStay2D", 1, &s_Collider2DTypeRecord);
MessageDefinition kOnJointBreak2D("OnJointBreak2D", 1, &s_Joint2DTypeRecord);
