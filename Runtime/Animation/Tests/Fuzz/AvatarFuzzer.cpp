// The avatar's readers over any stored bytes. Input: a mode byte (bit 0: the version-tolerant
// reader over the avatar's own type tree instead of the binary reader; bit 1, with bit 0: the
// other byte order), then the avatar's data. A constant the avatar keeps has every index inside
// the skeleton it refers to; the avatar written reads back and writes the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
namespace anim = Morvane::animation;

void RequireIndicesWithin(const OffsetPtr<int32_t>& array, uint32_t count, uint32_t limit)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t index = array.Get()[i];
        if (index < -1 || (index >= 0 && uint32_t(index) >= limit))
            abort();
    }
}

void RequireUsableConstant(const anim::AvatarConstant& c)
{
    const uint32_t nodes = c.m_AvatarSkeleton.IsNull() ? 0 : c.m_AvatarSkeleton->m_Count;
    const uint32_t humanNodes = c.m_Human.IsNull() || c.m_Human->m_Skeleton.IsNull() ? 0 : c.m_Human->m_Skeleton->m_Count;
    RequireIndicesWithin(c.m_HumanSkeletonIndexArray, c.m_HumanSkeletonIndexCount, nodes);
    RequireIndicesWithin(c.m_HumanSkeletonReverseIndexArray, c.m_HumanSkeletonReverseIndexCount, humanNodes);
    RequireIndicesWithin(c.m_RootMotionSkeletonIndexArray, c.m_RootMotionSkeletonIndexCount, nodes);
    if (humanNodes != 0 && (c.m_HumanSkeletonIndexCount != humanNodes || c.m_HumanSkeletonReverseIndexCount != nodes))
        abort();
    if (c.m_RootMotionBoneIndex < -1 || (c.m_RootMotionBoneIndex >= 0 && uint32_t(c.m_RootMotionBoneIndex) >= nodes))
        abort();
    if (c.m_SkeletonNameIDCount > nodes)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Avatar* avatar = CreateObject<Avatar>();
    if (!ReadFuzzInputObject(*avatar, data, size))
    {
        DeleteObject(avatar);
        return 0;
    }
    avatar->OnAfterLoad(kDefaultAwakeFromLoad);
    avatar->CheckConsistency();
    if (avatar->GetAvatarConstant() != nullptr)
        RequireUsableConstant(*avatar->GetAvatarConstant());
    else if (avatar->IsHuman())
        abort();
    std::vector<uint8_t> written = WriteFuzzObject(*avatar);
    Avatar* again = CreateObject<Avatar>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    // A dropped constant writes the empty one, which reads back as itself.
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(avatar);
    return 0;
}
