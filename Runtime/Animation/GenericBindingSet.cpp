/*
 * Binds the curves of an animation set to a transform hierarchy and writes evaluated value arrays
 * back to the bound objects. Creation trims constant transform bindings, carves one block for the
 * records, copies the value layout, resolves property bindings through the binding cache, watches
 * the targets for destruction and takes current values as defaults. Transform values are numbered
 * per value kind in binding order, and the runs, root indices, node indices and writers depend on
 * that same numbering. The optimized variant makes no transform records and leaves transforms to
 * per-node value indices. Writers share the target nodes kept in the set, and destruction must
 * come through DestroyGenericBindings so that the targets' event lists drop the set.
 */
#include "Runtime/Animation/GenericBindingSet.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/AnimatedTransformWriter.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/AvatarBinding.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformStorageVersion.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
namespace anim = Morvane::animation;
namespace sk = Morvane::skeleton;

// Absolute and per component, not relative to the value's size. From 128 upwards neighbouring
// floats lie about 1.5e-5 apart, so there any difference at all counts as a change.
constexpr float kTrimTolerance = 1e-5f;
constexpr float kRadiansToDegrees = 57.295776f;
// The change type of the systems an animate-physics update also marks.
constexpr uint32_t kPhysicsChangeType = 64;

// The number of floats a binding takes in constantValues. Rotation is tested first because its
// four floats would otherwise be hidden by the range test, which gives 3 to any other kind
// numbered from position to Euler. Everything else takes one float.
uint32_t DefaultFloatCount(uint32_t kind)
{
    return kind == kBindTransformRotation ? 4 : (kind >= kBindTransformPosition && kind <= kBindTransformEuler ? 3 : 1);
}

