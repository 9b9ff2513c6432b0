#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Services/SceneRegistry.h"

namespace Gameplay
{
SceneRegistry* RequiredRegistry()
{
    SceneRegistry* found = SceneRegistry::Find();
    if (found == nullptr)
        RaiseManagedNullReference();
    return found;
}

bool HasTag(ZelkoEngine::Component* other, const char* tag)
{
    if (!ZelkoEngine::Object::op_Implicit(other))
        RaiseManagedNullReference();
    return System::StringOperations::Equals(other->get_tag(), Text(tag));
}

bool HasTag(ZelkoEngine::GameObject* other, const char* tag)
{
    if (!ZelkoEngine::Object::op_Implicit(other))
        RaiseManagedNullReference();
    return System::StringOperations::Equals(other->get_tag(), Text(tag));
}

bool HasName(ZelkoEngine::GameObject* other, const char* name)
{
    if (!ZelkoEngine::Object::op_Implicit(other))
        RaiseManagedNullReference();
    return System::StringOperations::Equals(other->get_name(), Text(name));
}
}
