/*
 * Ties a controller's life to the objects on both sides of it: the users that depend on it and the
 * clips it depends on. NotifyUsers sends an empty message to the users, and CleanupBeforeDestroy
 * sends one last message before both lists are cleared. RegisterClipDependencies rebuilds the clip
 * side from the IDs a subclass supplies.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI RuntimeAnimatorController::s_TypeRecord;
MessageDefinition kDidModifyAnimatorController("OnDidModifyAnimatorController", 0);
MessageDefinition kDidModifyOverrideClip("OnDidModifyOverrideClip", 0);

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this, kMemDynamicArray), m_ClipDependencies(this, kMemDynamicArray)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    // Users hear of the change while they are still linked; nothing keeps a link afterwards.
    NotifyUsers(kDidModifyAnimatorController);
    m_ClipDependencies.Clear();
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::NotifyUsers(const MessageDefinition& message)
{
    // The messages carry no payload, so a user that needs details must ask the controller.
    MessageData none;
    m_Users.SendMessage(message, none);
}

void RuntimeAnimatorController::RegisterClipDependencies()
{
    // A subclass calls this again after its clip set changes; clearing first keeps links to clips
    // it no longer names from surviving.
    const dynamic_array<int32_t> clips = GetDependencyClips();
    m_ClipDependencies.Clear();
    m_ClipDependencies.Reserve(clips.size());
    for (const int32_t id : clips)
    {
        // An ID that resolves to no AnimationClip is skipped, so fewer links than reserved may
        // result.
        if (AnimationClip* clip = dynamic_pptr_cast<AnimationClip>(Object::IDToPointer(id)))
            clip->AddUser(m_ClipDependencies);
    }
}

template<class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(RuntimeAnimatorController)

void RuntimeAnimatorController::RegisterClass()
{
    RegisterObjectClassOf<RuntimeAnimatorController>("RuntimeAnimatorController", "", "Animation", 93, kClassFlagAbstract);
}
