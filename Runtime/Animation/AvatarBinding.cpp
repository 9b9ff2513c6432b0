/*
 * Connects the nodes of an avatar's skeleton to the transforms of a live hierarchy by comparing
 * path hashes. WalkTransformHierarchy lists each transform with its hash and node, and the two
 * creation functions filter that list into a binding: one for the human's nodes, the other for
 * children of the root. A binding holds raw transform pointers, so it registers for each one's
 * destruction event and clears the slot when that comes. DestroyAvatarBinding undoes those
 * registrations and needs the allocator the binding was created with.
 */
#include "Runtime/Animation/AvatarBinding.h"
#include "Runtime/Animation/AnimatedTransformWriter.h"
#include <cstring>
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
namespace anim = Morvane::animation;
namespace sk = Morvane::skeleton;

// The first entry of the name-ID array with the hash, -1 for none.
int32_t FindNameID(const anim::AvatarConstant& constant, uint32_t hash)
{
    const uint32_t* ids = constant.m_SkeletonNameIDArray.Get();
    for (uint32_t i = 0; ids != nullptr && i < constant.m_SkeletonNameIDCount; ++i)
        if (ids[i] == hash)
            return int32_t(i);
    return -1;
}

// The flag chooses between the skeleton's own IDs and the constant's separate name-ID array.
// Without a constant each transform gets -1, so a walk can serve for the hashes alone.
int32_t FindWalkNode(const anim::AvatarConstant* constant, uint32_t hash, bool useSkeleton)
{
    if (constant == nullptr)
        return -1;
    if (!useSkeleton)
        return FindNameID(*constant, hash);
    return constant->m_AvatarSkeleton.IsNull() ? -1 : sk::SkeletonFindNode(*constant->m_AvatarSkeleton, hash);
}

// Event code 2: the transform is going; every slot of the binding that holds it forgets it.
void OnBoundTransformEvent(void* userData, Object* object, int eventCode)
{
    if (eventCode != kWillDestroyEvent)
        return;
    AvatarBinding& binding = *static_cast<AvatarBinding*>(userData);
    // Slots are set to null and not removed, so transforms[i] keeps standing for node i. Both
    // arrays are searched because the handler serves both kinds of binding.
    for (int32_t i = 0; i < binding.nodeCount; ++i)
        if (binding.transforms[i] == object)
            binding.transforms[i] = nullptr;
    for (int32_t i = 0; i < binding.exposedCount; ++i)
        if (binding.exposed[i].transform == object)
            binding.exposed[i].transform = nullptr;
}

void WatchBoundTransform(AvatarBinding& binding, Transform& transform)
{
    // The binding is part of the key, so one transform can be watched by several bindings but only
    // once by each.
    if (!ObjectEventList::Contains(transform.GetEventList(), &OnBoundTransformEvent, &binding))
        ObjectEventList::Add(transform.GetEventList(), &OnBoundTransformEvent, &binding);
}

AvatarBinding* NewAvatarBinding(RuntimeBaseAllocator& allocator)
{
    AvatarBinding* binding = allocator.AllocateArray<AvatarBinding>(1);
    // Zeroed counts and pointers let DestroyAvatarBinding take a binding whose construction
    // stopped halfway.
    if (binding != nullptr)
        memset(binding, 0, sizeof(AvatarBinding));
    return binding;
}

} // namespace

void WalkTransformHierarchy(Transform& root, uint32_t crc, dynamic_array<TransformWalkRecord>& records, const anim::AvatarConstant* constant,
                            bool useSkeleton)
{
    // An explicit work list, children pushed last first, so a deep hierarchy costs no stack.
    struct Pending
    {
        Transform* transform;
        uint32_t crc;
    };
    dynamic_array<Pending> pending(kMemTempAlloc);
    pending.push_back(Pending{&root, crc});
    while (!pending.empty())
    {
        // Copied, because the pop and the pushes below would invalidate a reference into the list.
        const Pending visit = pending.back();
        pending.pop_back();
        // The running value is finalized only for the record; children continue from the
        // unfinalized one. Starting from CRC32Init, the root has the hash of an empty path, its
        // child Hips that of "Hips" and the grandchild Spine that of "Hips/Spine".
        const uint32_t hash = CRC32Finalize(visit.crc);
        records.push_back(TransformWalkRecord{hash, visit.transform, FindWalkNode(constant, hash, useSkeleton)});
        const Transform::TransformComList& children = visit.transform->GetChildrenInternal();
        // With children A and B, B is pushed first and A is popped first, followed by A's whole
        // subtree. Records therefore come in hierarchy order, which decides between transforms
        // with equal paths.
        for (size_t i = children.size(); i-- > 0;)
        {
            uint32_t childCrc = visit.crc;
            // Nothing has been hashed yet at the initial value, so the first name gets no leading
            // slash.
            if (childCrc != CRC32Init())
                childCrc = CRC32Update(childCrc, "/", 1);
            const char* name = children[i]->GetName();
            childCrc = CRC32Update(childCrc, name, strlen(name));
            pending.push_back(Pending{children[i], childCrc});
        }
    }
}

