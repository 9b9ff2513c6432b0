/*
 * Owns an avatar's runtime constant through loading, checking, saving and replacement. A constant
 * that is read or handed over by a builder passes through CheckReadConstant, which first repairs
 * the human index array and then drops the whole constant if an index is out of range. Its
 * pointees live in m_Allocator, so nothing is freed singly and dropping means resetting that
 * allocator. Users hear one message after a load and before destruction, and must cope with a null
 * constant.
 */
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Avatar::s_TypeRecord;
MessageDefinition kDidModifyAvatar("OnDidModifyAvatar", 0);

namespace
{
namespace anim = Morvane::animation;
namespace sk = Morvane::skeleton;

constexpr size_t kAvatarBlockSize = 4096;

uint32_t NodeCountOf(const OffsetPtr<sk::Skeleton>& skeleton)
{
    return skeleton.IsNull() ? 0 : skeleton->m_Count;
}

// A missing human and a human without nodes both count as 0, and IsHuman treats them alike.
uint32_t HumanNodeCountOf(const anim::AvatarConstant& constant)
{
    return constant.m_Human.IsNull() ? 0 : NodeCountOf(constant.m_Human->m_Skeleton);
}

// Whether every entry is -1 or below limit.
bool AvatarIndicesWithin(const OffsetPtr<int32_t>& array, uint32_t count, uint32_t limit)
{
    const int32_t* entries = array.Get();
    // A count without an array is damage, while a count of 0 passes even when the pointer is null.
    if (count != 0 && entries == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i] < -1 || (entries[i] >= 0 && uint32_t(entries[i]) >= limit))
            return false;
    return true;
}

// The first index the constant's users would take out of range, or null when there is none.
const char* FindAvatarIndexOutOfRange(const anim::AvatarConstant& c)
{
    const uint32_t nodes = NodeCountOf(c.m_AvatarSkeleton);
    const uint32_t humanNodes = HumanNodeCountOf(c);
    // An empty name-ID array only finds nothing in a hierarchy without transforms.
    if (c.m_SkeletonNameIDCount != 0 && c.m_SkeletonNameIDCount != nodes)
        return "the skeleton name IDs";
    if (!AvatarIndicesWithin(c.m_HumanSkeletonIndexArray, c.m_HumanSkeletonIndexCount, nodes))
        return "the human skeleton index array";
    // This array runs the other way: one entry for each full-skeleton node, holding a human node.
    // With 60 nodes and 25 human nodes it needs 60 entries from -1 to 24. Without a human the
    // limit is 0, so only -1 passes.
    if ((humanNodes != 0 && c.m_HumanSkeletonReverseIndexCount != nodes) ||
        !AvatarIndicesWithin(c.m_HumanSkeletonReverseIndexArray, c.m_HumanSkeletonReverseIndexCount, humanNodes))
        return "the human skeleton reverse index array";
    if (c.m_RootMotionBoneIndex < -1 || (c.m_RootMotionBoneIndex >= 0 && uint32_t(c.m_RootMotionBoneIndex) >= nodes))
        return "the root-motion bone index";
    if (!AvatarIndicesWithin(c.m_RootMotionSkeletonIndexArray, c.m_RootMotionSkeletonIndexCount, nodes))
        return "the root-motion skeleton index array";
    return nullptr;
}
} // namespace

Avatar::Avatar(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Allocator(kAvatarBlockSize, label), m_UserList(this, kMemDynamicArray)
{
}

// The members go in reverse order: the users, the path table, then the allocator with the whole
// constant.
Avatar::~Avatar() = default;

void Avatar::CleanupBeforeDestroy()
{
    // Sent before the superclass cleans up, while the constant can still be read by a user that
    // has to let go of it.
    MessageData none;
    m_UserList.SendMessage(kDidModifyAvatar, none);
    Super::CleanupBeforeDestroy();
}

void Avatar::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    MessageData none;
    // This is sent even when the read constant was dropped, so users have to test
    // GetAvatarConstant for null.
    m_UserList.SendMessage(kDidModifyAvatar, none);
}