// The walk records in hash order, so the first record of a hash is found by bisection.
class WalkLookup
{
public:
    // Holds a reference to the records and hands out pointers into them, so the array must outlive
    // the lookup and must not grow or be reordered while either is in use.
    explicit WalkLookup(const dynamic_array<TransformWalkRecord>& records) : m_Records(records), m_Order(kMemTempAlloc)
    {
        m_Order.resize_uninitialized(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            m_Order[i] = uint32_t(i);
        // Stability matters: transforms with the same path hash keep their walk order, so the
        // earliest walked one wins. With the hashes 7, 3, 7 the order becomes 1, 0, 2 and First(7)
        // gives record 0.
        std::stable_sort(m_Order.begin(), m_Order.end(), [&records](uint32_t a, uint32_t b) { return records[a].pathHash < records[b].pathHash; });
    }
    const TransformWalkRecord* First(uint32_t hash) const
    {
        // Compares an index on the left with a hash on the right, since the sorted array holds
        // indices and not hashes. The position found may be the end or a larger hash, hence the
        // test that follows.
        const uint32_t* at = std::lower_bound(m_Order.begin(), m_Order.end(), hash,
                                              [this](uint32_t index, uint32_t h) { return m_Records[index].pathHash < h; });
        return at != m_Order.end() && m_Records[*at].pathHash == hash ? &m_Records[*at] : nullptr;
    }

private:
    const dynamic_array<TransformWalkRecord>& m_Records;
    dynamic_array<uint32_t> m_Order;
};

// A human part with a missing or empty skeleton does not count, so such an avatar has its bones
// bound like any other transform.
bool IsHumanoid(const anim::AvatarConstant* avatar)
{
    return avatar != nullptr && !avatar->m_Human.IsNull() && !avatar->m_Human->m_Skeleton.IsNull() && avatar->m_Human->m_Skeleton->m_Count > 0;
}

// The reverse index array is read by avatar node and holds -1 for a node without a human bone. A
// negative node, or one past the end of the array, is answered as not human instead of being read.
bool IsHumanBone(const anim::AvatarConstant& avatar, int32_t node)
{
    return node >= 0 && uint32_t(node) < avatar.m_HumanSkeletonReverseIndexCount && avatar.m_HumanSkeletonReverseIndexArray.Get()[node] != -1;
}

// Callers treat a negative result as no node, which is also the answer for an avatar without a
// skeleton.
int32_t AvatarNodeOfHash(const anim::AvatarConstant& avatar, uint32_t hash)
{
    return avatar.m_AvatarSkeleton.IsNull() ? -1 : sk::SkeletonFindNode(*avatar.m_AvatarSkeleton, hash);
}

// The scene's current value of a transform binding in its default-value floats; false when the
// binding has nothing to compare.
typedef bool (*CurrentValueFunction)(const void* context, uint32_t binding, uint32_t kind, float out[4]);

// 1 + the last binding from the first constant one on whose current value differs from its
// default by more than the tolerance; the first constant binding when none does.
uint32_t CountKeptTransformBindings(const AnimationSetBindings& set, CurrentValueFunction current, const void* context)
{
    // The clamp covers a varying count above the number of bindings: the loop then does not run
    // and every binding is kept.
    const uint32_t first = std::min(set.varyingTransformCount, set.transformBindingCount);
    uint32_t kept = first;
    // The constant values begin with the first constant binding, not with binding 0. For a
    // constant position, rotation and scale in a row the offsets are 0, 3 and 7.
    uint32_t offset = 0;
    for (uint32_t i = first; i < set.transformBindingCount; ++i)
    {
        const uint32_t kind = set.transformBindings[i].attribute;
        const uint32_t width = DefaultFloatCount(kind);
        float value[4] = {};
        // A binding whose floats would run past the constant values, or which has no current
        // value, is not compared. It does not raise kept, so it is cut unless a later binding
        // differs.
        if (offset + width <= set.constantValueCount && current(context, i, kind, value))
            for (uint32_t c = 0; c < width; ++c)
                if (std::fabs(value[c] - set.constantValues[offset + c]) > kTrimTolerance)
                    kept = i + 1;
        // Moves on even when nothing was compared, otherwise each later binding would be held
        // against its neighbour's values.
        offset += width;
    }
    return kept;
}

// Writes x, y, z, and w for a rotation, in the order of the stored constants. For a kind that is
// not a transform value the floats stay as the caller set them, which is zero in
// CountKeptTransformBindings.
void ReadTransformValue(Transform& transform, uint32_t kind, float out[4])
{
    Vector3f v;
    switch (kind)
    {
        case kBindTransformPosition:
            v = transform.GetLocalPosition();
            break;
        case kBindTransformScale:
            v = transform.GetLocalScale();
            break;
        case kBindTransformRotation:
        {
            const Quaternionf q = transform.GetLocalRotation();
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            return;
        }
        case kBindTransformEuler:
            v = QuaternionToEuler(transform.GetLocalRotation(), 4) * kRadiansToDegrees;
            break;
        default:
            return;
    }
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// The counterpart of ReadTransformValue for a node of the avatar's pose, used where the bindings
// have no transform to read. Other kinds leave the floats untouched.
void ReadPoseValue(const Morvane::math::xform& x, uint32_t kind, float out[4])
{
    switch (kind)
    {
        case kBindTransformPosition:
            out[0] = x.t.x, out[1] = x.t.y, out[2] = x.t.z;
            break;
        case kBindTransformScale:
            out[0] = x.s.x, out[1] = x.s.y, out[2] = x.s.z;
            break;
        case kBindTransformRotation:
            out[0] = x.q.x, out[1] = x.q.y, out[2] = x.q.z, out[3] = x.q.w;
            break;
        case kBindTransformEuler:
        {
            const Vector3f euler = QuaternionToEuler(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), 0);
            out[0] = euler.x, out[1] = euler.y, out[2] = euler.z;
            break;
        }
        default:
            break;
    }
}

template<class Function>
void ForEachRecord(GenericBindingSet& set, Function function)
{
    // Watching, forgetting and unregistering go through this same table, so a new record list has
    // to be added here or its targets would keep stale pointers and registrations.
    const std::pair<BoundCurve*, uint32_t> arrays[] = {{set.transformBindings, set.transformBindingCount},
                                                       {set.floatBindings, set.floatBindingCount},
                                                       {set.intBindings, set.intBindingCount},
                                                       {set.objectBindings, set.objectBindingCount}};
    for (const auto& [records, count] : arrays)
        for (uint32_t i = 0; i < count; ++i)
            function(records[i]);
}

// Event code 2: the object is going; every record of the set that targets it forgets it.
void OnBoundTargetEvent(void* userData, Object* object, int eventCode)
{
    if (eventCode != kWillDestroyEvent)
        return;
    // Several records may share the object, so the search does not stop at the first hit. The
    // target type and the bound address stay as they are, which is why a writer has to test
    // targetObject and not just the type.
    ForEachRecord(*static_cast<GenericBindingSet*>(userData), [object](BoundCurve& record) {
        if (record.targetObject == object)
            record.targetObject = nullptr;
    });
}

// Registers the set once per distinct target, however many records share it: ten curves on one
// component give one entry. The set's address is the user data of the entry, so the set must stay
// where it is until DestroyGenericBindings has removed it.
void WatchTargets(GenericBindingSet& set)
{
    ForEachRecord(set, [&set](BoundCurve& record) {
        if (record.targetObject != nullptr && !ObjectEventList::Contains(record.targetObject->GetEventList(), &OnBoundTargetEvent, &set))
            ObjectEventList::Add(record.targetObject->GetEventList(), &OnBoundTargetEvent, &set);
    });
}

size_t AlignedTo8(size_t size)
{
    // Rounds up to the next multiple of 8: 13 becomes 20, and clearing the low three bits gives
    // 16, while 16 stays 16.
    return (size + 7) & ~size_t(7);
}

// The header and its arrays in one exact block; counts set, records in their unbound state.
GenericBindingSet* NewBindingSetBlock(uint32_t transforms, uint32_t runs, uint32_t floats, uint32_t ints, uint32_t objects, uint32_t exposed,
                                      RuntimeBaseAllocator& allocator)
{
    // The first count is widened before adding, so the sum is formed in size_t and does not wrap
    // in 32 bits.
    const size_t records = size_t(transforms) + floats + ints + objects;
    // Must account for each array carved below, with the same alignment, because the allocation
    // has no slack. The target nodes are four bytes each, so an odd number of them is padded to
    // keep the runs behind them on an 8-byte boundary. The runs come last and need no padding.
    const size_t size = AlignedTo8(sizeof(GenericBindingSet)) + AlignedTo8(exposed) + records * sizeof(BoundCurve) + AlignedTo8(transforms * sizeof(uint32_t)) +
                        runs * sizeof(GenericBindingRun);
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    Morvane::memory::InPlaceAllocator carve(block, size);
    GenericBindingSet* set = new (carve.Allocate(sizeof(GenericBindingSet), 8)) GenericBindingSet{};
    // These bytes are not initialised here; the creator that asks for exposed nodes fills each
    // one.
    set->scaleAnimated = exposed != 0 ? static_cast<uint8_t*>(carve.Allocate(exposed, 8)) : nullptr;
    set->exposedCount = exposed;
    auto carveRecords = [&carve](uint32_t count) {
        BoundCurve* array = count != 0 ? static_cast<BoundCurve*>(carve.Allocate(count * sizeof(BoundCurve), 8)) : nullptr;
        for (uint32_t i = 0; i < count; ++i)
            new (&array[i]) BoundCurve();
        return array;
    };
    set->transformBindings = carveRecords(transforms);
    set->transformBindingCount = transforms;
    set->floatBindings = carveRecords(floats);
    set->floatBindingCount = floats;
    set->objectBindings = carveRecords(objects);
    set->objectBindingCount = objects;
    set->intBindings = carveRecords(ints);
    set->intBindingCount = ints;
    // Left unfilled: CurrentTargetTree writes the nodes before a writer reads them.
    set->targetNodes = transforms != 0 ? static_cast<uint32_t*>(carve.Allocate(transforms * sizeof(uint32_t), 8)) : nullptr;
    set->targetsVersion = 0;
    set->targetsSkip = nullptr;
    set->targetsTree = nullptr;
    // Room for the runs alone; their contents come from the second CutTransformRuns call of the
    // creator.
    set->transformRuns = runs != 0 ? static_cast<GenericBindingRun*>(carve.Allocate(runs * sizeof(GenericBindingRun), 8)) : nullptr;
    set->transformRunCount = runs;
    // -1 says that the root has no binding of that kind. ValueAt turns it into a null pointer, so
    // the root writers need no test of their own.
    set->rootPositionIndex = set->rootRotationIndex = set->rootScaleIndex = -1;
    return set;
}

// The set's value layout without the transform bindings from kept on (they come last in it), the
// value array over it and per-node indices, all -1.
GenericBindingValues* NewBindingValues(const AnimationSetBindings& set, uint32_t kept, uint32_t nodeCount, RuntimeBaseAllocator& allocator)
{
    GenericBindingValues* values = allocator.AllocateArray<GenericBindingValues>(1);
    if (values == nullptr)
        return nullptr;
    // Clears the pointers first, so that a structure whose later allocations fail can still be
    // handed to DestroyBindingValues.
    memset(values, 0, sizeof(GenericBindingValues));
    values->set = set.set;
    const anim::ValueArrayConstant* full = set.set != nullptr ? set.set->values : nullptr;
    const uint32_t dropped = set.transformBindingCount - kept;
    // Each transform binding owns one value and these values come last, so shortening the count
    // drops exactly the trimmed ones. With 10 values, 4 transform bindings and 1 kept, 3 are
    // dropped and 7 remain. A layout with fewer values than that gives 0 instead of wrapping.
    const uint32_t count = full != nullptr && full->m_Count >= dropped ? full->m_Count - dropped : 0;
    // Without a source set an empty layout is made, so a null default array tells the creators of
    // a failure and not of an empty set.
    values->constant = full != nullptr ? anim::CopyValueArrayConstant(*full, count, allocator) : anim::CreateValueArrayConstant(anim::kLastType, 0, allocator);
    values->defaults = values->constant != nullptr ? anim::CreateValueArray(*values->constant, allocator) : nullptr;
    values->nodes = allocator.AllocateArray<GenericBindingNodeValues>(nodeCount);
    values->nodeCount = values->nodes != nullptr ? nodeCount : 0;
    for (uint32_t i = 0; i < values->nodeCount; ++i)
        values->nodes[i] = GenericBindingNodeValues{-1, -1, -1};
    return values;
}

// values->set was taken over from the source and is not freed here. The layout, the default values
// and the node indices belong to the structure and go with it.
void DestroyBindingValues(GenericBindingValues* values, RuntimeBaseAllocator& allocator)
{
    if (values == nullptr)
        return;
    anim::DestroyValueArray(values->defaults, allocator);
    anim::DestroyValueArrayConstant(values->constant, allocator);
    if (values->nodes != nullptr)
        allocator.Deallocate(values->nodes);
    allocator.Deallocate(values);
}

// The kind of value a transform binding of this kind takes.
uint32_t ValueKindOf(uint32_t kind)
{
    // Euler and quaternion bindings share one value kind because both are held as quaternions in
    // the value array. From here on nothing tells them apart except the binding's own attribute.
    switch (kind)
    {
        case kBindTransformPosition:
        case kBindTransformScale:
            return kind;
        case kBindTransformRotation:
        case kBindTransformEuler:
            return kBindTransformRotation;
        default:
            return kUnbound;
    }
}

// The running number of a transform binding among the bindings of its value kind.
struct KindCounters
{
    // The kinds position, rotation, Euler, position get the numbers 0, 0, 1, 1. Next has to be
    // called for each binding in order, also for those without a target, or the later numbers no
    // longer match the value array. Several passes count anew and must arrive at the same numbers.
    int32_t positions = 0, rotations = 0, scales = 0;
    // The binding's number (then counted), -1 for a kind without values.
    int32_t Next(uint32_t kind)
    {
        switch (ValueKindOf(kind))
        {
            case kBindTransformPosition:
                return positions++;
            case kBindTransformRotation:
                return rotations++;
            case kBindTransformScale:
                return scales++;
            default:
                return -1;
        }
    }
};

// The first `count` transform bindings cut into runs of one value kind, each with its first value
// index; answers the run count and fills `runs` when given.
uint32_t CutTransformRuns(const TransformBindingKey* bindings, uint32_t count, GenericBindingRun* runs)
{
    // Position, position, rotation, Euler, scale give three runs: positions from binding 0 with 2
    // entries, rotations from binding 2 with 2, and a scale at binding 4, each starting at value
    // 0. A second position run after these would start at value 2. Calling with null runs gives
    // the count needed to size the block.
    KindCounters counters;
    uint32_t made = 0;
    for (uint32_t i = 0; i < count;)
    {
        const uint32_t kind = ValueKindOf(bindings[i].attribute);
        const int32_t firstValue = counters.Next(bindings[i].attribute);
        uint32_t end = i + 1;
        // The rest of the run is counted too, although the numbers are not used, so that the next
        // run of this kind starts at the right value.
        for (; end < count && ValueKindOf(bindings[end].attribute) == kind; ++end)
            counters.Next(bindings[end].attribute);
        if (runs != nullptr)
            runs[made] = GenericBindingRun{kind, i, end - i, firstValue};
        ++made;
        i = end;
    }
    return made;
}

// Bindings without an avatar node or without a value are ignored. As a negative index is turned
// away first, the last branch below can mean rotation alone. When two bindings name the same node
// and kind, the later one wins.
void SetNodeValueIndex(GenericBindingValues& values, int32_t node, uint32_t kind, int32_t index)
{
    if (node < 0 || uint32_t(node) >= values.nodeCount || index < 0)
        return;
    GenericBindingNodeValues& entry = values.nodes[node];
    (kind == kBindTransformPosition ? entry.position : (kind == kBindTransformScale ? entry.scale : entry.rotation)) = index;
}

// Resolves the generic bindings of the set, each at the transform the lookup finds for it.
template<class FindTarget>
void ResolveGenericBindings(const AnimationSetBindings& source, GenericBindingSet& set, FindTarget findTarget)
{
    GenericBindingCache* cache = GetGenericBindingCache();
    // The counts below follow the order of this list: floats, references, then integers. Changing
    // one without the other would run a list with a wrong length.
    const std::pair<const GenericBinding*, BoundCurve*> lists[] = {
        {source.floatBindings, set.floatBindings}, {source.referenceBindings, set.objectBindings}, {source.enumBindings, set.intBindings}};
    const uint32_t counts[] = {set.floatBindingCount, set.objectBindingCount, set.intBindingCount};
    for (int list = 0; list < 3; ++list)
        for (uint32_t i = 0; i < counts[list]; ++i)
        {
            Transform* target = findTarget(lists[list].first[i].path);
            BoundCurve& bound = lists[list].second[i];
            // A binding that cannot be resolved is reset, so nothing a failed attempt may have put
            // into the record survives and the writers skip it by its unbound type.
            if (cache == nullptr || target == nullptr || cache->BindCurve(lists[list].first[i], *target, bound) == nullptr)
                bound = BoundCurve();
        }
}

// The scene's current float, integer and reference values as the defaults.
void CaptureGenericDefaults(const GenericBindingSet& set)
{
    // Unbound curves keep the default they got with the value array. Testing the type is enough
    // here because the records have just been resolved; later a target may have been forgotten
    // while its type remains.
    anim::ValueArray& defaults = *set.values->defaults;
    for (uint32_t i = 0; i < set.floatBindingCount && i < defaults.m_FloatCount; ++i)
        if (set.floatBindings[i].targetType != kUnbound)
            defaults.m_FloatValues.Get()[i] = GetBoundFloat(set.floatBindings[i]);
    for (uint32_t i = 0; i < set.intBindingCount && i < defaults.m_IntCount; ++i)
        if (set.intBindings[i].targetType != kUnbound)
            defaults.m_IntValues.Get()[i] = RoundCurveValueToInt(GetBoundFloat(set.intBindings[i]));
    // References share the integer values and follow the integers: with 2 integer and 3 reference
    // bindings the references take the slots 2 to 4. WriteObjectBindings reads them from the same
    // place.
    for (uint32_t i = 0; i < set.objectBindingCount && set.intBindingCount + i < defaults.m_IntCount; ++i)
        if (set.objectBindings[i].targetType != kUnbound)
            defaults.m_IntValues.Get()[set.intBindingCount + i] = GetBoundObjectReference(set.objectBindings[i]);
}

// An index of -1 or one past the count is dropped silently, which lets callers pass node indices
// and trimmed values without testing. With a count of 0 the slots are not touched and may be null.
void StoreVector(Morvane::math::float4* slots, uint32_t count, int32_t index, const Morvane::math::float4& value)
{
    if (index >= 0 && uint32_t(index) < count)
        slots[index] = value;
}

Morvane::math::float4 AsFloat4(const Vector3f& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

// The reading side of StoreVector's rule: null stands for a value that was not bound or lies past
// the array.
const Morvane::math::float4* ValueAt(const OffsetPtr<Morvane::math::float4>& slots, uint32_t count, int32_t index)
{
    return index >= 0 && uint32_t(index) < count ? &slots.Get()[index] : nullptr;
}

// The one tree that holds every bound target of the transform bindings, with the targets' nodes
// (skip's left out), under the present storage version; null when the targets lie in several
// trees or none is bound. Found again when the version or skip has moved. A transform given
// storage while they are found moves the version once more: each node was right when found, and
// the next write finds them again.
TransformHierarchy* CurrentTargetTree(const GenericBindingSet& set, const Transform* skip)
{
    // Updates its cache through the const reference, so even the writers that take a const set
    // change it, and calls on the same set must not overlap.
    const uint64_t version = TransformStorageVersion::Get();
    if (set.targetsVersion == version && set.targetsSkip == skip)
        return set.targetsTree;
    TransformHierarchy* tree = nullptr;
    bool oneTree = true;
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
    {
        Transform* target = static_cast<Transform*>(set.transformBindings[i].targetObject);
        // Marked first, so a target that is unbound or skipped cannot keep a node from an earlier
        // search.
        set.targetNodes[i] = AnimatedTransformWriter::kNoNode;
        if (target == nullptr || target == skip)
            continue;
        const TransformAccess place = target->GetTransformAccess();
        // Once false it stays false, but the loop goes on: the nodes are filled in for every
        // binding, and TransformTargetsLieIn needs them to tell no targets from several trees.
        // With several trees an index says nothing about which tree it belongs to.
        oneTree = oneTree && (tree == nullptr || place.hierarchy == tree);
        tree = place.hierarchy;
        set.targetNodes[i] = place.index;
    }
    set.targetsVersion = version;
    set.targetsSkip = skip;
    set.targetsTree = oneTree ? tree : nullptr;
    return set.targetsTree;
}

template<class Write>
void WriteRuns(const BoundCurve* records, uint32_t count, Write write)
{
    // Groups notifications by neighbouring records. If the targets are A, A, B, A and each value
    // changed, A is notified, then B, then A again, so records sorted by target give one call per
    // object.
    Object* runTarget = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundCurve& record = records[i];
        // The write comes last in the test and is not tried on a record without a target. A write
        // that reports no change is passed over before the target is compared, so it causes no
        // notification and does not split a run.
        if (record.targetType == kUnbound || record.targetObject == nullptr || !write(record, i))
            continue;
        if (runTarget != nullptr && runTarget != record.targetObject)
            NotifyAnimatedObject(*runTarget);
        runTarget = record.targetObject;
    }
    if (runTarget != nullptr)
        NotifyAnimatedObject(*runTarget);
}
} // namespace

