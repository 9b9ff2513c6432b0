/*
 * Turns the curves of a set of animation clips into writable targets in a transform hierarchy, and
 * keeps a table saying which clip drives which target. Rebuild gathers the distinct keys of the
 * clips, resolves each against the root by transform path, type and attribute, drops those that do
 * not resolve and then fills the table with curve addresses. BindLegacyProperty finds plain fields
 * through a type's serialized layout, while ParseMaterialAttribute packs material properties into
 * one type word that ApplyFloatToBinding unpacks when it writes. The table holds raw pointers to
 * targets and clip curves, so Validate must succeed before the targets are used, and a change to
 * the clips' curves calls for a new Rebuild.
 */
#include "Runtime/Animation/AnimationBinder.h"
#include <xxhash.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr uint32_t kBindingKeySeed = 0x8f37154b;
// A material binding's type word holds the kind in bits 0 to 4, the property name ID in bits 5 to
// 28 and the component in bits 29 to 31. Name ID 10 with component 2 gives kind | 320 |
// 0x40000000. ParseMaterialAttribute packs this layout and ApplyFloatToBinding unpacks it, so both
// depend on these constants.
constexpr uint32_t kTypeMask = 0x1F;
constexpr uint32_t kNameShift = 5;
constexpr uint32_t kNameBits = 24;
constexpr uint32_t kComponentShift = 29;

const char kLocalRotation[] = "m_LocalRotation";
const char kLocalEuler[] = "m_LocalEuler";
const char kLocalPosition[] = "m_LocalPosition";
const char kLocalScale[] = "m_LocalScale";

// The generated layouts of native classes, made on first use and freed at exit; script classes
// are never kept (their layout is the instance's).
struct TypeTreeCacheEntry
{
    const RTTI* type;
    TypeTree* tree;
};
dynamic_array<TypeTreeCacheEntry>* s_TypeTrees = nullptr;

// The entries own their trees, so these go before the array that lists them. The array is still
// null when no native property was ever looked up.
void DestroyTypeTreeCache(void*)
{
    if (s_TypeTrees == nullptr)
        return;
    for (TypeTreeCacheEntry& entry : *s_TypeTrees)
        ZELKO_DELETE(entry.tree, kMemAnimation);
    ZELKO_DELETE(s_TypeTrees, kMemAnimation);
}
InitCleanupRegistry::Node s_TypeTreeNode;
RegisterInitCleanup s_TypeTreeRegistration(s_TypeTreeNode, nullptr, &DestroyTypeTreeCache, 0);

// One instance's layout serves every object of its type, so target only matters on the first call
// for that type. The trees are allocated one by one, which keeps a returned reference good when
// the array grows.
const TypeTree& CachedTypeTree(Object& target)
{
    if (s_TypeTrees == nullptr)
        s_TypeTrees = ZELKO_NEW(dynamic_array<TypeTreeCacheEntry>, kMemAnimation)(kMemAnimation);
    const RTTI* type = target.GetType();
    for (const TypeTreeCacheEntry& entry : *s_TypeTrees)
        if (entry.type == type)
            return *entry.tree;
    TypeTree* tree = ZELKO_NEW(TypeTree, kMemAnimation)(kMemAnimation);
    SerializedFile::GenerateTypeTree(target, *tree, 0);
    s_TypeTrees->push_back(TypeTreeCacheEntry{type, tree});
    return *tree;
}

// Recognises the four whole transform values. Any other attribute, such as a single component of a
// position, returns false with outType untouched and is left to the field lookup.
bool IsTransformAttribute(const char* attribute, uint32_t& outType)
{
    if (strcmp(attribute, kLocalPosition) == 0)
        outType = kBindTransformPosition;
    else if (strcmp(attribute, kLocalScale) == 0)
        outType = kBindTransformScale;
    else if (strcmp(attribute, kLocalRotation) == 0)
        outType = kBindTransformRotation;
    else if (strcmp(attribute, kLocalEuler) == 0)
        outType = kBindTransformEuler;
    else
        return false;
    return true;
}

