#pragma once
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
class Transform;

// One created clone: the instance ID of its source and its own.
struct CloneRemapPair
{
    int32_t sourceID;
    int32_t cloneID;
};
typedef dynamic_array<CloneRemapPair> CloneRemapList;

// Redirects references to cloned sources to their clones; every other ID passes unchanged. The
// list must be sorted by source ID and outlive the functor. One cloning call, main thread.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneRemapList& remap) : m_Remap(&remap) {}
    int32_t RemapID(int32_t instanceID, uint32_t metaFlags) override;

private:
    const CloneRemapList* m_Remap;
};

// Run-time copies of engine objects. A game object or a component is cloned with the whole
// transform subtree of its game object; any other object alone. Main thread only; the object lock
// is held while the clones are created and registered, never during the data copy or the
// awakening. A null source gives null.

// The clone, renamed with "(Clone)" and awakened; null when it destroyed itself while awakening.
Object* CloneObject(Object* source);
// As CloneObject, with the clone's transform (if any) placed at the world pose before the awakening.
Object* InstantiateObject(Object* source, const Vector3f& position, const Quaternionf& rotation);

// The steps of the above, for callers that place or awaken the clones themselves.
Object* InstantiateWithPose(Object* source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                            CloneRemapList& remap);
void CollectObjectsToClone(Object* source, Transform* parent, CloneRemapList& remap);
Object* CloneObjectsImpl(Object* source, Transform* parent, CloneRemapList& remap);
void AwakeClonedObjects(Object*& clone, const CloneRemapList& remap);
// A fresh, registered object of the source's exact class; the caller holds the object lock.
Object* ProduceCloneOf(Object& source);
// Readies a fresh clone from its source before any data reaches it: a script behaviour takes its
// script (and its managed instance). Script behaviours live with the managed runtime, above this
// layer, which installs it before main when it is linked; skipped while null.
void SetClonePreparer(void (*prepare)(Object& clone, Object& source));