// Binds transforms directly: each kept binding records the transform at its path. The avatar may
// be null, which leaves human bones and node indices out. Returns null when the block or the
// values cannot be made, with whatever was allocated already given back.
GenericBindingSet* CreateGenericBindings(const AnimationSetBindings& source, Transform& root, const anim::AvatarConstant* avatar, bool trimConstants,
                                         RuntimeBaseAllocator& allocator)
{
    dynamic_array<TransformWalkRecord> records(kMemTempAlloc);
    WalkTransformHierarchy(root, CRC32Init(), records, avatar, true);
    const WalkLookup lookup(records);
    const bool humanoid = IsHumanoid(avatar);
    // 1. Each transform binding's walk record and target; human bones stay with the human pose.
    dynamic_array<const TransformWalkRecord*> found(kMemTempAlloc);
    dynamic_array<Transform*> targets(kMemTempAlloc);
    found.resize_uninitialized(source.transformBindingCount);
    targets.resize_uninitialized(source.transformBindingCount);
    for (uint32_t i = 0; i < source.transformBindingCount; ++i)
    {
        // These pointers lead into the walk records, which therefore must not change for the rest
        // of the function.
        found[i] = lookup.First(source.transformBindings[i].path);
        const bool human = humanoid && found[i] != nullptr && IsHumanBone(*avatar, found[i]->skeletonIndex);
        // A human bone keeps its walk record but gets no target. The transform writer then leaves
        // it alone, while its node value index is still filled in below.
        targets[i] = found[i] != nullptr && !human ? found[i]->transform : nullptr;
    }
    // 2. Trimming, then the block.
    uint32_t kept = source.transformBindingCount;
    if (trimConstants)
        kept = CountKeptTransformBindings(
            source,
            [](const void* context, uint32_t binding, uint32_t kind, float out[4]) {
                // Human bones and missing paths have no target here, so a constant binding for
                // them does not hold back the trimming.
                Transform* target = static_cast<Transform* const*>(context)[binding];
                if (target == nullptr)
                    return false;
                ReadTransformValue(*target, kind, out);
                return true;
            },
            targets.data());
    // Counted before the allocation because the block has an exact size; the same cut is made
    // again afterwards to fill the runs. Both calls need the same kept count.
    const uint32_t runs = CutTransformRuns(source.transformBindings, kept, nullptr);
    GenericBindingSet* set = NewBindingSetBlock(kept, runs, source.floatBindingCount, source.enumBindingCount, source.referenceBindingCount, 0, allocator);
    if (set == nullptr)
        return nullptr;
    CutTransformRuns(source.transformBindings, kept, set->transformRuns);
    const uint32_t nodes = avatar != nullptr && !avatar->m_AvatarSkeleton.IsNull() ? avatar->m_AvatarSkeleton->m_Count : 0;
    set->values = NewBindingValues(source, kept, nodes, allocator);
    if (set->values == nullptr || set->values->defaults == nullptr)
    {
        // The records are still unbound and unwatched at this point, so destruction has nothing to
        // unregister and just frees the memory.
        DestroyGenericBindings(set, allocator);
        return nullptr;
    }
    // 3, 5. Kinds, targets, root indices and node value indices.
    KindCounters counters;
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = source.transformBindings[i].attribute;
        // Taken for each kept binding, with or without a target, to stay in step with the value
        // array.
        const int32_t index = counters.Next(kind);
        BoundCurve& record = set->transformBindings[i];
        record.targetType = kind;
        record.targetObject = targets[i];
        record.targetInstanceID = targets[i] != nullptr ? targets[i]->GetInstanceID() : 0;
        // Remembers where the root's values lie, so the root can be written apart from the other
        // transforms. A kind without values has a negative index and is left out.
        if (targets[i] == &root && index >= 0)
            (kind == kBindTransformPosition ? set->rootPositionIndex : (kind == kBindTransformScale ? set->rootScaleIndex : set->rootRotationIndex)) = index;
        if (found[i] != nullptr)
            SetNodeValueIndex(*set->values, found[i]->skeletonIndex, kind, index);
    }
    // 4. The properties, at the first transform of their path.
    ResolveGenericBindings(source, *set, [&lookup](uint32_t path) {
        const TransformWalkRecord* record = lookup.First(path);
        return record != nullptr ? record->transform : nullptr;
    });
    // 6.
    set->allConstantsMatch = trimConstants && kept == std::min(source.varyingTransformCount, source.transformBindingCount);
    // Has to follow the resolving of the properties, since before that their records name no
    // objects and would not be watched.
    WatchTargets(*set);
    // 7. The scene's values as the defaults.
    anim::ValueArray& defaults = *set->values->defaults;
    KindCounters numbers;
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = source.transformBindings[i].attribute;
        // Numbers the bindings a second time and must do so before the test for a target. Skipping
        // the count for a human bone would shift each later value of that kind by one slot.
        const int32_t index = numbers.Next(kind);
        Transform* target = targets[i];
        if (target == nullptr)
            continue;
        if (kind == kBindTransformPosition)
            StoreVector(defaults.m_PositionValues.Get(), defaults.m_PositionCount, index, AsFloat4(target->GetLocalPosition()));
        else if (kind == kBindTransformScale)
            StoreVector(defaults.m_ScaleValues.Get(), defaults.m_ScaleCount, index, AsFloat4(target->GetLocalScale()));
        else if (kind == kBindTransformRotation || kind == kBindTransformEuler)
        {
            const Quaternionf q = target->GetLocalRotation();
            StoreVector(defaults.m_QuaternionValues.Get(), defaults.m_QuaternionCount, index, {q.x, q.y, q.z, q.w});
        }
    }
    CaptureGenericDefaults(*set);
    return set;
}