bool Avatar::IsHuman() const
{
    return m_Avatar != nullptr && HumanNodeCountOf(*m_Avatar) > 0;
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Avatar == nullptr)
        return;
    const uint32_t humanNodes = HumanNodeCountOf(*m_Avatar);
    // Only the length is compared. Entries of an array with the right length are left to the range
    // check in CheckReadConstant.
    if (humanNodes == 0 || humanNodes == m_Avatar->m_HumanSkeletonIndexCount)
        return;
    // The old array stays in the allocator until the avatar goes.
    int32_t* index = m_Allocator.AllocateArray<int32_t>(humanNodes, 4);
    // When the allocation fails, the old array and its count stay as they were and still match
    // each other.
    if (index == nullptr)
        return;
    const sk::Skeleton& humanSkeleton = *m_Avatar->m_Human->m_Skeleton;
    const sk::Skeleton* full = m_Avatar->m_AvatarSkeleton.Get();
    // Entry i receives the full-skeleton node that carries the ID of human node i. Without a full
    // skeleton, each entry becomes -1, which the range check accepts.
    for (uint32_t i = 0; i < humanNodes; ++i)
        index[i] = full != nullptr ? sk::SkeletonFindNode(*full, humanSkeleton.m_ID.Get()[i]) : -1;
    m_Avatar->m_HumanSkeletonIndexArray.Set(index);
    m_Avatar->m_HumanSkeletonIndexCount = humanNodes;
}

void Avatar::CheckReadConstant()
{
    if (m_Avatar == nullptr)
        return;
    // The repair comes first, so an array of the wrong length is not a reason to drop the constant
    // and the rebuilt entries are range-checked too.
    CheckConsistency();
    const char* damaged = FindAvatarIndexOutOfRange(*m_Avatar);
    if (damaged == nullptr)
        return;
    ErrorStringObject(Format("Avatar '%s' has %s out of range of its skeleton; it is loaded without its runtime constant.", GetName(), damaged).c_str(),
                      GetInstanceID());
    // The constant lies in the allocator's memory, so the pointer is cleared along with the reset
    // and cannot dangle.
    m_Avatar = nullptr;
    m_Allocator.Reset();
}

void Avatar::SetBuiltConstant(anim::AvatarConstant* constant, PathTable paths)
{
    m_Avatar = constant;
    m_TOS = std::move(paths);
    m_AvatarSize = 0;
    // A null constant is accepted: it leaves the size at 0, with the given paths stored all the
    // same.
    if (m_Avatar == nullptr)
        return;
    // Measured as the blob a reader reserves for it: laid out for the wide-offset target.
    constexpr int32_t kWideOffsetTarget = -2;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer writer(0, &blob, kWideOffsetTarget);
    writer.Transfer(*m_Avatar);
    m_AvatarSize = uint32_t(blob.size());
    CheckReadConstant();
}

template<class TransferFunction>
void Avatar::TransferConstant(TransferFunction& transfer)
{
    constexpr int kKind = TransferFunction::kTransferKind;
    void* const userData = transfer.GetUserData();
    // The transfer's user data tells nested transfers which allocator their pointees come from.
    // The caller's value is saved above and put back at the end.
    transfer.SetUserData(&m_Allocator);
    // The size precedes the constant in the stream because a reader reserves that much memory
    // before reading the constant itself.
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    if constexpr (kKind == kTransferKindTypeTree)
    {
        // Described from a default constant whose pointees come from an allocator of this pass.
        Morvane::memory::ChainedAllocator scratch(kAvatarBlockSize, kMemTempAlloc);
        transfer.SetUserData(&scratch);
        transfer.Transfer(*anim::AvatarConstant::CreateForTransfer(&scratch), "m_Avatar");
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        // An avatar that already has a constant is read into that one, without a new reservation.
        if (m_Avatar == nullptr)
        {
            Morvane::memory::ReserveStoredBlob(transfer, m_Allocator, m_AvatarSize);
            m_Avatar = anim::AvatarConstant::CreateForTransfer(&m_Allocator);
        }
        if (m_Avatar != nullptr)
            transfer.Transfer(*m_Avatar, "m_Avatar");
        // Checked within the read, before OnAfterLoad tells the users, so they do not get to see a
        // damaged constant.
        CheckReadConstant();
    }
    else if (m_Avatar != nullptr)
        transfer.Transfer(*m_Avatar, "m_Avatar");
    else
    {
        // A stream always holds a constant; a fresh avatar writes the empty one.
        anim::AvatarConstant empty;
        transfer.Transfer(empty, "m_Avatar");
    }
    // After a type tree pass this also removes the pointer to scratch, whose lifetime ended with
    // its block.
    transfer.SetUserData(userData);
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The constant holds no object references.
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
        return;
    else
    {
        TransferConstant(transfer);
        transfer.Transfer(m_TOS, "m_TOS");
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Avatar)

void Avatar::RegisterClass()
{
    RegisterObjectClassOf<Avatar>("Avatar", "", "Animation", 90, kClassFlagNone);
}
