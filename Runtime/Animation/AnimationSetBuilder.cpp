/*
 * Merges the bindings of many clips into shared slots in two walks over the clips. The first walk
 * keeps one entry per distinct property and notes whether its value ever changes; the entries are
 * then sorted and numbered by kind, and the second walk writes each clip's float offsets into
 * tables at those numbers. Both walks find entries through the same map and advance by the same
 * widths, so a clip's bindings must not change during a build. The result lives in the caller's
 * allocator and goes back through ReleaseAnimationSetBindings with that same allocator.
 */
#include "Runtime/Animation/AnimationSetBuilder.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/ClipMuscleSampling.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/MuscleClipBuilder.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace anim = Morvane::animation;

namespace
{
// The numbers matter: SortsBefore puts the higher status first, so varying entries (3) come ahead
// of constant ones (2).
enum ConstancyStatus : uint8_t
{
    kNotSeenConstant = 0,
    kConstantEverywhere = 2,
    kVarying = 3
};

// The 16-bit tables address sampled floats up to this offset.
constexpr uint32_t kLargestTableOffset = 32767;

// Lets an Euler curve and a quaternion curve compare and sort as one attribute.
uint32_t RotationFolded(uint32_t attribute)
{
    return attribute == kTransformBindingEuler ? kTransformBindingQuaternion : attribute;
}

bool IsRotation(uint32_t attribute)
{
    return attribute == kTransformBindingQuaternion || attribute == kTransformBindingEuler;
}

// One script, or two scripts of one managed class.
bool SameScript(const PPtr<Object>& a, const PPtr<Object>& b)
{
    if (a == b)
        return true;
    // Two empty references were already equal above, so here an empty one faces a real script and
    // can't match.
    if (a.GetInstanceID() == 0 || b.GetInstanceID() == 0)
        return false;
    ScriptingClassPtr klass = ScriptClassOfScript(a.GetInstanceID());
    // A script whose class can't be found matches nothing but itself; otherwise two such scripts
    // would be merged by their null classes.
    return klass != nullptr && klass == ScriptClassOfScript(b.GetInstanceID());
}

// Bindings that name one property: a rotation and an Euler curve of one path are the same one.
struct BindingKeyHash
{
    size_t operator()(const GenericBinding& b) const
    {
        // Equal keys must hash alike, so both rotation attributes use one constant: 0x20002 is 2 *
        // 65537, the value attribute 2 gives. The script stays out of the hash because two
        // different script references can compare equal through their class; adding its ID would
        // split such a pair.
        return size_t(b.path ^ (IsRotation(b.attribute) ? 0x20002u : b.attribute * 65537u));
    }
};
struct BindingKeyEqual
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        // Rotations ignore the custom type, because an Euler curve keeps its rotation order there
        // and would otherwise not match a quaternion curve of the same path.
        const bool rotations = IsRotation(a.attribute) && IsRotation(b.attribute);
        return a.path == b.path && RotationFolded(a.attribute) == RotationFolded(b.attribute) && a.typeID == b.typeID && a.isPPtrCurve == b.isPPtrCurve &&
               (rotations || a.customType == b.customType) && SameScript(a.script, b.script);
    }
};

// One distinct property of the set. The binding is the first one met, so a later clip may hold the
// same property as Euler where this one says quaternion. A kind of kLastType with index -1 means
// no slot was given, and the table walk passes over such entries. The constants have room for the
// widest value, a quaternion.
struct JoinedBinding
{
    GenericBinding binding;
    uint32_t kind = anim::kLastType;
    int32_t index = -1;
    uint8_t status = kNotSeenConstant;
    float constants[4] = {};
};