// Looks at the first and last key only, and an empty curve fails. A curve that fails still
// contributes its key to the binding list, but Rebuild leaves its table entry null.
bool HasFiniteRange(const auto& curve)
{
    const int count = curve.GetKeyCount();
    return count > 0 && std::isfinite(curve.m_Curve[0].time) && std::isfinite(curve.m_Curve[count - 1].time);
}

// An open-addressing set of the keys, indices into the key list.
class BindingKeySet
{
public:
    // The bucket count must be a power of two because probing wraps with a mask of size minus one.
    // Doubling in Grow keeps it so.
    BindingKeySet() : m_Keys(kMemTempAlloc), m_Buckets(kMemTempAlloc) { m_Buckets.resize_initialized(2048, -1); }

    // Probes linearly from the hash's home bucket. The loop has no bound of its own: it ends at
    // the key or at an empty bucket, whose -1 doubles as the "not found" result.
    int32_t Find(const BindingKey& key) const
    {
        const size_t mask = m_Buckets.size() - 1;
        for (size_t i = key.hash & mask;; i = (i + 1) & mask)
        {
            const int32_t index = m_Buckets[i];
            if (index == -1 || m_Keys[index] == key)
                return index;
        }
    }
    int32_t Add(const BindingKey& key)
    {
        const int32_t found = Find(key);
        if (found != -1)
            return found;
        // Keeps at least half of the buckets empty, which guarantees that probing ends. With 2048
        // buckets the 1025th key triggers growth, since 1025 * 2 is above 2048. It must run before
        // the push, as Grow reinserts every key already in the list.
        if ((m_Keys.size() + 1) * 2 > m_Buckets.size())
            Grow();
        m_Keys.push_back(key);
        Insert(int32_t(m_Keys.size() - 1));
        return int32_t(m_Keys.size() - 1);
    }
    const dynamic_array<BindingKey>& Keys() const { return m_Keys; }

private:
    void Insert(int32_t index)
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t i = m_Keys[index].hash & mask;
        while (m_Buckets[i] != -1)
            i = (i + 1) & mask;
        m_Buckets[i] = index;
    }
    void Grow()
    {
        const size_t next = m_Buckets.size() * 2;
        m_Buckets.clear();
        m_Buckets.resize_initialized(next, -1);
        // A key's bucket depends on the mask, so all are placed again. Their indices stay the
        // same, and numbers handed out earlier remain correct.
        for (size_t k = 0; k < m_Keys.size(); ++k)
            Insert(int32_t(k));
    }

    dynamic_array<BindingKey> m_Keys;
    dynamic_array<int32_t> m_Buckets;
};

// Copies no text: path and attribute must outlive the key. The clip owns the path, and the
// attribute is either the clip's or one of the constants above.
BindingKey MakeKey(const core::string& path, const RTTI* type, const char* attribute, const Object* script)
{
    return BindingKey{path.c_str(), type, attribute, script, ComputeBindingKeyHash(path.c_str(), attribute)};
}

const Object* ScriptOf(const CurveTarget& curve)
{
    return curve.script.GetInstanceID() != 0 ? Object::IDToPointer(curve.script.GetInstanceID()) : nullptr;
}

// Calls visit(key, curve address) for every curve of the clip, in the binding order.
template<class Visit>
void ForEachClipCurve(const AnimationClip& clip, Visit visit)
{
    for (const QuaternionCurve& curve : clip.GetRotationCurves())
        visit(MakeKey(curve.path, Transform::GetTypeStatic(), kLocalRotation, nullptr), &curve.curve, HasFiniteRange(curve.curve));
    for (const Vector3Curve& curve : clip.GetEulerCurves())
        visit(MakeKey(curve.path, Transform::GetTypeStatic(), kLocalEuler, nullptr), &curve.curve, HasFiniteRange(curve.curve));
    for (const Vector3Curve& curve : clip.GetPositionCurves())
        visit(MakeKey(curve.path, Transform::GetTypeStatic(), kLocalPosition, nullptr), &curve.curve, HasFiniteRange(curve.curve));
    for (const Vector3Curve& curve : clip.GetScaleCurves())
        visit(MakeKey(curve.path, Transform::GetTypeStatic(), kLocalScale, nullptr), &curve.curve, HasFiniteRange(curve.curve));
    for (const FloatCurve& curve : clip.GetFloatCurves())
        visit(MakeKey(curve.path, curve.classID, curve.attribute.c_str(), ScriptOf(curve)), &curve.curve, HasFiniteRange(curve.curve));
}