AvatarBinding* CreateAvatarBinding(Transform& root, const anim::AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    dynamic_array<TransformWalkRecord> records(kMemTempAlloc);
    WalkTransformHierarchy(root, CRC32Init(), records, &constant, true);
    const sk::Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const int32_t nodes = skeleton != nullptr ? int32_t(skeleton->m_Count) : 0;
    AvatarBinding* binding = NewAvatarBinding(allocator);
    if (binding == nullptr)
        return nullptr;
    binding->transforms = allocator.AllocateArray<Transform*>(size_t(nodes));
    binding->pose = skeleton != nullptr ? sk::CreateSkeletonPose(*skeleton, allocator) : nullptr;
    // A skeleton without nodes needs neither array, so null pointers count as failure only when
    // there are nodes.
    if (nodes != 0 && (binding->transforms == nullptr || binding->pose == nullptr))
    {
        DestroyAvatarBinding(binding, allocator);
        return nullptr;
    }
    // Set only after the allocations: until the loop below has run, the array's contents are
    // undefined, and the cleanup above would have followed them with a nonzero count.
    binding->nodeCount = nodes;
    for (int32_t i = 0; i < nodes; ++i)
        binding->transforms[i] = nullptr;
    binding->rootObjectID = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectInstanceID() : 0;

    // Only the human's nodes are bound, with the chain above the human's first node.
    dynamic_array<uint8_t> required(kMemTempAlloc);
    required.resize_initialized(size_t(nodes), 0);
    const int32_t* humanToFull = constant.m_HumanSkeletonIndexArray.Get();
    if (humanToFull != nullptr && constant.m_HumanSkeletonIndexCount != 0)
    {
        // Climbs from the human's first node through its parents until the index leaves the range.
        // If that node is 2 with parents 1 and 0, then 2, 1 and 0 are marked, and the next loop
        // adds the remaining human nodes. Without a human nothing is marked, so no transform is
        // bound.
        for (int32_t node = humanToFull[0]; node >= 0 && node < nodes; node = skeleton->m_Node.Get()[node].m_ParentId)
            required[size_t(node)] = 1;
        for (uint32_t i = 0; i < constant.m_HumanSkeletonIndexCount; ++i)
            if (humanToFull[i] >= 0 && humanToFull[i] < nodes)
                required[size_t(humanToFull[i])] = 1;
    }
    for (const TransformWalkRecord& record : records)
    {
        const int32_t node = record.skeletonIndex;
        // The first transform in walk order wins a node; a later one with the same path is passed
        // over.
        if (node < 0 || node >= nodes || required[size_t(node)] == 0 || binding->transforms[node] != nullptr)
            continue;
        binding->transforms[node] = record.transform;
        const Vector3f position = record.transform->GetLocalPosition();
        const Quaternionf rotation = record.transform->GetLocalRotation();
        // The pose starts from the transform's current local position and rotation. Nodes without
        // a transform keep what CreateSkeletonPose gave them.
        Morvane::math::xform& x = binding->pose->m_X.Get()[node];
        x.t = {position.x, position.y, position.z, 0.0f};
        x.q = {rotation.x, rotation.y, rotation.z, rotation.w};
        WatchBoundTransform(*binding, *record.transform);
    }
    return binding;
}