// Varying before constant before unseen; transforms first, by attribute (Euler as rotation), then
// path; the others by class, reference flag, custom type, path, script and attribute.
bool SortsBefore(const JoinedBinding& a, const JoinedBinding& b)
{
    if (a.status != b.status)
        return a.status > b.status;
    const bool ta = IsTransformBinding(a.binding), tb = IsTransformBinding(b.binding);
    if (ta != tb)
        return ta;
    const GenericBinding& x = a.binding;
    const GenericBinding& y = b.binding;
    if (ta)
    {
        if (RotationFolded(x.attribute) != RotationFolded(y.attribute))
            return RotationFolded(x.attribute) < RotationFolded(y.attribute);
        // Attribute and path settle the order among transforms, because a quaternion and an Euler
        // curve of one path were merged before sorting.
        return x.path < y.path;
    }
    if (x.typeID != y.typeID)
        return x.typeID < y.typeID;
    if (x.isPPtrCurve != y.isPPtrCurve)
        return !x.isPPtrCurve;
    if (x.customType != y.customType)
        return x.customType < y.customType;
    if (x.path != y.path)
        return x.path < y.path;
    if (x.script.GetInstanceID() != y.script.GetInstanceID())
        return x.script.GetInstanceID() < y.script.GetInstanceID();
    return RotationFolded(x.attribute) < RotationFolded(y.attribute);
}

// Copies the bytes of a vector into an array that outlives it. An empty vector gives null without
// an allocation, and the alignment is never below 4.
template<class T>
T* CopyToAllocator(const std::vector<T>& values, RuntimeBaseAllocator& allocator)
{
    if (values.empty())
        return nullptr;
    T* array = allocator.AllocateArray<T>(values.size(), alignof(T) < 4 ? 4 : alignof(T));
    if (array != nullptr)
        memcpy(static_cast<void*>(array), values.data(), values.size() * sizeof(T));
    return array;
}

// Makes a table with one entry per slot. Curve tables are filled with -1, meaning that the clip
// has no curve for the slot, since 0 is a real offset; the order and reference tables start at 0.
int16_t* NewTable(uint32_t count, int16_t fill, RuntimeBaseAllocator& allocator)
{
    if (count == 0)
        return nullptr;
    int16_t* table = allocator.AllocateArray<int16_t>(count, 4);
    if (table != nullptr)
        std::fill(table, table + count, fill);
    return table;
}
} // namespace

bool IsTransformBinding(const GenericBinding& binding)
{
    return binding.typeID == Transform::GetTypeStatic()->persistentTypeID;
}

uint32_t BindingValueCount(const GenericBinding& binding)
{
    if (!IsTransformBinding(binding))
        return 1;
    // An Euler curve takes three floats although it shares its slot with four-float quaternions,
    // so a walk over a clip must ask for the width of the clip's own binding, not of the joined
    // one.
    return binding.attribute == kTransformBindingQuaternion ? 4 : 3;
}

