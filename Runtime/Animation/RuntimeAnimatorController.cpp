#include "Runtime/Animation/RuntimeAnimatorController.h"

RTTI RuntimeAnimatorController::s_TypeRecord;
MessageDefinition kDidModifyAnimatorController("OnDidModifyAnimatorController", 0);

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_UserList(this, kMemDynamicArray), m_DependencyList(this, kMemDynamicArray)
{
}

// The members go in reverse order: the clip links, then the users, then the named part.
RuntimeAnimatorController::~RuntimeAnimatorController() = default;

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    NotifyUsers(kDidModifyAnimatorController);
    m_DependencyList.Clear();
    m_UserList.Clear();
    Super::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::NotifyUsers(const MessageDefinition& message)
{
    MessageData none;
    m_UserList.SendMessage(message, none);
}

void RuntimeAnimatorController::RegisterClass()
{
    RegisterObjectClassOf<RuntimeAnimatorController>("RuntimeAnimatorController", "", "Animation", 93, kClassFlagAbstract);
}