// Resolves one key below root into bound; false leaves it unbound.
bool ResolveKey(const BindingKey& key, Transform& root, BoundCurve& bound)
{
    Transform* target = key.path[0] == '\0' ? &root : root.FindRelativeTransformWithPath(key.path, false);
    if (target == nullptr || key.type == nullptr)
        return false;
    GameObject& gameObject = target->GetGameObject();
    const RTTI& type = *key.type;
    if (&type == GameObject::GetTypeStatic())
    {
        // The active flag goes through SetSelfActive when written instead of a raw store, so only
        // the object is recorded and targetPtr is not set here.
        if (strcmp(key.attribute, "m_IsActive") == 0)
        {
            bound.targetType = kBindGameObjectActive;
            bound.targetObject = &gameObject;
            return true;
        }
        bound.targetObject = &gameObject;
        return BindLegacyProperty(type, gameObject, core::string(key.attribute), bound.targetPtr, bound.targetType);
    }
    if (IsAnimatorClassID(type.persistentTypeID))
        return false;
    if (&type == Transform::GetTypeStatic())
    {
        bound.targetObject = target;
        if (IsTransformAttribute(key.attribute, bound.targetType))
        {
            // For the four whole values targetPtr is the Transform itself, not the address of a
            // field. Other transform attributes get a field address from BindLegacyProperty.
            bound.targetPtr = target;
            return true;
        }
        return BindLegacyProperty(type, *target, core::string(key.attribute), bound.targetPtr, bound.targetType);
    }
    if (&type == Material::GetTypeStatic())
    {
        // A material curve names the GameObject, and its Renderer supplies the material. The slot
        // number travels in targetPtr as an integer, so that pointer must never be dereferenced
        // for material kinds.
        Renderer* renderer = gameObject.QueryComponent<Renderer>();
        uint32_t slot = 0;
        if (renderer == nullptr || !ParseMaterialAttribute(core::string(key.attribute), slot, bound.targetType))
            return false;
        bound.targetPtr = reinterpret_cast<void*>(uintptr_t(slot));
        bound.targetObject = renderer;
        return true;
    }
    GenericBindingCache* cache = GetGenericBindingCache();
    if (cache == nullptr)
        return false;
    const int32_t script = key.script != nullptr ? key.script->GetInstanceID() : 0;
    const GenericBinding binding = cache->CreateGenericBinding(core::string(key.path), &type, script, core::string(key.attribute), false);
    return cache->BindCurve(binding, *target, bound) != nullptr && bound.targetType != kUnbound;
}

bool IsMarked(const dynamic_array<Transform*>& marked, const Transform* transform)
{
    return std::find(marked.begin(), marked.end(), transform) != marked.end();
}

// The marked transforms with no marked ancestor, depth first from the root.
void CollectOutermost(Transform& transform, const dynamic_array<Transform*>& marked, dynamic_array<Transform*>& out)
{
    if (IsMarked(marked, &transform))
    {
        out.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectOutermost(transform.GetChild(i), marked, out);
}
}

// The hash and the two pointers reject most mismatches before any text is read. Strings are
// compared by content because different clips hold their own copies of the same path.
bool BindingKey::operator==(const BindingKey& other) const
{
    return hash == other.hash && type == other.type && script == other.script && strcmp(path, other.path) == 0 &&
           strcmp(attribute, other.attribute) == 0;
}