AnimationSetBindings* BuildAnimationSet(const dynamic_array<AnimationClip*>& clips, RuntimeBaseAllocator& allocator)
{
    const uint32_t clipCount = uint32_t(clips.size());
    anim::AnimationSet* set = anim::CreateAnimationSet(clipCount, allocator);
    void* record = allocator.Allocate(sizeof(AnimationSetBindings), 8);
    // A set without clips may have a null clip array, so that only counts as a failure when there
    // are clips. On failure, whatever was obtained is given back before returning null.
    if (set == nullptr || record == nullptr || (clipCount != 0 && set->clips == nullptr))
    {
        anim::DestroyAnimationSet(set, allocator);
        if (record != nullptr)
            allocator.Deallocate(record);
        return nullptr;
    }
    AnimationSetBindings* result = new (record) AnimationSetBindings;
    result->set = set;
    set->index1 = 4;

    // 1, 2. The clips in use, and every distinct binding with its constancy.
    std::vector<anim::ClipMuscleConstant*> constants(clipCount, nullptr);
    // The map holds positions in this vector, not pointers, because the vector moves its entries
    // as it grows.
    std::vector<JoinedBinding> joined;
    std::unordered_map<GenericBinding, size_t, BindingKeyHash, BindingKeyEqual> lookup;
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        AnimationClip* clip = clips[i];
        set->clips[i].clip = clip;
        anim::ClipMuscleConstant* constant = clip == nullptr ? nullptr : clip->GetClipConstant();
        // The entry in constants stays null for such a clip, which is how the table walk knows to
        // skip it too.
        if (constant == nullptr || constant->m_Clip.IsNull())
            continue;
        constants[i] = constant;
        const dynamic_array<PPtr<Object>>& references = clip->GetBindingConstant().pptrCurveMapping;
        static_assert(sizeof(PPtr<Object>) == sizeof(uint32_t));
        // The set points into the clip's own array instead of copying it, so the clip and its
        // mapping must outlive the set. The assertion keeps the cast to plain 32-bit IDs valid in
        // size.
        set->clips[i].referenceTable = references.empty() ? nullptr : reinterpret_cast<const uint32_t*>(references.data());
        set->clips[i].referenceCount = uint32_t(references.size());
        if (anim::HasMotionCurves(*constant) || anim::HasRootCurves(*constant))
            set->flags |= 1;
        const anim::Clip& sampled = *constant->m_Clip.Get();
        // A clip's floats are numbered with the streamed curves first, then the dense ones, then
        // the constants. With 3 streamed and 4 dense curves, offsets 0 to 6 are sampled and a
        // position at offset 7 reads constants 0 to 2. The sum is 64-bit so that it can't wrap.
        const uint64_t sampledCount = uint64_t(sampled.m_StreamedClip.curveCount) + sampled.m_DenseClip.m_CurveCount;
        const float* constantValues = sampled.m_ConstantClip.data.Get();
        uint64_t offset = 0;
        for (const GenericBinding& binding : clip->GetBindingConstant().genericBindings)
        {
            auto found = lookup.find(binding);
            if (found == lookup.end())
            {
                found = lookup.emplace(binding, joined.size()).first;
                joined.push_back(JoinedBinding{binding});
            }
            JoinedBinding& entry = joined[found->second];
            const uint32_t width = BindingValueCount(binding);
            if (offset < sampledCount)
                entry.status = kVarying;
            else if (!IsTransformBinding(binding))
                entry.status = kVarying;
            else if (entry.status != kVarying)
            {
                const uint64_t first = offset - sampledCount;
                // Constants that are absent or too few for this binding read as 0.
                const bool stored = constantValues != nullptr && first + width <= sampled.m_ConstantClip.curveCount;
                for (uint32_t c = 0; c < width; ++c)
                {
                    const float value = stored ? constantValues[first + c] : 0.0f;
                    // The status stays unseen until the loop ends, so the first clip fills in all
                    // components. Later clips are compared against those values: 0.5 and 0.50001
                    // differ by more than the tolerance and make the entry varying.
                    if (entry.status == kNotSeenConstant)
                        entry.constants[c] = value;
                    else if (std::fabs(entry.constants[c] - value) > 0.000001f)
                        entry.status = kVarying;
                }
                if (entry.status == kNotSeenConstant)
                    entry.status = kConstantEverywhere;
            }
            offset += width;
        }
    }

    // 3, 4. Sorted, then slots by kind. Enum slots come before reference slots, as the value
    // constant lists them.
    std::vector<size_t> order(joined.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&joined](size_t a, size_t b) { return SortsBefore(joined[a], joined[b]); });
    uint32_t enumTotal = 0;
    for (const JoinedBinding& entry : joined)
        enumTotal += !IsTransformBinding(entry.binding) && entry.binding.isIntCurve ? 1 : 0;
    std::vector<GenericBinding> floatBindings, enumBindings, referenceBindings;
    std::vector<TransformBindingKey> transformBindings;
    std::vector<uint32_t> transformKinds;
    std::vector<float> constantValues;
    int32_t positions = 0, quaternions = 0, scales = 0;
    uint32_t varyingTransforms = 0;
    for (size_t i : order)
    {
        JoinedBinding& entry = joined[i];
        const GenericBinding& b = entry.binding;
        if (IsTransformBinding(b))
        {
            if (b.attribute == kTransformBindingPosition)
                entry.kind = anim::kPositionType, entry.index = positions++;
            else if (b.attribute == kTransformBindingScale)
                entry.kind = anim::kScaleType, entry.index = scales++;
            else if (IsRotation(b.attribute))
                entry.kind = anim::kQuaternionType, entry.index = quaternions++;
            // Added even when the attribute matched none of the kinds above; such a binding keeps
            // kLastType and gets an empty value constant later.
            transformBindings.push_back(TransformBindingKey{b.path, b.attribute});
            transformKinds.push_back(entry.kind);
            if (entry.status == kVarying)
                varyingTransforms = uint32_t(transformBindings.size());
            else
                constantValues.insert(constantValues.end(), entry.constants, entry.constants + BindingValueCount(b));
        }
        else if (b.isIntCurve)
        {
            entry.kind = anim::kIntType;
            entry.index = int32_t(enumBindings.size());
            enumBindings.push_back(b);
        }
        else if (b.isPPtrCurve)
        {
            entry.kind = anim::kIntType;
            entry.index = int32_t(enumTotal + referenceBindings.size());
            referenceBindings.push_back(b);
        }
        else if (IsMuscleBinding(b))
        {
            // A controller parameter is driven by the controller, not by a slot.
        }
        else
        {
            entry.kind = anim::kFloatType;
            entry.index = int32_t(floatBindings.size());
            floatBindings.push_back(b);
        }
    }

    // 5. The lists.
    result->floatBindingCount = uint32_t(floatBindings.size());
    result->floatBindings = CopyToAllocator(floatBindings, allocator);
    result->enumBindingCount = uint32_t(enumBindings.size());
    result->enumBindings = CopyToAllocator(enumBindings, allocator);
    result->referenceBindingCount = uint32_t(referenceBindings.size());
    result->referenceBindings = CopyToAllocator(referenceBindings, allocator);
    result->varyingTransformCount = varyingTransforms;
    result->transformBindingCount = uint32_t(transformBindings.size());
    result->transformBindings = CopyToAllocator(transformBindings, allocator);
    result->constantValueCount = uint32_t(constantValues.size());
    result->constantValues = CopyToAllocator(constantValues, allocator);

    // 6. Each clip's tables.
    const uint32_t intSlots = uint32_t(enumBindings.size() + referenceBindings.size());
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        anim::ClipMuscleConstant* constant = constants[i];
        if (constant == nullptr)
            continue;
        const uint32_t sampled = uint32_t(anim::GetTotalCurveCount(*constant));
        // Offsets are stored as int16_t, and -1 already means no curve, so an offset above 32767
        // would wrap into a negative number. The slots this clip's bindings received stay in the
        // set.
        if (sampled > kLargestTableOffset)
        {
            ErrorStringObject(Format("Animation clip '%s' has %u sampled values, more than an animation set can address; it is left out of the set.",
                                     clips[i]->GetName(), sampled)
                                  .c_str(),
                              clips[i]->GetInstanceID());
            continue;
        }
        anim::AnimationSetClip& entry = set->clips[i];
        entry.positionCurve = NewTable(uint32_t(positions), -1, allocator);
        entry.quaternionCurve = NewTable(uint32_t(quaternions), -1, allocator);
        entry.eulerCurve = NewTable(uint32_t(quaternions), -1, allocator);
        entry.eulerOrder = NewTable(uint32_t(quaternions), 0, allocator);
        entry.scaleCurve = NewTable(uint32_t(scales), -1, allocator);
        entry.floatCurve = NewTable(uint32_t(floatBindings.size()), -1, allocator);
        entry.intCurve = NewTable(intSlots, -1, allocator);
        entry.intIsReference = NewTable(intSlots, 0, allocator);
        uint32_t offset = 0, lastVarying = 0;
        for (const GenericBinding& binding : clips[i]->GetBindingConstant().genericBindings)
        {
            // The lookup can't miss, because the first walk entered every binding of each clip
            // that gets this far.
            const JoinedBinding& slot = joined[lookup.find(binding)->second];
            const int16_t at = int16_t(offset);
            const int32_t index = slot.index;
            switch (slot.kind)
            {
                case anim::kFloatType:
                    entry.floatCurve[index] = at;
                    break;
                case anim::kIntType:
                    entry.intCurve[index] = at;
                    entry.intIsReference[index] = binding.isPPtrCurve ? 1 : 0;
                    break;
                case anim::kPositionType:
                    entry.positionCurve[index] = at;
                    break;
                case anim::kQuaternionType:
                    // A clip fills either the Euler or the quaternion entry of a rotation slot,
                    // and the other keeps -1 unless the clip has both curves. The rotation order
                    // must be kept per clip, as clips may differ in it.
                    if (binding.attribute == kTransformBindingEuler)
                    {
                        entry.eulerCurve[index] = at;
                        entry.eulerOrder[index] = int16_t(binding.customType);
                    }
                    else
                        entry.quaternionCurve[index] = at;
                    break;
                case anim::kScaleType:
                    entry.scaleCurve[index] = at;
                    break;
                default:
                    break;
            }
            // Must advance for every binding, including those without a slot, or all later offsets
            // would point at the wrong floats.
            offset += BindingValueCount(binding);
            if (slot.status == kVarying)
                lastVarying = offset;
        }
        // Starting from -1 makes the count 0 when the index array refers to nothing.
        int32_t largest = -1;
        for (int32_t index : constant->m_IndexArray)
            largest = std::max(largest, index);
        // Covers the floats up to the last varying binding and any the index array needs. With a
        // varying position followed by a constant rotation, the first part gives 3; an index of 5
        // in the array raises the count to 6.
        entry.valueCount = std::max(lastVarying, uint32_t(largest + 1));
    }

    // 7, 8. The set's value layout.
    const uint32_t valueCount = uint32_t(floatBindings.size() + intSlots + transformBindings.size());
    set->values = anim::CreateValueArrayConstant(anim::kFloatType, valueCount, allocator);
    if (set->values != nullptr && valueCount != 0)
    {
        anim::ValueConstant* values = set->values->m_ValueArray.Get();
        uint32_t v = 0;
        for (uint32_t i = 0; i < floatBindings.size(); ++i)
            values[v++] = anim::ValueConstant{floatBindings[i].attribute, anim::kFloatType, i};
        for (uint32_t i = 0; i < enumBindings.size(); ++i)
            values[v++] = anim::ValueConstant{enumBindings[i].attribute, anim::kIntType, i};
        for (uint32_t i = 0; i < referenceBindings.size(); ++i)
            values[v++] = anim::ValueConstant{referenceBindings[i].attribute, anim::kIntType, uint32_t(enumBindings.size()) + i};
        // Recounts the indices per kind in the same order as the slot pass, so each value's index
        // equals the one used in the clip tables.
        uint32_t next[anim::kLastType] = {};
        for (size_t i = 0; i < transformBindings.size(); ++i, ++v)
        {
            const uint32_t kind = transformKinds[i];
            values[v] = kind == anim::kLastType ? anim::ValueConstant() : anim::ValueConstant{transformBindings[i].path, kind, next[kind]++};
        }
    }
    const int32_t gravity = anim::FindValueIndex(set->values, ComputeCRC32("GravityWeight", 13));
    // Stores the index within the value's own kind, not its place in the whole list; -1 means no
    // clip binds that attribute.
    set->index0 = gravity < 0 ? -1 : int32_t(set->values->m_ValueArray.Get()[gravity].m_Index);
    return result;
}

