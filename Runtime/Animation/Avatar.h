#pragma once
// A character rig as the animation runtime reads it: the runtime constant (skeleton, poses, the
// optional human and the root-motion setup) in the avatar's own chained allocator, which frees
// it as one unit, and the path of every transform whose hash the constant uses. The objects that
// play it are its users and hear "OnDidModifyAvatar" when it is loaded and before it goes away.
// Invariant: a constant it keeps has every index array entry, the root-motion bone and every pose
// in range of the skeleton it refers to (a read constant that breaks this is dropped). Main thread.
#include <cstdint>
#include <map>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/UserList.h"

namespace Morvane::animation { struct AvatarConstant; }

extern MessageDefinition kDidModifyAvatar;

class Avatar : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    typedef std::map<uint32_t, core::string> PathTable;

    Avatar(MemLabelId label, ObjectCreationMode mode);
    ~Avatar() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    // Rebuilds the human-to-full index array when its length is not the human skeleton's.
    void CheckConsistency() override;

    // Null until a constant is read (or after a damaged one was dropped).
    const Morvane::animation::AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
    bool IsHuman() const;
    const PathTable& GetPathTable() const { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    Morvane::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    // Takes a constant built from this avatar's allocator (by a builder, not a reader) with the path
    // of every node ID it uses; the stored size becomes the constant's blob length. The constant
    // is checked as a read one is, so a damaged one is dropped with the same error.
    void SetBuiltConstant(Morvane::animation::AvatarConstant* constant, PathTable paths);

    void AddUser(UserList& user) { m_UserList.AddUser(user); }
    void AddUser(UserListLink& user) { m_UserList.AddUser(user); }
    UserList& GetUserList() { return m_UserList; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    // After a read: repairs the human index array's length, then drops a constant whose indices
    // leave their arrays, with one error naming the avatar.
    void CheckReadConstant();

    Morvane::memory::ChainedAllocator m_Allocator;
    Morvane::animation::AvatarConstant* m_Avatar = nullptr;
    PathTable m_TOS;
    uint32_t m_AvatarSize = 0;
    UserList m_UserList;
};