// The key's own type and script are not hashed: the Transform type ID is mixed in for every key.
// Keys that differ only in type or script therefore collide, and operator== tells them apart.
uint32_t ComputeBindingKeyHash(const char* path, const char* attribute)
{
    const uint32_t transformID = uint32_t(Transform::GetTypeStatic()->persistentTypeID);
    uint32_t hash = XXH32(path, strlen(path), kBindingKeySeed) ^ transformID ^ XXH32(attribute, strlen(attribute), kBindingKeySeed);
    if (hash == 0 || hash == 1)
        hash = 2;
    return hash;
}

// Walks the serialized layout along the attribute path and turns the field's byte offset into an
// address inside the object. The outputs are written only on success. The address is raw, so it is
// good only while the object it points into stays where it is.
bool BindLegacyProperty(const RTTI& type, Object& target, const core::string& attribute, void*& outTarget, uint32_t& outType)
{
    // A script's fields belong to the individual instance's layout, so that tree is built for this
    // call alone and discarded on return.
    TypeTree temporary(kMemTempAlloc);
    const bool script = RTTI::IsDerivedFrom(type, *MonoBehaviour::GetTypeStatic());
    if (script)
        SerializedFile::GenerateTypeTree(target, temporary, 0);
    const TypeTree& tree = script ? temporary : CachedTypeTree(target);
    const TypeTreeCursor node = tree.Root().FindChildByPath(attribute.c_str());
    if (!node)
        return false;
    // Zero means the field is not a plain value. Only material and sprite references are still
    // accepted then, and ApplyFloatToBinding does not write those as floats.
    uint32_t kind = uint32_t(GetBindingValueType(tree, node.GetIndex()));
    if (kind == 0)
    {
        if (strcmp(node.Type(), "PPtr<Material>") == 0)
            kind = kBindMaterialReference;
        else if (strcmp(node.Type(), "PPtr<Sprite>") == 0)
            kind = kBindSpriteReference;
        else
            return false;
    }
    const int32_t offset = node.GetByteOffset();
    if (offset == -1)
        return false;
    char* base = reinterpret_cast<char*>(&target);
    // The flag bit tells that the offset counts from the managed instance instead of the native
    // object. It is masked off before the addition, and a script without an instance cannot be
    // bound.
    if ((uint32_t(offset) & kManagedFieldOffsetBit) != 0)
    {
        ScriptingObjectPtr instance = script ? static_cast<MonoBehaviour&>(target).GetInstance() : nullptr;
        if (instance == nullptr)
            return false;
        base = reinterpret_cast<char*>(instance);
    }
    outTarget = base + (uint32_t(offset) & ~kManagedFieldOffsetBit);
    outType = kind;
    return true;
}

// Splits an optional slot, a property name and an optional component. "[2]._Color.g" gives slot 2,
// name "_Color" and component 1, while "_Color" alone gives slot 0 and a float property. The
// outputs stay untouched when it returns false.
bool ParseMaterialAttribute(const core::string& attribute, uint32_t& outSlot, uint32_t& outType)
{
    const char* text = attribute.c_str();
    uint32_t slot = 0;
    if (text[0] == '[')
    {
        // Only decimal digits bind as a slot: a sign or a missing bracket would index outside
        // the renderer's materials.
        const char* p = text + 1;
        if (*p < '0' || *p > '9')
            return false;
        uint64_t value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            // Checking the limit after each digit keeps value within 32 bits before the next
            // multiplication, so the 64-bit sum cannot overflow however many digits follow.
            value = value * 10 + uint64_t(*p - '0');
            if (value > UINT32_MAX)
                return false;
        }
        if (p[0] != ']' || p[1] != '.')
            return false;
        slot = uint32_t(value);
        text = p + 2;
    }
    const char* dot = strchr(text, '.');
    const core::string name = dot != nullptr ? core::string(text, size_t(dot - text)) : core::string(text);
    if (name.empty())
        return false;
    uint32_t type = kBindMaterialFloat;
    uint32_t component = 0;
    if (dot != nullptr)
    {
        // The first character after the dot selects the kind and, for vectors, the component.
        // Scale and offset share four components: scale x and y are 0 and 1, offset x and y are 2
        // and 3. "_MainTex.offset.x" thus ends in 'x' and yields component 2.
        const char selector = dot[1];
        const size_t length = strlen(text);
        const char last = length > 0 ? text[length - 1] : '\0';
        type = kBindMaterialVector;
        switch (selector)
        {
            case 'a': case 'w': component = 3; break;
            case 'b': case 'z': component = 2; break;
            case 'g': case 'y': component = 1; break;
            case 'x': component = 0; break;
            case 'r':
                if (dot[2] != '\0')
                    return false;
                component = 0;
                break;
            case 'o':
                type = kBindMaterialScaleOffset;
                component = last == 'x' ? 2 : 3;
                break;
            case 's':
                type = kBindMaterialScaleOffset;
                component = last == 'x' ? 0 : 1;
                break;
            default: return false;
        }
    }
    const int32_t id = FastPropertyName::Make(name.c_str());
    // The name shares the type word with the type and the component: an ID wider than its 24 bits
    // would change them.
    if (id < 0 || uint32_t(id) >= (1u << kNameBits))
        return false;
    outSlot = slot;
    outType = type | (uint32_t(id) << kNameShift) | (component << kComponentShift);
    return true;
}