AnimationSetBindings* BuildAnimationSetFromClipReferences(const dynamic_array<PPtr<AnimationClip>>& clips, RuntimeBaseAllocator& allocator)
{
    dynamic_array<AnimationClip*> resolved(kMemTempAlloc);
    resolved.reserve(clips.size());
    for (const PPtr<AnimationClip>& clip : clips)
    {
        Object* object = Object::IDToPointer(clip.GetInstanceID());
        // A reference that doesn't resolve to a clip becomes a null entry instead of being
        // dropped, so entry i of the set still belongs to reference i.
        resolved.push_back(object != nullptr && object->Is<AnimationClip>() ? static_cast<AnimationClip*>(object) : nullptr);
    }
    return BuildAnimationSet(resolved, allocator);
}

// Takes back everything a build allocated, with the same allocator. The record goes last because
// the arrays and the set are reached through it.
void ReleaseAnimationSetBindings(AnimationSetBindings* bindings, RuntimeBaseAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    for (void* array : {static_cast<void*>(bindings->floatBindings), static_cast<void*>(bindings->enumBindings), static_cast<void*>(bindings->referenceBindings),
                        static_cast<void*>(bindings->transformBindings), static_cast<void*>(bindings->constantValues)})
    {
        if (array != nullptr)
            allocator.Deallocate(array);
    }
    anim::DestroyAnimationSet(bindings->set, allocator);
    allocator.Deallocate(bindings);
}