AvatarBinding* CreateExposedTransforms(Transform& root, const anim::AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    dynamic_array<TransformWalkRecord> records(kMemTempAlloc);
    WalkTransformHierarchy(root, CRC32Init(), records, &constant, false);
    const int32_t nodes = constant.m_AvatarSkeleton.IsNull() ? 0 : int32_t(constant.m_AvatarSkeleton->m_Count);
    dynamic_array<ExposedTransform> kept(kMemTempAlloc);
    for (const TransformWalkRecord& record : records)
    {
        // The walk covers the whole hierarchy, but only direct children of the root can be
        // exposed.
        if (record.transform->GetParent() != &root)
            continue;
        // skinningRootIndex starts as the transform's own node, or -1 when its hash is not in the
        // name-ID array.
        ExposedTransform exposed{record.transform, record.skeletonIndex, record.skeletonIndex};
        GameObject* object = record.transform->GetGameObjectPtr();
        SkinnedMeshRenderer* skin = object != nullptr ? object->QueryComponent<SkinnedMeshRenderer>() : nullptr;
        Mesh* mesh = skin != nullptr ? dynamic_pptr_cast<Mesh>(Object::IDToPointer(skin->GetSharedMeshInstanceID())) : nullptr;
        // A skinned mesh's root bone takes precedence over the transform's own node. A child with
        // node -1 whose mesh names the bone at index 3 is kept with 3; without such a mesh it is
        // dropped below. A hash of 0 is taken as no root bone.
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0)
        {
            const int32_t rootBone = FindNameID(constant, mesh->GetRootBoneNameHash());
            if (rootBone >= 0 && rootBone < nodes)
                exposed.skinningRootIndex = rootBone;
        }
        if (exposed.skinningRootIndex != -1)
            kept.push_back(exposed);
    }
    AvatarBinding* binding = NewAvatarBinding(allocator);
    if (binding == nullptr)
        return nullptr;
    binding->exposed = allocator.AllocateArray<ExposedTransform>(kept.size());
    if (!kept.empty() && binding->exposed == nullptr)
    {
        DestroyAvatarBinding(binding, allocator);
        return nullptr;
    }
    // nodeCount, transforms and pose stay zero in this kind of binding, so the functions that loop
    // over nodes find nothing to do.
    binding->exposedCount = int32_t(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        binding->exposed[i] = kept[i];
        WatchBoundTransform(*binding, *kept[i].transform);
    }
    return binding;
}

void DestroyAvatarBinding(AvatarBinding* binding, RuntimeBaseAllocator& allocator)
{
    if (binding == nullptr)
        return;
    // Registrations go first: each holds the binding's address, and a transform destroyed later
    // would make the handler write into freed memory. Null slots belong to transforms that are
    // already gone.
    for (int32_t i = 0; i < binding->nodeCount; ++i)
        if (binding->transforms[i] != nullptr)
            ObjectEventList::Remove(binding->transforms[i]->GetEventList(), &OnBoundTransformEvent, binding);
    for (int32_t i = 0; i < binding->exposedCount; ++i)
        if (binding->exposed[i].transform != nullptr)
            ObjectEventList::Remove(binding->exposed[i].transform->GetEventList(), &OnBoundTransformEvent, binding);
    if (binding->transforms != nullptr)
        allocator.Deallocate(binding->transforms);
    if (binding->exposed != nullptr)
        allocator.Deallocate(binding->exposed);
    if (binding->pose != nullptr)
        sk::DestroySkeletonPose(binding->pose, allocator);
    // Freed last, since the arrays above are reached through it.
    allocator.Deallocate(binding);
}

void WriteSkeletonPoseToTransforms(AvatarBinding& binding, const sk::SkeletonPose& pose, int32_t firstNode, uint64_t extraSystems)
{
    // The shorter of the two counts limits the loop. With 60 bound nodes, a pose of 55 and
    // firstNode 1, nodes 1 to 54 are written and node 0 is left alone; a negative firstNode starts
    // at 0.
    const int32_t count = binding.nodeCount < int32_t(pose.m_Count) ? binding.nodeCount : int32_t(pose.m_Count);
    const Morvane::math::xform* values = pose.m_X.Get();
    AnimatedTransformWriter writer(extraSystems);
    for (int32_t i = firstNode < 0 ? 0 : firstNode; i < count; ++i)
    {
        if (binding.transforms[i] == nullptr)
            continue;
        const Vector3f position = AnimatedVector(values[i].t);
        const Quaternionf rotation = NormalizeAnimatedRotation(values[i].q);
        writer.Write(*binding.transforms[i], &position, &rotation, nullptr);
    }
}

// Uses the same start as WriteSkeletonPoseToTransforms, so no transform that a write from
// firstNode would touch goes unchecked. Empty slots are ignored, and a range without targets
// therefore answers true for whatever tree is given.
bool SkeletonTargetsLieIn(const AvatarBinding& binding, int32_t firstNode, const TransformHierarchy* tree)
{
    for (int32_t i = firstNode < 0 ? 0 : firstNode; i < binding.nodeCount; ++i)
    {
        const Transform* target = binding.transforms[i];
        if (target != nullptr && target->GetHierarchyNoSync() != tree)
            return false;
    }
    return true;
}