// Plain kinds store straight through targetPtr, while material kinds look up the renderer's
// material on every write. Neither path checks whether the target still exists, so the bindings
// must have been validated first.
void ApplyFloatToBinding(const BoundCurve& bound, float value)
{
    const uint32_t type = bound.targetType & kTypeMask;
    // The full word is compared here, not the masked kind: a custom binding's type need not follow
    // the material layout, so it must be handled before any unpacking.
    if (bound.targetType < kBindMaterialFloat || bound.customBinding != nullptr)
    {
        switch (bound.targetType)
        {
            case kBindBool: *static_cast<uint8_t*>(bound.targetPtr) = CurveValueToBool(value) ? 1 : 0; break;
            case kBindFloat: *static_cast<float*>(bound.targetPtr) = value; break;
            case kBindInt:
            case kBindDiscreteInt: *static_cast<int32_t*>(bound.targetPtr) = RoundCurveValueToInt(value); break;
            case kBindGameObjectActive: static_cast<GameObject*>(bound.targetObject)->SetSelfActive(CurveValueToBool(value)); break;
            default:
                // Reference kinds have no float writer: without a custom binding nothing is written.
                if (bound.customBinding != nullptr)
                    bound.customBinding->SetFloatValue(bound, value);
                break;
        }
        return;
    }
    if (type > kBindMaterialScaleOffset)
        return;
    Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
    // Parsing accepts any 32-bit slot, and the renderer's material count may change after binding.
    // The range is therefore checked at each write, and a slot beyond it is ignored.
    const uint32_t slot = uint32_t(reinterpret_cast<uintptr_t>(bound.targetPtr));
    if (renderer == nullptr || slot >= uint32_t(renderer->GetMaterialCount()))
        return;
    Material* material = renderer->GetMaterialInstance(int(slot));
    if (material == nullptr)
        return;
    const FastPropertyName name(int32_t((bound.targetType >> kNameShift) & ((1u << kNameBits) - 1)));
    const int component = int(bound.targetType >> kComponentShift);
    if (type == kBindMaterialScaleOffset)
        material->SetTextureScaleAndOffsetIndexed(name, component, value);
    else if (type == kBindMaterialVector)
        material->SetColorIndexed(name, component, value);
    else
        material->SetFloat(name, value);
}

LegacyCurveBindings::LegacyCurveBindings()
    : m_BoundCurves(kMemAnimation), m_AffectedTransforms(kMemAnimation), m_ClipCurves(kMemAnimation)
{
}

LegacyCurveBindings::~LegacyCurveBindings() = default;

void LegacyCurveBindings::Clear()
{
    m_BoundCurves.clear();
    m_AffectedTransforms.clear();
    m_ClipCurves.clear();
    m_ClipCount = 0;
}

