/*
 * Keeps the enabled GUI elements as a sorted set of instance IDs, draws them back to front and
 * picks the front-most one under a point. Enabling or disabling an element only queues a change.
 * RenderGUIElementsForCamera drains that queue before it walks the set, while GUILayer::HitTest
 * reads the set as it stands. IDs are resolved to objects at each use, so an element destroyed
 * while still listed is skipped instead of being reached through a stale pointer.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include <algorithm>
#include <set>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/DynamicArray.h"

RTTI GUIElement::s_TypeRecord;
RTTI GUILayer::s_TypeRecord;

namespace
{
// Must be at least the size of a set node, which allocate checks at compile time.
constexpr int kNodeBlockSize = 48;
// HitTest clears this bit from the camera's mask. Rendering does not, so elements on layer 2 are
// drawn but never picked.
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;

// Set nodes come one at a time from the registry's pool.
template<class T>
struct PoolNodeAllocator
{
    typedef T value_type;
    MemoryPool* pool;

    explicit PoolNodeAllocator(MemoryPool* p) : pool(p) {}
    template<class U>
    PoolNodeAllocator(const PoolNodeAllocator<U>& other) : pool(other.pool) {}
    // The set rebinds this allocator to its node type, so T here is the whole node with its links,
    // not the bare ID. Only single-node requests are served, and any other count gets null.
    T* allocate(size_t n)
    {
        static_assert(sizeof(T) <= size_t(kNodeBlockSize), "a set node fits one pool block");
        return n == 1 ? static_cast<T*>(pool->Allocate()) : nullptr;
    }
    void deallocate(T* p, size_t) { pool->Deallocate(p); }
    template<class U>
    bool operator==(const PoolNodeAllocator<U>& other) const { return pool == other.pool; }
    template<class U>
    bool operator!=(const PoolNodeAllocator<U>& other) const { return pool != other.pool; }
};

// Member order matters: the pool is declared before the set, so it is constructed first and
// destroyed last, and the set can still hand its nodes back while it is torn down.
struct GUIElementRegistry
{
    struct Change
    {
        bool add;
        int32_t instanceID;
    };

    MemoryPool pool{kMemRenderer, false, "MemPoolAlloc", kNodeBlockSize, 32768, 16};
    std::set<int32_t, std::less<int32_t>, PoolNodeAllocator<int32_t>> elements{std::less<int32_t>(), PoolNodeAllocator<int32_t>(&pool)};
    dynamic_array<Change> pending{kMemRenderer};

    // Inserting an ID already present or erasing an absent one changes nothing, so an element that
    // was added and removed between two renders needs no special case.
    void Apply()
    {
        for (const Change& change : pending)
            if (change.add)
                elements.insert(change.instanceID);
            else
                elements.erase(change.instanceID);
        pending.clear();
    }
};
LazyStaticObject<GUIElementRegistry> s_Registry(kMemRenderer, "GUI", "GUIElementRegistry", false);

// An element without a transform sorts and picks as if its z were 0.
float LocalZ(GUIElement& element)
{
    Transform* transform = element.GetGameObject().QueryComponent<Transform>();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// Gives null for an ID whose object is gone, is no GUI element or has no game object. LocalZ and
// LayerInMask use the game object unchecked, so they need an element that came through here.
GUIElement* ResolveElement(int32_t instanceID)
{
    GUIElement* element = dynamic_pptr_cast<GUIElement>(Object::IDToPointer(instanceID));
    return element != nullptr && element->GetGameObjectPtr() != nullptr ? element : nullptr;
}

bool LayerInMask(const GUIElement& element, uint32_t mask)
{
    // The & 31 keeps the shift within the 32-bit mask. Layer 5, for example, tests bit value 32.
    return (mask & (1u << (element.GetGameObject().GetLayer() & 31u))) != 0;
}
}

// ---- the registry ------------------------------------------------------------------------------

void QueueGUIElementChange(int32_t instanceID, bool add)
{
    // Only the latest change of an element matters once the queue is applied: a headless player
    // renders no camera, and a queue of every change would grow without bound.
    dynamic_array<GUIElementRegistry::Change>& pending = s_Registry.GetOrCreate().pending;
    // Overwriting in place keeps one entry per element: add then remove of ID 7 leaves just
    // {false, 7}. Entries of different IDs do not affect each other, so keeping the old position
    // is harmless.
    for (GUIElementRegistry::Change& change : pending)
        if (change.instanceID == instanceID)
        {
            change.add = add;
            return;
        }
    pending.push_back(GUIElementRegistry::Change{add, instanceID});
}

size_t GetPendingGUIElementChangeCount()
{
    // Uses Get so that asking for a count does not create the registry.
    const GUIElementRegistry* registry = s_Registry.Get();
    return registry != nullptr ? registry->pending.size() : 0;
}

size_t GetRegisteredGUIElementCount()
{
    const GUIElementRegistry* registry = s_Registry.Get();
    return registry != nullptr ? registry->elements.size() : 0;
}

// ---- elements ----------------------------------------------------------------------------------

bool GUIElement::HitTest(const Vector2f& p, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // Half-open edges mean that two rects sharing an edge never both contain a point on it, and
    // that a rect of zero width or height contains nothing.
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

void GUIElement::AddToManager()
{
    QueueGUIElementChange(GetInstanceID(), true);
}

void GUIElement::RemoveFromManager()
{
    QueueGUIElementChange(GetInstanceID(), false);
}

void GUIElement::RegisterClass()
{
    RegisterObjectClassOf<GUIElement>("GUIElement", "", "Core", 133, kClassFlagAbstract);
}

// ---- rendering and hit tests -------------------------------------------------------------------

void RenderGUIElementsForCamera(GUILayer&, uint32_t cullingMask, const Rectf& cameraRect)
{
    GUIElementRegistry& registry = s_Registry.GetOrCreate();
    // Runs before the empty check, so queued changes are drained even when no element is left to
    // draw.
    registry.Apply();
    if (registry.elements.empty())
        return;
    struct Entry
    {
        GUIElement* element;
        float z;
    };
    // Each z is read once up front, so the sort compares fixed values and does not query
    // transforms again.
    dynamic_array<Entry> entries(kMemTempAlloc);
    entries.reserve(registry.elements.size());
    for (int32_t id : registry.elements)
        if (GUIElement* element = ResolveElement(id))
            entries.push_back(Entry{element, LocalZ(*element)});
    // Lower z first, so that higher z ends on top; equal z keep the ID order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });
    for (const Entry& entry : entries)
        if (LayerInMask(*entry.element, cullingMask))
            entry.element->RenderGUIElement(cameraRect);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    // Written as a negated range test so that NaN coordinates are rejected too.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    const ScreenManager* screen = GetScreenManagerPtr();
    const float w = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float h = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const Vector2f q(w * v.x, h * v.y);
    const Rectf cameraRect = camera->GetScreenViewportRect();
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerBit;
    const GUIElementRegistry* registry = s_Registry.Get();
    if (registry == nullptr)
        return nullptr;
    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    for (int32_t id : registry->elements)
    {
        GUIElement* element = ResolveElement(id);
        if (element == nullptr || !LayerInMask(*element, mask) || !element->HitTest(q, cameraRect))
            continue;
        const float z = LocalZ(*element);
        // IDs come in ascending order and the comparison is strict, so on equal z the lowest ID
        // stays: with IDs 10 and 12 both at z 1, 10 is returned. The null test lets the first hit
        // win even with a negative z.
        if (best == nullptr || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void GUILayer::InitializeClass()
{
    s_Registry.GetOrCreate();
}

void GUILayer::CleanupClass()
{
    // Drops the set together with any changes still queued.
    s_Registry.Destroy();
}

void GUILayer::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &GUILayer::InitializeClass;
    callbacks.cleanup = &GUILayer::CleanupClass;
    RegisterObjectClassOf<GUILayer>("GUILayer", "", "Core", 92, kClassFlagNone, callbacks);
}