// For a hierarchy whose bones need not exist as transforms. Bindings are matched to avatar nodes
// by path hash, the set gets neither transform records nor runs, and WriteTransformBindings
// therefore has nothing to do for it. What it gives instead are node value indices and a scale
// flag per exposed node.
GenericBindingSet* CreateGenericBindingsOptimized(const AnimationSetBindings& source, Transform& root, const anim::AvatarConstant& avatar,
                                                  const AvatarBinding& exposed, bool trimConstants, RuntimeBaseAllocator& allocator)
{
    dynamic_array<TransformWalkRecord> records(kMemTempAlloc);
    WalkTransformHierarchy(root, CRC32Init(), records, &avatar, false);
    const sk::SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    const uint32_t nodes = avatar.m_AvatarSkeleton.IsNull() ? 0 : avatar.m_AvatarSkeleton->m_Count;
    // Bounded by both the pose and the skeleton, so a node below it can index either one.
    const uint32_t posed = pose != nullptr ? std::min(pose->m_Count, nodes) : 0;
    // Carries the inputs through the void pointer, because a lambda with captures does not convert
    // to the plain function pointer that CountKeptTransformBindings takes.
    struct PoseContext
    {
        const AnimationSetBindings* source;
        const anim::AvatarConstant* avatar;
        const sk::SkeletonPose* pose;
        uint32_t posed;
    };
    const PoseContext context{&source, &avatar, pose, posed};
    uint32_t kept = source.transformBindingCount;
    if (trimConstants)
        kept = CountKeptTransformBindings(
            source,
            [](const void* raw, uint32_t binding, uint32_t kind, float out[4]) {
                const PoseContext& c = *static_cast<const PoseContext*>(raw);
                const int32_t node = AvatarNodeOfHash(*c.avatar, c.source->transformBindings[binding].path);
                // A path without a posed node has nothing to compare, so it does not keep a
                // constant binding alive.
                if (node < 0 || uint32_t(node) >= c.posed)
                    return false;
                ReadPoseValue(c.pose->m_X.Get()[node], kind, out);
                return true;
            },
            &context);
    // A negative count is taken as 0; converted directly it would become a huge unsigned number
    // and with it a huge block.
    const uint32_t exposedCount = uint32_t(std::max(exposed.exposedCount, 0));
    GenericBindingSet* set = NewBindingSetBlock(0, 0, source.floatBindingCount, source.enumBindingCount, source.referenceBindingCount, exposedCount, allocator);
    if (set == nullptr)
        return nullptr;
    set->values = NewBindingValues(source, kept, nodes, allocator);
    if (set->values == nullptr || set->values->defaults == nullptr)
    {
        DestroyGenericBindings(set, allocator);
        return nullptr;
    }
    // Node value indices by the avatar node each kept binding's path names.
    dynamic_array<uint8_t> scaled(kMemTempAlloc);
    scaled.resize_initialized(nodes, 0);
    KindCounters counters;
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = source.transformBindings[i].attribute;
        const int32_t index = counters.Next(kind);
        const int32_t node = AvatarNodeOfHash(avatar, source.transformBindings[i].path);
        // Indexes the values by node instead of by binding, so whoever poses the skeleton can look
        // up a node's position, rotation and scale without searching the bindings.
        SetNodeValueIndex(*set->values, node, kind, index);
        if (kind == kBindTransformScale && node >= 0 && uint32_t(node) < nodes)
            scaled[size_t(node)] = 1;
    }
    // A node takes its parent's scale animation, but a human bone, which the human pose drives.
    const bool humanoid = IsHumanoid(&avatar);
    // One pass is enough as long as a parent comes before its children. In a chain 0, 1, 2 with
    // scale bound at node 0, node 1 is marked from 0 and node 2 then from 1. A human bone takes no
    // mark from its parent, so the chain ends there unless the bone has a scale binding itself.
    for (uint32_t i = 1; i < nodes; ++i)
    {
        const int32_t parent = avatar.m_AvatarSkeleton->m_Node.Get()[i].m_ParentId;
        if (parent >= 0 && scaled[size_t(parent)] != 0 && !(humanoid && IsHumanBone(avatar, int32_t(i))))
            scaled[i] = 1;
    }
    for (uint32_t i = 0; i < exposedCount; ++i)
    {
        const int32_t node = exposed.exposed[i].skeletonIndex;
        // An exposed transform without an avatar node counts as not scale-animated.
        set->scaleAnimated[i] = node >= 0 && uint32_t(node) < nodes ? scaled[size_t(node)] : 0;
    }
    // The properties, at the walked transform of the node their path names (-1 when none).
    ResolveGenericBindings(source, *set, [&records, &avatar](uint32_t path) -> Transform* {
        const int32_t node = AvatarNodeOfHash(avatar, path);
        for (const TransformWalkRecord& record : records)
            if (record.skeletonIndex == node)
                return record.transform;
        return nullptr;
    });
    // True when trimming cut every constant transform binding. With 3 varying bindings out of 8, a
    // kept count of 3 gives true and 5 gives false. Without trimming nothing was compared, so the
    // answer is false.
    set->allConstantsMatch = trimConstants && kept == std::min(source.varyingTransformCount, source.transformBindingCount);
    WatchTargets(*set);
    // The avatar's pose as the transform defaults.
    anim::ValueArray& defaults = *set->values->defaults;
    // Nodes without a binding have -1 in their entry and StoreVector drops them, so the loop can
    // go over the whole pose.
    for (uint32_t i = 0; i < posed; ++i)
    {
        const Morvane::math::xform& x = pose->m_X.Get()[i];
        const GenericBindingNodeValues& entry = set->values->nodes[i];
        StoreVector(defaults.m_PositionValues.Get(), defaults.m_PositionCount, entry.position, {x.t.x, x.t.y, x.t.z, 0.0f});
        StoreVector(defaults.m_QuaternionValues.Get(), defaults.m_QuaternionCount, entry.rotation, x.q);
        StoreVector(defaults.m_ScaleValues.Get(), defaults.m_ScaleCount, entry.scale, {x.s.x, x.s.y, x.s.z, 0.0f});
    }
    CaptureGenericDefaults(*set);
    return set;
}

