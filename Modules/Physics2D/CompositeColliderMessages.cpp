// The 2D composite collider's engine messages, with the never registered composite collider class
// as their parameter type.
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
RTTI s_CompositeCollider2DTypeRecord;
}

MessageDefinition kOnCompositeColliderAdded("OnCompositeColliderAdded", 0, &s_CompositeCollider2DTypeRecord);
MessageDefinition kOnCompositeColliderRemoved("OnCompositeColliderRemoved", 0, &s_CompositeCollider2DTypeRecord);