// Works in two passes over the clips. The first collects keys, so clips that animate the same
// property share one bound curve. The second can fill the table only once all keys are resolved,
// because the number of bound curves is the width of a row.
void LegacyCurveBindings::Rebuild(Transform& root, AnimationClip* const* clips, size_t clipCount)
{
    Clear();
    BindingKeySet keys;
    for (size_t c = 0; c < clipCount; ++c)
        if (clips[c] != nullptr)
            ForEachClipCurve(*clips[c], [&](const BindingKey& key, const void*, bool) { keys.Add(key); });

    const size_t keyCount = keys.Keys().size();
    dynamic_array<BoundCurve> resolved(kMemTempAlloc);
    resolved.resize_initialized(keyCount, BoundCurve());
    dynamic_array<Transform*> marked(kMemTempAlloc);
    for (size_t k = 0; k < keyCount; ++k)
    {
        const BindingKey& key = keys.Keys()[k];
        BoundCurve bound;
        if (!ResolveKey(key, root, bound))
            continue;
        // The ID is stored beside the pointer so that Validate can detect a destroyed target
        // without touching its memory.
        bound.targetInstanceID = bound.targetObject != nullptr ? bound.targetObject->GetInstanceID() : 0;
        // A transform's other stored fields (one component of its position) are kept too, and
        // move their transform as the four transform values do.
        const bool transformKey = key.type != nullptr && key.type->IsDerivedFrom(*Transform::GetTypeStatic());
        if (transformKey && bound.targetObject != nullptr)
        {
            Transform* target = static_cast<Transform*>(bound.targetObject);
            if (!IsMarked(marked, target))
                marked.push_back(target);
        }
        resolved[k] = bound;
    }
    CollectOutermost(root, marked, m_AffectedTransforms);

    // Unbound keys are dropped; the others are renumbered in order.
    dynamic_array<int32_t> compacted(kMemTempAlloc);
    compacted.resize_initialized(keyCount, -1);
    // With three keys of which the second is unbound, compacted becomes 0, -1, 1 and the table is
    // two entries wide.
    for (size_t k = 0; k < keyCount; ++k)
    {
        if (resolved[k].targetType == kUnbound)
            continue;
        compacted[k] = int32_t(m_BoundCurves.size());
        m_BoundCurves.push_back(resolved[k]);
    }

    m_ClipCount = clipCount;
    const size_t bound = m_BoundCurves.size();
    // One row per clip, one column per bound curve. In that example the third key of clip 1 lands
    // at 1 * 2 + 1 = 3. Null clips keep an empty row, so row numbers still match the caller's clip
    // indices.
    m_ClipCurves.resize_initialized(clipCount * bound, nullptr);
    for (size_t c = 0; c < clipCount; ++c)
    {
        if (clips[c] == nullptr)
            continue;
        ForEachClipCurve(*clips[c], [&](const BindingKey& key, const void* curve, bool sampled) {
            const int32_t k = keys.Find(key);
            // An entry stays null when the clip has no curve for the key or the curve has no
            // finite range. If a clip holds several usable curves for one key, the last visited
            // wins.
            if (sampled && k != -1 && compacted[k] != -1)
                m_ClipCurves[c * bound + size_t(compacted[k])] = curve;
        });
    }
}

// Looks each target up by ID and compares addresses, so the stored pointer is never dereferenced.
// One lost target clears everything, and after false the caller has to Rebuild. A renamed or
// reparented target still passes, as only its identity is checked.
bool LegacyCurveBindings::Validate()
{
    for (const BoundCurve& bound : m_BoundCurves)
    {
        if (Object::FindObjectInMemory(bound.targetInstanceID) != bound.targetObject)
        {
            Clear();
            return false;
        }
    }
    return true;
}

// Returns the clip's row, with as many entries as there are bound curves and in the same order;
// single entries may be null. The pointer goes stale at the next Clear or Rebuild. An index out of
// range, or no bound curves at all, gives null.
const void* const* LegacyCurveBindings::GetClipCurves(size_t clipIndex) const
{
    if (clipIndex >= m_ClipCount || m_BoundCurves.empty())
        return nullptr;
    return m_ClipCurves.data() + clipIndex * m_BoundCurves.size();
}