// Needs the allocator the set was created with. Accepts null, and also a set whose creation
// stopped halfway.
void DestroyGenericBindings(GenericBindingSet* set, RuntimeBaseAllocator& allocator)
{
    if (set == nullptr)
        return;
    // Done before anything is freed: an entry left behind would later call OnBoundTargetEvent with
    // a dead set. Targets that were destroyed earlier are already null and are passed over.
    ForEachRecord(*set, [set](BoundCurve& record) {
        if (record.targetObject != nullptr)
            ObjectEventList::Remove(record.targetObject->GetEventList(), &OnBoundTargetEvent, set);
    });
    DestroyBindingValues(set->values, allocator);
    // The set was built in place inside the block, so its destructor is called by hand. The
    // records, nodes and runs lie in the same block and go with the one deallocation.
    set->~GenericBindingSet();
    allocator.Deallocate(set);
}

void WriteTransformBindings(const GenericBindingSet& set, const anim::ValueArray& values, const Transform* skip, uint64_t extraSystems)
{
    TransformHierarchy* tree = CurrentTargetTree(set, skip);
    // A binding's storage place, null where it is left alone: from the kept nodes in one tree,
    // else from its transform.
    const auto placeOf = [&set, tree, skip](uint32_t binding) {
        // With one tree the kept node is enough and the transform itself is not touched. The mark
        // for no node already covers both unbound and skipped targets.
        if (tree != nullptr)
        {
            const uint32_t node = set.targetNodes[binding];
            return node != AnimatedTransformWriter::kNoNode ? TransformAccess{tree, node} : TransformAccess{nullptr, 0};
        }
        Transform* target = static_cast<Transform*>(set.transformBindings[binding].targetObject);
        return target != nullptr && target != skip ? target->GetTransformAccess() : TransformAccess{nullptr, 0};
    };
    AnimatedTransformWriter writer(extraSystems);
    for (uint32_t r = 0; r < set.transformRunCount; ++r)
    {
        const GenericBindingRun& run = set.transformRuns[r];
        // A run holds the value kind, so Euler bindings arrive here as rotations and read the
        // quaternions.
        const OffsetPtr<Morvane::math::float4>* slots = run.kind == kBindTransformPosition ? &values.m_PositionValues
                                                        : run.kind == kBindTransformScale  ? &values.m_ScaleValues
                                                        : run.kind == kBindTransformRotation ? &values.m_QuaternionValues
                                                                                             : nullptr;
        const uint32_t slotCount = run.kind == kBindTransformPosition ? values.m_PositionCount
                                   : run.kind == kBindTransformScale  ? values.m_ScaleCount
                                                                      : values.m_QuaternionCount;
        // Must stay ahead of the conversion below: a run of a kind without values has -1 as its
        // first value.
        if (slots == nullptr || slots->Get() == nullptr)
            continue;
        // The bindings past the values' count are left alone.
        const uint32_t first = uint32_t(run.firstValue);
        // Testing first against the count keeps the unsigned subtraction from wrapping. A run of 5
        // starting at value 4 of 6 writes 2 entries.
        const uint32_t count = first < slotCount ? std::min(run.count, slotCount - first) : 0;
        // Positions in one tree, the common case, go a run at a time.
        if (run.kind == kBindTransformPosition && tree != nullptr)
        {
            // Nodes and values advance together: the node at run.first + k takes the value at
            // first + k. Targets left out appear in the passed nodes as kNoNode.
            if (count > 0)
                writer.WritePositionRun(*tree, set.targetNodes + run.first, count, slots->Get() + first);
            continue;
        }
        for (uint32_t k = 0; k < count; ++k)
        {
            const TransformAccess place = placeOf(run.first + k);
            if (place.hierarchy == nullptr)
                continue;
            const Morvane::math::float4& v = slots->Get()[first + k];
            if (run.kind == kBindTransformRotation)
            {
                // The stored four floats need not have unit length after blending, so the rotation
                // is normalised before it reaches the transform.
                const Quaternionf rotation = NormalizeAnimatedRotation(v);
                writer.WriteAt(place, nullptr, &rotation, nullptr);
                continue;
            }
            const Vector3f vector = AnimatedVector(v);
            // Null tells the writer to leave that part of the transform as it is, so a scale run
            // does not disturb positions.
            writer.WriteAt(place, run.kind == kBindTransformPosition ? &vector : nullptr, nullptr, run.kind == kBindTransformScale ? &vector : nullptr);
        }
    }
}

// Asks whether writing would touch no tree but the given one. The search also refreshes the kept
// nodes, which the loop below relies on when there is no single tree.
bool TransformTargetsLieIn(const GenericBindingSet& set, const Transform* skip, const TransformHierarchy* tree)
{
    const TransformHierarchy* one = CurrentTargetTree(set, skip);
    if (one != nullptr)
        return one == tree;
    // No one tree: either nothing is bound or the targets lie in several.
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
        if (set.targetNodes[i] != AnimatedTransformWriter::kNoNode)
            return false;
    // With nothing bound the answer is true for any tree, since no write could leave it.
    return true;
}

void WriteRootTransformBindings(const GenericBindingSet& set, const anim::ValueArray& values, Transform& root, bool skipPositionAndRotation,
                                bool addPhysicsSystems)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    // Without a dispatcher no extra systems are marked, and the write goes ahead all the same.
    const uint64_t extra = addPhysicsSystems && dispatch != nullptr ? dispatch->GetSystemsForChangeTypes(kPhysicsChangeType) : 0;
    AnimatedTransformWriter writer(extra);
    const Morvane::math::float4* position = ValueAt(values.m_PositionValues, values.m_PositionCount, set.rootPositionIndex);
    const Morvane::math::float4* rotation = ValueAt(values.m_QuaternionValues, values.m_QuaternionCount, set.rootRotationIndex);
    const Morvane::math::float4* scale = ValueAt(values.m_ScaleValues, values.m_ScaleCount, set.rootScaleIndex);
    // The fallback values just fill the variables. The write below passes null for a part that has
    // no value, so a missing rotation does not reset the root to identity.
    const Vector3f p = position != nullptr ? AnimatedVector(*position) : Vector3f();
    const Quaternionf q = rotation != nullptr ? NormalizeAnimatedRotation(*rotation) : Quaternionf(0, 0, 0, 1);
    const Vector3f s = scale != nullptr ? AnimatedVector(*scale) : Vector3f();
    // The skip flag holds back position and rotation but not scale, which is written whenever the
    // root has a scale value.
    writer.Write(root, skipPositionAndRotation || position == nullptr ? nullptr : &p, skipPositionAndRotation || rotation == nullptr ? nullptr : &q,
                 scale == nullptr ? nullptr : &s);
    root.QueueHierarchyForDispatch();
}

// Position and rotation come from the root motion, not from the value array, even if the root has
// bindings for them. Scale comes from the bound root value, and the scale inside rootMotion is not
// read.
void WriteRootMotionTransform(const GenericBindingSet& set, const anim::ValueArray& values, const Morvane::math::xform& rootMotion, Transform& transform,
                              uint64_t extraSystems)
{
    AnimatedTransformWriter writer(extraSystems);
    if (const Morvane::math::float4* scale = ValueAt(values.m_ScaleValues, values.m_ScaleCount, set.rootScaleIndex))
    {
        const Vector3f s = AnimatedVector(*scale);
        writer.Write(transform, nullptr, nullptr, &s);
    }
    const Vector3f position = AnimatedVector(rootMotion.t);
    const Quaternionf rotation = NormalizeAnimatedRotation(rootMotion.q);
    writer.Write(transform, &position, &rotation, nullptr);
}

void WriteFloatBindings(const GenericBindingSet& set, const anim::ValueArray& values)
{
    // Most rigs animate transforms alone: an empty list costs no setup (AnimatorFrame bench).
    if (set.floatBindingCount == 0)
        return;
    // The values may be fewer than the bindings, and the smaller count decides; the bindings
    // beyond it keep what they have.
    const float* floats = values.m_FloatValues.Get();
    WriteRuns(set.floatBindings, std::min(set.floatBindingCount, values.m_FloatCount),
              [floats](const BoundCurve& record, uint32_t i) { return SetBoundFloat(record, floats[i]); });
}

void WriteIntBindings(const GenericBindingSet& set, const anim::ValueArray& values)
{
    if (set.intBindingCount == 0)
        return;
    const int32_t* ints = values.m_IntValues.Get();
    // Integers go through the float setter, the mirror of how CaptureGenericDefaults reads them. A
    // float holds each whole number exactly up to 16777216 in magnitude; larger ones may be
    // rounded.
    WriteRuns(set.intBindings, std::min(set.intBindingCount, values.m_IntCount),
              [ints](const BoundCurve& record, uint32_t i) { return SetBoundFloat(record, float(ints[i])); });
}

void WriteObjectBindings(const GenericBindingSet& set, const anim::ValueArray& values)
{
    if (set.objectBindingCount == 0)
        return;
    const int32_t* ints = values.m_IntValues.Get();
    const uint32_t first = set.intBindingCount;
    // With 2 integer bindings, 3 references and 4 integer values, 2 references are written. When
    // the values end before the references begin the count is 0, which also keeps the subtraction
    // from wrapping.
    const uint32_t count = values.m_IntCount > first ? std::min(set.objectBindingCount, values.m_IntCount - first) : 0;
    WriteRuns(set.objectBindings, count, [ints, first](const BoundCurve& record, uint32_t i) { return SetBoundObjectReference(record, ints[first + i]); });
}

bool HasRootTransformBinding(const GenericBindingSet& set, bool applyRootMotion)
{
    // With root motion applied, position and rotation are supplied by it, so scale is the one
    // bound value left to write, as in WriteRootMotionTransform. A set from the optimized creator
    // has all three indices at -1 and gives false.
    if (applyRootMotion)
        return set.rootScaleIndex != -1;
    return set.rootPositionIndex != -1 || set.rootRotationIndex != -1 || set.rootScaleIndex != -1;
}
